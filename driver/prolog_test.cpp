/*
 * Checks the fixed text around the pages: the prolog line by line and as the start of rendered
 * documents, and the trailer with its page count.
 */
#include "driver/prolog.h"

#include <gtest/gtest.h>

#include "driver/document.h"
#include "test/test_support.h"

namespace snipt {
namespace {

TEST(EmitProlog, OpensEveryDocumentTheSameWay) {
  test::captured_run c(test::horizontal, 0);
  emit_prolog(c.out);
  std::string prolog = c.take_output();
  std::vector<std::string> lines = test::split_lines(prolog);
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0");
  EXPECT_EQ(lines[3], "%%Pages: (atend)");
  EXPECT_EQ(lines[26], "/mv { transform round exch round exch itransform moveto } bd");
  EXPECT_EQ(lines[36], "/landscape { 90 ro 0 paperwidth neg tr } bd");
  EXPECT_EQ(lines[37], "%%EndProcSet");
  EXPECT_TRUE(prolog.ends_with("%%EndProcSet\r\n"));
  // The same prolog must open documents whatever their settings.
  for (const build_settings& settings : {test::horizontal, test::vertical, build_settings{1, 0}}) {
    EXPECT_TRUE(render_document(settings, 4242, "\x88\x9F").starts_with(prolog));
  }
}

TEST(EmitTrailer, GivesThePageCount) {
  test::captured_run c(test::horizontal, 0);
  // 40000 is past 32767, the limit of a signed 16-bit count.
  emit_trailer(c.out, 40000);
  EXPECT_EQ(c.take_output(), "%%Trailer\r\n%%Pages: 40000\r\n%%EOF\r\n");
}

}  // namespace
}  // namespace snipt
