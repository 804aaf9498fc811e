#include "text/shift_jis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/test_support.h"

namespace snipt {
namespace {

TEST(SjisToJis, ConvertsPairsByArithmetic) {
  struct {
    const char* name;
    std::uint16_t lead, trail, jis;
  } cases[] = {
      {"hiragana a", 0x82, 0xA0, 0x2422},
      {"kanji", 0x8A, 0xBF, 0x3441},
      {"full-width blank", 0x81, 0x40, 0x2121},
      {"first level-1 kanji", 0x88, 0x9F, 0x3021},
      {"last level-2 kanji", 0xEA, 0xA4, 0x7426},
      {"first lead above the katakana gap", 0xE0, 0x40, 0x5F21},
      {"highest well-formed pair", 0xEF, 0xFC, 0x7E7E},
      {"trail below the gap", 0x81, 0x7E, 0x215F},
      {"trail above the gap", 0x81, 0x80, 0x2160},
      {"trail 0x7f, no trail byte, same as 0x80", 0x81, 0x7F, 0x2160},
      {"last trail of the odd row", 0x81, 0x9E, 0x217E},
      {"last trail of the even row", 0x81, 0xFC, 0x227E},
      {"lead at the end of a line", 0x82, 0x00, 0x22E1},
      {"lowest code any pair gives", 0x80, 0x00, 0x1EE1},
      {"highest code any pair gives", 0xFF, 0xFF, 0x9E81},
  };
  for (const auto& c : cases) EXPECT_EQ(sjis_to_jis(c.lead, c.trail), c.jis) << c.name;
}

TEST(IsLeadByte, OpensDoubleByteCharactersOutsideAsciiAndKatakana) {
  for (unsigned ch = 0; ch < 256; ++ch) {
    bool expected = (ch >= 0x80 && ch <= 0x9F) || ch >= 0xE0;
    EXPECT_EQ(is_lead_byte(ch), expected) << std::hex << ch;
  }
}

// The words of a one-line document between its page comment and showpage.
std::vector<std::string> line_outline(std::string_view line) {
  std::vector<std::string> outline =
      test::document_outline(test::horizontal, 1, std::string(line) + "\n");
  return {outline.begin() + 1, outline.end() - 1};
}

TEST(RenderLine, MarksSingleByteCharactersAndDrawsPairs) {
  using lines = std::vector<std::string>;
  struct {
    const char* name;
    std::string line;
    lines outline;
  } cases[] = {
      {"empty line", "", {"save", "restore"}},
      {"ascii only", "A1 ", {"save", "41", "31", "20", "restore"}},
      {"half-width katakana are markers", "\xB1\xDF\xA0", {"save", "b1", "df", "a0", "restore"}},
      {"pair between markers", "a\x82\xA0z", {"save", "61", "glyph:2422", "7a", "restore"}},
      {"lead byte last on the line", "\x82", {"save", "glyph:22e1", "restore"}},
      {"zero byte ends the scan", std::string("a\0b\x82\xA0", 5), {"save", "61", "restore"}},
      {"lead byte before a zero byte",
       std::string("\x82\0b", 3),
       {"save", "glyph:22e1", "restore"}},
      {"lone carriage return", "a\rb", {"save", "61", "0d", "62", "restore"}},
      {"0x80 and 0xff are lead bytes",
       "\x80\x41\xFF\xFF",
       {"save", "glyph:1f22", "glyph:9e81", "restore"}},
  };
  for (const auto& c : cases) EXPECT_EQ(line_outline(c.line), c.outline) << c.name;
}

TEST(EmitAnkMarker, IsPoppedNotShown) {
  EXPECT_EQ(test::document_body(test::horizontal, 1, "\x41"),
            "%%Page: ? 1\r\nsave\r\n(ANK:0x41) p\r\nrestore\r\nshowpage\r\n");
}

}  // namespace
}  // namespace snipt
