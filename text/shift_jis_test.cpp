/*
 * Pins the results of sjis_to_jis and is_lead_byte in tables of named cases: common characters,
 * the edges of each range, and malformed pairs, which must give fixed codes too.
 */
#include "text/shift_jis.h"

#include <gtest/gtest.h>

namespace snipt {
namespace {

TEST(SjisToJis, ConvertsPairsByArithmetic) {
  // For 82 A0 the lead gives 2 * 0x11 + 1 = 0x23. The trail drops to 0x9F, which is at least 0x9E,
  // so it becomes 0x22 and the row goes up to 0x24: 0x2422. For 82 00 the trail part is -0x1F,
  // which borrows from the row: 0x2300 - 0x1F = 0x22E1.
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
  // The cases stand on both sides of each boundary, since a byte on the wrong side would shift the
  // pairing of all bytes after it.
  struct {
    const char* name;
    unsigned ch;
    bool lead;
  } cases[] = {
      {"NUL", 0x00, false},
      {"last ASCII", 0x7F, false},
      {"0x80, no Shift-JIS lead, opens a pair all the same", 0x80, true},
      {"first lead", 0x81, true},
      {"last lead below the katakana", 0x9F, true},
      {"first half-width katakana", 0xA0, false},
      {"half-width katakana a", 0xB1, false},
      {"last half-width katakana", 0xDF, false},
      {"first lead above the katakana", 0xE0, true},
      {"last well-formed lead", 0xEF, true},
      {"0xF0", 0xF0, true},
      {"0xFC", 0xFC, true},
      {"0xFD", 0xFD, true},
      {"0xFF", 0xFF, true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_lead_byte(c.ch), c.lead) << c.name;
}

}  // namespace
}  // namespace snipt
