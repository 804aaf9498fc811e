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

// The font map entry that stands `font` in for the CIDFont `name`
// (Ryumin-Light or GothicBBB-Medium), a TrueType CIDFont of Adobe-Japan1
// with the vertical metrics of the installed map. Put before a map's text,
// it takes the place of that map's entry of the same name (Ghostscript
// keeps the first entry of a name).
std::string cidfmap_entry(std::string_view name, const font_file& font);

// The font map that stands `mincho` in for Ryumin-Light and `gothic` for
// GothicBBB-Medium: the installed map's entries with other files.
std::string cidfmap_text(const font_file& mincho, const font_file& gothic);

// The package that installs the font the installed map gives the CIDFont
// `name`: fonts-ipaexfont-mincho for Ryumin-Light, fonts-ipaexfont-gothic
// for GothicBBB-Medium, "a font for NAME" for any other.
std::string font_package(const std::string& name);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_CIDFMAP_H_
