// Text in any encoding the C library's iconv(3) knows, decoded to the CP932
// text the scanner reads: through UTF-8, so that what CP932 lacks is read
// the way UTF-8 input is (utf8_decoder). Nothing here writes output.
#ifndef SNIPT_TEXT_ENCODING_H_
#define SNIPT_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/utf8.h"

namespace snipt {

// Whether iconv knows the encoding by this name.
bool is_known_encoding(const std::string& encoding);

// A stream in one encoding decoded to CP932, in pieces of any size: a
// sequence split between pieces is joined. Holds at most a few bytes
// between pieces, and a piece's text in UTF-8 while it is decoded.
class text_decoder {
 public:
  using on_missing = utf8_decoder::on_missing;

  // The encoding is a name iconv knows, in any case; UTF-8 is read directly.
  explicit text_decoder(const std::string& encoding);
  ~text_decoder();
  text_decoder(const text_decoder&) = delete;
  text_decoder& operator=(const text_decoder&) = delete;

  // Whether iconv can convert the encoding to CP932 on this system.
  bool ready() const;

  // Appends the CP932 text of the bytes to out. False at bytes that are not
  // text of the encoding, with what came before them appended; line() then
  // says where they stand.
  bool decode(const unsigned char* bytes, std::size_t size, std::string& out,
              const on_missing& missing);
  // At the end of input: false when it ends inside a sequence.
  bool finish(std::string& out, const on_missing& missing);
  // The line of the bytes decoded last, counted from 1 by line feeds.
  std::uint64_t line() const { return utf8_.line(); }

 private:
  // Converts to UTF-8 from in on, until the bytes end or iconv stops;
  // returns the iconv error, 0 when all are converted.
  int convert(const char*& in, std::size_t& in_left);
  // Completes a sequence held from the last piece with the first bytes of
  // this one, and steps over the bytes it took.
  bool complete_held(const unsigned char*& bytes, std::size_t& size);

  void* cd_ = nullptr;  // to UTF-8, or null when the text is UTF-8 already
  bool open_ = true;
  utf8_decoder utf8_;
  std::string text_;  // one piece in UTF-8
  // The beginning of a sequence split between pieces. No encoding iconv
  // knows has longer sequences of one character, shift sequences included.
  unsigned char held_[16] = {};
  std::size_t held_size_ = 0;
};

}  // namespace snipt

#endif  // SNIPT_TEXT_ENCODING_H_
