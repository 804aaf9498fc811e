// Glyph styles.
#include "render/styles.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "base/output.h"
#include "base/rand15.h"

namespace snipt {
namespace {

using lines = std::initializer_list<std::string_view>;

// In each line "%s" is the start point and "%x" the glyph's code.
const lines variant_lines[8] = {
    // Mid-gray plate; white glyph with a black outline.
    {"clippath 0.5 sg fill", "%s mv", "0 sg 0.05 lw <%x> true chp st", "%s mv", "1 sg <%x> s"},
    // A heavy dark-gray outline, then the glyph shifted up and left: a drop
    // shadow to the lower right.
    {"%s mv", "0.3 sg 0.15 lw <%x> true chp st", "%s mv", "-.04 .04 rm",
     "0 sg 0.08 lw <%x> true chp st", "%s mv", "-.04 .04 rm", "1 sg <%x> s"},
    // Light-gray plate crossed by two doubled half-circles.
    {"clippath 0.8 sg fill", "2 -1.8 mv 0 -1.8 2 0 180 arc 0.05 lw 0 sg st",
     "2 -1.8 mv 0 -1.8 2 0 180 arc 0.03 lw 0 sg st",
     "1.6 -1.8 mv 0 -1.8 1.6 0 180 arc 0.05 lw 0 sg st",
     "1.6 -1.8 mv 0 -1.8 1.6 0 180 arc 0.03 lw 0 sg st", "%s mv", "0 sg 0.05 lw <%x> true chp st",
     "%s mv", "1 sg <%x> s"},
    // Black glyph with a thin black outline.
    {"%s mv", "0 sg 0.02 lw <%x> true chp st", "%s mv", "0 sg <%x> s"},
    // White glyph with a black outline.
    {"%s mv", "0 sg 0.03 lw <%x> true chp st", "%s mv", "1 sg <%x> s"},
    // Gradient plate of vertical strokes, dark at the left to white at the
    // right.
    {".08 lw", "-.6 .02 .6 {", "dup np -.6 mv 0 1.2 rl .6 add 1.2 div sg st", "} for", "%s mv",
     "0 sg 0.05 lw <%x> true chp st", "%s mv", "1 sg <%x> s"},
    // Black fill, outlines of black, white and black, black fill on top.
    {"%s mv 0 sg <%x> s", "%s mv 0 sg 0.05 lw <%x> true chp st",
     "%s mv 1 sg 0.03 lw <%x> true chp st", "%s mv 0 sg 0.01 lw <%x> true chp st",
     "%s mv 0 sg <%x> s"},
    // Black plate of overlapping vertical strokes; white glyph with a black
    // outline.
    {"0 sg .08 lw", "-.6 .02 .6 {", "np -.6 mv 0 1.2 rl st", "} for", "%s mv",
     "0 sg 0.05 lw <%x> true chp st", "%s mv", "1 sg <%x> s"},
};

// What a template's conversions stand for in one build: "%s" the start
// point, "%c" the font encoding letter, "%d" the glyph size.
struct template_values {
  std::string_view start_point;
  char encoding_letter;
  int size;
};

constexpr std::string_view code_placeholder = "0000";
constexpr char hex_digits[] = "0123456789abcdef";

// Expands the lines onto the template, each ending in CR LF, leaving room
// for the code where "%x" stands. The text between conversions goes on in
// one piece: the templates are made at the start of every run.
void append_lines(glyph_template& t, lines formats, const template_values& v) {
  std::string& text = t.text;
  for (std::string_view format : formats) {
    for (std::size_t i = 0; i < format.size(); ++i) {
      const std::size_t percent = std::min(format.find('%', i), format.size());
      text.append(format.substr(i, percent - i));
      i = percent;
      if (i == format.size()) break;
      switch (format[++i]) {
        case 's':
          text += v.start_point;
          break;
        case 'c':
          text += v.encoding_letter;
          break;
        case 'd':
          text += std::to_string(v.size);
          break;
        case 'x':
          if (t.code_count == glyph_template::max_codes) {
            throw std::length_error("a style holds more codes than a template has slots");
          }
          // The code's offset fills its slot and the ones after it.
          std::fill(t.code_at.begin() + static_cast<std::ptrdiff_t>(t.code_count++),
                    t.code_at.end(), static_cast<std::uint16_t>(text.size()));
          text += code_placeholder;
          break;
        default:
          text += format[i];
          break;
      }
    }
    text += "\r\n";
  }
  if (text.size() > max_style_bytes) {
    throw std::length_error("a style is longer than the room a glyph's fragment has for it");
  }
}

// The lines of head, which hold no code, before those of tail.
glyph_template joined(const glyph_template& head, const glyph_template& tail) {
  glyph_template t;
  t.text.reserve(head.text.size() + tail.text.size());
  t.text = head.text;
  t.text += tail.text;
  if (t.text.size() > max_style_bytes) {
    throw std::length_error("a style is longer than the room a glyph's fragment has for it");
  }
  t.code_count = tail.code_count;
  for (std::size_t i = 0; i < glyph_template::max_codes; ++i) {
    t.code_at[i] = static_cast<std::uint16_t>(head.text.size() + tail.code_at[i]);
  }
  return t;
}

}  // namespace

glyph_templates make_glyph_templates(const geometry& geo) {
  template_values v{geo.large_glyph_start, geo.encoding_letter, 10};
  glyph_templates t;
  const std::string small_start = std::to_string(geo.small_glyph_start.x) + " " +
                                  std::to_string(geo.small_glyph_start.y) + " mv";
  append_lines(t.small_glyph, {small_start, "/Ryumin-Light-%c %d sf", "<%x> s"}, v);
  // Only the first lines depend on the size: each variant is expanded once
  // and put after the lines of every size.
  glyph_template variants[8];
  for (int j = 0; j < 8; ++j) append_lines(variants[j], variant_lines[j], v);
  for (int i = 0; i < 4; ++i) {
    v.size = 30 + 10 * i;
    // The scale, font and patch edge for the size, then the variant.
    glyph_template head;
    append_lines(head, {"%d %d scale", "/GothicBBB-Medium-%c .8 sf", "clippath 0.3 sg 0 lw st"}, v);
    for (int j = 0; j < 8; ++j) t.large_glyphs[i][j] = joined(head, variants[j]);
  }
  return t;
}

void emit_style(output_buffer& out, const glyph_template& style, std::uint16_t code) {
  const char hex[4] = {hex_digits[code >> 12], hex_digits[(code >> 8) & 0xF],
                       hex_digits[(code >> 4) & 0xF], hex_digits[code & 0xF]};
  char* text = out.take(style.text.size());
  std::memcpy(text, style.text.data(), style.text.size());
  for (std::uint16_t at : style.code_at) std::memcpy(text + at, hex, sizeof hex);
}

void draw_glyph(output_buffer& out, rand15& random, const glyph_templates& templates,
                std::uint16_t code, int size) {
  emit_style(
      out,
      size < 20 ? templates.small_glyph : templates.large_glyphs[size / 10 - 3][draw(random) % 8],
      code);
}

}  // namespace snipt
