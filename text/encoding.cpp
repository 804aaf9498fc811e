// Text in any encoding.
#include "text/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace snipt {
namespace {

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

// Folds only ASCII letters, so the locale has no say in the comparison.
bool is_utf8_name(const std::string& name) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  });
  return upper == "UTF-8" || upper == "UTF8";
}

}  // namespace

bool is_known_encoding(const std::string& encoding) {
  iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
  if (cd == no_converter) return false;
  ::iconv_close(cd);
  return true;
}

text_decoder::text_decoder(const std::string& encoding) {
  // For UTF-8, cd_ stays null and open_ true, and decode passes the bytes straight to utf8_.
  if (is_utf8_name(encoding)) return;
  iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
  // A failed open leaves cd_ null as well, so only open_ tells it from UTF-8: ready() has to be
  // asked before decode.
  open_ = cd != no_converter;
  cd_ = open_ ? cd : nullptr;
}

text_decoder::~text_decoder() {
  if (cd_ != nullptr) ::iconv_close(static_cast<iconv_t>(cd_));
}

bool text_decoder::ready() const { return open_ && utf8_.ready(); }

// Appends to text_ and moves in and in_left past what iconv consumed, so that after an error they
// stand at the bytes it stopped at.
int text_decoder::convert(const char*& in, std::size_t& in_left) {
  for (;;) {
    // Four bytes of UTF-8 for every byte in is more than any encoding needs.
    const std::size_t used = text_.size();
    text_.resize(used + 4 * in_left + 8);
    char* to = text_.data() + used;
    std::size_t to_left = text_.size() - used;
    char* from = const_cast<char*>(in);
    // A null input makes iconv write its closing sequence, if any, and return to the initial
    // state; finish relies on this.
    const std::size_t result = ::iconv(static_cast<iconv_t>(cd_), in == nullptr ? nullptr : &from,
                                       &in_left, &to, &to_left);
    // errno is read at once, before the resize below can change it.
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    if (in != nullptr) in = from;
    text_.resize(static_cast<std::size_t>(to - text_.data()));
    if (error != E2BIG) return error;
  }
}

// With 1 byte held and 20 in the piece, 15 are copied to fill held_. If iconv then converts 15 of
// those 16, the piece moves on by 14 and its byte 15 is read again by decode.
bool text_decoder::complete_held(const unsigned char*& bytes, std::size_t& size) {
  const std::size_t taken = std::min(size, sizeof held_ - held_size_);
  std::memcpy(held_ + held_size_, bytes, taken);
  const std::size_t total = held_size_ + taken;
  const char* in = reinterpret_cast<const char*>(held_);
  std::size_t left = total;
  const int error = convert(in, left);
  const std::size_t converted = total - left;
  // Once the held bytes are consumed, an error further on can be ignored here: decode meets the
  // same bytes again in the piece.
  if (converted >= held_size_) {
    // The rest of what was taken is converted again from the piece itself.
    const std::size_t from_piece = converted - held_size_;
    bytes += from_piece;
    size -= from_piece;
    held_size_ = 0;
    return true;
  }
  // Waiting on is right only when the sequence is merely unfinished and the piece has no bytes
  // left to add.
  if (error != EINVAL || taken != size) return false;
  // Still cut off: the whole piece joins what is held.
  held_size_ = total;
  bytes += size;
  size = 0;
  return true;
}

bool text_decoder::decode(const unsigned char* bytes, std::size_t size, std::string& out,
                          const on_missing& missing) {
  if (cd_ == nullptr) return utf8_.decode(bytes, size, out, missing);
  text_.clear();
  // The held sequence goes first, so that text_ gets the characters in input order.
  bool valid = held_size_ == 0 || complete_held(bytes, size);
  if (valid && size != 0) {
    const char* in = reinterpret_cast<const char*>(bytes);
    std::size_t left = size;
    const int error = convert(in, left);
    // The piece ends inside a sequence: its tail waits in held_ for the next call.
    if (error == EINVAL && left <= sizeof held_) {
      std::memcpy(held_, in, left);
      held_size_ = left;
    } else if (error != 0) {
      valid = false;
    }
  }
  // What came before invalid bytes is text, and counts the lines to them.
  const bool decoded = utf8_.decode(reinterpret_cast<const unsigned char*>(text_.data()),
                                    text_.size(), out, missing);
  return valid && decoded;
}

bool text_decoder::finish(std::string& out, const on_missing& missing) {
  if (cd_ == nullptr) return utf8_.finish();
  if (held_size_ != 0) return false;
  // A stateful encoding may still have something to write.
  text_.clear();
  const char* none = nullptr;
  std::size_t left = 0;
  if (convert(none, left) != 0) return false;
  // The closing text may itself leave utf8_ inside a sequence, so utf8_ is asked last.
  return utf8_.decode(reinterpret_cast<const unsigned char*>(text_.data()), text_.size(), out,
                      missing) &&
         utf8_.finish();
}

}  // namespace snipt
