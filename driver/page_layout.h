// Pages and line layout: where each line or column starts and when a page
// ends.
#ifndef SNIPT_DRIVER_PAGE_LAYOUT_H_
#define SNIPT_DRIVER_PAGE_LAYOUT_H_

#include <cstdint>

namespace snipt {

class output_buffer;
struct run_state;

// Coordinates are PostScript points from the lower left corner of the page.
// They are wide so that the pen of a long line never wraps back onto the
// paper.
struct layout_state {
  std::int64_t page_number = 0;  // pages begun so far
  unsigned line_on_page = 0;     // 1 to 7 once a page has begun
  std::int64_t line_origin_x = 0;
  std::int64_t line_origin_y = 0;
  std::int64_t pen_x = 0;
  std::int64_t pen_y = 0;
};

// The line pitch, across the lines, in points.
constexpr int line_pitch = 90;

void emit_showpage(output_buffer& out);

// Writes the page comment and puts the pen at the page origin.
void begin_page(run_state& run);

// Called after every input line: moves the pen to the start of the next line
// or column, or ends the page after its last one (the seventh line, or the
// sixth column, the last that lies on the paper).
void next_line(run_state& run);

}  // namespace snipt

#endif  // SNIPT_DRIVER_PAGE_LAYOUT_H_
