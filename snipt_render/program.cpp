// The process side of snipt-render.
#include "snipt_render/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "snipt_render/chosen_fonts.h"
#include "snipt_render/document_scan.h"
#include "snipt_render/gs_process.h"
#include "snipt_render/gs_status.h"
#include "snipt_render/options.h"
#include "snipt_render/page_runs.h"
#include "snipt_render/paper_media.h"
#include "snipt_render/placement.h"
#include "snipt_render/render.h"
#include "snipt_render/share_files.h"
#include "snipt_render/workers.h"

#ifndef SNIPT_VERSION
#error "SNIPT_VERSION is set by the build"
#endif

namespace snipt_render {
namespace {

constexpr const char* program = "snipt-render";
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
    "                     (default: the online CPUs, at most 8)\n"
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
volatile sig_atomic_t signal_seen = 0;

extern "C" void on_signal(int signo) {
  int saved = errno;
  signal_seen = signo;
  [[maybe_unused]] ssize_t n = write(signal_pipe_write, &signo, sizeof signo);
  errno = saved;
}

struct failure {
  int status = 1;
  std::string message;  // after "snipt-render: "
};

void say_line(const std::string& line) {
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, line.data(), line.size());
}

void say(const std::string& message) { say_line(std::string(program) + ": " + message + "\n"); }

void suggest_help() {
  say_line(std::string("Try '") + program + " --help' for more information.\n");
}

// Dies of `signo` once everything is cleaned up, as a shell loop expects.
[[noreturn]] void die_of(int signo) {
  signal(signo, SIG_DFL);
  if (signo == SIGQUIT) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
  _exit(128 + signo);
}

// Descriptors 0, 1 and 2 open, so that no pipe of ours takes their place;
// one that was closed stays unusable.
void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
  }
}

std::string source_name(const options& opts) {
  return opts.input == "-" ? "standard input" : opts.input;
}

std::string temporary_parent() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

std::string program_directory() {
  char* real = realpath("/proc/self/exe", nullptr);
  std::string path = real != nullptr ? real : "";
  std::free(real);
  return directory_of(path);
}

bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the output is a set of pages, a file each.
bool is_page_set(std::optional<output_kind> kind) {
  return kind == output_kind::png || kind == output_kind::svg;
}

// The processes that render pages at once when -j is not given.
std::size_t default_jobs() {
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online < 1 ? 1 : online > 8 ? 8 : static_cast<std::size_t>(online);
}

// The name of page `n` of a page set: OUT.png gives OUT-n.png.
std::string page_name(const std::string& output, std::uint64_t n) {
  std::size_t dot = output.rfind('.');
  return output.substr(0, dot) + "-" + std::to_string(n) + output.substr(dot);
}

// The total a progress line shows: what a regular file's header (its
// first 20 lines) or its last 1024 bytes say.
std::optional<std::uint64_t> total_pages(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string head(4096, '\0');
  ssize_t n = pread(fd, head.data(), head.size(), 0);
  head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::size_t end = 0;
  for (int lines = 0; lines < 20 && end != std::string::npos; ++lines) {
    end = head.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  if (end != std::string::npos) head.resize(end);
  std::string tail(1024, '\0');
  off_t from = st.st_size > 1024 ? st.st_size - 1024 : 0;
  n = pread(fd, tail.data(), tail.size(), from);
  tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return declared_pages(head + "\n" + tail);
}

// Reads the first bytes of the input: enough to tell PostScript and to hold
// its header comments, which name its paper, or all there is. A signal
// stops the wait, and so does the deadline (--timeout) once the bytes are
// PostScript, as a writer may stop in its header.
struct first_read {
  std::string bytes;
  bool at_end = false;
  bool error = false;
  bool timed_out = false;
  int signal = 0;
};
first_read read_start(int fd, int signal_fd, std::int64_t deadline_ms) {
  first_read result;
  char buffer[1 << 16];
  while (classify_start(result.bytes, result.at_end) == document_start::too_short ||
         (!result.at_end && !header_complete(result.bytes))) {
    if (deadline_ms >= 0 && !result.bytes.empty()) {
      pollfd fds[] = {{signal_fd, POLLIN, 0}, {fd, POLLIN, 0}};
      const std::int64_t left = deadline_ms - monotonic_ms();
      if (left <= 0) {
        result.timed_out = true;
        return result;
      }
      if (poll(fds, 2, static_cast<int>(left < 1'000'000 ? left : 1'000'000)) <= 0) continue;
      int signo = 0;
      if ((fds[0].revents & POLLIN) && read(signal_fd, &signo, sizeof signo) == sizeof signo) {
        result.signal = signo;
        return result;
      }
    }
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      int signo = 0;
      if (read(signal_fd, &signo, sizeof signo) == sizeof signo) {
        result.signal = signo;
        return result;
      }
      continue;
    }
    if (n < 0) {
      result.error = true;
      result.at_end = true;
      return result;
    }
    if (n == 0) result.at_end = true;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return result;
}

// The whole of the file `fd` from its start.
bool read_whole(int fd, std::string& text) {
  char buffer[1 << 16];
  text.clear();
  for (off_t at = 0;;) {
    ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

// Whether the file system holding `path` has all but run out of room, the
// likely cause when gs failed there.
bool nearly_full(const std::string& path) {
  struct statvfs fs;
  if (statvfs(path.c_str(), &fs) != 0) return false;
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < (1ull << 20);
}

class render_run {
 public:
  render_run(const options& opts, int signal_fd) : opts_(opts), signal_fd_(signal_fd) {}
  // The exit status; a signal is returned in `signal_`.
  std::optional<failure> run();
  int signal() const { return signal_; }

 private:
  std::optional<failure> check_output();
  std::variant<std::vector<chosen_font>, std::string> find_fonts() const;
  std::optional<failure> place(const std::vector<std::string>& made);
  std::optional<failure> ended(run_end end, int error, const std::vector<std::string>& fonts);
  failure gs_failed(const std::string& directory) const;
  std::optional<failure> spool(int input, const first_read& start, int to, document_scan& scan,
                               page_scan& pages, bool& whole);
  std::optional<failure> render_one(const work_directory& work, const run_setup& setup,
                                    const std::optional<std::string>& pdftocairo);
  std::optional<failure> render_pages(const work_directory& work, const run_setup& single,
                                      const first_read& start);
  std::optional<failure> convert_to_svg(const work_directory& work, const std::string& pdftocairo,
                                        std::uint64_t pages);
  // The pages after the checks of their number, or the PDF, put in place;
  // a signal that came meanwhile is kept in signal_.
  std::optional<failure> place_pages(const std::vector<std::string>& pages);
  std::optional<failure> place_made(const std::vector<std::string>& made);

  const options& opts_;
  int signal_fd_;
  int signal_ = 0;
  bool stream_ = false;  // the output is written as a stream, not replaced
  std::string source_;   // the input's name in messages
  std::string parent_;   // the temporary directory
  std::size_t jobs_ = 1;
  std::int64_t deadline_ms_ = -1;
};

std::optional<failure> render_run::check_output() {
  if (opts_.output.empty()) {
    if (isatty(STDOUT_FILENO))
      return failure{2, "a PDF is not written to a terminal: give -o OUT.pdf or redirect it"};
    return std::nullopt;
  }
  // The kernel follows the links of a name such as /dev/stdout, which a
  // path cannot; a name in /dev is a stream whatever it leads to.
  struct stat st;
  bool exists = stat(opts_.output.c_str(), &st) == 0;
  bool stream = !is_page_set(opts_.kind) && exists && !S_ISDIR(st.st_mode) &&
                (!S_ISREG(st.st_mode) || opts_.output.starts_with("/dev/"));
  // A stream needs no extension and gets a PDF.
  if (!opts_.kind && !stream)
    return failure{2, "output name must end in .pdf, .png or .svg: " + opts_.output};
  if (stream && S_ISCHR(st.st_mode)) {
    int fd = open(opts_.output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    bool terminal = fd >= 0 && isatty(fd);
    if (fd >= 0) close(fd);
    if (terminal)
      return failure{2, "a PDF is not written to a terminal: give -o OUT.pdf or redirect it"};
  }
  stream_ = stream;
  if (stream) return std::nullopt;
  std::string target = resolve_target(opts_.output);
  std::string directory = directory_of(target);
  if (!is_directory(directory)) return failure{1, directory + ": no such directory"};
  if (!is_page_set(opts_.kind) && exists && S_ISDIR(st.st_mode))
    return failure{1, opts_.output + ": is a directory"};
  if (access(directory.c_str(), W_OK | X_OK) != 0)
    return failure{1, "cannot write to directory " + directory};
  return std::nullopt;
}

// fc-match from the caller's PATH, with the caller's fontconfig settings:
// the fonts are the user's own.
std::variant<std::vector<chosen_font>, std::string> render_run::find_fonts() const {
  const char* path_variable = std::getenv("PATH");
  std::vector<std::string> caller;
  for (char** entry = environ; *entry != nullptr; ++entry) caller.emplace_back(*entry);
  return choose_fonts(opts_.mincho, opts_.gothic,
                      fc_match_runner(path_variable != nullptr ? path_variable : "/usr/bin:/bin",
                                      fontconfig_environment(caller)));
}

std::optional<failure> render_run::place(const std::vector<std::string>& made) {
  auto stop = [] { return signal_seen != 0; };
  if (!is_page_set(opts_.kind)) {
    const std::string& pdf = made.front();
    if (opts_.output.empty()) {
      if (!copy_to_descriptor(pdf, STDOUT_FILENO))
        return failure{1, "write error on standard output"};
      return std::nullopt;
    }
    if (stream_) {
      int fd = open(opts_.output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 || !copy_to_descriptor(pdf, fd)) {
        int error = errno;
        if (fd >= 0) close(fd);
        return failure{1, "cannot write " + opts_.output + ": " + std::strerror(error)};
      }
      if (close(fd) != 0)
        return failure{1, "cannot write " + opts_.output + ": " + std::strerror(errno)};
      return std::nullopt;
    }
    if (auto error = place_all({{pdf, opts_.output}}, {}, stop)) return failure{1, error->message};
    return std::nullopt;
  }
  std::vector<finished_file> files;
  for (std::uint64_t n = 1; n <= made.size(); ++n)
    files.push_back({made[n - 1], page_name(opts_.output, n)});
  // Pages of an earlier, longer set go, so that the names are one set.
  std::vector<std::string> stale;
  for (std::uint64_t n = made.size() + 1;; ++n) {
    std::string name = page_name(opts_.output, n);
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) break;
    stale.push_back(name);
  }
  if (auto error = place_all(files, stale, stop)) return failure{1, error->message};
  return std::nullopt;
}

// The failure of a run that did not end on its own; none for a signal,
// which is kept in signal_, or for a run that finished.
std::optional<failure> render_run::ended(run_end end, int error,
                                         const std::vector<std::string>& fonts) {
  switch (end) {
    case run_end::signalled:
      return std::nullopt;
    case run_end::missing:
      return failure{1, missing_fonts_message(fonts)};
    case run_end::timed_out:
      return failure{1, source_ + ": not rendered within " +
                            std::to_string(*opts_.timeout_seconds) + " seconds (--timeout)"};
    case run_end::too_many_pages:
      return failure{
          1, source_ + ": more than " + std::to_string(*opts_.max_pages) + " pages (--max-pages)"};
    case run_end::not_started:
      return failure{1, "cannot start gs: " + std::string(std::strerror(error))};
    case run_end::finished:
      break;
  }
  return std::nullopt;
}

// Why a process that worked in `directory` failed, as far as can be told.
failure render_run::gs_failed(const std::string& directory) const {
  if (nearly_full(directory))
    return failure{1, "no space left in the temporary directory " + parent_};
  if (opts_.max_memory_mib)
    return failure{1, source_ + ": not rendered within " + std::to_string(*opts_.max_memory_mib) +
                          " MiB (--max-memory)"};
  return failure{1, "gs could not render " + source_};
}

// Copies the input into `to` (the first bytes read already), scanning it
// on the way, to its end (`whole`) or to the end of a header that does not
// name snipt or sniptv; a signal, the timeout, or more pages than
// --max-pages allows stop it.
std::optional<failure> render_run::spool(int input, const first_read& start, int to,
                                         document_scan& scan, page_scan& pages, bool& whole) {
  whole = false;
  auto put = [&](std::string_view piece) -> std::optional<failure> {
    scan.add(piece);
    pages.add(piece);
    for (std::size_t done = 0; done < piece.size();) {
      ssize_t w = write(to, piece.data() + done, piece.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        if (errno == ENOSPC || errno == EDQUOT)
          return failure{1, "no space left in the temporary directory " + parent_};
        return failure{
            1, "cannot write in the temporary directory " + parent_ + ": " + std::strerror(errno)};
      }
      done += static_cast<std::size_t>(w);
    }
    return std::nullopt;
  };
  if (auto problem = put(start.bytes)) return problem;
  std::vector<char> buffer(1 << 16);
  for (bool at_end = start.at_end; !at_end;) {
    if (!scan.in_header() && !scan.made_by_snipt()) return std::nullopt;
    // Each page of a snipt document is one page out.
    if (opts_.max_pages && scan.made_by_snipt() && pages.pages_seen() > *opts_.max_pages)
      return ended(run_end::too_many_pages, 0, {});
    pollfd fds[] = {{signal_fd_, POLLIN, 0}, {input, POLLIN, 0}};
    int wait_ms = -1;
    if (deadline_ms_ >= 0) {
      std::int64_t left = deadline_ms_ - monotonic_ms();
      wait_ms = left <= 0 ? 0 : static_cast<int>(left < 1'000'000 ? left : 1'000'000);
    }
    int n = poll(fds, 2, wait_ms);
    if (n < 0 && errno != EINTR) return failure{1, source_ + ": cannot read"};
    if (deadline_ms_ >= 0 && monotonic_ms() >= deadline_ms_)
      return ended(run_end::timed_out, 0, {});
    int signo = 0;
    if (read(signal_fd_, &signo, sizeof signo) == sizeof signo) {
      signal_ = signo;
      return std::nullopt;
    }
    if (n <= 0) continue;
    ssize_t r = read(input, buffer.data(), buffer.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return failure{1, source_ + ": cannot read"};
    if (r == 0) break;
    if (auto problem = put(std::string_view(buffer.data(), static_cast<std::size_t>(r))))
      return problem;
  }
  whole = true;
  return std::nullopt;
}

// PNG pages in several gs processes: the input spooled into the work
// directory, cut into runs of pages, each run rendered with the prolog and
// the trailer in a directory of its own. A document whose pages may not
// stand alone goes to one gs as it is read.
std::optional<failure> render_run::render_pages(const work_directory& work, const run_setup& single,
                                                const first_read& start) {
  std::string spooled = work.path() + "/document.ps";
  int fd = open(spooled.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failure{1, "cannot make a temporary directory in " + parent_};
  struct fd_closer {
    int fd;
    ~fd_closer() { close(fd); }
  } closer{fd};
  document_scan scan;
  page_scan page_comments;
  bool whole = false;
  if (auto problem = spool(single.input, start, fd, scan, page_comments, whole)) return problem;
  if (signal_ != 0) return std::nullopt;
  if (!whole) {
    run_setup streamed = single;
    std::string header;
    if (!read_whole(fd, header))
      return failure{1, "cannot read the temporary directory " + parent_};
    streamed.first_bytes = header;
    document_scan rescan;
    streamed.scan = &rescan;
    return render_one(work, streamed, std::nullopt);
  }
  if (scan.promises_trailer() && !scan.ends_with_trailer())
    return failure{1, "the document is incomplete: its writer failed or was stopped"};
  page_map map = page_comments.finish();
  std::vector<std::vector<byte_range>> inputs;
  if (scan.made_by_snipt()) {
    for (const page_run& run : split_pages(map, jobs_)) inputs.push_back(worker_input(map, run));
  }
  if (inputs.size() < 2) inputs = {{{0, map.trailer.end}}};

  std::vector<worker> workers;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    std::string directory = work.path() + "/worker-" + std::to_string(k + 1);
    if (mkdir(directory.c_str(), 0700) != 0)
      return failure{1, "cannot make a temporary directory in " + parent_};
    workers.push_back({single.files.gs, single.args, directory, true, inputs[k]});
  }
  workers_setup setup;
  setup.self = single.self;
  setup.source = fd;
  setup.signal_fd = signal_fd_;
  setup.deadline_ms = deadline_ms_;
  setup.at_once = workers.size();
  setup.max_pages = opts_.max_pages;
  setup.max_memory_mib = opts_.max_memory_mib;
  setup.on_page = single.on_page;
  workers_result ran = run_workers(workers, setup);
  signal_ = ran.signal;
  if (auto problem = ended(ran.end, ran.error, ran.fonts)) return problem;
  if (signal_ != 0) return std::nullopt;
  if (ran.failed) return gs_failed(workers[*ran.failed].directory);

  // Page n of worker k is the page after those of the workers before it.
  std::vector<std::string> made;
  for (const worker& w : workers) {
    std::uint64_t pages = count_png_pages(w.directory);
    if (!output_complete(w.directory, output_kind::png, pages)) {
      if (nearly_full(w.directory))
        return failure{1, "no space left in the temporary directory " + parent_};
      return failure{1, "gs could not render " + source_};
    }
    for (std::uint64_t n = 1; n <= pages; ++n)
      made.push_back(w.directory + "/page-" + std::to_string(n) + ".png");
  }
  return place_pages(made);
}

// SVG pages made from the PDF in the work directory, a pdftocairo process
// a page, jobs_ at a time.
std::optional<failure> render_run::convert_to_svg(const work_directory& work,
                                                  const std::string& pdftocairo,
                                                  std::uint64_t pages) {
  std::string directory = work.gs_directory();
  std::vector<worker> workers;
  for (std::uint64_t n = 1; n <= pages; ++n) {
    std::string page = std::to_string(n);
    workers.push_back({pdftocairo,
                       {"-svg", "-f", page, "-l", page, "out.pdf", "page-" + page + ".svg"},
                       directory,
                       false,
                       {}});
  }
  workers_setup setup;
  setup.self = "/proc/self/exe";
  setup.signal_fd = signal_fd_;
  setup.deadline_ms = deadline_ms_;
  setup.at_once = jobs_;
  setup.max_memory_mib = opts_.max_memory_mib;
  workers_result ran = run_workers(workers, setup);
  signal_ = ran.signal;
  if (ran.end == run_end::not_started)
    return failure{1, "cannot start pdftocairo: " + std::string(std::strerror(ran.error))};
  if (auto problem = ended(ran.end, ran.error, ran.fonts)) return problem;
  if (signal_ != 0) return std::nullopt;
  if (ran.failed || !output_complete(directory, output_kind::svg, pages)) {
    if (nearly_full(directory))
      return failure{1, "no space left in the temporary directory " + parent_};
    if (opts_.max_memory_mib)
      return failure{1, source_ + ": not rendered within " + std::to_string(*opts_.max_memory_mib) +
                            " MiB (--max-memory)"};
    return failure{1, "pdftocairo could not convert the PDF of " + source_};
  }
  std::vector<std::string> made;
  for (std::uint64_t n = 1; n <= pages; ++n)
    made.push_back(directory + "/page-" + std::to_string(n) + ".svg");
  return place_pages(made);
}

std::optional<failure> render_run::place_pages(const std::vector<std::string>& pages) {
  if (pages.empty()) return failure{1, source_ + ": the document has no pages"};
  if (opts_.max_pages && pages.size() > *opts_.max_pages)
    return failure{
        1, source_ + ": more than " + std::to_string(*opts_.max_pages) + " pages (--max-pages)"};
  return place_made(pages);
}

std::optional<failure> render_run::place_made(const std::vector<std::string>& made) {
  auto placed = place(made);
  if (signal_seen != 0) {
    signal_ = signal_seen;
    return std::nullopt;
  }
  return placed;
}

std::optional<failure> render_run::run() {
  if (auto problem = check_output()) return problem;
  source_ = source_name(opts_);
  output_kind kind = opts_.kind.value_or(output_kind::pdf);
  jobs_ = opts_.jobs ? static_cast<std::size_t>(*opts_.jobs) : default_jobs();

  int input = STDIN_FILENO;
  if (opts_.input != "-") {
    struct stat st;
    if (stat(opts_.input.c_str(), &st) != 0 && errno == ENOENT)
      return failure{1, opts_.input + ": no such file"};
    input = open(opts_.input.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (input < 0) return failure{1, opts_.input + ": cannot read"};
    if (fstat(input, &st) != 0 || S_ISDIR(st.st_mode)) {
      close(input);
      return failure{1, opts_.input + ": cannot read"};
    }
  }
  struct input_closer {
    int fd;
    ~input_closer() {
      if (fd != STDIN_FILENO) close(fd);
    }
  } closer{input};

  const char* path_variable = std::getenv("PATH");
  std::string path = path_variable != nullptr ? path_variable : "/usr/bin:/bin";
  auto gs = find_program("gs", path);
  if (!gs) return failure{1, "gs not found: install ghostscript"};
  std::optional<std::string> pdftocairo;
  if (kind == output_kind::svg) {
    pdftocairo = find_program("pdftocairo", path);
    if (!pdftocairo) return failure{1, "pdftocairo not found: install poppler-utils"};
  }

  std::string here = program_directory();
  auto share = find_share_directory(here);
  if (!share)
    return failure{1, "font map not found in " + here + "/../share/snipt: reinstall snipt"};
  std::string font_map = choose_font_map(std::getenv(font_map_variable), *share);
  if (access(font_map.c_str(), R_OK) != 0) return failure{1, "font map not found: " + font_map};
  auto chosen = find_fonts();
  if (auto* message = std::get_if<std::string>(&chosen)) return failure{1, *message};
  const auto& fonts = std::get<std::vector<chosen_font>>(chosen);

  if (opts_.timeout_seconds)
    deadline_ms_ = monotonic_ms() + static_cast<std::int64_t>(*opts_.timeout_seconds) * 1000;
  first_read start = read_start(input, signal_fd_, deadline_ms_);
  if (start.signal != 0) {
    signal_ = start.signal;
    return std::nullopt;
  }
  if (start.error) return failure{1, source_ + ": cannot read"};
  if (start.timed_out) return ended(run_end::timed_out, 0, {});
  switch (classify_start(start.bytes, start.at_end)) {
    case document_start::empty:
      return failure{1, source_ + ": empty, not a snipt document"};
    case document_start::not_postscript:
      return failure{1, source_ + ": not a snipt document (no %!PS first line)"};
    default:
      break;
  }

  bool progress = isatty(STDERR_FILENO);
  std::optional<std::uint64_t> total =
      progress && opts_.input != "-" ? total_pages(input) : std::nullopt;

  parent_ = temporary_parent();
  work_directory work;
  if (!work.make(parent_)) return failure{1, "cannot make a temporary directory in " + parent_};
  std::string work_map = work.map_directory() + "/cidfmap";
  if (!fonts.empty()) {
    if (auto error = write_font_map(work_map, font_map, fonts)) return failure{1, *error};
  } else if (symlink(font_map.c_str(), work_map.c_str()) != 0) {
    return failure{1, "cannot make a temporary directory in " + parent_};
  }

  document_scan scan;
  run_setup setup;
  setup.self = "/proc/self/exe";
  setup.files = {*gs, *share + "/guard.ps", *share + "/prelude.ps", *share + "/transparent.ps",
                 *share + "/landscape.ps"};
  setup.args = gs_arguments(setup.files, opts_, work.map_directory(), media_of_header(start.bytes));
  setup.gs_directory = work.gs_directory();
  setup.input = input;
  setup.first_bytes = start.bytes;
  setup.scan = &scan;
  setup.signal_fd = signal_fd_;
  setup.timeout_seconds = opts_.timeout_seconds;
  setup.max_pages = opts_.max_pages;
  setup.max_memory_mib = opts_.max_memory_mib;
  if (progress) {
    setup.on_page = [total](std::uint64_t page) {
      std::string line = "page " + std::to_string(page);
      if (total) line += " of " + std::to_string(*total);
      say(line);
    };
  }
  if (kind == output_kind::png && jobs_ > 1) return render_pages(work, setup, start);
  return render_one(work, setup, pdftocairo);
}

// One gs process fed as the input is read: the PDF, SVG pages made from
// it, or PNG pages.
std::optional<failure> render_run::render_one(const work_directory& work, const run_setup& setup,
                                              const std::optional<std::string>& pdftocairo) {
  output_kind kind = opts_.kind.value_or(output_kind::pdf);
  const document_scan& scan = *setup.scan;
  run_result ran = run_gs(setup);
  signal_ = ran.signal;
  if (auto problem = ended(ran.end, ran.error, ran.fonts)) return problem;
  if (signal_ != 0) return std::nullopt;
  if (ran.input_error) return failure{1, source_ + ": cannot read"};
  if (scan.promises_trailer() && !scan.ends_with_trailer())
    return failure{1, "the document is incomplete: its writer failed or was stopped"};
  bool gs_ok = WIFEXITED(ran.wait_status) && WEXITSTATUS(ran.wait_status) == 0;
  if (!gs_ok || !ran.ready) return gs_failed(work.gs_directory());
  std::uint64_t pages = 0;
  output_kind made = kind == output_kind::png ? kind : output_kind::pdf;
  if (made == output_kind::png) {
    pages = count_png_pages(work.gs_directory());
  } else {
    // pdfwrite makes a blank page of a document without one.
    pages = ran.pages_done.value_or(ran.pages_reported);
  }
  if (pages == 0) return failure{1, source_ + ": the document has no pages"};
  if (!output_complete(work.gs_directory(), made, pages)) {
    if (nearly_full(work.gs_directory()))
      return failure{1, "no space left in the temporary directory " + parent_};
    return failure{1, "gs could not render " + source_};
  }
  if (opts_.max_pages && pages > *opts_.max_pages)
    return failure{
        1, source_ + ": more than " + std::to_string(*opts_.max_pages) + " pages (--max-pages)"};
  if (kind == output_kind::svg) return convert_to_svg(work, *pdftocairo, pages);
  if (made == output_kind::pdf) return place_made({work.gs_directory() + "/out.pdf"});
  std::vector<std::string> files;
  for (std::uint64_t n = 1; n <= pages; ++n)
    files.push_back(work.gs_directory() + "/page-" + std::to_string(n) + ".png");
  return place_pages(files);
}

}  // namespace

int run_program(int argc, char** argv) {
  if (argc >= 1 && std::strcmp(argv[0], launcher_name) == 0) return run_launcher(argc, argv);
  hold_standard_descriptors();

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = parse_command_line(args);
  if (auto* error = std::get_if<usage_error>(&parsed)) {
    say(error->message);
    suggest_help();
    return 2;
  }
  const auto& request = std::get<snipt_render::parsed>(parsed);
  if (request.what == request::help) {
    std::fputs(usage_text, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (request.what == request::version) {
    std::printf("snipt-render (snipt) %s\n", SNIPT_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    say("cannot make a pipe: " + std::string(std::strerror(errno)));
    return 1;
  }
  signal_pipe_write = fds[1];
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigfillset(&action.sa_mask);
  for (int signo : stop_signals) sigaction(signo, &action, nullptr);

  render_run run(request.opts, fds[0]);
  auto failed = run.run();
  if (run.signal() != 0) die_of(run.signal());
  if (failed) {
    say(failed->message);
    if (failed->status == 2) suggest_help();
    return failed->status;
  }
  return 0;
}

}  // namespace snipt_render
