// The output buffer: collects the document and hands it to a sink in large
// blocks. Writers reserve room first and then append without checks.
#ifndef SNIPT_BASE_OUTPUT_H_
#define SNIPT_BASE_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace snipt {

// Takes one block of the document; returns 0, or an errno value on failure.
using output_sink = std::function<int(std::string_view block)>;

class output_buffer {
 public:
  static constexpr std::size_t block_size = 256 * 1024;
  // The most any writer reserves at once.
  static constexpr std::size_t max_reserve = 4096;

  explicit output_buffer(output_sink sink);

  // Makes room for n bytes (at most max_reserve) for the put functions.
  void reserve(std::size_t n) {
    if (static_cast<std::size_t>(end_ - pos_) < n) flush();
  }
  void put(std::string_view s) {
    std::memcpy(pos_, s.data(), s.size());
    pos_ += s.size();
  }
  void put_byte(char c) { *pos_++ = c; }
  // Decimal, with a leading "-" when negative: at most 20 bytes. Nearly all
  // numbers in a document are coordinates below 10000, which take a digit
  // table in place of the general conversion.
  void put_int(std::int64_t v) {
    // Through a local pointer: a store through pos_ itself could change
    // pos_, so the compiler would reload it after every digit. The sign is
    // written and then kept or not, without a branch: tilts are negative
    // about half the time, at random.
    char* p = pos_;
    *p = '-';
    p += v < 0;
    std::uint64_t magnitude = static_cast<std::uint64_t>(v);
    if (v < 0) magnitude = 0 - magnitude;
    if (magnitude < 10) {
      *p++ = static_cast<char>('0' + magnitude);
    } else if (magnitude < 100) {
      p = put_digit_pair(p, magnitude);
    } else if (magnitude < 1000) {
      *p++ = static_cast<char>('0' + magnitude / 100);
      p = put_digit_pair(p, magnitude % 100);
    } else if (magnitude < 10000) {
      p = put_digit_pair(p, magnitude / 100);
      p = put_digit_pair(p, magnitude % 100);
    } else {
      p = put_large(p, magnitude);
    }
    pos_ = p;
  }
  // Appends text of any length.
  void write(std::string_view s);
  // Takes n reserved bytes for the caller to fill in place.
  char* take(std::size_t n) {
    char* at = pos_;
    pos_ += n;
    return at;
  }

  // Hands what is collected to the sink. After the sink's first failure
  // nothing more is handed on and error() keeps that failure.
  void flush();
  int error() const { return error_; }

 private:
  // "00" to "99".
  static const char digit_pairs[201];

  static char* put_digit_pair(char* p, std::uint64_t v) {
    std::memcpy(p, digit_pairs + 2 * v, 2);
    return p + 2;
  }
  static char* put_large(char* p, std::uint64_t magnitude);

  output_sink sink_;
  std::vector<char> buffer_;
  char* pos_;
  char* end_;
  int error_ = 0;
};

}  // namespace snipt

#endif  // SNIPT_BASE_OUTPUT_H_
