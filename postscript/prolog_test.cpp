/*
 * Checks the text around the pages: the default prolog by its line count and some fixed lines, the
 * lines that vary with paper and orientation, and the trailer. The default prolog must also open
 * rendered documents of both writing directions unchanged.
 */
#include "postscript/prolog.h"

#include <gtest/gtest.h>

#include "test/support/memory_output.h"
#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

TEST(EmitProlog, OpensEveryDocumentTheSameWay) {
  memory_output out;
  emit_prolog(out.buffer());
  std::string prolog = out.take();
  std::vector<std::string> lines = test::split_lines(prolog);
  // Three header lines, the page count line, 30 procedure lines, two for the paper size and two
  // closing ones. An assertion that stops the test, as the lines are indexed next.
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0");
  EXPECT_EQ(lines[3], "%%Pages: (atend)");
  EXPECT_EQ(lines[26], "/mv { transform round exch round exch itransform moveto } bd");
  EXPECT_EQ(lines[36], "/landscape { 90 ro 0 paperwidth neg tr } bd");
  EXPECT_EQ(lines[37], "%%EndProcSet");
  EXPECT_TRUE(prolog.ends_with("%%EndProcSet\r\n"));
  for (const build_settings& settings : {test::horizontal, test::vertical}) {
    EXPECT_TRUE(render_document(settings, 4242, "\x88\x9F").starts_with(prolog));
  }
}

// The lines of the prolog that name the paper and the orientation.
std::string paper_lines(const paper& sheet, bool landscape) {
  memory_output out;
  emit_prolog(out.buffer(), sheet, landscape);
  std::string lines;
  for (const std::string& l : test::split_lines(out.take())) {
    // The prefix "/paper" catches both paperwidth and paperheight.
    if (l.starts_with("%%DocumentMedia") || l.starts_with("%%Orientation") ||
        l.starts_with("/paper")) {
      lines += l + "|";
    }
  }
  return lines;
}

// The media sizes are in whole points: B5 is 182 mm wide, 515.9 points, written as 516. Landscape
// leaves width and height unswapped.
TEST(EmitProlog, SaysItsPaperAndOrientation) {
  struct {
    const char* paper;
    bool landscape;
    const char* lines;
  } cases[] = {
      {"a4", false, "/paperwidth 210 mm def|/paperheight 297 mm def|"},
      {"a4", true, "%%Orientation: Landscape|/paperwidth 210 mm def|/paperheight 297 mm def|"},
      {"letter", false,
       "%%DocumentMedia: Letter 612 792 0 () ()|/paperwidth 612 def|/paperheight 792 def|"},
      {"b5", true,
       "%%DocumentMedia: B5 516 729 0 () ()|%%Orientation: Landscape|/paperwidth 182 mm "
       "def|/paperheight 257 mm def|"},
      {"a3", false,
       "%%DocumentMedia: A3 842 1191 0 () ()|/paperwidth 297 mm def|/paperheight 420 mm def|"},
  };
  for (const auto& c : cases) {
    // The a4 rows expect no media line, which emit_prolog decides by address, so find_paper has to
    // return a4_paper itself and not an equal copy.
    EXPECT_EQ(paper_lines(*find_paper(c.paper), c.landscape), c.lines)
        << c.paper << (c.landscape ? " landscape" : "");
  }
}

TEST(EmitTrailer, GivesThePageCount) {
  memory_output out;
  emit_trailer(out.buffer(), 40000);
  EXPECT_EQ(out.take(), "%%Trailer\r\n%%Pages: 40000\r\n%%EOF\r\n");
}

}  // namespace
}  // namespace snipt
