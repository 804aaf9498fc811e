/*
 * Checks the exact PostScript lines draw_glyph writes for small and large glyphs. A large glyph's
 * style comes from the run's generator, so the helpers first search for a state whose next draw
 * picks the wanted variant, put it into a captured run and then take the output as text. Room is
 * reserved before each call, as draw_glyph leaves that to its caller.
 */
#include "render/styles.h"

#include <gtest/gtest.h>

#include "test/test_support.h"

namespace snipt {
namespace {

// A generator state whose next draw gives this style variant.
std::uint32_t state_for_variant(unsigned variant) {
  // Each state is tried on a throwaway generator, so the one returned has not been drawn from yet.
  // The loop has no bound: variant must be 0 to 7, the remainders a division by 8 can give.
  for (std::uint32_t s = 0;; ++s) {
    rand15 g{s};
    if (draw(g) % 8 == variant) return s;
  }
}

std::string style_lines(const build_settings& settings, int size, unsigned variant) {
  test::captured_run c(settings, 0);
  c.run.random.state = state_for_variant(variant);
  c.out.reserve(1024);
  draw_glyph(c.run, 0x3441, size);
  return c.take_output();
}

TEST(DrawGlyph, SmallGlyphIsPlainMinchoWithoutADraw) {
  struct {
    const char* name;
    build_settings settings;
    const char* lines;
  } cases[] = {
      {"horizontal", test::horizontal, "-5 -5 mv\r\n/Ryumin-Light-H 10 sf\r\n<3441> s\r\n"},
      {"vertical", test::vertical, "0 5 mv\r\n/Ryumin-Light-V 10 sf\r\n<3441> s\r\n"},
  };
  for (const auto& c : cases) {
    test::captured_run run(c.settings, 99);
    std::uint32_t before = run.run.random.state;
    run.out.reserve(1024);
    draw_glyph(run.run, 0x3441, 10);
    EXPECT_EQ(run.take_output(), c.lines) << c.name;
    // A draw here would shift the draws of every later glyph.
    EXPECT_EQ(run.run.random.state, before) << c.name;
  }
}

TEST(DrawGlyph, LargeGlyphVariants) {
  const std::string header =
      "40 40 scale\r\n/GothicBBB-Medium-H .8 sf\r\nclippath 0.3 sg 0 lw st\r\n";
  struct {
    const char* name;
    unsigned variant;
    std::string lines;
  } cases[] = {
      {"black glyph, thin outline", 3,
       "-.4 -.3 mv\r\n0 sg 0.02 lw <3441> true chp st\r\n-.4 -.3 mv\r\n0 sg <3441> s\r\n"},
      {"layered outlines, point and code on each line", 6,
       "-.4 -.3 mv 0 sg <3441> s\r\n"
       "-.4 -.3 mv 0 sg 0.05 lw <3441> true chp st\r\n"
       "-.4 -.3 mv 1 sg 0.03 lw <3441> true chp st\r\n"
       "-.4 -.3 mv 0 sg 0.01 lw <3441> true chp st\r\n"
       "-.4 -.3 mv 0 sg <3441> s\r\n"},
      {"gradient plate", 5,
       ".08 lw\r\n-.6 .02 .6 {\r\ndup np -.6 mv 0 1.2 rl .6 add 1.2 div sg st\r\n} for\r\n"
       "-.4 -.3 mv\r\n0 sg 0.05 lw <3441> true chp st\r\n-.4 -.3 mv\r\n1 sg <3441> s\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(style_lines(test::horizontal, 40, c.variant), header + c.lines) << c.name;
  }
}

// The two builds differ only in the start point and the encoding letter.
TEST(DrawGlyph, VerticalDiffersOnlyInStartPointAndEncoding) {
  for (unsigned variant = 0; variant < 8; ++variant) {
    std::string horizontal = style_lines(test::horizontal, 50, variant);
    std::string vertical = style_lines(test::vertical, 50, variant);
    // Variant 6 holds the start point five times, the others fewer. The replacement does not
    // contain the text searched for, so the loop ends.
    for (std::size_t at; (at = horizontal.find("-.4 -.3")) != std::string::npos;) {
      horizontal.replace(at, 7, "0 .4");
    }
    horizontal.replace(horizontal.find("Medium-H"), 8, "Medium-V");
    EXPECT_EQ(horizontal, vertical) << variant;
  }
}

}  // namespace
}  // namespace snipt
