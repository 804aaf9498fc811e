// The output buffer: collects the document and hands it to a sink in large
// blocks. Writers reserve room and then append without checks of their own;
// a debug build checks that they keep to what they reserved.
#ifndef SNIPT_BASE_OUTPUT_H_
#define SNIPT_BASE_OUTPUT_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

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

  // Makes room for n bytes, which put then fills without a check of its
  // own.
  // REQUIRES: n <= max_reserve.
  void reserve(std::size_t n) {
    assert(n <= max_reserve && "a writer reserves more than any may");
    if (static_cast<std::size_t>(end_ - pos_) < n) flush();
#ifndef NDEBUG
    reserved_ = n;
#endif
  }

  // Appends the pieces in order, each text as it is and each number in
  // decimal, with a leading "-" when negative, and returns where the first
  // went, for a writer that fills in parts of a fixed pattern in place. The
  // pieces are written through one local pointer: a store through pos_
  // itself could change pos_, so the compiler would reload it after every
  // byte.
  // REQUIRES: the last reserve, with no write since, has room for the
  // pieces: a text's size, and 20 bytes for a number.
  template <typename... Pieces>
  char* put(const Pieces&... pieces) {
    const std::size_t room = (room_for(pieces) + ...);
    take_from_reserve(room);
    char* const at = pos_;
    char* p = at;
    if constexpr ((!std::is_integral_v<Pieces> && ...)) {
      // Texts alone end where their sizes say: pos_ is moved first, so that
      // nothing waits for a copy (a call, for a long text) to be done.
      pos_ = at + room;
      ((p = append(p, pieces)), ...);
    } else {
      ((p = append(p, pieces)), ...);
      pos_ = p;
    }
    return at;
  }

  // Appends text of any length, without a reserve; the room reserved
  // before is gone.
  void write(std::string_view s);

  // Hands what is collected to the sink. After the sink's first failure
  // nothing more is handed on and error() keeps that failure.
  void flush();
  int error() const { return error_; }

 private:
  template <typename Piece>
  static constexpr std::size_t room_for(const Piece& piece) {
    if constexpr (std::is_integral_v<Piece>) {
      static_assert(!std::is_same_v<Piece, char> && !std::is_same_v<Piece, bool>,
                    "a piece is a text or a number");
      static_assert(std::is_signed_v<Piece> || sizeof(Piece) < sizeof(std::int64_t));
      return 20;
    } else {
      return std::string_view(piece).size();
    }
  }

  template <typename Piece>
  static char* append(char* p, const Piece& piece) {
    if constexpr (std::is_integral_v<Piece>) {
      return format_int(p, piece);
    } else {
      const std::string_view text(piece);
      std::memcpy(p, text.data(), text.size());
      return p + text.size();
    }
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

  // "00" to "99".
  static const char digit_pairs[201];

  static char* put_digit_pair(char* p, std::uint64_t v) {
    std::memcpy(p, digit_pairs + 2 * v, 2);
    return p + 2;
  }
  static char* put_large(char* p, std::uint64_t magnitude);

  // In a debug build: the next n bytes are part of the last reserve, and are
  // taken from it.
  void take_from_reserve([[maybe_unused]] std::size_t n) {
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
