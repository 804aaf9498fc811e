// The output buffer.
#include "base/output.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace snipt {

// Members are initialised in the order of their declaration, so buffer_ has to stay declared
// before pos_ and end_, which are computed from it.
output_buffer::output_buffer(output_sink sink)
    : sink_(std::move(sink)),
      buffer_(std::make_unique_for_overwrite<char[]>(block_size)),
      pos_(buffer_.get()),
      end_(buffer_.get() + block_size) {}

const char output_buffer::digit_pairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* output_buffer::put_large(char* p, std::uint64_t magnitude) {
  // A magnitude is at most 2^63, which has 19 digits: with its sign it fills the 20 bytes reserved
  // for a number, and the conversion cannot run out of room.
  return std::to_chars(p, p + 20, magnitude).ptr;
}

void output_buffer::write(std::string_view s) {
  drop_reserve();
  while (!s.empty()) {
    std::size_t room = static_cast<std::size_t>(end_ - pos_);
    if (room == 0) {
      flush();
      continue;
    }
    std::size_t n = s.size() < room ? s.size() : room;
    std::memcpy(pos_, s.data(), n);
    pos_ += n;
    s.remove_prefix(n);
  }
}

void output_buffer::flush() {
  std::string_view block(buffer_.get(), static_cast<std::size_t>(pos_ - buffer_.get()));
  if (error_ == 0 && !block.empty()) error_ = sink_(block);
  // Runs even after a failure, when the block is dropped: writers then still find room, and
  // write() cannot loop forever.
  pos_ = buffer_.get();
}

}  // namespace snipt
