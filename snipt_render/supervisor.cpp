// Every child process of snipt-render, watched from one poll loop.
#include "snipt_render/supervisor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <memory>

#include "snipt_render/child_process.h"
#include "snipt_render/gs_status.h"

namespace snipt_render {
namespace {

// 256 KiB, the most that one pread of the source puts into a child's pending buffer.
constexpr std::size_t chunk_size = 1 << 18;
// A message line longer than this is passed on in pieces.
constexpr std::size_t longest_message = 1024;

// Takes the descriptor by reference and leaves -1 behind, so a second call does nothing and cannot
// close a number that was since reused.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The N of a file named page-N.something, or 0.
std::uint64_t page_number(std::string_view name) {
  if (!name.starts_with("page-")) return 0;
  std::uint64_t n = 0;
  std::size_t i = 5;
  // page-12.png gives 12. The bound of 25 stops after 20 digits, so a longer run ends on a digit
  // instead of a dot and gives 0, as a name without a dot does.
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 25; ++i)
    n = n * 10 + static_cast<std::uint64_t>(name[i] - '0');
  return i < name.size() && name[i] == '.' ? n : 0;
}

// The highest N of the page-N.* files in `directory`.
std::uint64_t highest_page(const std::string& directory) {
  std::uint64_t highest = 0;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return 0;
  while (dirent* entry = readdir(dir)) {
    std::uint64_t n = page_number(entry->d_name);
    if (n > highest) highest = n;
  }
  closedir(dir);
  return highest;
}

std::string base_name(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A started child and its end of the pipes to it. It goes killed, with its
// process group, and reaped, unless it was reaped already.
struct running_child {
  // -1 before the start and after the reaping; supervisor::running goes by it.
  pid_t pid = -1;
  int exit_fd = -1;   // its pidfd, or -1 where there is none
  int to_child = -1;  // its standard input
  int status = -1;    // the read ends of its status channel, standard error and output
  int error = -1;
  int output = -1;
  bool first_line = true;
  status_lines lines;
  std::size_t range = 0;     // the input range being sent
  std::uint64_t offset = 0;  // its next byte
  std::string pending;       // read and not yet written
  // How much of `pending` the child has taken; equal to its size, nothing is waiting to be sent.
  std::size_t written = 0;
  std::string message;  // a line of its standard error begun

  running_child() = default;
  running_child(const running_child&) = delete;
  running_child& operator=(const running_child&) = delete;
  ~running_child() { end(); }
  // Kills it, unless it was reaped, and closes the pipes.
  void end() {
    if (pid >= 0) {
      // The negative number reaches the whole group, with whatever the child started itself. The
      // second kill covers a child that does not lead a group of its own yet.
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      reap();
    }
    close_fd(to_child);
    close_fd(exit_fd);
    close_fd(status);
    close_fd(error);
    close_fd(output);
  }
  // Its wait status, once it has exited.
  int reap() {
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the number may go to another process, so it must be forgotten before end()
    // could send a signal to it.
    pid = -1;
    return wait_status;
  }
};

// What a poll entry stands for.
enum class role { signal, watch, stream, sink, exit, status, error, output, input };

// Stands at the same index in entries_ as its pollfd in fds_.
struct entry {
  role what;
  std::size_t child;
};

// run() starts jobs while there is room, has build_poll list the descriptors that matter now,
// polls, and passes each result to handle. A child ends in one of two ways: finish takes in its
// last output and reaps it, or stop_children kills it. fail and stop both lead to stop_children;
// fail leaves result_.end at finished and records the child, while stop records another reason.
// The jobs and the setup are held by reference and must outlive the object.
class supervisor {
 public:
  supervisor(const std::vector<child_job>& jobs, const supervision& setup)
      : jobs_(jobs), setup_(setup), children_(jobs.size()) {
    result_.states.resize(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
      if (jobs[i].input == feed::stream) stream_child_ = i;
    stream_open_ = setup.stream >= 0;
    // What was already read of the stream goes to the sink ahead of the rest.
    if (setup.sink >= 0) sink_pending_ = setup.stream_start;
  }
  // The children's pipes close with children_. The signal, stream, sink and source descriptors
  // belong to the caller and stay open.
  ~supervisor() { close_fd(watch_); }
  supervisor(const supervisor&) = delete;
  supervisor& operator=(const supervisor&) = delete;

  supervision_result run();

 private:
  bool start(std::size_t i);
  bool open_pipes(std::size_t i, int child_ends[4]);
  void build_poll();
  void handle(const pollfd& fd, const entry& e);
  void read_signal();
  void read_watch();
  void read_stream();
  void write_sink();
  void drain(int& fd, const std::function<void(std::string_view)>& take);
  void read_status(std::size_t i);
  void take_status_line(std::size_t i, std::string_view line);
  void read_messages(std::size_t i, bool at_exit);
  void pass_message(std::size_t i, std::string_view line);
  void read_output(std::size_t i);
  void feed_child(std::size_t i);
  bool next_range_piece(std::size_t i);
  void finish(std::size_t i);
  void count_pages_made();
  void fail(std::size_t i);
  void stop(run_end end);
  void stop_children();
  bool running(std::size_t i) const { return children_[i] && children_[i]->pid >= 0; }
  bool stream_child_accepts() const;
  bool wants_stream() const;
  int poll_timeout() const;

  const std::vector<child_job>& jobs_;
  const supervision& setup_;
  // A slot is null until its job starts and keeps its object after the child has ended, so a child
  // to come can be told from one that is gone.
  std::vector<std::unique_ptr<running_child>> children_;
  supervision_result result_;
  std::optional<std::size_t> stream_child_;
  bool stream_open_ = false;
  std::string sink_pending_;
  std::size_t sink_written_ = 0;
  bool children_stopped_ = false;  // after a failure: none is started again
  // The first job not started yet.
  std::size_t next_ = 0;
  // Children started and not yet reaped: start adds one, and finish or stop_children takes it off.
  std::size_t active_ = 0;
  std::uint64_t pages_reported_ = 0;
  std::size_t message_bytes_ = 0;
  bool messages_cut_ = false;
  int watch_ = -1;  // inotify, on the children's page directories
  // From a watch descriptor to the index of the child whose directory it watches.
  std::map<int, std::size_t> watched_;
  bool pidfd_missing_ = false;
  std::vector<pollfd> fds_;
  std::vector<entry> entries_;
  // Shared by every pipe and stream read, so a piece handed on is good only until the next read
  // and has to be copied to be kept.
  std::vector<char> buffer_ = std::vector<char>(1 << 16);
};

// The index k is the order of the child's descriptors: input, output, error, status. When a pipe
// fails, those already made stay recorded on both sides; start closes the child's ends and
// running_child its own.
bool supervisor::open_pipes(std::size_t i, int child_ends[4]) {
  const child_job& job = jobs_[i];
  running_child& c = *children_[i];
  int* parent_ends[4] = {&c.to_child, &c.output, &c.error, &c.status};
  const bool wanted[4] = {job.input != feed::none, job.keep_output, true, job.reports};
  for (int k = 0; k < 4; ++k) {
    if (!wanted[k]) continue;
    int fds[2];
    // Close-on-exec keeps these ends out of the other children. One that held a copy of a write
    // end would keep the reader from seeing the end.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // The child reads its input from [0] and writes the others to [1].
    child_ends[k] = k == 0 ? fds[0] : fds[1];
    *parent_ends[k] = k == 0 ? fds[1] : fds[0];
    // Only the parent's end is non-blocking: one slow child must not hold up the loop, and drain
    // counts on read failing once the pipe is empty.
    fcntl(*parent_ends[k], F_SETFL, O_NONBLOCK);
  }
  // A larger pipe lets gs read the document in fewer, larger pieces.
  if (c.to_child >= 0) fcntl(c.to_child, F_SETPIPE_SZ, 1 << 20);
  return true;
}

bool supervisor::start(std::size_t i) {
  const child_job& job = jobs_[i];
  children_[i] = std::make_unique<running_child>();
  running_child& c = *children_[i];
  int child_ends[4] = {-1, -1, -1, -1};
  bool piped = open_pipes(i, child_ends);
  // Saved at once, because the calls below may change errno before it is reported.
  int error = errno;
  // The watch is set before the child starts, so that its first page files are not missed. One
  // inotify descriptor serves all the children.
  if (piped && !job.pages_directory.empty() && setup_.max_pages) {
    if (watch_ < 0) watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int wd = watch_ < 0 ? -1
                        : inotify_add_watch(watch_, job.pages_directory.c_str(),
                                            IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    // Without a watch the pages are counted when the child is done.
    if (wd >= 0) watched_[wd] = i;
  }
  spawn_result spawned;
  if (piped) {
    spawn_request request{job.program,   job.args,      job.environment,
                          job.directory, child_ends[0], child_ends[1],
                          child_ends[2], child_ends[3], setup_.address_space_bytes};
    spawned = spawn_child(request, setup_.launcher);
    error = spawned.error;
  }
  // The parent must let go of the child's ends. While it held a write end itself, drain would
  // never read the end of that pipe.
  for (int& fd : child_ends) close_fd(fd);
  if (spawned.pid < 0) {
    result_.error = error;
    return false;
  }
  c.pid = spawned.pid;
  c.exit_fd = static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0));
  // From now on run looks for such a child with waitid, and poll_timeout makes it wake up for
  // that.
  if (c.exit_fd < 0) pidfd_missing_ = true;
  c.offset = job.ranges.empty() ? 0 : job.ranges.front().begin;
  if (job.input == feed::stream) c.pending = setup_.stream_start;
  // A child that reports stays unready until its first status line, and build_poll offers it no
  // input before then.
  result_.states[i].ready = !job.reports;
  ++active_;
  return true;
}

bool supervisor::stream_child_accepts() const {
  if (!stream_child_ || !running(*stream_child_)) return false;
  const running_child& c = *children_[*stream_child_];
  return c.to_child >= 0;
}

// The stream is read when there is room for a piece: its child took the
// last one, or is gone and only `take` looks at it.
bool supervisor::wants_stream() const {
  if (!stream_open_ || result_.end != run_end::finished) return false;
  // One piece at a time: nothing new is read until the sink has taken the last, so a slow sink
  // slows the reading instead of filling memory.
  if (setup_.sink >= 0) return sink_written_ == sink_pending_.size();
  if (stream_child_accepts()) {
    const running_child& c = *children_[*stream_child_];
    return result_.states[*stream_child_].ready && c.written == c.pending.size();
  }
  // A stream child not started yet still needs these bytes, so `take` alone must not use them up.
  // After a failure it will not start, and reading may go on.
  bool child_to_come = stream_child_ && !children_[*stream_child_] && !children_stopped_;
  return !child_to_come && static_cast<bool>(setup_.take);
}

int supervisor::poll_timeout() const {
  // Without a pidfd a child's end is looked for now and then.
  std::int64_t wait = pidfd_missing_ ? 20 : -1;
  if (setup_.deadline_ms >= 0) {
    // With 7 ms left, a wait of 20 becomes 7. A deadline already passed gives 0, so poll returns
    // at once and run ends the run.
    std::int64_t left = setup_.deadline_ms - monotonic_ms();
    if (left < 0) left = 0;
    if (wait < 0 || left < wait) wait = left;
  }
  return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

void supervisor::build_poll() {
  // Built anew each round, since any step may close a descriptor or change what is waited for.
  fds_.clear();
  entries_.clear();
  auto add = [&](int fd, short events, role what, std::size_t child) {
    if (fd < 0) return;
    fds_.push_back({fd, events, 0});
    entries_.push_back({what, child});
  };
  add(setup_.signal_fd, POLLIN, role::signal, 0);
  add(watch_, POLLIN, role::watch, 0);
  if (wants_stream()) add(setup_.stream, POLLIN, role::stream, 0);
  if (sink_written_ < sink_pending_.size()) add(setup_.sink, POLLOUT, role::sink, 0);
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (!running(i)) continue;
    const running_child& c = *children_[i];
    add(c.exit_fd, POLLIN, role::exit, i);
    add(c.status, POLLIN, role::status, i);
    add(c.error, POLLIN, role::error, i);
    add(c.output, POLLIN, role::output, i);
    // An input pipe with room is writable all the time, so polling it with nothing to do would
    // spin the loop. Ranges count as work because feed_child fetches the next piece itself, and so
    // does an ended stream, because feed_child then closes the pipe.
    bool has_piece = c.written < c.pending.size() || jobs_[i].input == feed::ranges ||
                     (jobs_[i].input == feed::stream && !stream_open_);
    if (result_.states[i].ready && has_piece) add(c.to_child, POLLOUT, role::input, i);
  }
}

void supervisor::read_signal() {
  int signo = 0;
  if (read(setup_.signal_fd, &signo, sizeof signo) == sizeof signo) {
    result_.signal = signo;
    stop(run_end::signalled);
  }
}

void supervisor::read_watch() {
  alignas(inotify_event) char events[4096];
  // The descriptor is non-blocking, so the loop ends once no event is left.
  for (;;) {
    ssize_t n = read(watch_, events, sizeof events);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      // Events vary in size: `len` bytes of name, padding included, follow the fixed part.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Events were lost, and this one names no directory, so every watched directory is listed
      // instead.
      if (event->mask & IN_Q_OVERFLOW) {
        for (const auto& [wd, i] : watched_)
          result_.states[i].pages_made = highest_page(jobs_[i].pages_directory);
        continue;
      }
      auto found = watched_.find(event->wd);
      if (found == watched_.end() || event->len == 0) continue;
      std::uint64_t page = page_number(event->name);
      child_state& state = result_.states[found->second];
      // The highest number counts, not the number of files: page-3.svg alone makes 3.
      if (page > state.pages_made) state.pages_made = page;
    }
  }
  count_pages_made();
}

void supervisor::count_pages_made() {
  std::uint64_t made = 0;
  // Added up over the children: two that made 2 each give 4, which stops a run limited to 3 but
  // not one limited to 4.
  for (const child_state& state : result_.states) made += state.pages_made;
  if (setup_.max_pages && made > *setup_.max_pages) stop(run_end::too_many_pages);
}

void supervisor::read_stream() {
  ssize_t n = read(setup_.stream, buffer_.data(), buffer_.size());
  // Nothing to read just now; the stream stays open for a later round.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n < 0) result_.stream_error = true;
  if (n == 0) result_.stream_ended = true;
  if (n <= 0) {
    // With the stream marked closed, build_poll offers the child's input pipe again, and
    // feed_child closes it once all is sent.
    stream_open_ = false;
    return;
  }
  std::string_view piece(buffer_.data(), static_cast<std::size_t>(n));
  // A false from `take` ends the reading, but this piece still goes to the sink or the child.
  if (setup_.take && !setup_.take(piece)) stream_open_ = false;
  if (setup_.sink >= 0) {
    // Replacing is right only because wants_stream let this read happen after the previous piece
    // was fully written.
    sink_pending_.assign(piece);
    sink_written_ = 0;
  } else if (stream_child_accepts()) {
    running_child& c = *children_[*stream_child_];
    c.pending.assign(piece);
    c.written = 0;
  }
}

void supervisor::write_sink() {
  ssize_t n = write_to_child(setup_.sink, sink_pending_.data() + sink_written_,
                             sink_pending_.size() - sink_written_);
  if (n > 0) {
    sink_written_ += static_cast<std::size_t>(n);
  } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
    // The sink is lost: what is left for it is dropped and the stream is read no further, so that
    // nothing keeps the loop waiting for it.
    result_.sink_error = errno;
    stream_open_ = false;
    sink_pending_.clear();
    sink_written_ = 0;
  }
}

// Reads what the pipe `fd` holds now, closing it at its end.
void supervisor::drain(int& fd, const std::function<void(std::string_view)>& take) {
  // Needs a non-blocking descriptor: an empty pipe then returns through n < 0 and stays open,
  // while n == 0 closes it and leaves -1 in the child's field.
  for (;;) {
    ssize_t n = read(fd, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) close_fd(fd);
    if (n <= 0) return;
    take(std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
  }
}

void supervisor::read_status(std::size_t i) {
  running_child& c = *children_[i];
  // The bytes are collected first and the lines handled afterwards, because handling a line may
  // end the child and close the very pipe being drained.
  drain(c.status, [&c](std::string_view bytes) { c.lines.add(bytes); });
  // A line may stop the run, and the child with it.
  while (auto line = c.lines.next())
    if (running(i) && result_.end == run_end::finished) take_status_line(i, *line);
}

void supervisor::take_status_line(std::size_t i, std::string_view line) {
  running_child& c = *children_[i];
  child_state& state = result_.states[i];
  status_line parsed = parse_status_line(line);
  // The first line decides: anything but ready or missing fails the child, so "page 1" followed by
  // "ready" is a failure.
  if (c.first_line) {
    c.first_line = false;
    if (parsed.what == status_line::kind::ready) {
      state.ready = true;
    } else if (parsed.what == status_line::kind::missing) {
      result_.fonts = parsed.fonts;
      stop(run_end::missing);
    } else {
      fail(i);
    }
    return;
  }
  if (parsed.what == status_line::kind::done && !state.pages_done) {
    state.pages_done = parsed.page;
    return;
  }
  // Pages must come in sequence. After page 1 only "page 2" counts; a repeated "page 1" or an
  // early "page 3" is ignored.
  if (parsed.what != status_line::kind::page || parsed.page != state.pages_reported + 1) return;
  state.pages_reported = parsed.page;
  ++pages_reported_;
  // Checked before on_page is called, so with a limit of 3 the fourth page stops the run and is
  // not announced.
  if (setup_.max_pages && pages_reported_ > *setup_.max_pages) {
    stop(run_end::too_many_pages);
    return;
  }
  if (setup_.on_page) setup_.on_page(pages_reported_);
}

void supervisor::pass_message(std::size_t i, std::string_view line) {
  if (messages_cut_ || !setup_.on_message) return;
  std::string text = base_name(jobs_[i].program) + ": " + escape_controls(line) + "\n";
  // The size counts the name, the escapes and the newline. With a limit of 30, two lines of 15
  // bytes pass and a third brings the closing note, which is not counted itself.
  if (message_bytes_ + text.size() > setup_.message_limit) {
    messages_cut_ = true;
    setup_.on_message(base_name(jobs_[i].program) + ": (more messages left out)\n");
    return;
  }
  message_bytes_ += text.size();
  setup_.on_message(text);
}

void supervisor::read_messages(std::size_t i, bool at_exit) {
  running_child& c = *children_[i];
  drain(c.error, [this, i, &c](std::string_view bytes) {
    for (char ch : bytes) {
      if (ch != '\n') c.message += ch;
      if (ch == '\n' || c.message.size() == longest_message) {
        pass_message(i, c.message);
        c.message.clear();
      }
    }
  });
  // A last line without a newline would otherwise be lost.
  if (at_exit && !c.message.empty()) pass_message(i, c.message);
}

void supervisor::read_output(std::size_t i) {
  std::string& kept = result_.states[i].output;
  // Read to the end and keep only the start, so that the child never
  // blocks on a full pipe.
  drain(children_[i]->output, [&kept](std::string_view bytes) {
    // The inner min keeps the subtraction from going below zero. With 65000 bytes kept, 536 more
    // fit.
    std::size_t room = output_limit - std::min(output_limit, kept.size());
    kept.append(bytes.substr(0, std::min(room, bytes.size())));
  });
}

// The next piece of a child's byte ranges in its pending buffer; false when
// there is none.
bool supervisor::next_range_piece(std::size_t i) {
  const std::vector<byte_range>& ranges = jobs_[i].ranges;
  running_child& c = *children_[i];
  c.pending.clear();
  c.written = 0;
  // Moves past ranges that are used up or empty. For {0,2} and {8,10} the offset reaches 2, jumps
  // to 8, and at 10 no range is left.
  while (c.range < ranges.size() && c.offset >= ranges[c.range].end) {
    ++c.range;
    if (c.range < ranges.size()) c.offset = ranges[c.range].begin;
  }
  if (c.range >= ranges.size()) return false;
  std::uint64_t left = ranges[c.range].end - c.offset;
  // A range of 600000 bytes goes out as 262144, 262144 and 75712.
  c.pending.resize(left < chunk_size ? left : chunk_size);
  ssize_t n;
  do {
    // pread leaves the file position alone, so children fed at the same time can each read the
    // source at their own offset.
    n = pread(setup_.source, c.pending.data(), c.pending.size(), static_cast<off_t>(c.offset));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // The source is snipt-render's own file; it cannot shrink but by a fault.
    fail(i);
    return false;
  }
  // A read may return less than asked; the buffer and the offset follow what really came.
  c.pending.resize(static_cast<std::size_t>(n));
  c.offset += static_cast<std::uint64_t>(n);
  return true;
}

void supervisor::feed_child(std::size_t i) {
  running_child& c = *children_[i];
  if (c.written == c.pending.size()) {
    bool more = jobs_[i].input == feed::ranges && next_range_piece(i);
    if (!more) {
      // All of it sent: the child sees the end of its input.
      if (jobs_[i].input == feed::ranges || !stream_open_) close_fd(c.to_child);
      return;
    }
  }
  // One write per round, so that the other descriptors get their turn. The rest waits in
  // `pending`.
  ssize_t n =
      write_to_child(c.to_child, c.pending.data() + c.written, c.pending.size() - c.written);
  if (n > 0) {
    c.written += static_cast<std::size_t>(n);
  } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
    // It stopped reading; its exit tells why.
    close_fd(c.to_child);
    c.pending.clear();
    c.written = 0;
  }
}

void supervisor::finish(std::size_t i) {
  running_child& c = *children_[i];
  child_state& state = result_.states[i];
  // What the child left in its pipes is read before it is reaped, the status channel first, since
  // a line there can still decide how the run ends.
  if (c.status >= 0) read_status(i);
  // One of those lines may have stopped the run and reaped this child along with the others.
  if (!running(i)) return;
  read_messages(i, true);
  if (c.output >= 0) read_output(i);
  // Reaped and taken off active_ before the pages are counted, because that count may stop the run
  // and stop_children must not handle this child a second time.
  state.wait_status = c.reap();
  state.exited = true;
  --active_;
  if (!jobs_[i].pages_directory.empty() && setup_.max_pages) {
    // Listed once more, as events may be unread or there may be no watch.
    state.pages_made = highest_page(jobs_[i].pages_directory);
    count_pages_made();
  }
  c.end();
  // A child that reports and exits 0 without having said ready is a failure too.
  bool ok = WIFEXITED(state.wait_status) && WEXITSTATUS(state.wait_status) == 0 && state.ready;
  if (!ok && result_.end == run_end::finished) fail(i);
}

void supervisor::fail(std::size_t i) {
  // Keeps the first failure. result_.end is left alone, so the stream may still be read to its end
  // for `take`.
  if (!result_.failed) result_.failed = i;
  stop_children();
}

void supervisor::stop(run_end end) {
  // The first reason wins; a later one does not replace it.
  if (result_.end == run_end::finished) result_.end = end;
  stop_children();
}

void supervisor::stop_children() {
  children_stopped_ = true;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (!running(i)) continue;
    // Kills and waits, but the object stays, so callers further up that hold a reference to the
    // child can still use it.
    children_[i]->end();
    --active_;
  }
}

void supervisor::handle(const pollfd& fd, const entry& e) {
  if (fd.revents == 0) return;
  // The roles before role::exit belong to no child and carry 0 here. The comparison below relies
  // on that order of the enumerators.
  std::size_t i = e.child;
  // An entry of a child that a failure earlier in this round took away.
  if (e.what >= role::exit && !running(i)) return;
  switch (e.what) {
    case role::signal:
      return read_signal();
    case role::watch:
      return read_watch();
    case role::stream:
      return read_stream();
    case role::sink:
      return write_sink();
    case role::exit:
      return finish(i);
    case role::status:
      return read_status(i);
    case role::error:
      return read_messages(i, false);
    case role::output:
      return read_output(i);
    case role::input:
      return feed_child(i);
  }
}

supervision_result supervisor::run() {
  // Zero would start nothing and leave the jobs waiting for good.
  std::size_t at_once = setup_.at_once == 0 ? 1 : setup_.at_once;
  for (;;) {
    while (!children_stopped_ && active_ < at_once && next_ < jobs_.size()) {
      if (!start(next_++)) {
        stop(run_end::not_started);
        return result_;
      }
    }
    if (result_.end != run_end::finished) break;
    bool children_left = active_ > 0 || (!children_stopped_ && next_ < jobs_.size());
    bool sink_left = sink_written_ < sink_pending_.size();
    // Three things keep the loop going: children running or to come, a stream to read, and bytes
    // the sink has not taken.
    if (!children_left && !wants_stream() && !sink_left) break;
    build_poll();
    int n = poll(fds_.data(), fds_.size(), poll_timeout());
    if (n < 0 && errno != EINTR) {
      result_.error = errno;
      stop(run_end::not_started);
      break;
    }
    // Looked at before the events are handled, so a passed deadline ends the run even when
    // descriptors are ready.
    if (setup_.deadline_ms >= 0 && monotonic_ms() >= setup_.deadline_ms) {
      stop(run_end::timed_out);
      break;
    }
    // Handling one event may stop the run, and the remaining results of this round are then
    // dropped.
    for (std::size_t k = 0; n > 0 && k < fds_.size() && result_.end == run_end::finished; ++k)
      handle(fds_[k], entries_[k]);
    if (pidfd_missing_) {
      for (std::size_t i = 0; i < children_.size(); ++i) {
        // WNOWAIT leaves the child to be reaped by finish, and si_pid stays 0 while it is still
        // running.
        siginfo_t info{};
        if (running(i) && children_[i]->exit_fd < 0 &&
            waitid(P_PID, static_cast<id_t>(children_[i]->pid), &info,
                   WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid != 0)
          finish(i);
      }
    }
  }
  // Also reached by the breaks above, so no child outlives the run.
  stop_children();
  return result_;
}

}  // namespace

std::int64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

supervision_result supervise(const std::vector<child_job>& jobs, const supervision& setup) {
  return supervisor(jobs, setup).run();
}

std::string escape_controls(std::string_view text) {
  std::string result;
  for (char ch : text) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not compare as below 0x20; they
    // pass unchanged.
    auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\') {
      result += "\\\\";
    } else if ((byte < 0x20 && ch != '\t') || byte == 0x7f) {
      // Three octal digits from the top bits down: 0x1b is 27, which gives 0, 3, 3 and so \033.
      const char digits[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                             static_cast<char>('0' + ((byte >> 3) & 7)),
                             static_cast<char>('0' + (byte & 7))};
      result.append(digits, 4);
    } else {
      result += ch;
    }
  }
  return result;
}

}  // namespace snipt_render
