// What the writing direction, the page orientation and the paper decide, in
// one value: where pages start and how many lines they hold, how lines
// follow each other, which way the pen moves and how glyphs are jittered
// about it, where the paper ends, and the direction's font encoding.
#ifndef SNIPT_POSTSCRIPT_GEOMETRY_H_
#define SNIPT_POSTSCRIPT_GEOMETRY_H_

#include <cstdint>
#include <string_view>

#include "base/build_settings.h"
#include "postscript/clip_patch.h"
#include "postscript/paper.h"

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
  bool landscape;      // every page is turned, by a line after its comment
  const paper* sheet;  // the paper the pages are laid out for
  point page_origin;   // the start of the first line (or column) of a page
  unsigned lines_per_page;
  point line_step;  // from the start of one line to the start of the next
  point along;      // one point in the direction the pen moves along a line
  // The paper's far edge as a coordinate along the line, in whole points
  // inside the paper: the right edge across a line, the bottom edge, y = 0,
  // down a column (where the coordinate along is -y).
  std::int64_t far_edge;
  // Past this coordinate along the line a point is off the paper.
  double paper_end;
  // Its whole part: a whole coordinate lies past paper_end exactly when it
  // lies past this, which spares every glyph a conversion to double.
  std::int64_t paper_end_whole;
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

// With margins (-w), no patch comes nearer than this to an edge of the
// paper: about 4 mm, what most printers cannot print.
inline constexpr std::int64_t paper_margin = 12;

namespace geometry_detail {

// Where the lines of a page lie on paper of a given size: the first line
// starts `side` in from the edge the lines begin at (the left one across,
// the right one down) and `top` below the top edge; lines follow one pitch
// apart while they start at least `near` from the edge they move towards
// (the bottom across, the left down). On portrait A4 these are the
// format's pages: seven lines from (70, 680) and six columns from
// (480, 700), the sixth at x = 30.
struct page_insets {
  std::int64_t side;
  std::int64_t top;
  std::int64_t near;
};

constexpr page_insets insets_of(writing_direction writing, bool landscape) {
  if (writing == writing_direction::horizontal) {
    return landscape ? page_insets{30, 95, 50} : page_insets{70, 162, 140};
  }
  return landscape ? page_insets{115, 95, 30} : page_insets{115, 142, 30};
}

}  // namespace geometry_detail

// The geometry of pages of this paper. With margins every patch lies at
// least paper_margin inside each edge: a page ends a line early where the
// next would come nearer its near edge, and far_edge is that much inside.
constexpr geometry geometry_of(const build_settings& settings, const paper& sheet = a4_paper,
                               bool margins = false) {
  using namespace geometry_detail;
  constexpr int line_pitch = 90;
  const bool landscape = settings.page == page_orientation::landscape;
  const bool horizontal = settings.writing == writing_direction::horizontal;
  const double width = landscape ? sheet.height : sheet.width;
  const double height = landscape ? sheet.width : sheet.height;
  const page_insets insets = insets_of(settings.writing, landscape);
  // Across its line a glyph is jittered by -3 to +2 in both directions.
  const jitter across(6, 1, -3);
  // The farthest a patch reaches across its line towards the near edge.
  const std::int64_t reach_across = -across.offset + max_patch_reach();
  std::int64_t near = insets.near;
  if (margins && near < paper_margin + reach_across) near = paper_margin + reach_across;
  const point origin = {horizontal ? insets.side : rounded_points(width) - insets.side,
                        rounded_points(height) - insets.top};
  const std::int64_t across_origin = horizontal ? origin.y : origin.x;
  const auto lines = static_cast<unsigned>((across_origin - near) / line_pitch + 1);
  std::int64_t far_edge = horizontal ? static_cast<std::int64_t>(width) : 0;
  if (margins) far_edge -= paper_margin;
  if (horizontal) {
    return {.landscape = landscape,
            .sheet = &sheet,
            .page_origin = origin,
            .lines_per_page = lines,
            .line_step = {0, -line_pitch},
            .along = {1, 0},
            .far_edge = far_edge,
            .paper_end = width,
            .paper_end_whole = static_cast<std::int64_t>(width),
            .y_jitter = across,
            .x_jitter = jitter(4, 1, 0),
            .small_glyph_start = "-5 -3.8",
            .large_glyph_start = "-.4 -.3",
            .encoding_letter = 'H'};
  }
  return {.landscape = landscape,
          .sheet = &sheet,
          .page_origin = origin,
          .lines_per_page = lines,
          .line_step = {-line_pitch, 0},
          .along = {0, -1},
          .far_edge = far_edge,
          .paper_end = 0,
          .paper_end_whole = 0,
          .y_jitter = jitter(4, -1, 0),
          .x_jitter = across,
          .small_glyph_start = "0 5",
          .large_glyph_start = "0 .4",
          .encoding_letter = 'V'};
}

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_GEOMETRY_H_
