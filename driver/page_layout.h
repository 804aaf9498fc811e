// Pages and line layout: where each line or column starts and when a page
// ends.
#ifndef SNIPT_DRIVER_PAGE_LAYOUT_H_
#define SNIPT_DRIVER_PAGE_LAYOUT_H_

#include <cstdint>

#include "postscript/geometry.h"

namespace snipt {

class output_buffer;

struct layout_state {
  std::int64_t page_number = 0;  // pages begun so far
  unsigned line_on_page = 0;     // 1 to lines_per_page once a page has begun
  point line_start;              // where the current line (or column) began
};

// Writes the page's start and returns the page origin, where its first line
// starts.
[[nodiscard]] point begin_page(output_buffer& out, layout_state& layout, const geometry& geo);

// Called after every input line: ends the page after its last one, and
// returns where the next line or column starts.
[[nodiscard]] point next_line(output_buffer& out, layout_state& layout, const geometry& geo);

}  // namespace snipt

#endif  // SNIPT_DRIVER_PAGE_LAYOUT_H_
