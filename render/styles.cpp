// Glyph styles.
#include "render/styles.h"

#include <charconv>
#include <initializer_list>
#include <string_view>

#include "driver/output.h"
#include "driver/run_state.h"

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

// Expands the lines, each ending in CR LF, and cuts them where "%x" stands.
glyph_template make_template(lines formats, const template_values& v) {
  glyph_template t{{std::string()}};
  for (std::string_view format : formats) {
    for (std::size_t i = 0; i < format.size(); ++i) {
      std::string& piece = t.pieces.back();
      if (format[i] != '%') {
        piece += format[i];
        continue;
      }
      switch (format[++i]) {
        case 's':
          piece += v.start_point;
          break;
        case 'c':
          piece += v.encoding_letter;
          break;
        case 'd':
          piece += std::to_string(v.size);
          break;
        case 'x':
          t.pieces.emplace_back();
          break;
        default:
          piece += format[i];
          break;
      }
    }
    t.pieces.back() += "\r\n";
  }
  return t;
}

std::string expand_line(std::string_view format, const template_values& v) {
  return make_template({format}, v).pieces.front();
}

void emit_template(output_buffer& out, const glyph_template& t, std::string_view code) {
  out.put(t.pieces.front());
  for (std::size_t i = 1; i < t.pieces.size(); ++i) {
    out.put(code);
    out.put(t.pieces[i]);
  }
}

}  // namespace

glyph_templates make_glyph_templates(const build_settings& settings) {
  bool vertical = settings.vertical_writing != 0;
  template_values v{vertical ? "0 .4" : "-.4 -.3", vertical ? 'V' : 'H', 10};
  glyph_templates t;
  // A small glyph starts at its patch's lower left corner in horizontal
  // writing and at the patch's top centre in vertical writing.
  t.small_glyph =
      make_template({vertical ? "0 5 mv" : "-5 -5 mv", "/Ryumin-Light-%c %d sf", "<%x> s"}, v);
  for (int i = 0; i < 4; ++i) {
    v.size = 30 + 10 * i;
    t.large_headers[i] = expand_line("%d %d scale", v) +
                         expand_line("/GothicBBB-Medium-%c .8 sf", v) +
                         expand_line("clippath 0.3 sg 0 lw st", v);
  }
  for (int i = 0; i < 8; ++i) t.variants[i] = make_template(variant_lines[i], v);
  return t;
}

void draw_glyph(run_state& run, std::uint16_t code, int size) {
  char hex[4];
  std::string_view code_text(
      hex, static_cast<std::size_t>(std::to_chars(hex, hex + 4, code, 16).ptr - hex));
  const glyph_templates& t = run.templates;
  if (size < 20) {
    emit_template(run.out, t.small_glyph, code_text);
    return;
  }
  run.out.put(t.large_headers[size / 10 - 3]);
  emit_template(run.out, t.variants[draw(run.random) % 8], code_text);
}

}  // namespace snipt
