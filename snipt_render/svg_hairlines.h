// SVG pages whose hairlines look as they do in print. A PostScript line of
// width 0 is the thinnest a device can draw, one device pixel; poppler's SVG
// writes it as a fixed 0.12 points, a fraction of a pixel on a screen that
// grows as one zooms in.
#ifndef SNIPT_SNIPT_RENDER_SVG_HAIRLINES_H_
#define SNIPT_SNIPT_RENDER_SVG_HAIRLINES_H_

#include <string>
#include <string_view>

namespace snipt_render {

// The page `svg` as pdftocairo writes it, with each hairline path marked as
// one and drawn one device pixel wide at any resolution where the renderer
// can (vector-effect and resolution media queries, as browsers have them),
// and one pixel at 96 dpi where it cannot.
std::string with_print_hairlines(std::string_view svg);

// Rewrites the page at `path` so; false, with errno set, when it cannot be
// read or written.
bool mend_hairlines(const std::string& path);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_SVG_HAIRLINES_H_
