// Pages and line layout: where each line or column starts and when a page
// ends.
#ifndef SNIPT_DRIVER_PAGE_LAYOUT_H_
#define SNIPT_DRIVER_PAGE_LAYOUT_H_

#include <cstdint>

#include "render/geometry.h"

namespace snipt {

class output_buffer;

struct layout_state {
  std::int64_t page_number = 0;  // pages begun so far
  unsigned line_on_page = 0;     // 1 to lines_per_page once a page has begun
  point line_start;              // where the current line (or column) began
};

void emit_showpage(output_buffer& out);

// Writes the page comment and puts the pen at the page origin.
void begin_page(output_buffer& out, layout_state& layout, point& pen, const geometry& geo);

// Called after every input line: moves the pen to the start of the next line
// or column, or ends the page after its last one.
void next_line(output_buffer& out, layout_state& layout, point& pen, const geometry& geo);

}  // namespace snipt

#endif  // SNIPT_DRIVER_PAGE_LAYOUT_H_
