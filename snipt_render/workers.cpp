// Several child processes of one render at once.
#include "snipt_render/workers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "snipt_render/gs_process.h"
#include "snipt_render/gs_status.h"

namespace snipt_render {
namespace {

constexpr std::size_t chunk_size = 1 << 18;

// A worker while it runs.
struct child {
  pid_t pid = -1;
  int exit_fd = -1;   // its pidfd, or -1 where there is none
  int to_child = -1;  // its standard input, for gs
  int status = -1;    // the read end of its status channel
  bool status_open = true;
  bool first_line = true;
  std::size_t range = 0;     // the input range being sent
  std::uint64_t offset = 0;  // the next byte of it
  std::string pending;
  std::size_t written = 0;
  status_lines lines;
};

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Runs the workers from one poll loop in a single thread. Index i means the same worker in
// workers_, children_ and result_.states. The worker list and setup are held by reference and must
// outlive the pool. The destructor kills and reaps whatever still runs, so run() may return early.
class pool {
 public:
  pool(const std::vector<worker>& workers, const workers_setup& setup)
      : workers_(workers), setup_(setup), children_(workers.size()) {
    result_.states.resize(workers.size());
  }
  ~pool() {
    stop_all();
    close_fd(null_);
  }
  pool(const pool&) = delete;
  pool& operator=(const pool&) = delete;

  workers_result run();

 private:
  bool start(std::size_t i);
  void read_status(std::size_t i);
  void feed(std::size_t i);
  void finish(std::size_t i);
  // Keeps the first worker that failed; later failures only confirm the stop. result_.end is left
  // as it is.
  void fail(std::size_t i) {
    if (!result_.failed) result_.failed = i;
    stopping_ = true;
  }
  void stop_all();
  bool running(std::size_t i) const { return children_[i].pid >= 0; }

  const std::vector<worker>& workers_;
  const workers_setup& setup_;
  std::vector<child> children_;
  workers_result result_;
  std::uint64_t pages_ = 0;  // reported over all workers
  bool stopping_ = false;
  int null_ = -1;  // /dev/null, the standard input of the others
  std::vector<char> buffer_ = std::vector<char>(1 << 16);
};

// Starts worker i, or returns false with result_.error set and the pipes opened here closed again.
bool pool::start(std::size_t i) {
  const worker& w = workers_[i];
  child& c = children_[i];
  int in[2] = {-1, -1};
  int status[2];
  if (w.gs) {
    // O_CLOEXEC keeps these ends out of the other children. One that held the write end would keep
    // this gs from ever seeing the end of its input.
    if (pipe2(in, O_CLOEXEC) != 0) {
      result_.error = errno;
      return false;
    }
    // A larger pipe lets gs read the document in fewer, larger pieces.
    fcntl(in[1], F_SETPIPE_SZ, 1 << 20);
  } else if (null_ < 0) {
    null_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_ < 0) {
      result_.error = errno;
      return false;
    }
  }
  if (pipe2(status, O_CLOEXEC) != 0) {
    result_.error = errno;
    close_fd(in[0]);
    close_fd(in[1]);
    return false;
  }
  gs_job job;
  job.gs = w.program;
  job.args = w.args;
  job.environment = gs_environment(w.directory);
  job.directory = w.directory;
  job.input = w.gs ? in[0] : null_;
  job.status = status[1];
  if (setup_.max_memory_mib) job.address_space_bytes = *setup_.max_memory_mib << 20;
  spawn_result spawned = spawn_gs(job, setup_.self);
  // The parent must drop its copies of the child's ends: with status[1] still open here, the
  // status channel would never report its end. null_ stays open because later workers share it.
  close_fd(in[0]);
  close(status[1]);
  if (spawned.pid < 0) {
    close_fd(in[1]);
    close(status[0]);
    result_.error = spawned.error;
    return false;
  }
  c.pid = spawned.pid;
  c.offset = w.input.empty() ? 0 : w.input.front().begin;
  // Gives -1 where the kernel has no pidfd_open; run() then goes by the end of the status channel.
  c.exit_fd = static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0));
  c.to_child = in[1];
  c.status = status[0];
  // Only the parent's ends become non-blocking, so that one slow child cannot hold up the loop for
  // the rest.
  if (c.to_child >= 0) fcntl(c.to_child, F_SETFL, O_NONBLOCK);
  fcntl(c.status, F_SETFL, O_NONBLOCK);
  result_.states[i].ready = !w.gs;
  return true;
}

// Drains the channel until it is empty or closed, then handles the complete lines. The first line
// from gs must say ready or missing fonts; anything else fails the worker.
void pool::read_status(std::size_t i) {
  child& c = children_[i];
  worker_state& state = result_.states[i];
  for (;;) {
    ssize_t n = read(c.status, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) c.status_open = false;
    if (n <= 0) break;
    // Only gs says anything that counts.
    if (workers_[i].gs) c.lines.add(std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
  }
  while (auto line = c.lines.next()) {
    status_line parsed = parse_status_line(*line);
    if (c.first_line) {
      c.first_line = false;
      if (parsed.what == status_line::kind::ready) {
        state.ready = true;
      } else if (parsed.what == status_line::kind::missing) {
        result_.end = run_end::missing;
        result_.fonts = parsed.fonts;
        stopping_ = true;
      } else {
        fail(i);
      }
      continue;
    }
    if (parsed.what == status_line::kind::done && !state.pages_done) {
      state.pages_done = parsed.page;
      continue;
    }
    // Pages count only in sequence: after page 3 only page 4 is taken, so a repeated or skipped
    // number changes nothing.
    if (parsed.what != status_line::kind::page || parsed.page != state.pages_reported + 1) continue;
    state.pages_reported = parsed.page;
    ++pages_;
    // With a limit of 10 the tenth page is still passed on, and the eleventh ends the run without
    // a call to on_page. The number passed is the total over all workers, not the page's number
    // within its worker.
    if (setup_.max_pages && pages_ > *setup_.max_pages) {
      result_.end = run_end::too_many_pages;
      stopping_ = true;
      return;
    }
    if (setup_.on_page) setup_.on_page(pages_);
  }
}

// Sends at most one piece per call and takes a new one from the source only when the last is fully
// written. A partial write resumes at c.written next time.
void pool::feed(std::size_t i) {
  const worker& w = workers_[i];
  child& c = children_[i];
  if (c.written == c.pending.size()) {
    c.pending.clear();
    c.written = 0;
    // With ranges 0 to 100 and 500 to 600, offset 100 moves on to 500. The loop also passes over
    // empty ranges.
    while (c.range < w.input.size() && c.offset >= w.input[c.range].end) {
      ++c.range;
      if (c.range < w.input.size()) c.offset = w.input[c.range].begin;
    }
    if (c.range >= w.input.size()) {
      // Closing the pipe is what tells gs that its input has ended.
      close_fd(c.to_child);
      return;
    }
    std::uint64_t left = w.input[c.range].end - c.offset;
    // 300000 bytes left go as 262144 and then 37856.
    c.pending.resize(left < chunk_size ? left : chunk_size);
    ssize_t n;
    do {
      n = pread(setup_.source, c.pending.data(), c.pending.size(), static_cast<off_t>(c.offset));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      // The spooled document is ours; it cannot shrink but by a fault.
      fail(i);
      return;
    }
    // pread may return less than asked, so both the piece and the offset follow what was really
    // read.
    c.pending.resize(static_cast<std::size_t>(n));
    c.offset += static_cast<std::uint64_t>(n);
  }
  ssize_t n =
      write_to_child(c.to_child, c.pending.data() + c.written, c.pending.size() - c.written);
  if (n > 0) {
    c.written += static_cast<std::size_t>(n);
  } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
    close_fd(c.to_child);  // gs stopped reading; its exit tells why
  }
}

void pool::finish(std::size_t i) {
  child& c = children_[i];
  worker_state& state = result_.states[i];
  // The last lines may still be in the pipe, and the verdict below needs state.ready, so they are
  // read before the channel is closed.
  read_status(i);
  close_fd(c.to_child);
  int wait_status = 0;
  while (waitpid(c.pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  // Once reaped, the pid may be given to another process; clearing it keeps stop_all() from
  // killing that one.
  c.pid = -1;
  close_fd(c.exit_fd);
  close_fd(c.status);
  state.exited = true;
  state.wait_status = wait_status;
  bool ok = WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0 && state.ready;
  // An end already set by read_status(), such as missing fonts or too many pages, is not turned
  // into a failure of this worker.
  if (!ok && result_.end == run_end::finished) fail(i);
}

// Signals all running children before waiting for any, so that they die side by side. The negative
// pid addresses the child's process group, the plain one the child itself even if it leads no
// group. A second call finds nothing left to do.
void pool::stop_all() {
  for (child& c : children_) {
    if (c.pid < 0) continue;
    kill(-c.pid, SIGKILL);
    kill(c.pid, SIGKILL);
  }
  for (child& c : children_) {
    close_fd(c.to_child);
    if (c.pid >= 0) {
      int wait_status = 0;
      while (waitpid(c.pid, &wait_status, 0) < 0 && errno == EINTR) {
      }
      c.pid = -1;
    }
    close_fd(c.exit_fd);
    close_fd(c.status);
  }
}

workers_result pool::run() {
  std::size_t next = 0;
  std::size_t active = 0;
  std::size_t at_once = setup_.at_once == 0 ? 1 : setup_.at_once;
  std::vector<pollfd> fds;
  std::vector<std::size_t> owner;  // the worker of each entry after the first
  while (!stopping_) {
    while (active < at_once && next < workers_.size()) {
      if (!start(next)) {
        result_.end = run_end::not_started;
        return result_;
      }
      ++next;
      ++active;
    }
    if (active == 0) break;
    // Entry 0 is the signal descriptor; each running worker then adds three: exit, status and
    // input. Two workers thus start at 1 and 4. poll ignores entries of -1, which keeps the
    // spacing fixed, and owner has a filler at 0 to stay aligned.
    fds.assign(1, {setup_.signal_fd, POLLIN, 0});
    owner.assign(1, 0);
    for (std::size_t i = 0; i < children_.size(); ++i) {
      if (!running(i)) continue;
      const child& c = children_[i];
      fds.push_back({c.exit_fd >= 0 ? c.exit_fd : -1, POLLIN, 0});
      fds.push_back({c.status_open ? c.status : -1, POLLIN, 0});
      // No part of the document is sent before gs has reported ready.
      bool want_output = result_.states[i].ready && c.to_child >= 0;
      fds.push_back({want_output ? c.to_child : -1, POLLOUT, 0});
      owner.insert(owner.end(), {i, i, i});
    }
    int wait_ms = -1;
    if (setup_.deadline_ms >= 0) {
      std::int64_t left = setup_.deadline_ms - monotonic_ms();
      // The cap keeps the wait within an int; a longer deadline is simply waited for in several
      // rounds.
      wait_ms = left <= 0 ? 0 : static_cast<int>(left < 1'000'000 ? left : 1'000'000);
    }
    int n = poll(fds.data(), fds.size(), wait_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      result_.error = errno;
      result_.end = run_end::not_started;
      break;
    }
    // Checked before the events, so a worker that exits just as time runs out still counts as
    // timed out.
    if (setup_.deadline_ms >= 0 && monotonic_ms() >= setup_.deadline_ms) {
      result_.end = run_end::timed_out;
      break;
    }
    if (fds[0].revents != 0) {
      int signo = 0;
      if (read(setup_.signal_fd, &signo, sizeof signo) == sizeof signo) {
        result_.end = run_end::signalled;
        result_.signal = signo;
        break;
      }
    }
    for (std::size_t k = 1; k < fds.size() && !stopping_; k += 3) {
      std::size_t i = owner[k];
      child& c = children_[i];
      // Any event counts, not just POLLIN: a closed and empty pipe may report POLLHUP alone.
      // Status goes before exit and input, since it can stop the run.
      if (fds[k + 1].revents != 0) read_status(i);
      if (stopping_) break;
      // Without a pidfd the end of the status channel is the end of the child.
      bool exited = c.exit_fd >= 0 ? fds[k].revents != 0 : !c.status_open;
      if (exited) {
        finish(i);
        --active;
        continue;
      }
      if (fds[k + 2].revents != 0) feed(i);
    }
  }
  stop_all();
  return result_;
}

}  // namespace

// This clock does not jump when the system time is set, so deadlines hold. 2 s and 500000000 ns
// give 2500.
std::int64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

workers_result run_workers(const std::vector<worker>& workers, const workers_setup& setup) {
  return pool(workers, setup).run();
}

}  // namespace snipt_render
