// The render plan of one run.
#include "snipt_render/render_plan.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <variant>
#include <vector>

#include "snipt_render/child_process.h"
#include "snipt_render/chosen_fonts.h"
#include "snipt_render/document_scan.h"
#include "snipt_render/gs_command.h"
#include "snipt_render/gs_status.h"
#include "snipt_render/page_runs.h"
#include "snipt_render/paper_media.h"
#include "snipt_render/pdf_actions.h"
#include "snipt_render/png_encode.h"
#include "snipt_render/publish.h"
#include "snipt_render/share_files.h"
#include "snipt_render/supervisor.h"
#include "snipt_render/svg_hairlines.h"
#include "snipt_render/work_layout.h"

namespace snipt_render {
namespace {

// Where the caller's programs are: its PATH, or the system's without one.
std::string caller_path() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "/usr/bin:/bin";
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

// The most processes that render pages at once when -j is not given; a
// short document takes fewer (default_workers).
std::size_t online_cpus() {
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online < 1 ? 1 : static_cast<std::size_t>(online);
}

// The name of page `n` of a page set: OUT.png gives OUT-n.png.
std::string output_page_name(const std::string& output, std::uint64_t n) {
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

// The first bytes of the input: enough to tell PostScript, or all there
// is.
struct first_read {
  std::string bytes;
  bool at_end = false;
};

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

// A PDF that would make a viewer act on its own is not passed on.
std::optional<failure> refuse_actions(const std::string& pdf, const std::string& source) {
  auto verdict = find_actions_in_file(pdf);
  if (!verdict || !verdict->readable) return could_not_render(source);
  if (!verdict->action.empty())
    return failure{
        1, source + ": the PDF would hold active content (/" + verdict->action + "): not written"};
  return std::nullopt;
}

// The programs and files a run needs.
struct tools {
  std::string gs;
  std::optional<std::string> pdftocairo;  // for SVG
  std::string share;                      // the directory of guard.ps and the others
  std::string font_map;                   // its real path
};

class render_run {
 public:
  explicit render_run(const run_context& context) : context_(context), opts_(context.opts) {}
  ~render_run() {
    if (owned_input_ >= 0) close(owned_input_);
  }
  render_run(const render_run&) = delete;
  render_run& operator=(const render_run&) = delete;
  // The failure, if the run failed; a signal is returned in `signal_`.
  std::optional<failure> run();
  int signal() const { return signal_; }

 private:
  std::optional<failure> check_output();
  std::optional<failure> open_input();
  std::optional<failure> find_tools(tools& found);
  // The PDF goes to the descriptor `fd`.
  std::optional<failure> check_stream(int fd);
  std::variant<std::vector<chosen_font>, std::string> find_fonts();
  std::optional<failure> read_start(int input, first_read& start);
  std::optional<failure> place(const std::vector<std::string>& made);
  std::optional<failure> open_stream_output(int& fd);
  std::optional<failure> copy_out(const std::string& file, int fd, const std::string& name);
  supervision watched() const;
  std::optional<failure> ended(const supervision_result& ran, const std::string& child);
  failure gs_failed(const std::string& directory) const;
  std::optional<failure> spool(int input, const first_read& start, int to, document_scan& scan,
                               page_scan& pages, frame_check& frame, bool& whole);
  std::optional<failure> render_one(const work_directory& work, const std::string& gs_program,
                                    int input, const std::string& first_bytes,
                                    const std::optional<std::string>& pdftocairo);
  std::optional<failure> render_pages(const work_directory& work, const std::string& gs_program,
                                      int input, const first_read& start,
                                      const std::optional<std::string>& pdftocairo);
  // Has one gs work out the font tables for the workers of a run and adds
  // to their arguments, `worker_args`, the one that gives them the tables;
  // when that gs fails, each worker works them out itself.
  std::optional<failure> share_font_tables(const work_directory& work,
                                           const std::string& gs_program,
                                           std::vector<std::string>& worker_args);
  // Whether gs renders raw pages for this process to encode.
  bool raw_pages() const { return renders_raw_pages(opts_); }
  // The failure of a run whose PNG pages in `directory` were not all
  // written (`encoded`), if they were not.
  std::optional<failure> encoding_failed(const encoded_pages& encoded,
                                         const std::string& directory) const;
  // What the runs in `directories` made, made into the output and put in
  // place.
  std::optional<failure> finish_runs(const work_directory& work,
                                     const std::vector<std::string>& directories,
                                     const std::optional<std::string>& pdftocairo);
  std::optional<failure> pages_of_runs(const std::vector<std::string>& directories,
                                       output_kind kind, std::vector<std::uint64_t>& pages);
  // The PDFs in the directories joined in their order into one by qpdf and
  // put in place.
  std::optional<failure> merge_pdfs(const work_directory& work,
                                    const std::vector<std::string>& directories);
  std::optional<failure> convert_to_svg(const std::string& pdftocairo,
                                        const std::vector<std::string>& directories,
                                        const std::vector<std::uint64_t>& pages);
  // The pages after the checks of their number, or the PDF, put in place;
  // a signal that came meanwhile is kept in signal_.
  std::optional<failure> place_pages(const std::vector<std::string>& pages);
  std::optional<failure> place_made(const std::vector<std::string>& made);

  const run_context& context_;
  const options& opts_;
  int input_ = STDIN_FILENO;
  int owned_input_ = -1;  // the input file, opened here
  int signal_ = 0;
  // A child said it ran out of memory: --max-memory is blamed only then.
  std::shared_ptr<bool> short_of_memory_ = std::make_shared<bool>(false);
  bool stream_ = false;  // the output is written as a stream, not replaced
  int stream_fd_ = -1;   // the descriptor the PDF goes to, when the output names one
  std::string source_;   // the input's name in messages
  std::string parent_;   // the temporary directory
  std::size_t jobs_ = 1;
  std::vector<std::string> gs_args_;
  std::vector<std::string> font_tables_args_;
  std::function<void(std::uint64_t)> on_page_;
};

std::optional<failure> render_run::check_output() {
  if (opts_.output.empty()) return check_stream(STDOUT_FILENO);
  if (auto fd = named_descriptor(opts_.output)) {
    if (is_page_set(opts_.kind))
      return failure{2, "pages are files, not a stream: " + opts_.output};
    return check_stream(*fd);
  }
  // A regular file is replaced whole, wherever it lies; anything else but
  // a directory (a FIFO, a device) is written as a stream.
  struct stat st;
  bool exists = stat(opts_.output.c_str(), &st) == 0;
  bool stream = !is_page_set(opts_.kind) && exists && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
  // A stream needs no extension and gets a PDF.
  if (!opts_.kind && !stream)
    return failure{2, "output name must end in .pdf, .png or .svg: " + opts_.output};
  if (stream && S_ISCHR(st.st_mode)) {
    int fd = open(opts_.output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    bool terminal = fd >= 0 && isatty(fd);
    if (fd >= 0) close(fd);
    if (terminal) return not_to_a_terminal();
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

std::optional<failure> render_run::check_stream(int fd) {
  std::string name = fd == STDOUT_FILENO ? "standard output" : opts_.output;
  int flags = fcntl(fd, F_GETFL);
  // A descriptor closed when the program started holds a placeholder open
  // for reading only.
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
    return failure{1, name + " is not open for writing"};
  if (isatty(fd)) return not_to_a_terminal();
  stream_fd_ = fd;
  return std::nullopt;
}

// fc-match from the caller's PATH, with the caller's fontconfig settings:
// the fonts are the user's own.
std::variant<std::vector<chosen_font>, std::string> render_run::find_fonts() {
  std::vector<std::string> caller;
  for (char** entry = environ; *entry != nullptr; ++entry) caller.emplace_back(*entry);
  supervision setup = watched();
  supervision_result last;
  auto chosen =
      choose_fonts(opts_.mincho, opts_.gothic,
                   fc_match_runner(caller_path(), fontconfig_environment(caller), setup, last));
  if (last.end != run_end::finished && last.end != run_end::not_started) {
    if (auto problem = ended(last, "fc-match")) return problem->message;
  }
  return chosen;
}

// Opens the output that is no regular file, in `fd`, or leaves it -1 when
// a signal came. Nothing tells a writer that a FIFO has got its reader, so
// the open is tried again every few milliseconds until it has one, within
// the deadline.
std::optional<failure> render_run::open_stream_output(int& fd) {
  for (;;) {
    fd = open(opts_.output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return std::nullopt;
    }
    if (errno != ENXIO)
      return failure{1, "cannot write " + opts_.output + ": " + std::strerror(errno)};
    std::int64_t wait_ms = 20;
    if (context_.deadline_ms >= 0) {
      const std::int64_t left = context_.deadline_ms - monotonic_ms();
      if (left <= 0) return timed_out(source_, *opts_.timeout_seconds);
      wait_ms = std::min(wait_ms, left);
    }
    pollfd signal_pipe = {context_.signal_fd, POLLIN, 0};
    poll(&signal_pipe, 1, static_cast<int>(wait_ms));
    if (context_.pending_signal() != 0) return std::nullopt;
  }
}

// Writes the file to the descriptor, blocking or not, within the deadline.
std::optional<failure> render_run::copy_out(const std::string& file, int fd,
                                            const std::string& name) {
  int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return cannot_read_work_directory(parent_);
  supervision setup = watched();
  setup.stream = in;
  setup.sink = fd;
  supervision_result ran = supervise({}, setup);
  close(in);
  if (auto problem = ended(ran, "")) return problem;
  if (signal_ != 0) return std::nullopt;
  if (ran.sink_error != 0 || ran.stream_error)
    return failure{1, name == "standard output"
                          ? "write error on standard output"
                          : "cannot write " + name + ": " + std::strerror(ran.sink_error)};
  return std::nullopt;
}

std::optional<failure> render_run::place(const std::vector<std::string>& made) {
  auto stop = [this] { return context_.pending_signal() != 0; };
  if (!is_page_set(opts_.kind)) {
    const std::string& pdf = made.front();
    if (stream_fd_ >= 0)
      return copy_out(pdf, stream_fd_,
                      stream_fd_ == STDOUT_FILENO ? "standard output" : opts_.output);
    if (stream_) {
      int fd = -1;
      if (auto problem = open_stream_output(fd)) return problem;
      if (fd < 0) return std::nullopt;  // a signal, which place_made tells
      auto problem = copy_out(pdf, fd, opts_.output);
      if (close(fd) != 0 && !problem)
        return failure{1, "cannot write " + opts_.output + ": " + std::strerror(errno)};
      return problem;
    }
    if (auto error = place_all({{pdf, opts_.output}}, {}, stop)) return failure{1, error->message};
    return std::nullopt;
  }
  std::vector<finished_file> files;
  for (std::uint64_t n = 1; n <= made.size(); ++n)
    files.push_back({made[n - 1], output_page_name(opts_.output, n)});
  // Pages of an earlier, longer set go, so that the names are one set.
  std::vector<std::string> stale;
  for (std::uint64_t n = made.size() + 1;; ++n) {
    std::string name = output_page_name(opts_.output, n);
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) break;
    stale.push_back(name);
  }
  if (auto error = place_all(files, stale, stop)) return failure{1, error->message};
  return std::nullopt;
}

// The failure of a run that did not end on its own; none for a signal,
// which is kept in signal_, or for a run that finished.
std::optional<failure> render_run::ended(const supervision_result& ran, const std::string& child) {
  switch (ran.end) {
    case run_end::signalled:
      signal_ = ran.signal;
      return std::nullopt;
    case run_end::missing:
      return failure{1, missing_fonts_message(ran.fonts)};
    case run_end::timed_out:
      return timed_out(source_, *opts_.timeout_seconds);
    case run_end::too_many_pages:
      return too_many_pages(source_, *opts_.max_pages);
    case run_end::not_started:
      return failure{1, "cannot start " + child + ": " + std::string(std::strerror(ran.error))};
    case run_end::finished:
      break;
  }
  return std::nullopt;
}

// How every child of this run is watched.
supervision render_run::watched() const {
  supervision setup;
  setup.signal_fd = context_.signal_fd;
  setup.deadline_ms = context_.deadline_ms;
  if (opts_.max_memory_mib) setup.address_space_bytes = *opts_.max_memory_mib << 20;
  setup.on_message = [short_of_memory = short_of_memory_,
                      pass_on = context_.pass_on](std::string_view text) {
    *short_of_memory = *short_of_memory || tells_of_memory(text);
    pass_on(text);
  };
  return setup;
}

// Reads the first bytes of the input: enough to tell PostScript and to
// hold its header comments, which name its paper, or all there is.
std::optional<failure> render_run::read_start(int input, first_read& start) {
  supervision setup = watched();
  setup.stream = input;
  setup.take = [&start](std::string_view piece) {
    start.bytes.append(piece);
    return classify_start(start.bytes, false) == document_start::too_short ||
           !header_complete(start.bytes);
  };
  supervision_result ran = supervise({}, setup);
  start.at_end = ran.stream_ended;
  if (auto problem = ended(ran, "")) return problem;
  if (ran.stream_error) return cannot_read(source_);
  return std::nullopt;
}

// Why a process that worked in `directory` failed, as far as can be told.
failure render_run::gs_failed(const std::string& directory) const {
  if (nearly_full(directory)) return no_space_for_work(parent_);
  if (opts_.max_memory_mib && *short_of_memory_)
    return out_of_memory(source_, *opts_.max_memory_mib);
  return could_not_render(source_);
}

// Copies the input into `to` (the first bytes read already), scanning it
// on the way, to its end (`whole`) or to the end of a header that does not
// name snipt or sniptv; a signal, the timeout, or more pages than
// --max-pages allows stop it.
std::optional<failure> render_run::spool(int input, const first_read& start, int to,
                                         document_scan& scan, page_scan& pages, frame_check& frame,
                                         bool& whole) {
  whole = false;
  std::optional<failure> problem;
  bool decided = false;  // the header names neither program
  auto put = [&](std::string_view piece) {
    scan.add(piece);
    pages.add(piece);
    frame.add(piece);
    for (std::size_t done = 0; done < piece.size();) {
      ssize_t w = write(to, piece.data() + done, piece.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        if (errno == ENOSPC || errno == EDQUOT)
          problem = no_space_for_work(parent_);
        else
          problem = failure{1, "cannot write in the temporary directory " + parent_ + ": " +
                                   std::strerror(errno)};
        return false;
      }
      done += static_cast<std::size_t>(w);
    }
    if (!scan.in_header() && !scan.made_by_snipt()) decided = true;
    // Each page of a snipt document is one page out.
    if (opts_.max_pages && scan.made_by_snipt() && pages.pages_seen() > *opts_.max_pages)
      problem = too_many_pages(source_, *opts_.max_pages);
    return !problem && !decided;
  };
  if (!put(start.bytes) || start.at_end) {
    whole = !problem && !decided;
    return problem;
  }
  supervision setup = watched();
  setup.stream = input;
  setup.take = put;
  supervision_result ran = supervise({}, setup);
  if (problem) return problem;
  if (auto stopped = ended(ran, "")) return stopped;
  if (ran.stream_error) return cannot_read(source_);
  whole = ran.stream_ended && !decided;
  return std::nullopt;
}

// PNG or SVG pages, or a long PDF, in several gs processes: the input
// spooled into the work directory, cut into runs of pages, each run
// rendered with the prolog and the trailer in a directory of its own. A
// document whose pages may not stand alone goes to one gs as it is read,
// and a PDF too short to pay for its runs to one gs from the spool.
std::optional<failure> render_run::render_pages(const work_directory& work,
                                                const std::string& gs_program, int input,
                                                const first_read& start,
                                                const std::optional<std::string>& pdftocairo) {
  std::string spooled = work.spooled_document();
  int fd = open(spooled.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return cannot_make_work_directory(parent_);
  struct fd_closer {
    int fd;
    ~fd_closer() { close(fd); }
  } closer{fd};
  document_scan scan;
  page_scan page_comments;
  frame_check frame;
  bool whole = false;
  if (auto problem = spool(input, start, fd, scan, page_comments, frame, whole)) return problem;
  if (signal_ != 0) return std::nullopt;
  if (!whole) {
    std::string header;
    if (!read_whole(fd, header)) return cannot_read_work_directory(parent_);
    return render_one(work, gs_program, input, header, pdftocairo);
  }
  if (scan.promises_trailer() && !scan.ends_with_trailer()) return incomplete_document();
  page_map map = page_comments.finish();
  std::vector<std::vector<byte_range>> inputs;
  // Pages rendered apart render as they do together only in snipt's frame.
  bool pdf = !is_page_set(opts_.kind);
  if (scan.made_by_snipt() && frame.exact()) {
    std::size_t runs = pdf          ? pdf_runs(map.pages)
                       : opts_.jobs ? jobs_
                                    : default_workers(jobs_, map.pages);
    // A PDF's page costs little whatever its ink: the bytes alone weigh it.
    std::uint64_t page_cost = pdftocairo ? 0 : png_page_cost;
    for (const page_run& run : split_pages(map, runs, page_cost))
      inputs.push_back(worker_input(map, run));
  }
  if (pdf && inputs.size() < 2) {
    if (lseek(fd, 0, SEEK_SET) != 0) return cannot_read_work_directory(parent_);
    return render_one(work, gs_program, fd, "", pdftocairo);
  }
  if (inputs.size() < 2) inputs = {{{0, map.trailer.end}}};

  std::vector<std::string> worker_args = gs_args_;
  if (inputs.size() >= 2) {
    if (auto problem = share_font_tables(work, gs_program, worker_args)) return problem;
    if (signal_ != 0) return std::nullopt;
  }
  std::vector<child_job> workers;
  std::vector<png_page_stream> encoders(raw_pages() ? inputs.size() : 0);
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    std::string directory = work.worker_directory(k + 1);
    if (mkdir(directory.c_str(), 0700) != 0) return cannot_make_work_directory(parent_);
    if (raw_pages() && encoders[k].start(directory, opts_.dpi))
      return cannot_make_work_directory(parent_);
    workers.push_back({.program = gs_program,
                       .args = worker_args,
                       .environment = gs_environment(directory),
                       .directory = directory,
                       .reports = true,
                       .input = feed::ranges,
                       .ranges = inputs[k],
                       .pages_directory = directory});
  }
  supervision setup = watched();
  setup.source = fd;
  // A PDF's runs are cut from the document alone; -j says how many run at
  // once.
  setup.at_once = pdf ? jobs_ : workers.size();
  setup.max_pages = opts_.max_pages;
  setup.on_page = on_page_;
  supervision_result ran = supervise(workers, setup);
  if (auto problem = ended(ran, "gs")) return problem;
  if (signal_ != 0) return std::nullopt;
  if (ran.failed) return gs_failed(workers[*ran.failed].directory);
  for (std::size_t k = 0; k < encoders.size(); ++k)
    if (auto problem = encoding_failed(encoders[k].finish(), workers[k].directory)) return problem;
  std::vector<std::string> directories;
  for (const child_job& w : workers) directories.push_back(w.directory);
  return finish_runs(work, directories, pdftocairo);
}

std::optional<failure> render_run::share_font_tables(const work_directory& work,
                                                     const std::string& gs_program,
                                                     std::vector<std::string>& worker_args) {
  std::string directory = work.tables_directory();
  if (mkdir(directory.c_str(), 0700) != 0) return cannot_make_work_directory(parent_);
  child_job tables{.program = gs_program,
                   .args = font_tables_args_,
                   .environment = gs_environment(directory),
                   .directory = directory};
  // What went wrong here goes wrong in the workers too, which say it.
  supervision setup = watched();
  setup.on_message = [](std::string_view) {};
  supervision_result ran = supervise({tables}, setup);
  if (auto problem = ended(ran, "gs")) return problem;
  // A gs that failed, or found no fonts, leaves the tables to the workers.
  if (ran.failed || !font_tables_complete(directory)) return std::nullopt;
  worker_args.insert(worker_args.begin(), font_tables_argument());
  return std::nullopt;
}

// What the runs made, in `directories` in page order, made into the output:
// one merged PDF, SVG pages of each run's PDF, or the PNG pages they hold.
std::optional<failure> render_run::finish_runs(const work_directory& work,
                                               const std::vector<std::string>& directories,
                                               const std::optional<std::string>& pdftocairo) {
  if (!is_page_set(opts_.kind)) return merge_pdfs(work, directories);
  std::vector<std::uint64_t> pages;
  // SVG: each run's PDF goes to pdftocairo as it is.
  if (pdftocairo) {
    if (auto problem = pages_of_runs(directories, output_kind::pdf, pages)) return problem;
    for (const std::string& directory : directories)
      if (auto problem = refuse_actions(pdf_file(directory), source_)) return problem;
    return convert_to_svg(*pdftocairo, directories, pages);
  }
  if (auto problem = pages_of_runs(directories, output_kind::png, pages)) return problem;
  // Page n of run k is the page after those of the runs before it.
  std::vector<std::string> made;
  for (std::size_t k = 0; k < directories.size(); ++k)
    for (std::uint64_t n = 1; n <= pages[k]; ++n)
      made.push_back(page_file(directories[k], n, output_kind::png));
  return place_pages(made);
}

// The pages each run left in its directory, PDF or PNG, in `pages`; a run
// whose output is not whole fails the render.
std::optional<failure> render_run::pages_of_runs(const std::vector<std::string>& directories,
                                                 output_kind kind,
                                                 std::vector<std::uint64_t>& pages) {
  for (const std::string& directory : directories) {
    pages.push_back(kind == output_kind::png ? count_png_pages(directory)
                                             : count_pdf_pages(directory));
    if (!output_complete(directory, kind, pages.back())) {
      if (nearly_full(directory)) return no_space_for_work(parent_);
      return could_not_render(source_);
    }
  }
  return std::nullopt;
}

std::optional<failure> render_run::encoding_failed(const encoded_pages& encoded,
                                                   const std::string& directory) const {
  if (!encoded.reason) return std::nullopt;
  if (nearly_full(directory)) return no_space_for_work(parent_);
  return could_not_render(source_);
}

std::optional<failure> render_run::merge_pdfs(const work_directory& work,
                                              const std::vector<std::string>& directories) {
  std::vector<std::uint64_t> run_pages;
  if (auto problem = pages_of_runs(directories, output_kind::pdf, run_pages)) return problem;
  if (std::find(run_pages.begin(), run_pages.end(), 0) != run_pages.end())
    return could_not_render(source_);
  const std::uint64_t pages = std::accumulate(run_pages.begin(), run_pages.end(), std::uint64_t{0});
  std::vector<std::string> args = {"--empty", "--deterministic-id", "--object-streams=disable",
                                   "--pages"};
  for (const std::string& directory : directories) args.push_back(pdf_file(directory));
  if (opts_.max_pages && pages > *opts_.max_pages) return too_many_pages(source_, *opts_.max_pages);
  auto qpdf = find_program("qpdf", caller_path());
  if (!qpdf) return failure{1, "qpdf not found: install qpdf"};
  std::string directory = work.merged_directory();
  if (mkdir(directory.c_str(), 0700) != 0) return cannot_make_work_directory(parent_);
  args.push_back("--");
  args.push_back(pdf_name);
  child_job merge{.program = *qpdf,
                  .args = args,
                  .environment = gs_environment(directory),
                  .directory = directory};
  supervision_result ran = supervise({merge}, watched());
  if (auto problem = ended(ran, "qpdf")) return problem;
  if (signal_ != 0) return std::nullopt;
  // qpdf exits 3 when it wrote the PDF with warnings, which our own
  // workers' PDFs never give.
  if (ran.failed || !output_complete(directory, output_kind::pdf, pages)) {
    if (nearly_full(directory)) return no_space_for_work(parent_);
    return failure{1, "qpdf could not merge the PDF of " + source_};
  }
  if (auto problem = refuse_actions(pdf_file(directory), source_)) return problem;
  return place_made({pdf_file(directory)});
}

// SVG pages made from the PDFs in the directories, pages[k] in the k-th,
// a pdftocairo process a page, jobs_ at a time; page n of the k-th PDF is
// the page after those of the PDFs before it.
std::optional<failure> render_run::convert_to_svg(const std::string& pdftocairo,
                                                  const std::vector<std::string>& directories,
                                                  const std::vector<std::uint64_t>& pages) {
  std::vector<child_job> jobs;
  std::vector<std::string> made;
  for (std::size_t k = 0; k < directories.size(); ++k) {
    const std::string& directory = directories[k];
    for (std::uint64_t n = 1; n <= pages[k]; ++n) {
      std::string page = std::to_string(n);
      jobs.push_back(
          {.program = pdftocairo,
           .args = {"-svg", "-f", page, "-l", page, pdf_name, page_name(n, output_kind::svg)},
           .environment = gs_environment(directory),
           .directory = directory});
      made.push_back(page_file(directory, n, output_kind::svg));
    }
  }
  supervision setup = watched();
  setup.at_once = jobs_;
  supervision_result ran = supervise(jobs, setup);
  if (auto problem = ended(ran, "pdftocairo")) return problem;
  if (signal_ != 0) return std::nullopt;
  bool complete = !ran.failed;
  for (std::size_t k = 0; complete && k < directories.size(); ++k)
    complete = output_complete(directories[k], output_kind::svg, pages[k]);
  if (!complete) {
    if (nearly_full(directories.front())) return no_space_for_work(parent_);
    if (opts_.max_memory_mib && *short_of_memory_)
      return out_of_memory(source_, *opts_.max_memory_mib);
    return failure{1, "pdftocairo could not convert the PDF of " + source_};
  }
  for (std::size_t n = 1; n <= made.size(); ++n) {
    if (!mend_hairlines(made[n - 1])) {
      if (nearly_full(directories.front())) return no_space_for_work(parent_);
      return cannot_rewrite_svg(n, errno);
    }
  }
  return place_pages(made);
}

std::optional<failure> render_run::place_pages(const std::vector<std::string>& pages) {
  if (pages.empty()) return no_pages(source_);
  if (opts_.max_pages && pages.size() > *opts_.max_pages)
    return too_many_pages(source_, *opts_.max_pages);
  return place_made(pages);
}

std::optional<failure> render_run::place_made(const std::vector<std::string>& made) {
  auto placed = place(made);
  if (int pending = context_.pending_signal(); pending != 0) {
    signal_ = pending;
    return std::nullopt;
  }
  return placed;
}

// The input: standard input, a descriptor its name stands for, or the
// file opened, which the run then holds in input_.
std::optional<failure> render_run::open_input() {
  auto named = named_descriptor(opts_.input);
  if (named) input_ = *named;
  if (opts_.input == "-" || named) return std::nullopt;
  struct stat st;
  if (stat(opts_.input.c_str(), &st) != 0 && errno == ENOENT)
    return failure{1, opts_.input + ": no such file"};
  // Not blocking, so that a FIFO without a writer is waited on within the
  // deadline and a signal.
  int fd = open(opts_.input.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return cannot_read(opts_.input);
  owned_input_ = fd;
  input_ = fd;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return cannot_read(opts_.input);
  return std::nullopt;
}

// The programs and files the run needs: gs, pdftocairo for SVG, the share
// directory and the font map.
std::optional<failure> render_run::find_tools(tools& found) {
  const std::string path = caller_path();
  auto gs = find_program("gs", path);
  if (!gs) return failure{1, "gs not found: install ghostscript"};
  found.gs = *gs;
  if (opts_.kind == output_kind::svg) {
    found.pdftocairo = find_program("pdftocairo", path);
    if (!found.pdftocairo) return failure{1, "pdftocairo not found: install poppler-utils"};
  }
  std::string here = program_directory();
  auto share = find_share_directory(here);
  if (!share)
    return failure{1, "font map not found in " + here + "/../share/snipt: reinstall snipt"};
  found.share = *share;
  font_map_file map = resolve_font_map(choose_font_map(std::getenv(font_map_variable), *share));
  if (!map.error.empty()) return failure{1, map.error};
  found.font_map = map.path;
  return std::nullopt;
}

std::optional<failure> render_run::run() {
  if (auto problem = check_output()) return problem;
  source_ = source_name(opts_);
  output_kind kind = opts_.kind.value_or(output_kind::pdf);
  jobs_ = opts_.jobs ? static_cast<std::size_t>(*opts_.jobs) : online_cpus();
  if (auto problem = open_input()) return problem;
  int input = input_;
  tools found;
  if (auto problem = find_tools(found)) return problem;
  const std::string& font_map = found.font_map;
  auto chosen = find_fonts();
  if (signal_ != 0) return std::nullopt;
  if (auto* message = std::get_if<std::string>(&chosen)) return failure{1, *message};
  const auto& fonts = std::get<std::vector<chosen_font>>(chosen);

  first_read start;
  if (auto problem = read_start(input, start)) return problem;
  if (signal_ != 0) return std::nullopt;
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
  if (!work.make(parent_)) return cannot_make_work_directory(parent_);
  std::string work_map = work.font_map();
  if (!fonts.empty()) {
    if (auto error = write_font_map(work_map, font_map, fonts)) return failure{1, *error};
  } else if (symlink(font_map.c_str(), work_map.c_str()) != 0) {
    return cannot_make_work_directory(parent_);
  }

  const std::string share = found.share + "/";
  gs_files files{share + guard_name, share + prelude_name, share + font_tables_name,
                 share + transparent_name, share + landscape_name};
  // Every gs runs in a directory beside map/: the path from there holds no
  // ':', at which gs splits -I, whatever TMPDIR holds.
  gs_args_ = gs_arguments(files, opts_, "../map", media_of_header(start.bytes));
  font_tables_args_ = font_tables_arguments(files, "../map");
  if (progress) {
    on_page_ = [total, say = context_.say](std::uint64_t page) {
      std::string line = "page " + std::to_string(page);
      if (total) line += " of " + std::to_string(*total);
      say(line);
    };
  }
  if ((is_page_set(kind) && jobs_ > 1) || kind == output_kind::pdf)
    return render_pages(work, found.gs, input, start, found.pdftocairo);
  return render_one(work, found.gs, input, start.bytes, found.pdftocairo);
}

// One gs process fed as the input is read: the PDF, SVG pages made from
// it, or PNG pages.
std::optional<failure> render_run::render_one(const work_directory& work,
                                              const std::string& gs_program, int input,
                                              const std::string& first_bytes,
                                              const std::optional<std::string>& pdftocairo) {
  output_kind kind = opts_.kind.value_or(output_kind::pdf);
  output_kind made = kind == output_kind::png ? kind : output_kind::pdf;
  std::string directory = work.gs_directory();
  document_scan scan;
  scan.add(first_bytes);
  child_job job{.program = gs_program,
                .args = gs_args_,
                .environment = gs_environment(directory),
                .directory = directory,
                .reports = true,
                .input = feed::stream};
  if (made == output_kind::png) job.pages_directory = directory;
  png_page_stream encoder;
  if (raw_pages() && encoder.start(directory, opts_.dpi))
    return cannot_make_work_directory(parent_);
  supervision setup = watched();
  setup.max_pages = opts_.max_pages;
  setup.on_page = on_page_;
  setup.stream = input;
  setup.stream_start = first_bytes;
  setup.take = [&scan](std::string_view piece) {
    scan.add(piece);
    return true;
  };
  supervision_result ran = supervise({job}, setup);
  if (auto problem = ended(ran, "gs")) return problem;
  if (signal_ != 0) return std::nullopt;
  if (ran.stream_error) return cannot_read(source_);
  if (scan.promises_trailer() && !scan.ends_with_trailer()) return incomplete_document();
  const child_state& state = ran.states.front();
  if (ran.failed) return gs_failed(directory);
  if (auto problem = encoding_failed(encoder.finish(), directory)) return problem;
  // The pages are counted in what gs made; pdfwrite makes a blank page of
  // a document without one, which only its count tells.
  std::uint64_t pages =
      made == output_kind::png ? count_png_pages(directory) : count_pdf_pages(directory);
  if (pages == 0 || state.pages_done.value_or(state.pages_reported) == 0) return no_pages(source_);
  if (!output_complete(directory, made, pages)) {
    if (nearly_full(directory)) return no_space_for_work(parent_);
    return could_not_render(source_);
  }
  if (opts_.max_pages && pages > *opts_.max_pages) return too_many_pages(source_, *opts_.max_pages);
  if (made == output_kind::pdf) {
    if (auto problem = refuse_actions(pdf_file(directory), source_)) return problem;
  }
  if (kind == output_kind::svg) return convert_to_svg(*pdftocairo, {directory}, {pages});
  if (made == output_kind::pdf) return place_made({pdf_file(directory)});
  std::vector<std::string> files;
  for (std::uint64_t n = 1; n <= pages; ++n)
    files.push_back(page_file(directory, n, output_kind::png));
  return place_pages(files);
}

}  // namespace

run_outcome render(const run_context& context) {
  render_run run(context);
  auto failed = run.run();
  return {failed, run.signal()};
}

}  // namespace snipt_render
