// Glyph placement: one double-byte character as a self-contained cut-out,
// with a random size, a jittered origin next to the pen and a small tilt.
#ifndef SNIPT_POSTSCRIPT_PLACEMENT_H_
#define SNIPT_POSTSCRIPT_PLACEMENT_H_

#include <cstdint>
#include <limits>

#include "base/rand15.h"
#include "postscript/geometry.h"
#include "postscript/styles.h"

namespace snipt {

class output_buffer;

// Starts a new line in the middle of an input line, for a glyph whose patch
// would reach past far_limit (the paper's far edge, as a coordinate along
// the line: x across, -y down).
struct line_breaker {
  std::int64_t far_limit = std::numeric_limits<std::int64_t>::max();
  // Writes what ends the line and begins the next, and returns where the
  // glyph goes instead of the pen: the next line's start, or the pen itself
  // when the glyph stays where it is.
  point (*start_next_line)(void* context, point pen) = nullptr;
  void* context = nullptr;
};

// What placing glyphs writes to (the output), reads (the run's geometry and
// style templates) and moves on (the generator, which nothing else draws
// from, and the pen), and nothing else. The pen is set from outside only to
// the start of a line.
struct glyph_writer {
  glyph_writer(output_buffer& o, const geometry& g, rand15 r)
      : out(o), geo(g), templates(make_glyph_templates(g)), random(r) {}
  glyph_writer(const glyph_writer&) = delete;
  glyph_writer& operator=(const glyph_writer&) = delete;

  output_buffer& out;
  const geometry geo;
  const glyph_templates templates;
  rand15 random;
  point pen;
  // Without a start_next_line no line is ever broken.
  line_breaker breaker;
  // Glyphs whose patch lies wholly past the paper's far edge.
  std::uint64_t ran_off = 0;
};

// Writes the glyph's fragment and moves the pen along the line past it. The
// draws of one glyph, in the order place_glyph takes them, are: the size,
// the jitter in y and in x, the tilt, eight for the clip patch, the style
// variant (large glyphs only) and the pen step; 13 draws for a small glyph
// and 14 for a large one. A glyph whose patch would cross the breaker's
// far_limit is placed where its start_next_line says, with the same draws;
// one whose patch then lies wholly past the paper's end is counted in
// ran_off.
void place_glyph(glyph_writer& w, std::uint16_t code);

// Moves the pen along the line by the gap of the given number of spaces,
// each about as wide as a small glyph and its step, and writes nothing.
void leave_gap(glyph_writer& w, int spaces);

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_PLACEMENT_H_
