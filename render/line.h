// One line of text as PostScript: wrapped in save/restore, every
// double-byte character placed as a glyph and every single-byte character
// written as a marker, which takes no room on the page.
#ifndef SNIPT_RENDER_LINE_H_
#define SNIPT_RENDER_LINE_H_

#include <cstddef>

#include "render/placement.h"
#include "text/shift_jis.h"

namespace snipt {

class output_buffer;

void emit_ank_marker(output_buffer& out, unsigned ch);

// Writes "save" and starts the scan of a new line.
void begin_line(output_buffer& out, shift_jis_scanner& scanner);
void scan_bytes(glyph_writer& w, shift_jis_scanner& scanner, const unsigned char* bytes,
                std::size_t size);
// Places a lead byte left at the end of the line, paired with 0, and writes
// "restore".
void end_line(glyph_writer& w, shift_jis_scanner& scanner);

}  // namespace snipt

#endif  // SNIPT_RENDER_LINE_H_
