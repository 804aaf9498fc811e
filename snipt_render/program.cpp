// The process side of snipt-render.
#include "snipt_render/program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "snipt_render/child_process.h"
#include "snipt_render/command_line.h"
#include "snipt_render/render_plan.h"
#include "snipt_render/supervisor.h"

#ifndef SNIPT_VERSION
#error "SNIPT_VERSION is set by the build"
#endif

namespace snipt_render {
namespace {

constexpr const char* program = "snipt-render";
// SIGPIPE is caught along with the rest, so a reader that goes away ends the run through the same
// clean-up instead of killing the process at once.
constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

constexpr const char* usage_text =
    "Usage: snipt-render [-o OUT.pdf|OUT.png|OUT.svg] [-r DPI] [-j N] [FILE]\n"
    "Render a snipt or sniptv document (FILE, or standard input) with Ghostscript.\n"
    "\n"
    "  -o OUT.pdf  write a PDF with the fonts embedded (default: PDF on standard output)\n"
    "  -o OUT.png  write one PNG a page: OUT-1.png, OUT-2.png, ...\n"
    "  -o OUT.svg  write one SVG a page, its letters as paths: OUT-1.svg, ...\n"
    "  -r DPI      resolution of PNG pages, 10 to 2400 (default 150)\n"
    "  --transparent      PNG pages on transparent paper\n"
    "  --mincho FONT      font of the small glyphs (default IPAex Mincho): a file or\n"
    "                     fontconfig name of a TrueType font with Japanese\n"
    "  --gothic FONT      font of the large glyphs (default IPAex Gothic), likewise\n"
    "  -j, --jobs N       render PNG and SVG pages in N processes at once\n"
    "                     (default: one a dozen pages, up to the online CPUs)\n"
    "  --timeout SECONDS  stop a render that runs longer\n"
    "  --max-pages N      stop a render that makes more pages\n"
    "  --max-memory MIB   limit Ghostscript's address space\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "An existing output file is replaced only when rendering succeeded; PNG and\n"
    "SVG pages are replaced all together or not at all. When standard error is a terminal,\n"
    "a line reports each page rendered.\n"
    "\n"
    "Exit status: 0 on success, 1 when rendering fails, 2 on a usage error.\n";

// The write end of the pipe the signal handler reports on. A handler can
// reach nothing else; it is set once, before any handler is installed.
int signal_pipe_write = -1;
// 0 means that none has come; a later signal overwrites an earlier one. It is set before the pipe
// is written, so the number is kept even when the pipe is full and the write fails.
volatile sig_atomic_t signal_seen = 0;

// May interrupt code between a failed call and its look at errno, so errno is put back. Only
// async-signal-safe calls belong here.
extern "C" void on_signal(int signo) {
  int saved = errno;
  signal_seen = signo;
  [[maybe_unused]] ssize_t n = write(signal_pipe_write, &signo, sizeof signo);
  errno = saved;
}

// Goes straight to the descriptor, past stdio's buffers. A failed write is ignored, as there is
// nowhere left to report it.
void say_line(std::string_view line) {
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, line.data(), line.size());
}

void say(const std::string& message) { say_line(std::string(program) + ": " + message + "\n"); }

void suggest_help() {
  say_line(std::string("Try '") + program + " --help' for more information.\n");
}

// Dies of `signo` once everything is cleaned up, as a shell loop expects.
[[noreturn]] void die_of(int signo) {
  // The handler is still installed here; without the default action, raise() would only run
  // on_signal again.
  signal(signo, SIG_DFL);
  // SIGQUIT's default action dumps core, so the core size limit is set to 0 first.
  if (signo == SIGQUIT) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  // A blocked signal would only stay pending after raise(), so it is unblocked first.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
  // Reached only if raise() did not end the process; it gives the status a shell shows for such a
  // death, 130 for SIGINT (2).
  _exit(128 + signo);
}

// Descriptors 0, 1 and 2 open, so that no pipe of ours takes their place;
// one that was closed stays unusable.
void hold_standard_descriptors() {
  // open() takes the lowest free descriptor. Going upwards, those below `fd` are already filled,
  // so the new one is `fd` itself. The access mode is the reverse of the usual one, so that
  // reading 0 or writing 1 and 2 still fails.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
  }
}

}  // namespace

int run_snipt_render(int argc, char** argv) {
  // Comes before everything else, so the launcher's descriptors and signal handling are left as
  // they were inherited. The argc test keeps strcmp from a null argv[0].
  if (argc >= 1 && std::strcmp(argv[0], launcher_name) == 0) return run_launcher(argc, argv);
  hold_standard_descriptors();

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = parse_command_line(args);
  if (auto* error = std::get_if<usage_error>(&parsed)) {
    say(error->message);
    suggest_help();
    return 2;
  }
  // The type needs its namespace because the local variable `parsed` hides it.
  const auto& request = std::get<snipt_render::parsed>(parsed);
  if (request.what == request::help) {
    std::fputs(usage_text, stdout);
    // fputs may only fill the buffer; a full disk or closed output shows at the flush, and then
    // the status is 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (request.what == request::version) {
    std::printf("snipt-render (snipt) %s\n", SNIPT_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  int fds[2];
  // Non-blocking, so a full pipe cannot hang the handler; close-on-exec, so programs started later
  // do not inherit either end.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    say("cannot make a pipe: " + std::string(std::strerror(errno)));
    return 1;
  }
  signal_pipe_write = fds[1];
  struct sigaction action {};
  action.sa_handler = on_signal;
  // All signals are blocked while the handler runs, so two stop signals cannot nest. SA_RESTART is
  // not set, so blocking calls may return early with EINTR.
  sigfillset(&action.sa_mask);
  for (int signo : stop_signals) sigaction(signo, &action, nullptr);

  // One deadline for the whole run, from its start.
  std::int64_t deadline_ms = -1;
  // Without a timeout the deadline stays -1. The cast makes the product 64 bits wide: 3,000,000
  // seconds are 3,000,000,000 ms, past a 32-bit int.
  if (request.opts.timeout_seconds)
    deadline_ms = monotonic_ms() + static_cast<std::int64_t>(*request.opts.timeout_seconds) * 1000;
  run_context context{request.opts,
                      fds[0],
                      deadline_ms,
                      say,
                      [](std::string_view line) { say_line(line); },
                      [] { return static_cast<int>(signal_seen); }};
  run_outcome outcome = render(context);
  // Tested before `failed`, so a signal decides how the process ends even if an error is reported
  // too. No destructors run past this point, so whatever needs cleaning up must be gone when
  // render() returns.
  if (outcome.signal != 0) die_of(outcome.signal);
  if (outcome.failed) {
    say(outcome.failed->message);
    // A status of 2 is a usage error found only during the render, so it gets the same hint as one
    // found by the parser.
    if (outcome.failed->status == 2) suggest_help();
    return outcome.failed->status;
  }
  return 0;
}

}  // namespace snipt_render
