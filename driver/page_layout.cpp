// Pages and line layout.
#include "driver/page_layout.h"

#include "postscript/page.h"

namespace snipt {

point begin_page(output_buffer& out, layout_state& layout, const geometry& geo) {
  layout.line_on_page = 1;
  ++layout.page_number;
  emit_page_start(out, layout.page_number, geo.landscape);
  layout.line_start = geo.page_origin;
  return layout.line_start;
}

point next_line(output_buffer& out, layout_state& layout, const geometry& geo) {
  unsigned finished = layout.line_on_page++;
  if (finished >= geo.lines_per_page) {
    emit_page_end(out);
    return begin_page(out, layout, geo);
  }
  // The pen moves only along a line, so the next line starts one step across
  // from where this one did.
  layout.line_start.x += geo.line_step.x;
  layout.line_start.y += geo.line_step.y;
  return layout.line_start;
}

}  // namespace snipt
