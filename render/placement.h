// Glyph placement: one double-byte character as a self-contained cut-out,
// with a random size, a jittered origin next to the pen and a small tilt.
#ifndef SNIPT_RENDER_PLACEMENT_H_
#define SNIPT_RENDER_PLACEMENT_H_

#include <cstdint>
#include <limits>

#include "base/geometry.h"
#include "base/rand15.h"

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
  // How far along the line a patch may reach (the paper's far edge, as a
  // coordinate along the line: x across, -y down), and what starts the next
  // line when a glyph's patch would reach past it. Without break_line no
  // line is ever broken.
  std::int64_t far_limit = std::numeric_limits<std::int64_t>::max();
  void (*break_line)(void* context) = nullptr;
  void* context = nullptr;
};

// Writes the glyph's fragment and moves the pen along the line past it. The
// draws of one glyph, in the order place_glyph takes them, are: the size,
// the jitter in y and in x, the tilt, eight for the clip patch, the style
// variant (large glyphs only) and the pen step; 13 draws for a small glyph
// and 14 for a large one. A glyph whose patch would cross far_limit is
// placed after break_line, with the same draws.
void place_glyph(glyph_writer& w, std::uint16_t code);

void emit_translate(output_buffer& out, std::int64_t x, std::int64_t y);

}  // namespace snipt

#endif  // SNIPT_RENDER_PLACEMENT_H_
