#include "postscript/clip_patch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "base/rand15.h"
#include "postscript/glyph_sizes.h"
#include "test/support/memory_output.h"

namespace snipt {
namespace {

// The clip line for a glyph of this size drawn from the generator.
std::string clip_line(int size, rand15 random) {
  memory_output out;
  out.buffer().reserve(max_clip_patch_bytes);
  emit_clip_patch(out.buffer(), random, size_index_of(size));
  return out.take();
}

// The first place in the draws of seed 1 from which the next eight are all
// r modulo 6.
rand15 drawing_eight_times(unsigned r) {
  for (rand15 g(1);; draw(g)) {
    rand15 ahead = g;
    bool all = true;
    for (int i = 0; i < 8 && all; ++i) all = draw(ahead) % 6 == r;
    if (all) return g;
  }
}

TEST(EmitClipPatch, WritesTheJitteredCorners) {
  // Seeded with 1, the fifth to twelfth draws are the first glyph's clip draws.
  rand15 after_four(1);
  for (int i = 0; i < 4; ++i) draw(after_four);
  struct {
    const char* name;
    int size;
    rand15 random;
    const char* line;
  } cases[] = {
      {"first glyph of seed 1", 60, after_four,
       "np -30 -31 mv 31 -31 ln 29 30 ln -28 28 ln cp clip\r\n"},
      {"small glyph", 10, after_four, "np -5 -5 mv 5 -5 ln 5 5 ln -5 5 ln cp clip\r\n"},
      {"60 with all draws 0", 60, drawing_eight_times(0),
       "np -28 -28 mv 28 -28 ln 28 28 ln -28 28 ln cp clip\r\n"},
      {"60 with all draws 5", 60, drawing_eight_times(5),
       "np -31 -31 mv 31 -31 ln 31 31 ln -31 31 ln cp clip\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_line(c.size, c.random), c.line) << c.name;
}

TEST(EmitClipPatch, TakesEightDrawsAtEverySize) {
  for (int size : glyph_sizes) {
    rand15 random(7);
    rand15 expected(7);
    for (int i = 0; i < 8; ++i) draw(expected);
    memory_output out;
    out.buffer().reserve(max_clip_patch_bytes);
    emit_clip_patch(out.buffer(), random, size_index_of(size));
    EXPECT_TRUE(random == expected) << size;
  }
}

// The placement counts a patch off the paper by its corners; they are the
// ones the line gives, in its order.
TEST(ClipPatchCorners, AreTheCornersOfTheLine) {
  for (int size : glyph_sizes) {
    rand15 random(3);
    for (int i = 0; i < 200; ++i, draw(random)) {
      const std::array<int, 8> c = clip_patch_corners(random, size_index_of(size));
      char line[80];
      std::snprintf(line, sizeof line, "np %d %d mv %d %d ln %d %d ln %d %d ln cp clip\r\n", c[0],
                    c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
      ASSERT_EQ(line, clip_line(size, random)) << size << ", state " << i;
    }
  }
}

}  // namespace
}  // namespace snipt
