// The font map for the fonts a user chose.
#include "snipt_render/cidfmap.h"

#include "postscript/format.h"

namespace snipt_render {

std::string cidfmap_entry(std::string_view name, const font_file& font) {
  std::string out = "/";
  out += name;
  out += " <<\n  /FileType /TrueType\n  /Path ";
  out += postscript_string(font.path);
  out += "\n  /SubfontID ";
  out += std::to_string(font.subfont);
  // Ghostscript gives a TrueType-backed CIDFont no vertical origin: the
  // Adobe-Japan1 vertical metrics for every glyph, advance (0, -1) and
  // origin (0.5, 0.88), the top centre of an em box from -0.12 to 0.88.
  out +=
      "\n  /CSI [(Japan1) 6]\n"
      "  /CDevProc { pop pop pop pop pop 0 -1 .5 .88 }\n"
      ">> ;\n";
  return out;
}

std::string postscript_string(std::string_view bytes) {
  std::string out = "(";
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      // Always three digits, so that a digit after it stays a character.
      out += '\\';
      out += static_cast<char>('0' + (b >> 6));
      out += static_cast<char>('0' + (b >> 3 & 7));
      out += static_cast<char>('0' + (b & 7));
    }
  }
  return out + ")";
}

std::string font_package(const std::string& name) {
  if (name == snipt::format::mincho_font) return "fonts-ipaexfont-mincho";
  if (name == snipt::format::gothic_font) return "fonts-ipaexfont-gothic";
  return "a font for " + name;
}

std::string cidfmap_text(const font_file& mincho, const font_file& gothic) {
  return cidfmap_entry(snipt::format::mincho_font, mincho) + "\n" +
         cidfmap_entry(snipt::format::gothic_font, gothic);
}

}  // namespace snipt_render
