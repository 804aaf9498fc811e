// What the writing direction and the page orientation decide, in one value:
// where pages start, how lines follow each other, which way the pen moves and
// how glyphs are jittered about it, and the direction's font encoding.
#ifndef SNIPT_RENDER_GEOMETRY_H_
#define SNIPT_RENDER_GEOMETRY_H_

#include <cstdint>
#include <string_view>

#include "base/build_settings.h"

namespace snipt {

// A place or a step on the page in PostScript points, y growing upward. Wide
// so that the pen of a long line never wraps back onto the paper.
struct point {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// One coordinate of a glyph's jitter: a draw taken modulo range moves it by
// sign * (draw mod range) + offset.
struct jitter {
  constexpr jitter(unsigned r, std::int64_t s, std::int64_t o)
      : range(r), sign(s), offset(o), reciprocal((std::uint64_t{1} << 32) / r + 1) {}

  // The move for a draw below 2^15. Two of these per glyph are on the
  // hottest path, so the remainder comes from a multiply by the rounded-up
  // reciprocal, exact for such draws, in place of a division.
  constexpr std::int64_t of(unsigned draw) const {
    const std::uint64_t quotient = (draw * reciprocal) >> 32;
    return sign * static_cast<std::int64_t>(draw - quotient * range) + offset;
  }

  unsigned range;
  std::int64_t sign;
  std::int64_t offset;
  std::uint64_t reciprocal;
};

static_assert([] {
  for (unsigned range : {4u, 6u}) {
    const jitter j(range, 1, 0);
    for (unsigned draw = 0; draw < 32768; ++draw) {
      if (j.of(draw) != draw % range) return false;
    }
  }
  return true;
}());

struct geometry {
  bool landscape;     // every page is turned, by a line after its comment
  point page_origin;  // the start of the first line (or column) of a page
  // From the vertical origin a seventh column would start at x = -60, off the
  // paper, so vertical pages end after six.
  unsigned lines_per_page;
  point line_step;  // from the start of one line to the start of the next
  point along;      // one point in the direction the pen moves along a line
  // A glyph's patch is centred half its size along the line from the pen,
  // jittered by two draws: first in y, then in x.
  jitter y_jitter;
  jitter x_jitter;
  // Where a small glyph's text starts, in points. A font's origin is on the
  // baseline, 0.12 em above the bottom of its em box (1.2 points at 10), so
  // a horizontal glyph starts that much above the patch's lower edge for its
  // em box to fill the patch; a vertical glyph's origin is the box's top
  // centre.
  std::string_view small_glyph_start;
  std::string_view large_glyph_start;  // the same for large ones, in glyph units
  char encoding_letter;                // of the fonts, H or V
};

constexpr geometry geometry_of(const build_settings& settings) {
  constexpr int line_pitch = 90;
  const bool landscape = settings.page == page_orientation::landscape;
  if (settings.writing == writing_direction::horizontal) {
    return {.landscape = landscape,
            .page_origin = landscape ? point{30, 500} : point{70, 680},
            .lines_per_page = 7,
            .line_step = {0, -line_pitch},
            .along = {1, 0},
            .y_jitter = jitter(6, 1, -3),
            .x_jitter = jitter(4, 1, 0),
            .small_glyph_start = "-5 -3.8",
            .large_glyph_start = "-.4 -.3",
            .encoding_letter = 'H'};
  }
  return {.landscape = landscape,
          .page_origin = landscape ? point{30, 500} : point{480, 700},
          .lines_per_page = 6,
          .line_step = {-line_pitch, 0},
          .along = {0, -1},
          .y_jitter = jitter(4, -1, 0),
          .x_jitter = jitter(6, 1, -3),
          .small_glyph_start = "0 5",
          .large_glyph_start = "0 .4",
          .encoding_letter = 'V'};
}

}  // namespace snipt

#endif  // SNIPT_RENDER_GEOMETRY_H_
