// The font map snipt-render hands to Ghostscript for the fonts a user
// chose: the same entries as the installed cidfmap, with other files.
#ifndef SNIPT_SNIPT_RENDER_CIDFMAP_H_
#define SNIPT_SNIPT_RENDER_CIDFMAP_H_

#include <string>
#include <string_view>

#include "snipt_render/font_file.h"

namespace snipt_render {

// `bytes` as a PostScript string literal that reads back as exactly those
// bytes: parentheses and backslashes escaped, every byte outside printable
// ASCII in octal (a raw CR or LF in a string would be read as LF).
std::string postscript_string(std::string_view bytes);

// The font map that stands `mincho` in for Ryumin-Light and `gothic` for
// GothicBBB-Medium, as TrueType CIDFonts of Adobe-Japan1 with the vertical
// metrics of the installed map.
std::string cidfmap_text(const font_file& mincho, const font_file& gothic);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_CIDFMAP_H_
