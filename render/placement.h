// Glyph placement: one double-byte character as a self-contained cut-out,
// with a random size, a jittered origin next to the pen and a small tilt.
#ifndef SNIPT_RENDER_PLACEMENT_H_
#define SNIPT_RENDER_PLACEMENT_H_

#include <cstdint>

#include "base/rand15.h"
#include "render/geometry.h"

namespace snipt {

class output_buffer;
struct glyph_templates;

// What placing glyphs writes to (the output), moves on (the generator,
// which nothing else draws from, and the pen) and reads (the run's geometry
// and style templates), and nothing else. The generator and the pen are held
// here, not referred to, as every draw and every glyph starts from them.
struct glyph_writer {
  output_buffer& out;
  rand15 random;
  point pen;
  const geometry& geo;
  const glyph_templates& templates;
};

// Writes the glyph's fragment and moves the pen along the line past it. The
// draws of one glyph, in the order place_glyph takes them, are: the size,
// the jitter in y and in x, the tilt, eight for the clip patch, the style
// variant (large glyphs only) and the pen step; 13 draws for a small glyph
// and 14 for a large one.
void place_glyph(glyph_writer& w, std::uint16_t code);

}  // namespace snipt

#endif  // SNIPT_RENDER_PLACEMENT_H_
