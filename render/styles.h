// Glyph styles: small glyphs set plainly in Ryumin-Light, large ones in
// GothicBBB-Medium inside a thin patch edge, in one of eight treatments
// (plates, gradients, outlines, a drop shadow, arcs).
#ifndef SNIPT_RENDER_STYLES_H_
#define SNIPT_RENDER_STYLES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/build_settings.h"

namespace snipt {

struct run_state;

// The lines of a style with everything fixed by the build filled in (font
// encoding letter, start point, line ends), and "0000" where the glyph's code
// goes. Every code the scanner makes has four hex digits, so one copy of the
// text and a patch at each offset write a glyph. The slots after the last
// code repeat its offset, so that every glyph patches all of them, whatever
// its style, without a branch on the count.
struct glyph_template {
  static constexpr std::size_t max_codes = 5;

  std::string text;
  std::array<std::uint16_t, max_codes> code_at{};
  std::size_t code_count = 0;
};

struct glyph_templates {
  glyph_template small_glyph;
  glyph_template large_glyphs[4][8];  // by size (30, 40, 50, 60) and variant
};

glyph_templates make_glyph_templates(const build_settings& settings);

// Writes the style lines of one glyph; large glyphs take one draw for the
// style. The code is one the scanner makes (0x1EE1 to 0x9E81). The caller
// has reserved room for the lines.
void draw_glyph(run_state& run, std::uint16_t code, int size);

}  // namespace snipt

#endif  // SNIPT_RENDER_STYLES_H_
