// The line wrapper and the markers.
#include "render/line.h"

#include "base/output.h"

namespace snipt {

// The marker text is popped by "p": it keeps the character in the document
// without drawing it. Shown with "s" it would stop the interpreter, as no
// font and no current point are set between glyph fragments.
void emit_ank_marker(output_buffer& out, unsigned ch) {
  static constexpr std::string_view pattern = "(ANK:0x00) p\r\n";
  out.reserve(pattern.size());
  char* marker = out.put(pattern);
  marker[7] = hex_digits[(ch >> 4) & 0xF];
  marker[8] = hex_digits[ch & 0xF];
}

void begin_line(output_buffer& out, shift_jis_scanner& scanner) {
  scanner = shift_jis_scanner{};
  out.reserve(8);
  out.put("save\r\n");
}

void scan_bytes(glyph_writer& w, shift_jis_scanner& scanner, const unsigned char* bytes,
                std::size_t size) {
  scan_shift_jis(
      scanner, bytes, size, [&w](std::uint16_t code) { place_glyph(w, code); },
      [&w](unsigned ch) { emit_ank_marker(w.out, ch); });
}

void end_line(glyph_writer& w, shift_jis_scanner& scanner) {
  finish_shift_jis(scanner, [&w](std::uint16_t code) { place_glyph(w, code); });
  w.out.reserve(16);
  w.out.put("restore\r\n");
}

}  // namespace snipt
