// The real programs with -w on real text: no cut-out crosses the paper's far
// edge, the cut-outs are those of the unwrapped collage in the same order,
// and every page keeps its save and restore balanced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "test/support/test_support.h"

namespace snipt {
namespace {

// A4 in points; a landscape page turns it.
constexpr double paper_short = 210 / 25.4 * 72;
constexpr double paper_long = 297 / 25.4 * 72;

// One glyph's fragment: its patch's corners on the page, and its lines with
// the translation left out.
struct patch {
  double x[4];
  double y[4];
  bool landscape;
  std::string unplaced;
};

// The patches of a document, and whether every page balances its saves.
struct reading {
  std::vector<patch> patches;
  bool pages_balanced = true;
};

reading read_patches(const std::string& document) {
  reading r;
  patch p{};
  bool landscape = false;
  bool in_glyph = false;
  int depth = 0;
  double cx = 0, cy = 0, tilt = 0;
  for (const std::string& line : test::split_lines(document)) {
    if (line.starts_with("%%Page:") || line == "%%Trailer") {
      if (depth != 0) r.pages_balanced = false;
      depth = 0;
      landscape = false;
    }
    if (line == "landscape") landscape = true;
    if (line == "save") ++depth;
    if (line == "restore" && --depth < 0) r.pages_balanced = false;
    if (line == "gs") {
      in_glyph = true;
      p = patch{};
      p.landscape = landscape;
    }
    if (!in_glyph) continue;
    if (line.ends_with(" tr")) {
      std::sscanf(line.c_str(), "%lf %lf", &cx, &cy);
      continue;
    }
    p.unplaced += line + "\n";
    if (line.ends_with(" rotate")) std::sscanf(line.c_str(), "%lf", &tilt);
    double c[8];
    if (std::sscanf(line.c_str(), "np %lf %lf mv %lf %lf ln %lf %lf ln %lf %lf ln cp clip", &c[0],
                    &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]) == 8) {
      const double a = tilt * std::numbers::pi / 180;
      for (int i = 0; i < 4; ++i) {
        p.x[i] = cx + c[2 * i] * std::cos(a) - c[2 * i + 1] * std::sin(a);
        p.y[i] = cy + c[2 * i] * std::sin(a) + c[2 * i + 1] * std::cos(a);
      }
    }
    if (line == "gr") {
      in_glyph = false;
      r.patches.push_back(p);
    }
  }
  return r;
}

double width(const patch& p) { return p.landscape ? paper_long : paper_short; }
double height(const patch& p) { return p.landscape ? paper_short : paper_long; }

// Patches with a corner past the far edge: the right one across a line, the
// bottom one down a column.
int crossing_far_edge(const std::vector<patch>& patches, bool vertical) {
  int n = 0;
  for (const patch& p : patches) {
    bool crosses = false;
    for (int i = 0; i < 4; ++i) crosses |= vertical ? p.y[i] < 0 : p.x[i] > width(p);
    n += crosses;
  }
  return n;
}

int wholly_off_paper(const std::vector<patch>& patches) {
  int n = 0;
  for (const patch& p : patches) {
    bool on = false;
    for (int i = 0; i < 4; ++i) {
      on |= p.x[i] >= 0 && p.x[i] <= width(p) && p.y[i] >= 0 && p.y[i] <= height(p);
    }
    n += !on;
  }
  return n;
}

TEST(Wrap, NoPatchCrossesTheFarEdgeAndTheCutOutsStayTheSame) {
  const std::string manual = test::run_command("zcat /usr/share/man/ja/man1/ls.1.gz", "").out;
  ASSERT_FALSE(manual.empty()) << "the Japanese ls(1) of manpages-ja";
  std::string kanji;
  for (int i = 0; i < 500; ++i) kanji += "漢";
  const struct {
    const char* name;
    std::string text;  // UTF-8
  } inputs[] = {{"ls(1)", manual}, {"a line of 500 kanji", kanji + "\n"}};
  for (const test::program& p : test::real_programs) {
    const bool vertical = p.settings.writing == writing_direction::vertical;
    for (const char* orientation : {"", " -l"}) {
      for (const auto& c : inputs) {
        const std::string command = std::string(p.path) + " -u -s 31" + orientation;
        const test::command_result plain = test::run_command(command, c.text);
        const test::command_result wrapped = test::run_command(command + " -w", c.text);
        const std::string what = std::string(p.name) + orientation + ": " + c.name;
        ASSERT_EQ(wrapped.status, 0) << what << ": " << wrapped.err;
        const reading before = read_patches(plain.out);
        const reading after = read_patches(wrapped.out);
        EXPECT_GT(crossing_far_edge(before.patches, vertical), 0) << what;
        EXPECT_EQ(crossing_far_edge(after.patches, vertical), 0) << what;
        EXPECT_EQ(wholly_off_paper(after.patches), 0) << what;
        EXPECT_TRUE(after.pages_balanced) << what;
        ASSERT_EQ(after.patches.size(), before.patches.size()) << what;
        for (std::size_t i = 0; i < after.patches.size(); ++i) {
          ASSERT_EQ(after.patches[i].unplaced, before.patches[i].unplaced)
              << what << ": glyph " << i;
        }
      }
    }
  }
}

// The glyphs of each line (or column) in turn: a line starts where the pen
// goes back along it.
std::vector<int> glyphs_per_line(const std::string& document, bool vertical) {
  std::vector<int> counts;
  const std::vector<std::string> lines = test::split_lines(document);
  long last = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    long x = 0, y = 0;
    if (lines[i] != "gs" || std::sscanf(lines[i + 1].c_str(), "%ld %ld tr", &x, &y) != 2) continue;
    const long along = vertical ? -y : x;
    if (counts.empty() || along < last) counts.push_back(0);
    ++counts.back();
    last = along;
  }
  return counts;
}

// Where the breaks of the sample text fall, for seeds whose lines hold a
// glyph that just reaches the wrap edge, 12 pt inside the paper: one whose
// patch, tilted as far as it may be, would reach exactly the edge stays on
// its line, and one that would reach a point past it starts the next. (A
// column of one glyph counts with the next, whose start lies no higher.)
TEST(Wrap, BreaksFallJustBeforeTheEdge) {
  const struct {
    const char* name;
    const test::program& program;
    const char* arguments;
    std::vector<int> glyphs_per_line;
  } cases[] = {
      {"portrait",
       test::real_programs[0],
       " -w -s 17",
       {7, 11, 2, 10, 7, 12, 9, 10, 3, 14, 11, 1, 11, 5, 8}},
      {"landscape",
       test::real_programs[0],
       " -w -l -s 43",
       {7, 13, 13, 4, 16, 5, 13, 14, 12, 16, 8}},
      {"columns", test::real_programs[1], " -w -s 5", {7, 12, 15, 3, 14, 7, 13, 14, 12, 13, 3, 8}},
  };
  for (const auto& c : cases) {
    const test::command_result r =
        test::run_command(std::string(c.program.path) + c.arguments, test::example_text());
    ASSERT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(glyphs_per_line(r.out, c.program.settings.writing == writing_direction::vertical),
              c.glyphs_per_line)
        << c.name;
  }
}

}  // namespace
}  // namespace snipt
