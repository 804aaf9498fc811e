/*
 * Places glyphs from known seeds and checks the fragments written and where the pen ends up. The
 * exact fragment is compared through a whole document, while the pen tests drive place_glyph
 * directly through glyph_run, since a finished document does not show the pen. The expected
 * numbers depend on the order and count of the draws, so a draw added, dropped or moved in
 * place_glyph changes them.
 */
#include "postscript/placement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "base/rand15.h"
#include "postscript/glyph_sizes.h"
#include "postscript/styles.h"
#include "test/support/memory_output.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

// Glyphs placed one after another from a pen, their fragments written to
// memory.
struct glyph_run {
  glyph_run(const build_settings& settings, std::uint16_t seed, point start)
      : writer(out.buffer(), geometry_of(settings), rand15(seed)) {
    writer.pen = start;
  }
  void place(std::uint16_t code) { place_glyph(writer, code); }
  const point& pen() const { return writer.pen; }

  // Declared before the writer, which is built on its buffer: members are constructed in this
  // order.
  memory_output out;
  glyph_writer writer;
};

// Both fragments come from the same draws: size 60, no tilt and the same clip corners. The origin
// is the pen, plus half the size along the line, plus the jitter: 70 + 30 + 2 = 102 across, and
// 700 - 30 - 3 = 667 down. The writing direction also changes the font and the point where the
// text starts.
constexpr const char* first_glyph_of_seed_one[] = {
    // horizontal
    "gs\r\n"
    "102 682 tr\r\n"
    "0 rotate\r\n"
    "np -30 -31 mv 31 -31 ln 29 30 ln -28 28 ln cp clip\r\n"
    "60 60 scale\r\n"
    "/GothicBBB-Medium-H .8 sf\r\n"
    "clippath 0.3 sg 0 lw st\r\n"
    "-.4 -.3 mv\r\n"
    "0.3 sg 0.15 lw <2422> true chp st\r\n"
    "-.4 -.3 mv\r\n"
    "-.04 .04 rm\r\n"
    "0 sg 0.08 lw <2422> true chp st\r\n"
    "-.4 -.3 mv\r\n"
    "-.04 .04 rm\r\n"
    "1 sg <2422> s\r\n"
    "gr\r\n"
    "\r\n",
    // vertical
    "gs\r\n"
    "481 667 tr\r\n"
    "0 rotate\r\n"
    "np -30 -31 mv 31 -31 ln 29 30 ln -28 28 ln cp clip\r\n"
    "60 60 scale\r\n"
    "/GothicBBB-Medium-V .8 sf\r\n"
    "clippath 0.3 sg 0 lw st\r\n"
    "0 .4 mv\r\n"
    "0.3 sg 0.15 lw <2422> true chp st\r\n"
    "0 .4 mv\r\n"
    "-.04 .04 rm\r\n"
    "0 sg 0.08 lw <2422> true chp st\r\n"
    "0 .4 mv\r\n"
    "-.04 .04 rm\r\n"
    "1 sg <2422> s\r\n"
    "gr\r\n"
    "\r\n",
};

TEST(PlaceGlyph, FirstGlyphOfSeedOne) {
  struct {
    const char* name;
    build_settings settings;
    const char* fragment;
  } cases[] = {
      {"horizontal", test::horizontal, first_glyph_of_seed_one[0]},
      {"vertical", test::vertical, first_glyph_of_seed_one[1]},
  };
  for (const auto& c : cases) {
    std::string body = test::document_body(c.settings, 1, "\x82\xA0");
    EXPECT_EQ(body, std::string("%%Page: ? 1\r\nsave\r\n") + c.fragment + "restore\r\nshowpage\r\n")
        << c.name;
  }
}

// The fourteenth draw of seed 1, 16827, gives the step 7 + 60/3 + 60.
TEST(AdvancePen, FirstGlyphOfSeedOneStepsByItsLastDraw) {
  struct {
    const char* name;
    build_settings settings;
    std::int64_t pen_x, pen_y;
  } cases[] = {
      {"horizontal", test::horizontal, 70 + 87, 680},
      {"vertical", test::vertical, 480, 700 - 87},
  };
  for (const auto& c : cases) {
    glyph_run run(c.settings, 1, geometry_of(c.settings).page_origin);
    run.place(0x2422);
    EXPECT_EQ(run.pen().x, c.pen_x) << c.name;
    EXPECT_EQ(run.pen().y, c.pen_y) << c.name;
  }
}

// The pen step after each glyph size, over many glyphs: only along the line,
// and in the range the size gives.
TEST(PlaceGlyph, PenStepsAlongTheLineByTheSize) {
  // The shortest and longest step for each size: the size plus a third of it, rounded down, then 0
  // to 9 more. For 50 that is 50 + 16 = 66 up to 75.
  const std::map<int, std::pair<int, int>> steps = {
      {10, {13, 22}}, {30, {40, 49}}, {40, {53, 62}}, {50, {66, 75}}, {60, {80, 89}}};
  for (const build_settings& settings : {test::horizontal, test::vertical}) {
    glyph_run c(settings, 12345, {100, 500});
    std::map<int, int> seen;
    for (int i = 0; i < 2000; ++i) {
      point before = c.pen();
      c.place(0x2422);
      // Taken after each glyph, so that the search below sees one fragment and not the sizes of
      // earlier ones.
      std::string fragment = c.out.take();
      // A fragment in which no scale text is found counts as the small size.
      int size = glyph_sizes[small_size_index];
      for (int points : glyph_sizes) {
        const std::string scale = std::to_string(points) + " " + std::to_string(points) + " scale";
        if (fragment.find(scale) != std::string::npos) size = points;
      }
      ++seen[size];
      bool horizontal = settings.writing == writing_direction::horizontal;
      // Vertical lines run towards smaller y, so the difference is turned round to make a step
      // forward positive.
      std::int64_t along = horizontal ? c.pen().x - before.x : before.y - c.pen().y;
      std::int64_t across = horizontal ? c.pen().y - before.y : c.pen().x - before.x;
      EXPECT_GE(along, steps.at(size).first) << size;
      EXPECT_LE(along, steps.at(size).second) << size;
      EXPECT_EQ(across, 0);
    }
    EXPECT_EQ(seen.size(), glyph_sizes.size()) << "every size drawn";
    EXPECT_GT(seen[10], seen[60]) << "small glyphs are three times as likely";
  }
}

TEST(PlaceGlyph, PenDoesNotWrapAtSixteenBits) {
  // Seed 1 draws size 60 and an x jitter of 2 first, so the origin is 32760 + 30 + 2 = 32792,
  // already past 32767; the step of 87 then takes the pen to 32847.
  glyph_run c(test::horizontal, 1, {32760, 680});
  c.place(0x2422);
  EXPECT_NE(c.out.take().find("\r\n32792 682 tr\r\n"), std::string::npos);
  EXPECT_GT(c.pen().x, 32767);
}

}  // namespace
}  // namespace snipt
