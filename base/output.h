// The output buffer: collects the document and hands it to a sink in large
// blocks. Writers reserve room first and then append without checks; a
// debug build checks that they keep to what they reserved.
#ifndef SNIPT_BASE_OUTPUT_H_
#define SNIPT_BASE_OUTPUT_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace snipt {

// Lower-case hexadecimal digits, by value.
inline constexpr char hex_digits[] = "0123456789abcdef";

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
    assert(n <= max_reserve && "a writer reserves more than any may");
    if (static_cast<std::size_t>(end_ - pos_) < n) flush();
#ifndef NDEBUG
    reserved_ = n;
#endif
  }
  void put(std::string_view s) {
    check_room(s.size());
    append(s);
  }
  // Decimal, with a leading "-" when negative: at most 20 bytes, and as
  // many of the reserved ones are used up.
  void put_int(std::int64_t v) {
    check_room(20);
    pos_ = format_int(pos_, v);
  }
  // Writes v in decimal at p, which has room for 20 bytes, and returns the
  // end. Nearly all numbers in a document are coordinates below 10000, which
  // take a digit table in place of the general conversion.
  static char* format_int(char* p, std::int64_t v) {
    // The sign is written and then kept or not, without a branch: tilts are
    // negative about half the time, at random.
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
    return p;
  }
  // For a writer that fills part of its reserve through a pointer of its
  // own: where the next byte goes, and then where its bytes end. Through a
  // local pointer, as a store through pos_ itself could change pos_, so the
  // compiler would reload it after every byte.
  char* cursor() { return pos_; }
  void advance_to(char* end) {
    check_room(static_cast<std::size_t>(end - pos_));
    pos_ = end;
  }
  // Appends text of any length, without a reserve; the room reserved
  // before is gone.
  void write(std::string_view s);
  // Takes n reserved bytes for the caller to fill in place.
  char* take(std::size_t n) {
    check_room(n);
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

  void append(std::string_view s) {
    std::memcpy(pos_, s.data(), s.size());
    pos_ += s.size();
  }

  // In a debug build: the next n bytes are part of the last reserve, and are
  // taken from it.
  void check_room([[maybe_unused]] std::size_t n) {
#ifndef NDEBUG
    assert(n <= reserved_ && "a writer overruns its reserve");
    reserved_ -= n;
#endif
  }
  void drop_reserve() {
#ifndef NDEBUG
    reserved_ = 0;
#endif
  }

  output_sink sink_;
  // Not zeroed: every byte is written before it is handed on.
  std::unique_ptr<char[]> buffer_;
  char* pos_;
  char* end_;
  int error_ = 0;
#ifndef NDEBUG
  std::size_t reserved_ = 0;  // what is left of the last reserve
#endif
};

}  // namespace snipt

#endif  // SNIPT_BASE_OUTPUT_H_
