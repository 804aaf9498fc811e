/*
 * Renders short documents and checks what the bytes of a line turn into: markers, glyphs or gaps.
 * Two table tests reduce a one-line document to outline words, first with the default choices and
 * then with full_width set. Another renders one text in reads of one byte and in a single read,
 * which must agree because line_scan carries a lead byte or a waiting kana from one read to the
 * next. The remaining tests compare the written PostScript itself.
 */
#include "postscript/line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "postscript/geometry.h"
#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

// The words of a one-line document between its page comment and showpage.
std::vector<std::string> line_outline(std::string_view line, const document_choices& choices = {}) {
  std::vector<std::string> outline =
      test::document_outline(test::horizontal, 1, std::string(line) + "\n", choices);
  // The first and last words belong to the page, not the line. The outline must hold at least two
  // words, or the iterators would cross.
  return {outline.begin() + 1, outline.end() - 1};
}

// A line and the words of its document.
struct line_case {
  const char* name;
  // A std::string, not a C string, so that a case built with an explicit length can hold a zero
  // byte.
  std::string line;
  std::vector<std::string> outline;
};

// A lead byte left without its second byte is paired with 0, so \x82 gives glyph 22e1 both at the
// end of the line and before a zero byte.
TEST(RenderLine, MarksSingleByteCharactersAndDrawsPairs) {
  const line_case cases[] = {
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

// A mark that joins gives one glyph: B6 DE becomes 252c. One that does not leaves the held kana to
// be placed first and the mark after it: B7 DF becomes 252d, 212c. In B6 B6 A the second kana
// pushes out the first and is then held until the A. That A is a literal of its own, as the hex
// escape before it would swallow it.
TEST(RenderLine, DrawsSingleByteCharactersAsFullWidthOnes) {
  const line_case cases[] = {
      {"letters, a digit, a mark",
       "Ab1!",
       {"save", "glyph:2341", "glyph:2362", "glyph:2331", "glyph:212a", "restore"}},
      {"the nearest forms of ' \" \\ ~",
       "'\"\\~",
       {"save", "glyph:2147", "glyph:2149", "glyph:2140", "glyph:2141", "restore"}},
      {"space and tab are gaps", "a \tb", {"save", "glyph:2361", "glyph:2362", "restore"}},
      {"other control bytes are markers",
       "\x01\x7F\rz",
       {"save", "01", "7f", "0d", "glyph:237a", "restore"}},
      {"0xA0 is no character", "\xA0", {"save", "a0", "restore"}},
      {"sound marks joined: ｶﾞ ﾊﾟ ｳﾞ",
       "\xB6\xDE\xCA\xDF\xB3\xDE",
       {"save", "glyph:252c", "glyph:2551", "glyph:2574", "restore"}},
      {"ｷﾟ and ﾅﾞ have no joined kana",
       "\xB7\xDF\xC5\xDE",
       {"save", "glyph:252d", "glyph:212c", "glyph:254a", "glyph:212b", "restore"}},
      {"a kana that may take a mark, then none",
       "\xB6\xB6"
       "A",
       {"save", "glyph:252b", "glyph:252b", "glyph:2341", "restore"}},
      {"a kana before a pair", "\xCA\x82\xA0", {"save", "glyph:254f", "glyph:2422", "restore"}},
      {"a kana last on the line", "\xA1\xCA", {"save", "glyph:2123", "glyph:254f", "restore"}},
      {"a kana before a zero byte",
       std::string("\xCA\0\xDE", 3),
       {"save", "glyph:254f", "restore"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line_outline(c.line, {.full_width = true}), c.outline) << c.name;
  }
}

TEST(RenderLine, FullWidthInReadsOfOneByteIsTheDocumentOfOneRead) {
  // With one-byte reads every pair and every kana with its mark is split. The text also has a kana
  // held at a CR LF, at a bare LF and at the end of the input, and a sound mark that opens a line.
  const std::string text = "\xB6\xDE\xB6\r\n\xCA\xDF \x82\xA0\t\xB3\n\xDE\xCAz\xB6";
  for (const build_settings& settings : {test::horizontal, test::vertical}) {
    memory_output out;
    EXPECT_EQ(render_document(out, settings, 5, text, [](std::size_t) { return 1; },
                              {.full_width = true}),
              render_document(settings, 5, text, {.full_width = true}));
  }
}

// A space moves the pen by 17 points along the line, a tab by four spaces,
// and neither takes a draw: the glyph after it is the same, moved.
TEST(RenderLine, SpaceAndTabLeaveGapsOnly) {
  const struct {
    const char* name;
    const char* line;
    // Points along the line: 17 for each space, and 4 * 17 = 68 for the tab.
    int gap;
  } cases[] = {{"a space", "A B", 17}, {"two spaces", "A  B", 34}, {"a tab", "A\tB", 68}};
  for (const build_settings& settings : {test::horizontal, test::vertical}) {
    const std::string joined = test::document_body(settings, 3, "AB", {.full_width = true});
    const point along = geometry_of(settings).along;
    for (const auto& c : cases) {
      // A fresh copy for each case, as one of its lines is rewritten below.
      std::vector<std::string> lines = test::split_lines(joined);
      // The second glyph's translation, the line after its "gs".
      std::size_t at = 0;
      // The step ++at also runs after the second match, so the loop leaves at one past that "gs".
      for (int seen = 0; seen < 2; ++at) seen += lines[at] == "gs";
      int x = 0, y = 0;
      ASSERT_EQ(std::sscanf(lines[at].c_str(), "%d %d tr", &x, &y), 2) << c.name;
      // Horizontal text adds the gap to x; vertical text runs down the page, so the gap lowers y.
      lines[at] =
          std::to_string(x + along.x * c.gap) + " " + std::to_string(y + along.y * c.gap) + " tr";
      EXPECT_EQ(test::split_lines(test::document_body(settings, 3, c.line, {.full_width = true})),
                lines)
          << c.name;
    }
  }
}

TEST(EmitAnkMarker, IsPoppedNotShown) {
  EXPECT_EQ(test::document_body(test::horizontal, 1, "\x41"),
            "%%Page: ? 1\r\nsave\r\n(ANK:0x41) p\r\nrestore\r\nshowpage\r\n");
}

}  // namespace
}  // namespace snipt
