// Glyph styles: small glyphs set plainly in Ryumin-Light, large ones in
// GothicBBB-Medium inside a thin patch edge, in one of eight treatments
// (plates, gradients, outlines, a drop shadow, arcs).
#ifndef SNIPT_RENDER_STYLES_H_
#define SNIPT_RENDER_STYLES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "driver/build_settings.h"

namespace snipt {

struct run_state;

// Lines of a style with everything fixed by the build filled in (font
// encoding letter, start point, line ends), cut where the glyph's code goes:
// the code is written between each piece and the next.
struct glyph_template {
  std::vector<std::string> pieces;
};

struct glyph_templates {
  glyph_template small_glyph;
  std::string large_headers[4];  // scale, font and patch edge for 30, 40, 50, 60
  glyph_template variants[8];
};

glyph_templates make_glyph_templates(const build_settings& settings);

// Writes the style lines of one glyph; large glyphs take one draw for the
// style. The caller has reserved room for them.
void draw_glyph(run_state& run, std::uint16_t code, int size);

}  // namespace snipt

#endif  // SNIPT_RENDER_STYLES_H_
