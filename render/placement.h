// Glyph placement: one double-byte character as a self-contained cut-out,
// with a random size, a jittered origin next to the pen and a small tilt.
#ifndef SNIPT_RENDER_PLACEMENT_H_
#define SNIPT_RENDER_PLACEMENT_H_

#include <cstdint>

namespace snipt {

class output_buffer;
struct run_state;

// Writes the glyph's fragment and moves the pen past it. One glyph is 13
// draws when small and 14 when large: size, translation (two), rotation,
// eight for the clip patch, the style (large glyphs only), the pen step.
void place_glyph(run_state& run, std::uint16_t code);

// Moves the pen along the line by a random step after a glyph of this size.
void advance_pen(run_state& run, int size);

void emit_translate(output_buffer& out, std::int64_t x, std::int64_t y);

}  // namespace snipt

#endif  // SNIPT_RENDER_PLACEMENT_H_
