// Pages and line layout.
#include "driver/page_layout.h"

#include "base/output.h"
#include "driver/run_state.h"

namespace snipt {

void emit_showpage(output_buffer& out) {
  out.reserve(16);
  out.put("showpage\r\n");
}

void begin_page(run_state& run) {
  layout_state& layout = run.layout;
  layout.line_on_page = 1;
  ++layout.page_number;
  output_buffer& out = run.out;
  out.reserve(64);
  out.put("%%Page: ? ");
  out.put_int(layout.page_number);
  out.put("\r\n");
  if (run.settings.portrait_page == 0) {
    out.put("landscape\r\n");
    layout.line_origin_x = 30;
    layout.line_origin_y = 500;
  } else if (run.settings.vertical_writing == 0) {
    layout.line_origin_x = 70;
    layout.line_origin_y = 680;
  } else {
    layout.line_origin_x = 480;
    layout.line_origin_y = 700;
  }
  layout.pen_x = layout.line_origin_x;
  layout.pen_y = layout.line_origin_y;
}

void next_line(run_state& run) {
  layout_state& layout = run.layout;
  unsigned finished = layout.line_on_page++;
  // From the vertical origin a seventh column would start at x = -60, off the
  // paper, so vertical pages end after six.
  unsigned lines_per_page = run.settings.vertical_writing == 0 ? 7 : 6;
  if (finished >= lines_per_page) {
    emit_showpage(run.out);
    begin_page(run);
    return;
  }
  if (run.settings.vertical_writing == 0) {
    layout.pen_x = layout.line_origin_x;
    layout.pen_y -= line_pitch;
  } else {
    layout.pen_x -= line_pitch;
    layout.pen_y = layout.line_origin_y;
  }
}

}  // namespace snipt
