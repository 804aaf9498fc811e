// UTF-8 input: the decoding of a stream into the Shift-JIS (CP932) text the
// scanner reads, through the C library's iconv(3) or, where it has no CP932
// (SNIPT_CP932_TABLE), through text/cp932_table.h, and the test that tells
// a UTF-8 line from a Shift-JIS one. Nothing here writes output.
#ifndef SNIPT_TEXT_UTF8_H_
#define SNIPT_TEXT_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace snipt {

// One UTF-8 sequence at the start of some bytes: its length (1 to 4) and its
// code point, length 0 for bytes that can begin no valid sequence (overlong
// forms, surrogates, past U+10FFFF included), and incomplete when the bytes
// end inside a sequence that may still be valid.
struct utf8_sequence {
  std::size_t length = 0;
  char32_t code_point = 0;
  bool incomplete = false;
};
utf8_sequence decode_utf8(const unsigned char* bytes, std::size_t size);

// Whether the bytes of one line are all valid UTF-8 and hold at least one
// character beyond ASCII.
bool is_utf8_text(const unsigned char* bytes, std::size_t size);

// Whether the bytes of one line read as Shift-JIS text: every byte beyond
// ASCII part of a half-width katakana or of a pair whose lead byte opens a
// row CP932 fills and whose trail byte is a trail byte.
bool is_plausible_shift_jis(const unsigned char* bytes, std::size_t size);

// Whether the bytes of one line are UTF-8 of Japanese text: at least half of
// their characters beyond ASCII are kana, kanji, CJK punctuation or
// full-width forms. Shift-JIS text practically never reads so, as its
// pairs would have to fall into UTF-8's three-byte pattern throughout.
bool is_japanese_utf8(const unsigned char* bytes, std::size_t size);

// Whether the bytes of one line are EUC-JP with at least one double-byte
// character, a sequence cut off at the end allowed when cut_off says the
// bytes stop short of the line's end. Shift-JIS text practically never
// reads so, as its kana and most of its kanji open with 0x81 to 0x9F.
bool is_euc_jp_text(const unsigned char* bytes, std::size_t size, bool cut_off);

// Whether the bytes of one line switch to JIS X 0208 the way ISO-2022-JP
// does, by the escape sequences ESC $ @ and ESC $ B, and are all ASCII.
bool is_iso_2022_jp_text(const unsigned char* bytes, std::size_t size);

// What Shift-JIS input looks like instead, judged by its first line beyond
// ASCII (or with an escape sequence of ISO-2022-JP).
enum class input_look { shift_jis, utf8, euc_jp, iso_2022_jp };

// Watches the input, as read, for the first line that holds a byte beyond
// ASCII or an escape byte, and says once whether that line is in another
// encoding: UTF-8 that is no plausible Shift-JIS (UTF-8 whose bytes do not
// read as Shift-JIS, or that is UTF-8 of Japanese text), EUC-JP or
// ISO-2022-JP. Judges at most the line's first max_line_bytes; a line with
// escape bytes that is not ISO-2022-JP is passed over like ASCII.
class utf8_hint {
 public:
  static constexpr std::size_t max_line_bytes = 4096;

  // Takes the next piece of input; once, when the line judged is in another
  // encoding, that encoding.
  input_look feed(const unsigned char* bytes, std::size_t size);
  // At the end of input: the same for a last line without a line feed.
  input_look finish();
  bool done() const { return done_; }

 private:
  input_look judge();

  std::string line_;
  bool non_ascii_ = false;
  bool escape_ = false;
  bool done_ = false;
};

// The geta mark, 〓, in CP932: what a character without a Shift-JIS form is
// drawn as.
inline constexpr char geta_mark[] = "\x81\xac";

// A stream of UTF-8 decoded to CP932, in pieces of any size: a sequence
// split between two pieces is joined. Holds at most a few bytes between
// pieces.
class utf8_decoder {
 public:
  // Called for each character without a CP932 form: its line, counted from
  // 1 by line feeds, and its code point.
  using on_missing = std::function<void(std::uint64_t line, char32_t code_point)>;

  utf8_decoder();
  ~utf8_decoder();
  utf8_decoder(const utf8_decoder&) = delete;
  utf8_decoder& operator=(const utf8_decoder&) = delete;

  // Whether UTF-8 can be converted to CP932 on this system.
  bool ready() const;

  // Appends the CP932 text of the bytes to out (at most size + 4 bytes),
  // a character without a CP932 form as what it reads as (fold_for_cp932)
  // or else as the geta mark. False at bytes that
  // are not UTF-8, with what came before them appended; line() then says
  // where they stand.
  bool decode(const unsigned char* bytes, std::size_t size, std::string& out,
              const on_missing& missing);
  // At the end of input: false when it ends inside a sequence.
  bool finish() const { return held_size_ == 0; }
  // The line of the bytes decoded last.
  std::uint64_t line() const { return line_; }

 private:
  // Converts from bytes on until they end or iconv stops at a sequence;
  // returns the iconv error, 0 when all are converted.
  int convert(const char*& in, std::size_t& in_left, std::string& out);
  void count_lines(const unsigned char* from, const unsigned char* to);
  // A character without a CP932 form: what it reads as, or the geta mark.
  void append_missing(char32_t code_point, std::string& out, const on_missing& missing) const;

#if !SNIPT_CP932_TABLE
  void* cd_;  // the iconv converter
#endif
  unsigned char held_[4] = {};  // the beginning of a sequence split between pieces
  std::size_t held_size_ = 0;
  std::uint64_t line_ = 1;
};

}  // namespace snipt

#endif  // SNIPT_TEXT_UTF8_H_
