// The line wrapper and the markers.
#include "postscript/line.h"

#include "base/output.h"
#include "postscript/format.h"
#include "postscript/page.h"
#include "text/full_width.h"

namespace snipt {
namespace {

constexpr int spaces_of_tab = 4;

void place_held_kana(glyph_writer& w, line_scan& scan) {
  if (scan.held_kana == 0) return;
  place_glyph(w, full_width_code(scan.held_kana));
  scan.held_kana = 0;
}

// A kana that may take a sound mark waits for the next byte, which may come
// in the next read.
void place_full_width(glyph_writer& w, line_scan& scan, unsigned ch) {
  if (scan.held_kana != 0) {
    if (const std::uint16_t joined = joined_kana(scan.held_kana, ch)) {
      scan.held_kana = 0;
      place_glyph(w, joined);
      return;
    }
    place_held_kana(w, scan);
  }
  if (takes_sound_mark(ch)) {
    scan.held_kana = ch;
  } else if (const std::uint16_t code = full_width_code(ch)) {
    place_glyph(w, code);
  } else if (ch == ' ') {
    leave_gap(w, 1);
  } else if (ch == '\t') {
    leave_gap(w, spaces_of_tab);
  } else {
    emit_ank_marker(w.out, ch);
  }
}

}  // namespace

// The marker text is popped by "p": it keeps the character in the document
// without drawing it. Shown with "s" it would stop the interpreter, as no
// font and no current point are set between glyph fragments.
void emit_ank_marker(output_buffer& out, unsigned ch) {
  static constexpr std::string_view pattern = "(ANK:0x00) p\r\n";
  static_assert(pattern.ends_with(format::line_end));
  out.reserve(pattern.size());
  char* marker = out.put(pattern);
  marker[7] = hex_digits[(ch >> 4) & 0xF];
  marker[8] = hex_digits[ch & 0xF];
}

void begin_line(output_buffer& out, line_scan& scan) {
  scan.shift_jis = shift_jis_scanner{};
  scan.held_kana = 0;
  emit_line_open(out);
}

void scan_bytes(glyph_writer& w, line_scan& scan, const unsigned char* bytes, std::size_t size) {
  if (!scan.full_width) {
    scan_shift_jis(
        scan.shift_jis, bytes, size, [&w](std::uint16_t code) { place_glyph(w, code); },
        [&w](unsigned ch) { emit_ank_marker(w.out, ch); });
    return;
  }
  scan_shift_jis(
      scan.shift_jis, bytes, size,
      [&w, &scan](std::uint16_t code) {
        place_held_kana(w, scan);
        place_glyph(w, code);
      },
      [&w, &scan](unsigned ch) { place_full_width(w, scan, ch); });
}

void end_line(glyph_writer& w, line_scan& scan) {
  place_held_kana(w, scan);
  finish_shift_jis(scan.shift_jis, [&w](std::uint16_t code) { place_glyph(w, code); });
  emit_line_close(w.out);
}

}  // namespace snipt
