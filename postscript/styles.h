// Glyph styles: small glyphs set plainly in Ryumin-Light, large ones in
// GothicBBB-Medium inside a thin patch edge, in one of the treatments of the
// style table (plates, gradients, outlines, a drop shadow, arcs).
#ifndef SNIPT_POSTSCRIPT_STYLES_H_
#define SNIPT_POSTSCRIPT_STYLES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "postscript/geometry.h"
#include "postscript/glyph_sizes.h"
#include "postscript/style_table.h"

namespace snipt {

class output_buffer;
class rand15;

// The most a style's lines may take.
constexpr std::size_t max_style_bytes = 880;

// The lines of a style with everything fixed by the build filled in (font
// encoding letter, start point, line ends), and "0000" where the glyph's code
// goes. Every code the scanner makes has four hex digits, so one copy of the
// text and a patch at each offset write a glyph. The slots after the last
// code repeat its offset, so that every glyph patches all of them, whatever
// its style, without a branch on the count.
struct glyph_template {
  static constexpr std::size_t max_codes = max_style_codes;

  std::string text;
  std::array<std::uint16_t, max_codes> code_at{};
  std::size_t code_count = 0;
};

struct glyph_templates {
  glyph_template small_glyph;
  // By size index less one (the large sizes) and style.
  glyph_template large_glyphs[large_size_count][large_style_count];
};

// Every template fits in max_style_bytes, as a debug build asserts.
glyph_templates make_glyph_templates(const geometry& geo);

// Writes the style's lines for the code, one the scanner makes (0x1EE1 to
// 0x9E81).
// REQUIRES: max_style_bytes reserved in out.
void emit_style(output_buffer& out, const glyph_template& style, std::uint16_t code);

// Writes the style lines of a glyph of the size at this index of
// glyph_sizes: a small glyph's without a draw, a large glyph's in the style
// of one draw.
// REQUIRES: max_style_bytes reserved in out.
void draw_glyph(output_buffer& out, rand15& random, const glyph_templates& templates,
                std::uint16_t code, std::size_t size_index);

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_STYLES_H_
