// The frame of every page.
#include "postscript/page.h"

#include "base/output.h"
#include "postscript/format.h"

namespace snipt {

void emit_page_start(output_buffer& out, std::int64_t number, bool landscape) {
  // One reserve serves both puts, so the turn line counts towards these 64 bytes too.
  out.reserve(64);
  out.put(format::page_key, " ", format::page_label, " ", number, format::line_end);
  if (landscape) out.put(format::page_turn_line, format::line_end);
}

void emit_page_end(output_buffer& out) {
  out.reserve(16);
  out.put(format::page_end_line, format::line_end);
}

void emit_line_open(output_buffer& out) {
  out.reserve(8);
  out.put(format::line_open_line, format::line_end);
}

// The restore brings back the graphics state of the matching save, so calls must pair with
// emit_line_open.
void emit_line_close(output_buffer& out) {
  out.reserve(16);
  out.put(format::line_close_line, format::line_end);
}

}  // namespace snipt
