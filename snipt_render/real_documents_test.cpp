// The readers of snipt-render against documents the filters' own core
// writes, in both directions, both orientations and several papers: what
// the writer writes, every reader must take for a snipt document.
#include <gtest/gtest.h>

#include <string>

#include "base/build_settings.h"
#include "postscript/paper.h"
#include "snipt_render/document_scan.h"
#include "snipt_render/page_runs.h"
#include "snipt_render/paper_media.h"
#include "test/support/render_document.h"

namespace snipt_render {
namespace {

using snipt::page_orientation;
using snipt::writing_direction;

TEST(RealDocuments, EveryReaderTakesWhatTheWritersWrite) {
  struct {
    const char* name;
    snipt::build_settings settings;
    const char* paper;  // as -p names it
    bool wrap;
    std::string width, height;  // as media_of_header reads them: empty for A4
  } cases[] = {
      {"snipt", {writing_direction::horizontal, page_orientation::portrait}, "a4", false, "", ""},
      {"sniptv", {writing_direction::vertical, page_orientation::portrait}, "a4", false, "", ""},
      {"snipt -l -w",
       {writing_direction::horizontal, page_orientation::landscape},
       "a4",
       true,
       "",
       ""},
      {"sniptv -l -p letter",
       {writing_direction::vertical, page_orientation::landscape},
       "letter",
       false,
       "612",
       "792"},
      {"snipt -p b5 -w",
       {writing_direction::horizontal, page_orientation::portrait},
       "b5",
       true,
       "516",
       "729"},
  };
  // Long lines, a control byte and single bytes, over several pages.
  std::string input;
  for (int line = 0; line < 40; ++line) input += std::string(30, '\x88') + "\x9f A\t\x01\r\n";
  for (const auto& c : cases) {
    snipt::document_choices choices;
    choices.wrap = c.wrap;
    choices.sheet = snipt::find_paper(c.paper);
    const std::string doc = snipt::render_document(c.settings, 1, input, choices);

    EXPECT_EQ(classify_start(doc, true), document_start::postscript) << c.name;
    document_scan scan;
    scan.add(doc);
    EXPECT_TRUE(scan.made_by_snipt()) << c.name;
    EXPECT_TRUE(scan.promises_trailer()) << c.name;
    EXPECT_TRUE(scan.ends_with_trailer()) << c.name;

    frame_check frame;
    frame.add(doc);
    EXPECT_TRUE(frame.exact()) << c.name;

    page_scan pages;
    pages.add(doc);
    const page_map map = pages.finish();
    EXPECT_GT(map.pages, 1u) << c.name;
    EXPECT_EQ(declared_pages(doc), map.pages) << c.name;
    EXPECT_TRUE(map.has_trailer) << c.name;

    EXPECT_TRUE(header_complete(doc)) << c.name;
    const page_media media = media_of_header(doc);
    EXPECT_EQ(media.width, c.width) << c.name;
    EXPECT_EQ(media.height, c.height) << c.name;
    EXPECT_EQ(media.landscape, c.settings.page == page_orientation::landscape) << c.name;
  }
}

}  // namespace
}  // namespace snipt_render
