/*
 * Checks where lines and columns start and when pages end, at two levels. The start points come
 * from calling begin_page and next_line directly on a geometry; the page breaks are read from
 * rendered documents of empty lines. Both levels go past a page's last line, since the step to a
 * new page is where the layout resets its line count and start point.
 */
#include "driver/page_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/memory_output.h"
#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

// The start points of the lines of one page and the first of the next, as
// "x,y" after each begin_page or next_line.
std::vector<std::string> line_starts(const geometry& geo, int lines) {
  // Only the returned points matter here; the page text goes to this output because the layout
  // functions write as they go.
  memory_output out;
  layout_state layout;
  point start = begin_page(out.buffer(), layout, geo);
  std::vector<std::string> starts;
  for (int i = 0; i < lines; ++i) {
    // The start is recorded before the step, so for a page of seven lines an eighth entry is the
    // first line of the next page.
    starts.push_back(std::to_string(start.x) + "," + std::to_string(start.y));
    start = next_line(out.buffer(), layout, geo);
  }
  return starts;
}

TEST(NextLine, LineStartsOfAPageAndTheNext) {
  using starts = std::vector<std::string>;
  // The result is dereferenced unchecked, so the name must be one that find_paper knows.
  const paper& letter = *find_paper("letter");
  struct {
    const char* name;
    geometry geo;
    starts expected;
  } cases[] = {
      {"horizontal: seven lines down the page",
       geometry_of(test::horizontal),
       {"70,680", "70,590", "70,500", "70,410", "70,320", "70,230", "70,140", "70,680"}},
      {"vertical: six columns, the last at x = 30",
       geometry_of(test::vertical),
       {"480,700", "390,700", "300,700", "210,700", "120,700", "30,700", "480,700"}},
      {"vertical with margins: the sixth column would come within 12 pt of the edge",
       geometry_of(test::vertical, a4_paper, true),
       {"480,700", "390,700", "300,700", "210,700", "120,700", "480,700"}},
      {"landscape horizontal: six lines, the last 50 pt above the bottom",
       geometry_of(test::horizontal_landscape),
       {"30,500", "30,410", "30,320", "30,230", "30,140", "30,50", "30,500"}},
      {"landscape vertical: eight columns from the right",
       geometry_of(test::vertical_landscape),
       {"727,500", "637,500", "547,500", "457,500", "367,500", "277,500", "187,500", "97,500",
        "727,500"}},
      {"horizontal on letter: from the top of the shorter page",
       geometry_of(test::horizontal, letter),
       {"70,630", "70,540", "70,450", "70,360", "70,270", "70,180", "70,630"}},
      {"landscape vertical on letter: from its right edge",
       geometry_of(test::vertical_landscape, letter),
       {"677,517", "587,517", "497,517", "407,517", "317,517", "227,517", "137,517", "47,517",
        "677,517"}},
  };
  for (const auto& c : cases) {
    // The length of the expected list sets how many lines are laid out, so each list needs one
    // entry more than the page holds. Vertical A4 steps by 90 from 480 to 30, six columns, then
    // returns to 480; with margins the column at 30 is dropped and the return comes after five.
    EXPECT_EQ(line_starts(c.geo, static_cast<int>(c.expected.size())), c.expected) << c.name;
  }
}

// The page comments and page-level lines of a document of empty lines.
std::string page_frame(const build_settings& settings, int lines) {
  std::string frame;
  for (const std::string& l : test::split_lines(
           test::document_body(settings, 0, std::string(static_cast<std::size_t>(lines), '\n')))) {
    // Empty lines leave only a save and a restore each, so what remains is the page structure,
    // joined with "|" to compare as one string.
    if (l != "save" && l != "restore") frame += l + "|";
  }
  return frame;
}

// A page ends when its last line ends, not when more text comes. Seven line feeds at seven lines a
// page therefore begin a blank page 2, while five columns of six stay on page 1. Thirteen columns
// are 6 + 6 + 1, which reaches page 3.
TEST(NextLine, PagesEndAfterTheirLastLine) {
  struct {
    const char* name;
    build_settings settings;
    int lines;
    const char* frame;
  } cases[] = {
      {"empty input: one blank page", test::horizontal, 0, "%%Page: ? 1|showpage|"},
      {"seven lines: a blank second page", test::horizontal, 7,
       "%%Page: ? 1|showpage|%%Page: ? 2|showpage|"},
      {"eight lines", test::horizontal, 8, "%%Page: ? 1|showpage|%%Page: ? 2|showpage|"},
      {"six columns: a blank second page", test::vertical, 6,
       "%%Page: ? 1|showpage|%%Page: ? 2|showpage|"},
      {"five columns", test::vertical, 5, "%%Page: ? 1|showpage|"},
      {"thirteen columns", test::vertical, 13,
       "%%Page: ? 1|showpage|%%Page: ? 2|showpage|%%Page: ? 3|showpage|"},
      {"landscape turns each page", test::horizontal_landscape, 7,
       "%%Page: ? 1|landscape|showpage|%%Page: ? 2|landscape|showpage|"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_frame(c.settings, c.lines), c.frame) << c.name;
}

TEST(BeginPage, PageNumbersKeepCountingPastSixteenBits) {
  // At seven lines a page this fills 32768 pages, and the last line feed begins page 32769. A
  // signed 16-bit counter would end at 32767.
  std::string doc = render_document(test::horizontal, 0, std::string(7 * 32768, '\n'));
  EXPECT_NE(doc.find("%%Page: ? 32768\r\n"), std::string::npos);
  EXPECT_NE(doc.find("%%Page: ? 32769\r\n"), std::string::npos);
  EXPECT_TRUE(doc.ends_with("%%Pages: 32769\r\n%%EOF\r\n"));
}

}  // namespace
}  // namespace snipt
