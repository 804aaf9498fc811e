// Every patch on its paper, as Ghostscript sets the clipping paths of the
// real programs' documents (test/oracles/patch_boxes.sh): with -w none off the
// paper or within 12 points of an edge, in both orientations on every
// paper; without -w the note on standard error counts the patches wholly
// off it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test/support/test_support.h"

namespace snipt {
namespace {

struct paper_case {
  const char* name;
  const char* size;  // upright width and height in points
};

// The sizes as the standards give them, not as the programs compute them.
constexpr paper_case papers[] = {
    {"a4", "595.28 841.89"},  {"letter", "612 792"},   {"b5", "515.91 728.50"},
    {"a3", "841.89 1190.55"}, {"a5", "419.53 595.28"}, {"b4", "728.50 1031.81"},
    {"legal", "612 1008"},
};

struct counts {
  int patches = -1;
  int wholly_off = -1;
  int partly_off = -1;
  int near_edge = -1;
};

counts patch_counts(const std::string& document, const char* size) {
  const test::command_result r = test::run_command(
      std::string("sh " SNIPT_SOURCE_DIR "/test/oracles/patch_boxes.sh ") + size, document);
  counts c;
  std::sscanf(r.out.c_str(), "patches %d wholly_off %d partly_off %d near_edge %d", &c.patches,
              &c.wholly_off, &c.partly_off, &c.near_edge);
  return c;
}

std::string ls_manual() { return test::run_command("zcat /usr/share/man/ja/man1/ls.1.gz", "").out; }

TEST(PaperFit, WithWrapEveryPatchKeepsTwelvePointsFromEachEdge) {
  const std::string manual = ls_manual();
  ASSERT_FALSE(manual.empty()) << "the Japanese ls(1) of manpages-ja";
  int glyphs = -1;
  for (const test::program& p : test::real_programs) {
    for (const char* orientation : {"", " -l"}) {
      for (const paper_case& paper : papers) {
        const std::string what = std::string(p.name) + orientation + " -p " + paper.name;
        const test::command_result r = test::run_command(
            std::string(p.path) + " -u -w -s 1" + orientation + " -p " + paper.name, manual);
        ASSERT_EQ(r.status, 0) << what << ": " << r.err;
        EXPECT_EQ(r.err, "") << what;
        const counts c = patch_counts(r.out, paper.size);
        if (glyphs < 0) glyphs = c.patches;
        EXPECT_GT(c.patches, 2000) << what;
        EXPECT_EQ(c.patches, glyphs) << what << ": every character a patch";
        EXPECT_EQ(c.wholly_off, 0) << what;
        EXPECT_EQ(c.partly_off, 0) << what;
        EXPECT_EQ(c.near_edge, 0) << what;
      }
    }
  }
}

TEST(PaperFit, WithoutWrapTheNoteCountsThePatchesOffThePaper) {
  const std::string manual = ls_manual();
  ASSERT_FALSE(manual.empty()) << "the Japanese ls(1) of manpages-ja";
  for (const test::program& p : test::real_programs) {
    const bool vertical = p.settings.writing == writing_direction::vertical;
    for (const char* orientation : {"", " -l"}) {
      for (const paper_case& paper : {papers[0], papers[1]}) {
        const std::string what = std::string(p.name) + orientation + " -p " + paper.name;
        const test::command_result r = test::run_command(
            std::string(p.path) + " -u -s 1" + orientation + " -p " + paper.name, manual);
        ASSERT_EQ(r.status, 0) << what << ": " << r.err;
        const counts c = patch_counts(r.out, paper.size);
        ASSERT_GT(c.wholly_off, 0) << what;
        EXPECT_EQ(r.err, std::string(p.name) + ": " + std::to_string(c.wholly_off) +
                             " characters ran off the paper; -w wraps the " +
                             (vertical ? "columns" : "lines") + "\n")
            << what;
      }
    }
  }
}

}  // namespace
}  // namespace snipt
