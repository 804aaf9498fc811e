#include "render/clip_patch.h"

#include <gtest/gtest.h>

#include "test/test_support.h"

namespace snipt {
namespace {

// The clip line for a glyph of this size drawn from a generator in state.
std::string clip_line(int size, std::uint32_t state) {
  test::captured_run c(test::horizontal, 0);
  c.run.random.state = state;
  c.out.reserve(256);
  emit_clip_patch(c.run, size);
  return c.take_output();
}

// A generator state whose next eight draws are all r modulo 6.
std::uint32_t state_drawing(unsigned r) {
  for (std::uint32_t s = 0;; ++s) {
    rand15 g{s};
    bool all = true;
    for (int i = 0; i < 8 && all; ++i) all = draw(g) % 6 == r;
    if (all) return s;
  }
}

TEST(EmitClipPatch, WritesTheJitteredCorners) {
  // Seeded with 1, the fifth to twelfth draws are the first glyph's clip draws.
  rand15 after_four{1};
  for (int i = 0; i < 4; ++i) draw(after_four);
  struct {
    const char* name;
    int size;
    std::uint32_t state;
    const char* line;
  } cases[] = {
      {"first glyph of seed 1", 60, after_four.state,
       "np -30 -31 mv 31 -31 ln 29 30 ln -28 28 ln cp clip\r\n"},
      {"small glyph", 10, after_four.state, "np -5 -5 mv 5 -5 ln 5 5 ln -5 5 ln cp clip\r\n"},
      {"60 with all draws 0", 60, state_drawing(0),
       "np -28 -28 mv 28 -28 ln 28 28 ln -28 28 ln cp clip\r\n"},
      {"60 with all draws 5", 60, state_drawing(5),
       "np -31 -31 mv 31 -31 ln 31 31 ln -31 31 ln cp clip\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_line(c.size, c.state), c.line) << c.name;
}

TEST(EmitClipPatch, TakesEightDrawsAtEverySize) {
  for (int size : {10, 30, 40, 50, 60}) {
    test::captured_run c(test::horizontal, 7);
    rand15 expected = c.run.random;
    for (int i = 0; i < 8; ++i) draw(expected);
    c.out.reserve(256);
    emit_clip_patch(c.run, size);
    EXPECT_EQ(c.run.random.state, expected.state) << size;
  }
}

}  // namespace
}  // namespace snipt
