// Glyph styles.
#include "postscript/styles.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/output.h"
#include "base/rand15.h"
#include "postscript/format.h"

namespace snipt {
namespace {

using lines = std::initializer_list<std::string_view>;

// What a template's conversions stand for in one build: "%s" the start
// point, "%c" the font encoding letter, "%d" the glyph size.
struct template_values {
  std::string_view start_point;
  char encoding_letter;
  int size;
};

constexpr std::string_view code_placeholder = "0000";

// Expands the lines onto the template, each ending in CR LF, leaving room
// for the code where "%x" stands. The text between conversions goes on in
// one piece: the templates are made at the start of every run.
template <typename Lines>
void append_lines(glyph_template& t, const Lines& formats, const template_values& v) {
  std::string& text = t.text;
  for (std::string_view pattern : formats) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const std::size_t percent = std::min(pattern.find('%', i), pattern.size());
      text.append(pattern.substr(i, percent - i));
      i = percent;
      if (i == pattern.size()) break;
      switch (pattern[++i]) {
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
          // max_codes is the most any style of the table holds.
          assert(t.code_count < glyph_template::max_codes);
          // The code's offset fills its slot and the ones after it.
          std::fill(t.code_at.begin() + static_cast<std::ptrdiff_t>(t.code_count++),
                    t.code_at.end(), static_cast<std::uint16_t>(text.size()));
          text += code_placeholder;
          break;
        default:
          text += pattern[i];
          break;
      }
    }
    text += format::line_end;
  }
  assert(text.size() <= max_style_bytes &&
         "a style is longer than a glyph's fragment has room for");
}

// The lines of head, which hold no code, before those of tail.
glyph_template joined(const glyph_template& head, const glyph_template& tail) {
  glyph_template t;
  t.text.reserve(head.text.size() + tail.text.size());
  t.text = head.text;
  t.text += tail.text;
  assert(t.text.size() <= max_style_bytes &&
         "a style is longer than a glyph's fragment has room for");
  t.code_count = tail.code_count;
  for (std::size_t i = 0; i < glyph_template::max_codes; ++i) {
    t.code_at[i] = static_cast<std::uint16_t>(head.text.size() + tail.code_at[i]);
  }
  return t;
}

}  // namespace

glyph_templates make_glyph_templates(const geometry& geo) {
  template_values v{geo.large_glyph_start, geo.encoding_letter, glyph_sizes[small_size_index]};
  glyph_templates t;
  const std::string small_start = std::string(geo.small_glyph_start) + " mv";
  const std::string small_font = std::string("/").append(format::mincho_font).append("-%c %d sf");
  append_lines(t.small_glyph, lines{small_start, small_font, "<%x> s"}, v);
  const std::string large_font = std::string("/").append(format::gothic_font).append("-%c .8 sf");
  // Only the first lines depend on the size: each style is expanded once
  // and put after the lines of every size.
  glyph_template styles[large_style_count];
  for (std::size_t j = 0; j < large_style_count; ++j) append_lines(styles[j], large_styles[j], v);
  for (std::size_t i = 0; i < large_size_count; ++i) {
    v.size = glyph_sizes[small_size_index + 1 + i];
    // The scale, font and patch edge for the size, then the style.
    glyph_template head;
    append_lines(head, lines{"%d %d scale", large_font, "clippath 0.3 sg 0 lw st"}, v);
    for (std::size_t j = 0; j < large_style_count; ++j)
      t.large_glyphs[i][j] = joined(head, styles[j]);
  }
  return t;
}

void emit_style(output_buffer& out, const glyph_template& style, std::uint16_t code) {
  const char hex[4] = {hex_digits[code >> 12], hex_digits[(code >> 8) & 0xF],
                       hex_digits[(code >> 4) & 0xF], hex_digits[code & 0xF]};
  char* text = out.put(style.text);
  for (std::uint16_t at : style.code_at) std::memcpy(text + at, hex, sizeof hex);
}

void draw_glyph(output_buffer& out, rand15& random, const glyph_templates& templates,
                std::uint16_t code, std::size_t size_index) {
  emit_style(out,
             size_index == small_size_index
                 ? templates.small_glyph
                 : templates.large_glyphs[size_index - small_size_index - 1]
                                         [draw(random) % large_style_count],
             code);
}

}  // namespace snipt
