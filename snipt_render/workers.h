// Several child processes of one render at once: gs workers, each fed its
// own byte ranges of one spooled document and reporting on its status
// channel, or programs that only run to their end (pdftocairo, a page
// each). Any worker that fails, or a signal, the timeout or the page limit,
// ends them all: every child is killed and reaped before the call returns.
#ifndef SNIPT_SNIPT_RENDER_WORKERS_H_
#define SNIPT_SNIPT_RENDER_WORKERS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "snipt_render/page_runs.h"
#include "snipt_render/render.h"

namespace snipt_render {

// CLOCK_MONOTONIC in milliseconds, for deadlines.
std::int64_t monotonic_ms();

struct worker {
  std::string program;  // absolute path
  std::vector<std::string> args;
  std::string directory;  // its working and temporary directory
  // gs with guard.ps: it says "ready" before its input (these bytes of the
  // source) is sent, then reports its pages. Otherwise the worker reads
  // nothing and is done when it exits.
  bool gs = false;
  std::vector<byte_range> input;
};

struct worker_state {
  bool ready = false;  // gs said ready; always for the others
  bool exited = false;
  int wait_status = 0;
  std::uint64_t pages_reported = 0;
  std::optional<std::uint64_t> pages_done;
};

struct workers_setup {
  std::string self;  // this program, to start as the launcher
  int source = -1;   // the file the gs workers' input is read from
  int signal_fd = -1;
  std::int64_t deadline_ms = -1;           // on monotonic_ms(); -1 for none
  std::size_t at_once = 1;                 // workers running at the same time
  std::optional<std::uint64_t> max_pages;  // over all workers
  std::optional<std::uint64_t> max_memory_mib;
  std::function<void(std::uint64_t)> on_page;  // the pages over all workers so far
};

struct workers_result {
  run_end end = run_end::finished;
  // With run_end::finished: the first worker that did not exit 0 (or, for
  // gs, said something else than ready first), if one did.
  std::optional<std::size_t> failed;
  std::vector<worker_state> states;
  std::vector<std::string> fonts;  // for run_end::missing
  int signal = 0;
  int error = 0;  // for run_end::not_started
};

// Runs the workers, `at_once` at a time, in order; stops them all at the
// first failure.
workers_result run_workers(const std::vector<worker>& workers, const workers_setup& setup);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_WORKERS_H_
