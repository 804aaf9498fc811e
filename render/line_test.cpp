/*
 * Checks how one line of text turns into markers and glyphs, from document input to PostScript.
 * Most cases compare an outline, in which a marker is its two hex digits and a glyph its code; the
 * last compares the exact body, since the outline leaves out the operator after a marker.
 */
#include "render/line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/test_support.h"

namespace snipt {
namespace {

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
    // A std::string built with an explicit length, as a plain literal would be cut at its zero
    // byte.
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
  // The pair 82 A0 gives 0x2422; a lead byte 82 paired with 0 gives 0x2300 - 0x1F = 0x22E1, the
  // borrow lowering the row.
  for (const auto& c : cases) EXPECT_EQ(line_outline(c.line), c.outline) << c.name;
}

TEST(EmitAnkMarker, IsPoppedNotShown) {
  EXPECT_EQ(test::document_body(test::horizontal, 1, "\x41"),
            "%%Page: ? 1\r\nsave\r\n(ANK:0x41) p\r\nrestore\r\nshowpage\r\n");
}

}  // namespace
}  // namespace snipt
