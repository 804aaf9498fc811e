/*
 * Checks the PostScript text of glyph styles once a code is patched in, and which style a draw
 * picks. The helpers build the templates for one writing direction, emit a style into memory and
 * return its bytes, so the tests compare whole strings, CR LF included. Chosen styles are held
 * against literal text, and the vertical text of each large style against the horizontal. The draw
 * test compares with emit_style's own output, so it checks the choice and the draws, not the
 * wording.
 */
#include "postscript/styles.h"

#include <gtest/gtest.h>

#include "base/rand15.h"
#include "postscript/glyph_sizes.h"
#include "postscript/style_table.h"
#include "test/support/memory_output.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

std::string style_lines(const glyph_template& style) {
  memory_output out;
  // emit_style does not reserve for itself. The code differs from the "0000" placeholder, so a
  // slot left unpatched shows in the comparison.
  out.buffer().reserve(max_style_bytes);
  emit_style(out.buffer(), style, 0x3441);
  return out.take();
}

std::string large_style_lines(const build_settings& settings, int size, unsigned variant) {
  // Only large sizes work here: 30 gives 0 and 60 gives 3, while 10 would wrap around in the
  // unsigned subtraction.
  const std::size_t large_index = size_index_of(size) - small_size_index - 1;
  return style_lines(
      make_glyph_templates(geometry_of(settings)).large_glyphs[large_index][variant]);
}

TEST(EmitStyle, SmallGlyphIsPlainMincho) {
  struct {
    const char* name;
    build_settings settings;
    const char* lines;
  } cases[] = {
      {"horizontal", test::horizontal, "-5 -3.8 mv\r\n/Ryumin-Light-H 10 sf\r\n<3441> s\r\n"},
      {"vertical", test::vertical, "0 5 mv\r\n/Ryumin-Light-V 10 sf\r\n<3441> s\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(style_lines(make_glyph_templates(geometry_of(c.settings)).small_glyph), c.lines)
        << c.name;
  }
}

TEST(DrawGlyph, OnlyLargeGlyphsDrawTheirVariant) {
  const glyph_templates t = make_glyph_templates(geometry_of(test::horizontal));
  // Seed 1 draws 41 first, variant 41 % 8 = 1.
  const rand15 seed_one(1);
  rand15 after_one_draw = seed_one;
  draw(after_one_draw);
  struct {
    const char* name;
    int size;
    const glyph_template* style;
    rand15 after;
  } cases[] = {
      {"small: no draw", 10, &t.small_glyph, seed_one},
      {"30 points", 30, &t.large_glyphs[0][1], after_one_draw},
      {"60 points", 60, &t.large_glyphs[3][1], after_one_draw},
  };
  for (const auto& c : cases) {
    rand15 random = seed_one;
    memory_output out;
    out.buffer().reserve(max_style_bytes);
    draw_glyph(out.buffer(), random, t, 0x3441, size_index_of(c.size));
    EXPECT_EQ(out.take(), style_lines(*c.style)) << c.name;
    // Equal text would not reveal a surplus draw, which would shift the random choices of
    // everything placed afterwards; the generator's state does.
    EXPECT_TRUE(random == c.after) << c.name;
  }
}

TEST(EmitStyle, LargeGlyphVariants) {
  const std::string header =
      "40 40 scale\r\n/GothicBBB-Medium-H .8 sf\r\nclippath 0.3 sg 0 lw st\r\n";
  // The layered style carries five codes, the most in the table, and so fills every slot of
  // code_at; the other two carry two, the last offset being repeated.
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
    EXPECT_EQ(large_style_lines(test::horizontal, 40, c.variant), header + c.lines) << c.name;
  }
}

// The two builds differ only in the start point and the encoding letter, in
// every style.
TEST(EmitStyle, VerticalDiffersOnlyInStartPointAndEncoding) {
  for (unsigned variant = 0; variant < large_style_count; ++variant) {
    std::string horizontal = large_style_lines(test::horizontal, 50, variant);
    std::string vertical = large_style_lines(test::vertical, 50, variant);
    // A style holds the start point two to five times. The loop ends because "0 .4" does not
    // contain the text searched for.
    for (std::size_t at; (at = horizontal.find("-.4 -.3")) != std::string::npos;) {
      horizontal.replace(at, 7, "0 .4");
    }
    horizontal.replace(horizontal.find("Medium-H"), 8, "Medium-V");
    EXPECT_EQ(horizontal, vertical) << variant;
  }
}

}  // namespace
}  // namespace snipt
