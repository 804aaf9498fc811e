// The one place snipt-render's child processes run: gs, its workers,
// pdftocairo and fc-match are each started sealed (see child_process.h) and
// watched from one poll loop together with the signal pipe, the input
// stream and one deadline. The first child that fails, a signal, the
// deadline or the page limit ends them all; every child is killed and
// reaped before supervise returns.
#ifndef SNIPT_SNIPT_RENDER_SUPERVISOR_H_
#define SNIPT_SNIPT_RENDER_SUPERVISOR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "snipt_render/page_runs.h"

namespace snipt_render {

// CLOCK_MONOTONIC in milliseconds, for deadlines.
std::int64_t monotonic_ms();

// Where a child's standard input comes from.
enum class feed {
  none,    // /dev/null
  stream,  // the supervision's stream, as it is read
  ranges,  // byte ranges of the supervision's source file
};

struct child_job {
  std::string program;  // absolute path
  std::vector<std::string> args;
  std::vector<std::string> environment;  // all of it
  std::string directory = "/";           // its working directory
  // gs with guard.ps: it reports on descriptor 3, says "ready" before a
  // byte of its input is sent, then "page N" and "done N".
  bool reports = false;
  feed input = feed::none;
  std::vector<byte_range> ranges = {};  // for feed::ranges
  bool keep_output = false;             // its standard output kept, else /dev/null
  // Where it writes its pages as page-N.*: their files are counted against
  // the page limit as they appear.
  std::string pages_directory = {};
};

struct child_state {
  bool ready = false;  // said ready; always for a child that does not report
  bool exited = false;
  int wait_status = 0;
  std::uint64_t pages_reported = 0;
  std::optional<std::uint64_t> pages_done;
  std::uint64_t pages_made = 0;  // the highest page file seen in its pages_directory
  std::string output;            // with keep_output, its first output_limit bytes
};

inline constexpr std::size_t output_limit = 64 * 1024;

struct supervision {
  std::string launcher = "/proc/self/exe";  // snipt-render, started as the launcher
  int signal_fd = -1;                       // readable when a signal came; yields its number
  std::int64_t deadline_ms = -1;            // on monotonic_ms(); -1 for none
  std::size_t at_once = 1;                  // children running at the same time
  std::optional<std::uint64_t> max_pages;   // over all children
  std::optional<std::uint64_t> address_space_bytes;
  std::function<void(std::uint64_t)> on_page;  // pages reported over all children so far
  int source = -1;                             // the file feed::ranges reads
  // The input stream: each piece read is given to `take` (false: read no
  // further) and sent to the child fed from it, after `stream_start`, read
  // from it already. It is read to its end even when that child is gone,
  // unless the run is stopped.
  int stream = -1;
  std::string stream_start;
  std::function<bool(std::string_view)> take;
  // Where the stream goes when no child is fed from it: written as it can
  // take it, blocking or not.
  int sink = -1;
  // What the children write on standard error, a line at a time with the
  // program's name before it and control bytes escaped, at most
  // message_limit bytes over the run.
  std::function<void(std::string_view)> on_message;
  std::size_t message_limit = 4096;
};

enum class run_end {
  finished,   // every child exited; see failed
  missing,    // fonts missing (fonts)
  signalled,  // a signal came to snipt-render (signal)
  timed_out,
  too_many_pages,
  not_started,  // a child could not be started, or the loop failed (error)
};

struct supervision_result {
  run_end end = run_end::finished;
  // With run_end::finished: the first child that did not exit 0, or that
  // reports and did not say ready first.
  std::optional<std::size_t> failed;
  std::vector<child_state> states;
  std::vector<std::string> fonts;  // for run_end::missing
  int signal = 0;
  int error = 0;
  bool stream_ended = false;  // the stream was read to its end
  bool stream_error = false;  // reading it failed
  int sink_error = 0;         // the errno of a failed write to the sink
};

// Runs the jobs, `at_once` at a time in order, and the stream, until all
// are done or one of them stops the run.
supervision_result supervise(const std::vector<child_job>& jobs, const supervision& setup);

// `text` with each control byte but tab written as \ooo, and a backslash
// as two.
std::string escape_controls(std::string_view text);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_SUPERVISOR_H_
