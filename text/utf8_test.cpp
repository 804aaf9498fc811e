#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/test_support.h"

namespace snipt {
namespace {

const unsigned char* bytes_of(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The text in CP932 by the iconv command, the reference for the decoder.
std::string cp932(const std::string& utf8) {
  return test::run_command("iconv -f UTF-8 -t CP932", utf8).out;
}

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
  bool valid = true;
  std::uint64_t line = 0;
};

decoding decode_in_pieces(const std::string& utf8, std::size_t piece) {
  utf8_decoder decoder;
  decoding d;
  auto on_missing = [&d](std::uint64_t line, char32_t code_point) {
    d.missing.push_back(std::to_string(line) + ":" + std::to_string(code_point));
  };
  for (std::size_t at = 0; at < utf8.size() && d.valid; at += piece) {
    const std::string p = utf8.substr(at, piece);
    d.valid = decoder.decode(bytes_of(p), p.size(), d.text, on_missing);
  }
  if (d.valid) d.valid = decoder.finish();
  d.line = decoder.line();
  return d;
}

TEST(Utf8Decoder, GivesWhatIconvGivesInPiecesOfAnySize) {
  const std::string text = "line ends\r\nCtrl-Z \x1a and NUL " + std::string(1, '\0') +
                           " stay\n～—∥－ ¥ ｶﾅ 漢字かなカナ、。\n" +
                           test::read_file(SNIPT_SOURCE_DIR "/README.md");
  const std::string expected = cp932(text);
  ASSERT_FALSE(expected.empty());
  for (std::size_t piece : {1u, 2u, 3u, 5u, 4096u}) {
    const decoding d = decode_in_pieces(text, piece);
    EXPECT_TRUE(d.valid) << piece;
    EXPECT_TRUE(d.text == expected) << "pieces of " << piece;
    EXPECT_TRUE(d.missing.empty()) << piece;
  }
}

TEST(Utf8Decoder, DrawsTheGetaMarkForWhatCp932LacksAndStopsAtWhatIsNotUtf8) {
  const struct {
    const char* name;
    std::string utf8;
    std::string text;  // CP932
    std::vector<std::string> missing;
    bool valid;
    std::uint64_t line;  // where the decoder stands at the end
  } cases[] = {
      {"an emoji", "a\n\xF0\x9F\x98\x80z\n", "a\n\x81\xACz\n", {"2:128512"}, true, 3},
      {"two on a line and one on the next",
       "\xC3\xA9\xC3\xA9\n\xE2\x82\xAC",
       "\x81\xAC\x81\xAC\n\x81\xAC",
       {"1:233", "1:233", "2:8364"},
       true,
       2},
      {"a byte no sequence has", "ok\n\n\xFF rest", "ok\n\n", {}, false, 3},
      {"a surrogate", "\xED\xA0\x80", "", {}, false, 1},
      {"input that ends in a sequence", "ok\n\xE6\xBC", "ok\n", {}, false, 2},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {1u, 2u, 64u}) {
      const decoding d = decode_in_pieces(c.utf8, piece);
      EXPECT_EQ(d.valid, c.valid) << c.name << ", pieces of " << piece;
      EXPECT_EQ(d.text, c.text) << c.name << ", pieces of " << piece;
      EXPECT_EQ(d.missing, c.missing) << c.name << ", pieces of " << piece;
      EXPECT_EQ(d.line, c.line) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(Utf8Hint, JudgesTheFirstLineBeyondAsciiOnly) {
  const std::string japanese = "名前";
  const struct {
    const char* name;
    std::string input;
    bool hint;
  } cases[] = {
      {"a short line of UTF-8 Japanese", ".SH " + japanese + "\n", true},
      {"UTF-8 after ASCII lines", "abc\n\ndef\n" + japanese + "\n", true},
      {"UTF-8 that is not Shift-JIS", "caf\xC3\xA9 \xC3\xA0 \xE2\x80\x94\n", true},
      {"the same in Shift-JIS", test::shift_jis(".SH " + japanese + "\n"), false},
      {"real Shift-JIS text", test::example_text(), false},
      {"ASCII only", "abc\ndef\n", false},
      {"UTF-8 that reads as half-width kana", "caf\xC3\xA9\n", false},
      {"Shift-JIS first, UTF-8 after", test::shift_jis("名前\n") + japanese + "\n", false},
      {"UTF-8 in a last line without LF", "abc\n" + japanese, true},
      {"UTF-8 after a Ctrl-Z", "abc\x1a" + japanese + "\n", false},
      {"bytes that are neither", "\xFF\xFE\n", false},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {1u, 3u, 4096u}) {
      utf8_hint hint;
      int hints = 0;
      for (std::size_t at = 0; at < c.input.size(); at += piece) {
        const std::string p = c.input.substr(at, piece);
        hints += hint.feed(bytes_of(p), p.size());
      }
      hints += hint.finish();
      EXPECT_EQ(hints, c.hint ? 1 : 0) << c.name << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace snipt
