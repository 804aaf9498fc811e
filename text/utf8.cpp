// UTF-8 input.
#include "text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/unicode_fold.h"

#if SNIPT_CP932_TABLE
#include "text/cp932_table.h"
#else
#include <iconv.h>
#endif

namespace snipt {
namespace {

// Whether the bytes are all UTF-8, the last sequence allowed to be cut off
// when cut_off says the bytes stop short of the line's end.
bool is_utf8_prefix(const unsigned char* bytes, std::size_t size, bool cut_off) {
  // Pure ASCII gives false, because it reads the same in the other encodings and proves nothing.
  bool beyond_ascii = false;
  for (std::size_t at = 0; at < size;) {
    const utf8_sequence s = decode_utf8(bytes + at, size - at);
    // A cut-off tail alone is no proof either: a complete sequence must have come before it.
    if (s.incomplete) return cut_off && beyond_ascii;
    if (s.length == 0) return false;
    beyond_ascii |= s.length > 1;
    at += s.length;
  }
  return beyond_ascii;
}

// Lead bytes of the rows CP932 fills: JIS rows 1 to 8, the NEC row 13, the
// kanji rows 16 to 84, and the IBM extensions in both their places.
bool is_filled_lead_byte(unsigned b) {
  return (b >= 0x81 && b <= 0x84) || (b >= 0x87 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA) ||
         b == 0xED || b == 0xEE || (b >= 0xFA && b <= 0xFC);
}

bool is_trail_byte(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace

// There are three outcomes: a length above 0 with the code point, incomplete when the bytes end
// too early, or length 0 without incomplete for bytes that are not UTF-8. For C3 A9, the lead
// leaves 3 and the next byte adds 0x29: 3 * 64 + 0x29 = U+00E9.
utf8_sequence decode_utf8(const unsigned char* bytes, std::size_t size) {
  if (size == 0) return {0, 0, true};
  const unsigned b0 = bytes[0];
  if (b0 < 0x80) return {1, b0, false};
  std::size_t length;
  char32_t cp;
  // The second byte's range rules out overlong forms, surrogates and code
  // points past U+10FFFF.
  unsigned low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    // 80 to BF only continue a sequence, C0 and C1 could only begin overlong forms, and F5 and
    // above lie past U+10FFFF.
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // The bytes present are checked before the end is noticed, so E3 alone is incomplete, but E3
    // 41 is invalid.
    if (i == size) return {0, 0, true};
    const unsigned b = bytes[i];
    // ED A0 80 would be U+D800 and F4 90 80 80 would be U+110000; both fail at their second byte.
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return {};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {length, cp, false};
}

bool is_utf8_text(const unsigned char* bytes, std::size_t size) {
  return is_utf8_prefix(bytes, size, false);
}

bool is_plausible_shift_jis(const unsigned char* bytes, std::size_t size) {
  for (std::size_t at = 0; at < size; ++at) {
    const unsigned b = bytes[at];
    // ASCII and half-width katakana stand alone. 0x80 and 0xA0 fall through and fail the lead byte
    // test below.
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
    if (!is_filled_lead_byte(b) || at + 1 == size || !is_trail_byte(bytes[at + 1])) return false;
    // Steps over the trail byte; the loop's own step passes the lead.
    ++at;
  }
  return true;
}

bool is_japanese_utf8(const unsigned char* bytes, std::size_t size) {
  std::size_t japanese = 0, others = 0;
  for (std::size_t at = 0; at < size;) {
    const utf8_sequence s = decode_utf8(bytes + at, size - at);
    // Stops at a sequence that is invalid or cut off, and lets the characters before it decide.
    if (s.length == 0) break;
    at += s.length;
    const char32_t c = s.code_point;
    if (c < 0x80) continue;
    // CJK punctuation and kana, the kanji blocks, the compatibility kanji, and the full-width and
    // half-width forms.
    const bool is_japanese = (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                             (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
                             (c >= 0xFF00 && c <= 0xFFEF);
    ++(is_japanese ? japanese : others);
  }
  // A tie counts as Japanese, but text with no Japanese character at all does not.
  return japanese != 0 && japanese >= others;
}

bool is_euc_jp_text(const unsigned char* bytes, std::size_t size, bool cut_off) {
  auto is_euc_byte = [](unsigned b) { return b >= 0xA1 && b <= 0xFE; };
  bool double_byte = false;
  for (std::size_t at = 0; at < size;) {
    const unsigned b = bytes[at];
    if (b < 0x80) {
      ++at;
      continue;
    }
    // A half-width kana after SS2, a JIS X 0212 kanji after SS3, else a pair.
    const bool half_width = b == 0x8E;
    const std::size_t length = b == 0x8F ? 3 : 2;
    if (!half_width && b != 0x8F && !is_euc_byte(b)) return false;
    for (std::size_t i = 1; i < length; ++i) {
      // As with UTF-8, a cut-off character is accepted only after a complete double-byte one.
      if (at + i == size) return cut_off && double_byte;
      const unsigned t = bytes[at + i];
      if (half_width ? t < 0xA1 || t > 0xDF : !is_euc_byte(t)) return false;
    }
    // Half-width kana alone do not make a line EUC-JP; a pair or an SS3 kanji must be there.
    double_byte |= !half_width;
    at += length;
  }
  return double_byte;
}

bool is_iso_2022_jp_text(const unsigned char* bytes, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(bytes), size);
  // ISO-2022-JP is a 7-bit encoding, so one high byte rules it out.
  if (std::any_of(line.begin(), line.end(), [](unsigned char c) { return c >= 0x80; })) {
    return false;
  }
  // Only the two escapes that switch to JIS X 0208 count; another escape sequence is no sign of
  // Japanese text.
  return line.find("\x1b$B") != line.npos || line.find("\x1b$@") != line.npos;
}

// Gathers one line at a time across pieces until a line gives evidence. The answer shift_jis also
// stands for "nothing found yet", and is the only answer once done_ is set.
input_look utf8_hint::feed(const unsigned char* bytes, std::size_t size) {
  const unsigned char* end = bytes + size;
  while (!done_ && bytes != end) {
    const unsigned char* stop =
        std::find_if(bytes, end, [](unsigned char c) { return c == '\n' || c == 0x1A; });
    // Only the first max_line_bytes of a line are kept and looked at; the rest is passed over up
    // to its end.
    const std::size_t room = max_line_bytes - line_.size();
    const std::size_t n = std::min(room, static_cast<std::size_t>(stop - bytes));
    line_.append(reinterpret_cast<const char*>(bytes), n);
    non_ascii_ |= std::any_of(bytes, bytes + n, [](unsigned char c) { return c >= 0x80; });
    escape_ |= std::find(bytes, bytes + n, 0x1B) != bytes + n;
    // The line goes on in the next piece, so line_ and the flags stay as they are.
    if (stop == end) return input_look::shift_jis;
    // 0x1A ends the text, so the line before it is judged as the last one.
    if (*stop == 0x1A) return finish();
    // The first line with a byte above ASCII settles the encoding, whatever the answer.
    if (non_ascii_) return judge();
    if (escape_) {
      const input_look look = judge();
      if (look != input_look::shift_jis) return look;
      // An ASCII line with some other escape settles nothing: judge has set done_, which is taken
      // back so that the search goes on.
      done_ = escape_ = false;
    }
    line_.clear();
    bytes = stop + 1;
  }
  return input_look::shift_jis;
}

// Judges a last line that has no line feed. Setting done_ makes a second call give shift_jis.
input_look utf8_hint::finish() {
  if (done_) return input_look::shift_jis;
  done_ = true;
  return non_ascii_ || escape_ ? judge() : input_look::shift_jis;
}

input_look utf8_hint::judge() {
  done_ = true;
  const auto* bytes = reinterpret_cast<const unsigned char*>(line_.data());
  const std::size_t size = line_.size();
  // A line of exactly this length is taken as cut off too, as line_ cannot tell whether more
  // followed.
  const bool cut_off = size == max_line_bytes;
  input_look look = input_look::shift_jis;
  if (is_iso_2022_jp_text(bytes, size)) {
    look = input_look::iso_2022_jp;
  } else if (is_utf8_prefix(bytes, size, cut_off)) {
    // Some bytes are valid both ways. C3 A9 is é in UTF-8 but two half-width katakana in
    // Shift-JIS; with nothing Japanese in the UTF-8 reading, Shift-JIS wins. E3 81 82 E3 81 84
    // also splits into three Shift-JIS pairs, but reads as two hiragana in UTF-8, so UTF-8 wins.
    const bool shift_jis = is_plausible_shift_jis(bytes, size) && !is_japanese_utf8(bytes, size);
    if (!shift_jis) look = input_look::utf8;
  } else if (is_euc_jp_text(bytes, size, cut_off)) {
    look = input_look::euc_jp;
  }
  line_ = std::string();
  return look;
}

#if !SNIPT_CP932_TABLE
namespace {
const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);
}  // namespace

utf8_decoder::utf8_decoder() : cd_(::iconv_open("CP932", "UTF-8")) {}

utf8_decoder::~utf8_decoder() {
  // A failed iconv_open leaves nothing to close.
  if (ready()) ::iconv_close(static_cast<iconv_t>(cd_));
}

bool utf8_decoder::ready() const { return static_cast<iconv_t>(cd_) != no_converter; }

// Appends to out and leaves in at the first byte not converted. When the room runs out, the loop
// goes on from there with a larger buffer.
int utf8_decoder::convert(const char*& in, std::size_t& in_left, std::string& out) {
  for (;;) {
    // CP932 never takes more bytes than UTF-8 for one character.
    const std::size_t used = out.size();
    out.resize(used + in_left + 8);
    char* to = out.data() + used;
    std::size_t to_left = out.size() - used;
    char* from = const_cast<char*>(in);
    const std::size_t result = ::iconv(static_cast<iconv_t>(cd_), &from, &in_left, &to, &to_left);
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    in = from;
    out.resize(static_cast<std::size_t>(to - out.data()));
    if (error != E2BIG) return error;
  }
}

#else
// Stops where iconv would: EINVAL inside a sequence cut off at the end,
// EILSEQ at bytes that are not UTF-8 or at a character CP932 lacks.
utf8_decoder::utf8_decoder() = default;

utf8_decoder::~utf8_decoder() = default;

bool utf8_decoder::ready() const { return true; }

// A character is stepped over only after its code is written, so on an error in points at the
// character that caused it.
int utf8_decoder::convert(const char*& in, std::size_t& in_left, std::string& out) {
  while (in_left != 0) {
    const utf8_sequence s = decode_utf8(reinterpret_cast<const unsigned char*>(in), in_left);
    if (s.incomplete) return EINVAL;
    // glibc's iconv drops the tag characters without a word; so does this.
    if (s.length != 0 && s.code_point >= 0xE0000 && s.code_point <= 0xE007F) {
      in += s.length;
      in_left -= s.length;
      continue;
    }
    // Invalid bytes and characters without a code both end in EILSEQ; decode tells them apart by
    // running decode_utf8 again.
    const std::uint16_t code = s.length == 0 ? no_cp932_code : cp932_code(s.code_point);
    if (code == no_cp932_code) return EILSEQ;
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    in += s.length;
    in_left -= s.length;
  }
  return 0;
}
#endif

void utf8_decoder::append_missing(char32_t code_point, std::string& out,
                                  const on_missing& missing) const {
  // An empty reading is still a reading: the character vanishes without a mark and without a
  // report.
  if (const std::optional<std::string_view> text = fold_for_cp932(code_point)) {
    out += *text;
  } else {
    out += geta_mark;
    missing(line_, code_point);
  }
}

void utf8_decoder::count_lines(const unsigned char* from, const unsigned char* to) {
  line_ += static_cast<std::uint64_t>(std::count(from, to, '\n'));
}

// Converts as long a run as it can, then looks at what stopped it: a cut-off sequence is held for
// the next call, invalid bytes end the decoding, and a character without a code is replaced before
// the next run.
bool utf8_decoder::decode(const unsigned char* bytes, std::size_t size, std::string& out,
                          const on_missing& missing) {
  const unsigned char* end = bytes + size;
  // A sequence begun in the last piece is completed first, on its own.
  if (held_size_ != 0) {
    utf8_sequence s = decode_utf8(held_, held_size_);
    // Bytes are added one by one, so the sequence takes none that belong to the next character.
    while (s.incomplete && bytes != end) {
      held_[held_size_++] = *bytes++;
      s = decode_utf8(held_, held_size_);
    }
    if (s.incomplete) return true;
    if (s.length == 0) return false;
    const char* in = reinterpret_cast<const char*>(held_);
    std::size_t left = held_size_;
    held_size_ = 0;
    // No lines are counted here: a held sequence starts with a non-ASCII byte, so it is never a
    // line feed.
    if (convert(in, left, out) != 0) append_missing(s.code_point, out, missing);
  }
  const char* in = reinterpret_cast<const char*>(bytes);
  std::size_t left = static_cast<std::size_t>(end - bytes);
  while (left != 0) {
    const char* start = in;
    const int error = convert(in, left, out);
    // Counted before the stop is handled, so that missing gets the line of its character and
    // line() names the line of invalid bytes.
    count_lines(reinterpret_cast<const unsigned char*>(start),
                reinterpret_cast<const unsigned char*>(in));
    if (error == 0) break;
    const auto* at = reinterpret_cast<const unsigned char*>(in);
    const utf8_sequence s = decode_utf8(at, left);
    if (s.incomplete) {
      // An incomplete sequence is at most three bytes long, and it is all that is left of the
      // piece.
      std::memcpy(held_, at, left);
      held_size_ = left;
      break;
    }
    if (s.length == 0) return false;
    // Valid UTF-8 that iconv stopped at has no CP932 form.
    append_missing(s.code_point, out, missing);
    in += s.length;
    left -= s.length;
  }
  return true;
}

}  // namespace snipt
