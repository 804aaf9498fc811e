// One line of text as PostScript: wrapped in save/restore, every
// double-byte character placed as a glyph and every single-byte character
// written as a marker, which takes no room on the page; or, when single
// bytes are drawn too, placed as its full-width character, a space and a
// tab left as a gap.
#ifndef SNIPT_POSTSCRIPT_LINE_H_
#define SNIPT_POSTSCRIPT_LINE_H_

#include <cstddef>

#include "postscript/placement.h"
#include "text/shift_jis.h"

namespace snipt {

class output_buffer;

// The scan of one line as its bytes arrive.
struct line_scan {
  shift_jis_scanner shift_jis;
  bool full_width = false;  // single-byte characters are drawn too
  unsigned held_kana = 0;   // a half-width kana waiting for a sound mark, or 0
};

void emit_ank_marker(output_buffer& out, unsigned ch);

// Writes "save" and starts the scan of a new line.
void begin_line(output_buffer& out, line_scan& scan);
void scan_bytes(glyph_writer& w, line_scan& scan, const unsigned char* bytes, std::size_t size);
// Places what the line still holds (a lead byte, paired with 0, or a
// half-width kana) and writes "restore".
void end_line(glyph_writer& w, line_scan& scan);

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_LINE_H_
