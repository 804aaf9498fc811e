// The frame of every page: its comment, with the turn of a landscape page,
// at the top, showpage at the end, and each line of glyphs between save and
// restore, so that a page stands alone (postscript/format.h).
#ifndef SNIPT_POSTSCRIPT_PAGE_H_
#define SNIPT_POSTSCRIPT_PAGE_H_

#include <cstdint>

namespace snipt {

class output_buffer;

// Writes the comment of page `number` (from 1) and, on a landscape page,
// the turn.
void emit_page_start(output_buffer& out, std::int64_t number, bool landscape);
void emit_page_end(output_buffer& out);

void emit_line_open(output_buffer& out);
void emit_line_close(output_buffer& out);

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_PAGE_H_
