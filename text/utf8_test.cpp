/*
 * Tests the UTF-8 input code against byte tables and the output of the iconv command. Three layers
 * are covered: decode_utf8 on single sequences, utf8_decoder on whole texts and utf8_hint on the
 * first telling line. The latter two take their input in pieces, so their tests repeat each case
 * at several piece sizes and expect the same result every time; state kept between calls is
 * thereby tested along with the conversion. Every expectation carries the case name or piece size,
 * since the checks run in loops.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/test_support.h"

namespace snipt {
namespace {

// The pointer borrows the string's storage, so the string must outlive the call that uses it.
// Sizes are passed separately because the inputs may hold NUL bytes.
const unsigned char* bytes_of(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The text in CP932 by the iconv command, the reference for the decoder.
std::string cp932(const std::string& utf8) {
  return test::run_command("iconv -f UTF-8 -t CP932", utf8).out;
}

// A refused sequence must leave code_point at 0 as well as length. The limits sit side by side: F4
// 8F BF BF is U+10FFFF, while F4 90 80 80 would be 0x110000. E6 41 is refused outright because 41
// is no continuation byte, but E6 BC could still become E6 BC A2 and so counts as incomplete.
TEST(DecodeUtf8, TakesValidSequencesAndRefusesTheRest) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t length;  // 0: not UTF-8
    char32_t code_point;
    bool incomplete;
  } cases[] = {
      {"ASCII", "A", 1, 0x41, false},
      {"two bytes", "\xC2\xA7", 2, 0xA7, false},
      {"three bytes", "\xE6\xBC\xA2", 3, 0x6F22, false},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600, false},
      {"the last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, false},
      {"past the last code point", "\xF4\x90\x80\x80", 0, 0, false},
      {"overlong two bytes", "\xC0\x80", 0, 0, false},
      {"overlong three bytes", "\xE0\x80\xAF", 0, 0, false},
      {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0, false},
      {"a surrogate", "\xED\xA0\x80", 0, 0, false},
      {"a continuation byte alone", "\x80", 0, 0, false},
      {"a byte no sequence has", "\xFF", 0, 0, false},
      {"a sequence broken off", "\xE6\x41", 0, 0, false},
      {"a sequence cut short", "\xE6\xBC", 0, 0, true},
  };
  for (const auto& c : cases) {
    const utf8_sequence s = decode_utf8(bytes_of(c.bytes), c.bytes.size());
    EXPECT_EQ(s.length, c.length) << c.name;
    EXPECT_EQ(s.incomplete, c.incomplete) << c.name;
    EXPECT_EQ(s.code_point, c.code_point) << c.name;
  }
}

// The decoder's output for the text in pieces of the given sizes, with the
// characters reported missing as "line:U+code" in order.
struct decoding {
  std::string text;
  std::vector<std::string> missing;
  // False when decode refuses a piece or when finish finds a sequence still open.
  bool valid = true;
  std::uint64_t line = 0;
};

decoding decode_in_pieces(const std::string& utf8, std::size_t piece) {
  utf8_decoder decoder;
  decoding d;
  auto on_missing = [&d](std::uint64_t line, char32_t code_point) {
    d.missing.push_back(std::to_string(line) + ":" + std::to_string(code_point));
  };
  // Feeding ends at the first refused piece, so text and line show the state at the refusal.
  for (std::size_t at = 0; at < utf8.size() && d.valid; at += piece) {
    const std::string p = utf8.substr(at, piece);
    d.valid = decoder.decode(bytes_of(p), p.size(), d.text, on_missing);
  }
  if (d.valid) d.valid = decoder.finish();
  d.line = decoder.line();
  return d;
}

// The NUL is added as a std::string of its own, since a literal would end at it. Pieces of 1 and 2
// bytes split every three-byte character.
TEST(Utf8Decoder, GivesWhatIconvGivesInPiecesOfAnySize) {
  const std::string text = "line ends\r\nCtrl-Z \x1a and NUL " + std::string(1, '\0') +
                           " stay\n～—∥－ ¥ ｶﾅ 漢字かなカナ、。\n" +
                           test::run_command("zcat /usr/share/man/ja/man1/ls.1.gz", "").out;
  const std::string expected = cp932(text);
  ASSERT_FALSE(expected.empty());
  for (std::size_t piece : {1u, 2u, 3u, 5u, 4096u}) {
    const decoding d = decode_in_pieces(text, piece);
    EXPECT_TRUE(d.valid) << piece;
    // Compared inside EXPECT_TRUE so that a mismatch does not print both texts in full.
    EXPECT_TRUE(d.text == expected) << "pieces of " << piece;
    EXPECT_TRUE(d.missing.empty()) << piece;
  }
}

// In the third case the byte order mark, soft hyphen and variation selector vanish, the no-break
// and em spaces become plain ones, and é, ß and Œ become e, ss and OE. None of these is reported;
// only U+2764 (10084) is.
TEST(Utf8Decoder, DrawsTheGetaMarkForWhatCp932LacksAndStopsAtWhatIsNotUtf8) {
  const struct {
    const char* name;
    std::string utf8;
    std::string text;  // CP932
    std::vector<std::string> missing;
    bool valid;
    // One more than the line feeds decoded: "ok\n\n" before the bad byte gives 3.
    std::uint64_t line;  // where the decoder stands at the end
  } cases[] = {
      {"an emoji", "a\n\xF0\x9F\x98\x80z\n", "a\n\x81\xACz\n", {"2:128512"}, true, 3},
      {"two on a line and one on the next",
       "\xE2\x82\xAC\xE2\x82\xAC\n\xC6\x8F",
       "\x81\xAC\x81\xAC\n\x81\xAC",
       {"1:8364", "1:8364", "2:399"},
       true,
       2},
      {"spaces, invisible marks and letters with diacritics read as ASCII",
       "\xEF\xBB\xBFNo\xC2\xA0\xC2\xADpe\xE2\x80\x83\xC3\xA9\xC3\x9F\xC5\x92\xE2\x9D\xA4\xEF\xB8"
       "\x8F\n",
       "No pe ess"
       "OE\x81\xAC\n",
       {"1:10084"},
       true,
       2},
      {"a byte no sequence has", "ok\n\n\xFF rest", "ok\n\n", {}, false, 3},
      {"a surrogate", "\xED\xA0\x80", "", {}, false, 1},
      {"input that ends in a sequence", "ok\n\xE6\xBC", "ok\n", {}, false, 2},
  };
  for (const auto& c : cases) {
    // 64 exceeds every input here, so that round decodes each in one call.
    for (std::size_t piece : {1u, 2u, 64u}) {
      const decoding d = decode_in_pieces(c.utf8, piece);
      EXPECT_EQ(d.valid, c.valid) << c.name << ", pieces of " << piece;
      EXPECT_EQ(d.text, c.text) << c.name << ", pieces of " << piece;
      EXPECT_EQ(d.missing, c.missing) << c.name << ", pieces of " << piece;
      EXPECT_EQ(d.line, c.line) << c.name << ", pieces of " << piece;
    }
  }
}

// In the long case 4092 ASCII bytes and the three of 名 leave room for one byte of 前, so the FF
// after it lies past the limit.
TEST(Utf8Hint, JudgesTheFirstLineBeyondAsciiOnly) {
  const std::string japanese = "名前";
  const std::string euc = test::run_command("iconv -f UTF-8 -t EUC-JP", japanese).out;
  // The cut-off falls inside the second kanji.
  const std::string long_ascii(utf8_hint::max_line_bytes - 4, 'a');
  using enum input_look;
  const struct {
    const char* name;
    std::string input;
    // shift_jis also stands for "nothing to report", as for ASCII or bytes in no known encoding.
    // C3 A9 passes as two half-width katakana, whereas the A0 in C3 A0 is neither katakana nor a
    // lead byte. The literal before "A\n" is split because \x87A would read as one escape.
    input_look look;
  } cases[] = {
      {"a short line of UTF-8 Japanese", ".SH " + japanese + "\n", utf8},
      {"UTF-8 after ASCII lines", "abc\n\ndef\n" + japanese + "\n", utf8},
      {"UTF-8 that is not Shift-JIS", "caf\xC3\xA9 \xC3\xA0 \xE2\x80\x94\n", utf8},
      {"the same in Shift-JIS", test::shift_jis(".SH " + japanese + "\n"), shift_jis},
      {"real Shift-JIS text", test::example_text(), shift_jis},
      {"ASCII only", "abc\ndef\n", shift_jis},
      {"UTF-8 that reads as half-width kana", "caf\xC3\xA9\n", shift_jis},
      {"UTF-8 that reads as kana and a pair of row 13",
       "\xC3\x87"
       "A\n",
       shift_jis},
      {"Shift-JIS first, UTF-8 after", test::shift_jis("名前\n") + japanese + "\n", shift_jis},
      {"UTF-8 in a last line without LF", "abc\n" + japanese, utf8},
      {"UTF-8 after a Ctrl-Z", "abc\x1a" + japanese + "\n", shift_jis},
      {"bytes that are neither", "\xFF\xFE\n", shift_jis},
      {"only the line's first bytes are judged", long_ascii + japanese + "\xFF\n", utf8},
      {"EUC-JP", "abc\n" + euc + " (" + euc + ")\n", euc_jp},
      {"EUC-JP in a last line without LF", euc, euc_jp},
      {"ISO-2022-JP", "abc\n\x1b$B$3$s\x1b(B\n", iso_2022_jp},
      {"escape sequences of a terminal", "\x1b[1mbold\x1b[0m\n" + japanese + "\n", utf8},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {1u, 3u, 4096u}) {
      utf8_hint hint;
      std::vector<input_look> looks;
      auto take = [&looks](input_look look) {
        // Collecting every other answer shows that the hint speaks once at most, finish included.
        if (look != shift_jis) looks.push_back(look);
      };
      for (std::size_t at = 0; at < c.input.size(); at += piece) {
        const std::string p = c.input.substr(at, piece);
        take(hint.feed(bytes_of(p), p.size()));
      }
      take(hint.finish());
      EXPECT_EQ(looks, c.look == shift_jis ? std::vector<input_look>{} : std::vector{c.look})
          << c.name << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace snipt
