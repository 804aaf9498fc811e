/*
 * Renders short inputs to documents with fixed seeds, to pin down where input lines end, what ends
 * the input and how a document closes. One table of inputs serves two tests: the first compares
 * outlines with the expected ones, the second cuts the same inputs into small reads and wants the
 * bytes of the uncut render. A case added to the table is thus checked both ways.
 */
#include "driver/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

using outline = std::vector<std::string>;

struct reader_case {
  const char* name;
  std::string input;
  outline lines;  // between the first page comment and the last showpage
};

// A hex escape takes every hex digit after it, so "\x1a" and "abc" are separate literals; the
// zero-byte case gives its length, 5, because a plain literal would stop at that byte. After lead
// byte 82 a lone CR becomes the second byte: 22ee is 22e1 plus 13, the value of CR.
const reader_case reader_cases[] = {
    {"last line without a line feed", "a\nb", {"save", "61", "restore", "save", "62", "restore"}},
    {"CR LF is one line end", "a\r\nb\r\n", {"save", "61", "restore", "save", "62", "restore"}},
    {"empty lines are lines", "\n\r\n", {"save", "restore", "save", "restore"}},
    {"lone CR stays in the line", "a\rb\n", {"save", "61", "0d", "62", "restore"}},
    {"CR before CR LF", "a\r\r\n", {"save", "61", "0d", "restore"}},
    {"CR at the end of input", "a\r", {"save", "61", "0d", "restore"}},
    {"CR before Ctrl-Z", "a\r\x1a", {"save", "61", "0d", "restore"}},
    {"Ctrl-Z ends the input", "a\x1a\nb\n", {"save", "61", "restore"}},
    {"Ctrl-Z at the start of a line", "a\n\x1a", {"save", "61", "restore"}},
    {"Ctrl-Z first",
     "\x1a"
     "abc",
     {}},
    {"zero byte ends the line's scan",
     std::string("a\0b\nc", 5),
     {"save", "61", "restore", "save", "63", "restore"}},
    {"lead byte before CR LF", "\x82\r\n", {"save", "glyph:22e1", "restore"}},
    {"lead byte takes a lone CR", "\x82\rA\n", {"save", "glyph:22ee", "41", "restore"}},
    {"a pair", "\x8A\xBF", {"save", "glyph:3441", "restore"}},
};

TEST(FeedInput, SplitsInputIntoLines) {
  for (const reader_case& c : reader_cases) {
    outline got = test::document_outline(test::horizontal, 3, c.input);
    // Even the input that starts with Ctrl-Z gives a page comment and a showpage, so the slice is
    // valid there, and empty.
    EXPECT_EQ(outline(got.begin() + 1, got.end() - 1), c.lines) << c.name;
  }
}

TEST(FeedInput, AnySplitIntoReadsGivesTheSameDocument) {
  std::vector<std::string> inputs = {test::example_text()};
  for (const reader_case& c : reader_cases) inputs.push_back(c.input);
  // One-byte reads part CR from LF and a lead byte from its second byte.
  const std::vector<std::vector<std::size_t>> splits = {{1}, {2}, {3, 1}, {7, 2, 5}};
  for (const build_settings& settings : {test::horizontal, test::vertical}) {
    for (const std::string& input : inputs) {
      std::string whole = render_document(settings, 77, input);
      for (const auto& sizes : splits) {
        EXPECT_EQ(test::render_in_pieces(settings, 77, input, sizes), whole)
            << input.substr(0, 20) << " in pieces of " << sizes[0];
      }
    }
  }
}

// In text decoded from another encoding a Ctrl-Z is a marker like any
// control byte, in reads of any size.
TEST(FeedInput, ACtrlZOfDecodedTextIsAnOrdinaryByte) {
  constexpr document_choices decoded{.ctrl_z_ends = false};
  const reader_case cases[] = {
      {"in a line", "a\x1a\nb\n", {"save", "61", "1a", "restore", "save", "62", "restore"}},
      {"first", "\x1a", {"save", "1a", "restore"}},
      {"after a lone CR", "a\r\x1a", {"save", "61", "0d", "1a", "restore"}},
      {"between Ctrl-Zs",
       "\x1a"
       "b\x1a",
       {"save", "1a", "62", "1a", "restore"}},
  };
  for (const reader_case& c : cases) {
    outline got = test::document_outline(test::horizontal, 3, c.input, decoded);
    EXPECT_EQ(outline(got.begin() + 1, got.end() - 1), c.lines) << c.name;
    memory_output out;
    EXPECT_EQ(render_document(
                  out, test::horizontal, 3, c.input, [](std::size_t) { return 1; }, decoded),
              render_document(test::horizontal, 3, c.input, decoded))
        << c.name;
  }
}

TEST(EndDocument, EndsThePageAndGivesTheCountInTheTrailer) {
  // Page 1 begins before any input comes, so empty input still gives one page.
  std::string doc = render_document(test::horizontal, 3, "");
  EXPECT_TRUE(doc.ends_with(
      "%%EndProcSet\r\n%%Page: ? 1\r\nshowpage\r\n%%Trailer\r\n%%Pages: 1\r\n%%EOF\r\n"));
}

TEST(RenderDocument, LinesOfAnyLengthStayOneLine) {
  std::string line;
  for (int i = 0; i < 3000; ++i) line += "\x82\xA0";
  outline got = test::document_outline(test::horizontal, 5, line + "\nA");
  // Page comment, save, 3000 glyphs, restore, save, 41, restore and showpage make 3007 entries,
  // with the first restore at 3002. The assert keeps a shorter outline from being indexed past its
  // end.
  ASSERT_EQ(got.size(), 3007u);
  EXPECT_EQ(got[3002], "restore");
  EXPECT_EQ(got[3004], "41");
}

TEST(RenderDocument, EveryLineEndIsCrLf) {
  std::string doc = render_document(test::vertical, 9, test::example_text());
  for (std::size_t at = doc.find('\n'); at != std::string::npos; at = doc.find('\n', at + 1)) {
    ASSERT_EQ(doc[at - 1], '\r') << "at byte " << at;
  }
  EXPECT_TRUE(doc.ends_with("%%EOF\r\n"));
}

}  // namespace
}  // namespace snipt
