// The plan of one render and its carrying out: the input read and checked,
// the fonts chosen, then one gs fed as the input is read, or the document
// spooled and cut into page runs over several gs processes (-j, PNG and
// SVG), SVG pages made by pdftocairo a page from each gs's PDF; and what
// they made published.
#ifndef SNIPT_SNIPT_RENDER_RENDER_PLAN_H_
#define SNIPT_SNIPT_RENDER_RENDER_PLAN_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "snipt_render/command_line.h"
#include "snipt_render/messages.h"

namespace snipt_render {

struct run_context {
  const options& opts;
  int signal_fd = -1;                             // readable when a signal came; yields its number
  std::int64_t deadline_ms = -1;                  // on monotonic_ms(); -1 for none
  std::function<void(const std::string&)> say;    // a message, as "snipt-render: " would begin it
  std::function<void(std::string_view)> pass_on;  // a child's line of standard error, as it is
  std::function<int()> pending_signal;            // a signal that came, or 0
};

struct run_outcome {
  std::optional<failure> failed;
  int signal = 0;  // the signal that stopped the run
};

run_outcome render(const run_context& context);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_RENDER_PLAN_H_
