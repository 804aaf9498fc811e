// The styles of a large glyph, the treatments one draw picks among: the
// lines of PostScript each writes after the glyph's scale, font and patch
// edge. The number of styles and the room for codes follow from the table.
#ifndef SNIPT_POSTSCRIPT_STYLE_TABLE_H_
#define SNIPT_POSTSCRIPT_STYLE_TABLE_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace snipt {

// The lines of one style, up to nine. In each line "%s" is the start point
// and "%x" the glyph's code.
struct style_lines {
  template <typename... Lines>
  constexpr style_lines(Lines... l) : count(sizeof...(l)) {
    std::size_t i = 0;
    ((lines[i++] = l), ...);
  }
  constexpr const std::string_view* begin() const { return lines.data(); }
  constexpr const std::string_view* end() const { return lines.data() + count; }

  std::array<std::string_view, 9> lines{};
  std::size_t count;
};

inline constexpr style_lines large_styles[] = {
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

inline constexpr std::size_t large_style_count = std::size(large_styles);

// How many times "%x" stands in the lines.
constexpr std::size_t codes_in(const style_lines& lines) {
  std::size_t codes = 0;
  for (std::string_view line : lines) {
    for (std::size_t at = line.find("%x"); at != std::string_view::npos;
         at = line.find("%x", at + 2)) {
      ++codes;
    }
  }
  return codes;
}

// The most codes a style writes.
inline constexpr std::size_t max_style_codes = [] {
  std::size_t most = 0;
  for (const style_lines& style : large_styles) most = std::max(most, codes_in(style));
  return most;
}();

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_STYLE_TABLE_H_
