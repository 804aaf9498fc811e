#include "snipt_render/svg_hairlines.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace snipt_render {
namespace {

// poppler draws a line of width 0 as wide as a pixel of a 600 dpi printer,
// whatever the output, in the page's units (points) before the path's own
// transform.
constexpr double poppler_hairline = 72.0 / 600;
constexpr double screen_pixel = 72.0 / 96;

// Renderers that know vector-effect draw the width in screen pixels, and a
// zoomed screen has several device pixels to one: the media queries take
// the width down with the resolution, to at most 1.33 device pixels.
// Renderers without either (librsvg) draw the path's own width.
constexpr std::string_view hairline_style =
    "\n<style type=\"text/css\">"
    "@media all{path.snipt-hairline{vector-effect:non-scaling-stroke;stroke-width:1px!important}}"
    "@media (min-resolution:1.25dppx){path.snipt-hairline{stroke-width:0.8px!important}}"
    "@media (min-resolution:1.5dppx){path.snipt-hairline{stroke-width:0.667px!important}}"
    "@media (min-resolution:2dppx){path.snipt-hairline{stroke-width:0.5px!important}}"
    "@media (min-resolution:2.5dppx){path.snipt-hairline{stroke-width:0.4px!important}}"
    "@media (min-resolution:3dppx){path.snipt-hairline{stroke-width:0.333px!important}}"
    "@media (min-resolution:4dppx){path.snipt-hairline{stroke-width:0.25px!important}}"
    "@media (min-resolution:6dppx){path.snipt-hairline{stroke-width:0.167px!important}}"
    "@media (min-resolution:8dppx){path.snipt-hairline{stroke-width:0.125px!important}}"
    "</style>";

// The value of attribute `name` in the tag, or an empty view.
std::string_view attribute(std::string_view tag, std::string_view name) {
  std::string opening(" ");
  opening.append(name).append("=\"");
  const std::size_t at = tag.find(opening);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + opening.size();
  const std::size_t to = tag.find('"', from);
  return to == std::string_view::npos ? std::string_view() : tag.substr(from, to - from);
}

// The number at the start of `text`, and the rest after it.
bool read_number(std::string_view& text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// How much the tag's transform="matrix(a,b,c,d,e,f)" scales a width: the
// square root of its determinant; 1 without a transform.
double transform_scale(std::string_view tag) {
  std::string_view m = attribute(tag, "transform");
  if (m.empty()) return 1;
  if (!m.starts_with("matrix(")) return 0;
  m.remove_prefix(7);
  double v[4];
  for (double& x : v) {
    if (!read_number(m, x) || m.empty() || m.front() != ',') return 0;
    m.remove_prefix(1);
  }
  return std::sqrt(std::fabs(v[0] * v[3] - v[1] * v[2]));
}

std::string formatted(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, error == std::errc() ? end : text);
}

// The tag rewritten as a hairline's, or an empty string when it is none.
std::string as_hairline(std::string_view tag) {
  const std::string_view style = attribute(tag, "style");
  constexpr std::string_view key = "stroke-width:";
  const std::size_t at = style.find(key);
  if (at == std::string_view::npos || (at != 0 && style[at - 1] != ';')) return {};
  std::string_view number = style.substr(at + key.size());
  double width = 0;
  if (!read_number(number, width) || !number.starts_with(';')) return {};
  const double scale = transform_scale(tag);
  if (scale <= 0 || std::fabs(width * scale - poppler_hairline) > 1e-4) return {};
  const std::size_t value_from =
      static_cast<std::size_t>(style.data() - tag.data()) + at + key.size();
  const std::size_t value_to = static_cast<std::size_t>(number.data() - tag.data());
  std::string out = "<path class=\"snipt-hairline\"";
  out.append(tag.substr(5, value_from - 5));
  out += formatted(screen_pixel / scale);
  out.append(tag.substr(value_to));
  return out;
}

}  // namespace

std::string with_print_hairlines(std::string_view svg) {
  std::string out;
  out.reserve(svg.size() + hairline_style.size());
  std::size_t done = 0;
  std::size_t first = std::string_view::npos;
  for (std::size_t at = svg.find("<path "); at != std::string_view::npos;
       at = svg.find("<path ", at + 1)) {
    const std::size_t end = svg.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string hairline = as_hairline(svg.substr(at, end - at));
    if (hairline.empty()) continue;
    out.append(svg.substr(done, at - done));
    out += hairline;
    done = end;
    if (first == std::string_view::npos) first = at;
  }
  out.append(svg.substr(done));
  const std::size_t root = svg.find("<svg");
  const std::size_t root_end = root == std::string_view::npos ? root : svg.find('>', root);
  if (first != std::string_view::npos && root_end < first) out.insert(root_end + 1, hairline_style);
  return out;
}

bool mend_hairlines(const std::string& path) {
  using file = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  std::string text;
  {
    file in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) return false;
    char block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, in.get())) > 0) text.append(block, n);
    if (std::ferror(in.get())) return false;
  }
  const std::string mended = with_print_hairlines(text);
  if (mended == text) return true;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(mended.data(), 1, mended.size(), out) == mended.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace snipt_render
