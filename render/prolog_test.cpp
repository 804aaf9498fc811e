/*
 * Pins the fixed text at both ends of a document. The prolog is checked by its line count, a few
 * sample lines and its CR LF ending, then as the exact start of documents rendered with three
 * different settings; the trailer is compared whole.
 */
#include "render/prolog.h"

#include <gtest/gtest.h>

#include "test/support/memory_output.h"
#include "test/support/render_document.h"
#include "test/test_support.h"

namespace snipt {
namespace {

TEST(EmitProlog, OpensEveryDocumentTheSameWay) {
  memory_output out;
  emit_prolog(out.buffer());
  std::string prolog = out.take();
  std::vector<std::string> lines = test::split_lines(prolog);
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0");
  EXPECT_EQ(lines[3], "%%Pages: (atend)");
  EXPECT_EQ(lines[26], "/mv { transform round exch round exch itransform moveto } bd");
  EXPECT_EQ(lines[36], "/landscape { 90 ro 0 paperwidth neg tr } bd");
  EXPECT_EQ(lines[37], "%%EndProcSet");
  EXPECT_TRUE(prolog.ends_with("%%EndProcSet\r\n"));
  // The prolog takes no settings, so the document of each build has to begin with the very same
  // bytes.
  for (const build_settings& settings :
       {test::horizontal, test::vertical, test::vertical_landscape}) {
    EXPECT_TRUE(render_document(settings, 4242, "\x88\x9F").starts_with(prolog));
  }
}

TEST(EmitTrailer, GivesThePageCount) {
  memory_output out;
  emit_trailer(out.buffer(), 40000);
  EXPECT_EQ(out.take(), "%%Trailer\r\n%%Pages: 40000\r\n%%EOF\r\n");
}

}  // namespace
}  // namespace snipt
