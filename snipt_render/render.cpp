// One render through one gs process.
#include "snipt_render/render.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "snipt_render/gs_process.h"
#include "snipt_render/gs_status.h"

namespace snipt_render {
namespace {

// Runs one gs over one document and checks what it left behind. work_directory provides the
// directories, gs_arguments the command line, and run_gs feeds the document and follows gs to its
// end; count_png_pages and output_complete then look at the files in gs's directory. Inside run_gs
// one poll loop moves the data: the document is held back until the first status line says ready,
// then goes piece by piece through the scan and into gs's pipe while page reports come back on a
// second pipe.
constexpr std::size_t chunk_size = 1 << 16;

// The monotonic clock keeps a deadline in place when the system time is set.
std::int64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

bool work_directory::make(const std::string& parent) {
  std::string name = (parent == "/" ? std::string() : parent) + "/snipt-render.XXXXXX";
  if (mkdtemp(name.data()) == nullptr) return false;
  char* real = realpath(name.c_str(), nullptr);
  // path_ is set before the subdirectories are made, since their names and the cleanup below both
  // derive from it. If realpath fails, the name mkdtemp filled in is used.
  path_ = real != nullptr ? real : name;
  std::free(real);
  if (mkdir(gs_directory().c_str(), 0700) != 0 || mkdir(map_directory().c_str(), 0700) != 0) {
    // remove() makes system calls that may overwrite errno, so the cause of the failure is kept
    // across it.
    int error = errno;
    remove();
    errno = error;
    return false;
  }
  return true;
}

work_directory::~work_directory() { remove(); }

void work_directory::remove() {
  // An empty path_ means nothing was made or it is already gone, so an explicit remove() followed
  // by the destructor does the work once.
  if (path_.empty()) return;
  remove_tree(path_);
  path_.clear();
}

void remove_tree(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir != nullptr) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string child = path + "/" + name;
      struct stat st;
      // lstat does not follow links: a symbolic link to a directory is unlinked itself, and what
      // it points to stays.
      if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        remove_tree(child);
      } else {
        unlink(child.c_str());
      }
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

std::vector<std::string> gs_arguments(const gs_files& files, const options& opts,
                                      const std::string& map_directory, const page_media& media) {
  std::vector<std::string> args = {"-q",        "-dSAFER",          "-dDELAYSAFER",      "-dBATCH",
                                   "-dNOPAUSE", "-sstdout=%stderr", "-I" + map_directory};
  const std::vector<std::string> paper = media_arguments(media);
  args.insert(args.end(), paper.begin(), paper.end());
  bool transparent = opts.kind == output_kind::png && opts.transparent;
  if (opts.kind != output_kind::png) {
    // SVG takes this branch too, as its pages are made from the PDF later. The output names are
    // relative, so the files land in the directory gs is started in.
    args.insert(args.end(), {"-sDEVICE=pdfwrite", "-sOutputFile=out.pdf"});
  } else {
    // Grid fitting of the TrueType outlines drops strokes of small glyphs.
    args.insert(args.end(), {transparent ? "-sDEVICE=pngalpha" : "-sDEVICE=pnggray",
                             "-r" + std::to_string(opts.dpi), "-dTextAlphaBits=4",
                             "-dGraphicsAlphaBits=4", "-dGridFitTT=0", "-sOutputFile=page-%d.png"});
  }
  // The RGBA device leaves the paper at alpha 0. Its fast colour keeps the
  // gray levels off the ICC path, which puts them a level off here and
  // there and R, G and B apart; transparent.ps paints every patch as paper.
  if (transparent) args.push_back("-dUseFastColor=true");
  // gs takes these in order: the guard first, the optional files after the prelude, and last the
  // -c code, which needs SniptRender to be defined by then.
  args.insert(args.end(), {files.guard, files.prelude});
  if (transparent) args.push_back(files.transparent);
  if (media.landscape) args.push_back(files.landscape);
  args.insert(args.end(), {"-c", "SniptRender /run_document get exec"});
  return args;
}

bool ends_with(const std::string& path, std::string_view ending) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  std::string tail(ending.size(), '\0');
  // The size test comes first so that the offset cannot go negative: a 3-byte file against a
  // 7-byte ending fails here without a read.
  bool ok = fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(ending.size()) &&
            pread(fd, tail.data(), tail.size(), st.st_size - static_cast<off_t>(ending.size())) ==
                static_cast<ssize_t>(ending.size()) &&
            tail == ending;
  close(fd);
  return ok;
}

// For a PDF `pages` is ignored; for PNG and SVG a count of 0 checks nothing and gives true, so an
// empty result must be caught by the caller.
bool output_complete(const std::string& gs_directory, output_kind kind, std::uint64_t pages) {
  if (kind == output_kind::pdf) return ends_with(gs_directory + "/out.pdf", "%%EOF\n");
  if (kind == output_kind::svg) {
    for (std::uint64_t n = 1; n <= pages; ++n)
      if (!ends_with(gs_directory + "/page-" + std::to_string(n) + ".svg", "</svg>\n"))
        return false;
    return true;
  }
  // The IEND chunk, with its length and checksum.
  constexpr std::string_view png_end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  for (std::uint64_t n = 1; n <= pages; ++n)
    if (!ends_with(gs_directory + "/page-" + std::to_string(n) + ".png", png_end)) return false;
  return true;
}

// Counting stops at the first gap: pages 1, 2 and 4 count as 2.
std::uint64_t count_png_pages(const std::string& gs_directory) {
  std::uint64_t n = 0;
  while (exists(gs_directory + "/page-" + std::to_string(n + 1) + ".png")) ++n;
  return n;
}

run_result run_gs(const run_setup& setup) {
  run_result result;
  int doc[2];
  int status[2];
  if (pipe2(doc, O_CLOEXEC) != 0) {
    result.end = run_end::not_started;
    result.error = errno;
    return result;
  }
  if (pipe2(status, O_CLOEXEC) != 0) {
    result.end = run_end::not_started;
    result.error = errno;
    close(doc[0]);
    close(doc[1]);
    return result;
  }
  // A larger pipe lets gs read the document in fewer, larger pieces.
  fcntl(doc[1], F_SETPIPE_SZ, 1 << 20);

  gs_job job;
  job.gs = setup.files.gs;
  job.args = setup.args;
  job.environment = gs_environment(setup.gs_directory);
  job.directory = setup.gs_directory;
  job.input = doc[0];
  job.status = status[1];
  if (setup.max_memory_mib) job.address_space_bytes = *setup.max_memory_mib << 20;
  spawn_result spawned = spawn_gs(job, setup.self);
  // The child's ends must be closed here, or the status pipe would never reach its end and a write
  // to a gs that is gone would not fail.
  close(doc[0]);
  close(status[1]);
  if (spawned.pid < 0) {
    close(doc[1]);
    close(status[0]);
    result.end = run_end::not_started;
    result.error = spawned.error;
    return result;
  }
  pid_t pid = spawned.pid;
  // A pidfd polls readable when the process ends. Without one, exit_fd is negative and the end of
  // the status pipe stands for the exit.
  int exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  // Neither pipe may block, or a full document pipe or a silent gs would hold up the deadline and
  // signals.
  fcntl(doc[1], F_SETFL, O_NONBLOCK);
  fcntl(status[0], F_SETFL, O_NONBLOCK);

  std::int64_t deadline = setup.timeout_seconds
                              ? now_ms() + static_cast<std::int64_t>(*setup.timeout_seconds) * 1000
                              : -1;
  std::string pending = setup.first_bytes;
  std::size_t written = 0;
  if (setup.scan != nullptr) setup.scan->add(setup.first_bytes);
  bool input_done = false;
  int to_gs = doc[1];
  bool status_open = true;
  bool first_line = true;
  bool kill_gs = false;
  status_lines lines;
  std::vector<char> buffer(chunk_size);

  auto close_to_gs = [&] {
    if (to_gs >= 0) close(to_gs);
    to_gs = -1;
  };
  // Empties the pipe until it would block or ends, then handles the complete lines. Only the end
  // of the pipe clears status_open.
  auto read_status = [&] {
    for (;;) {
      ssize_t n = read(status[0], buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) status_open = false;
      if (n <= 0) break;
      lines.add(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    while (auto line = lines.next()) {
      status_line parsed = parse_status_line(*line);
      if (first_line) {
        first_line = false;
        if (parsed.what == status_line::kind::ready) {
          result.ready = true;
        } else if (parsed.what == status_line::kind::missing) {
          // gs is not killed for missing fonts: ready stays false, so nothing is fed and the loop
          // waits for its exit.
          result.end = run_end::missing;
          result.fonts = parsed.fonts;
        } else {
          kill_gs = true;
        }
        continue;
      }
      if (parsed.what == status_line::kind::done && !result.pages_done) {
        result.pages_done = parsed.page;
        continue;
      }
      // Page reports count only in sequence: after page 3 a second 3 or a 5 is ignored, and only 4
      // moves the count on.
      if (parsed.what != status_line::kind::page || parsed.page != result.pages_reported + 1)
        continue;
      result.pages_reported = parsed.page;
      if (setup.max_pages && parsed.page > *setup.max_pages) {
        result.end = run_end::too_many_pages;
        kill_gs = true;
        return;
      }
      if (setup.on_page) setup.on_page(parsed.page);
    }
  };

  bool exited = false;
  while (!exited && !kill_gs) {
    std::vector<pollfd> fds;
    // poll skips negative descriptors, so an idle source keeps its slot and the indices 0 to 4
    // used below stay fixed.
    fds.push_back({setup.signal_fd, POLLIN, 0});
    fds.push_back({exit_fd >= 0 ? exit_fd : status[0], POLLIN, 0});
    fds.push_back({status_open ? status[0] : -1, POLLIN, 0});
    // The next piece is read only once the last is written out, so `pending` can be overwritten
    // without loss and input moves at gs's pace. With the pipe closed, reading goes on for the
    // scan.
    bool want_input = result.ready && !input_done && (to_gs < 0 || written == pending.size());
    fds.push_back({want_input ? setup.input : -1, POLLIN, 0});
    bool want_output = result.ready && to_gs >= 0 && written < pending.size();
    fds.push_back({want_output ? to_gs : -1, POLLOUT, 0});
    int wait_ms = -1;
    if (deadline >= 0) {
      std::int64_t left = deadline - now_ms();
      // The wait is capped to fit an int; with 5,000,000 ms left, poll wakes after 1,000,000 and
      // the loop works out the rest anew.
      wait_ms = left <= 0 ? 0 : static_cast<int>(left < 1'000'000 ? left : 1'000'000);
    }
    int n = poll(fds.data(), fds.size(), wait_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      kill_gs = true;
      break;
    }
    if (deadline >= 0 && now_ms() >= deadline) {
      result.end = run_end::timed_out;
      kill_gs = true;
      break;
    }
    if (fds[0].revents != 0) {
      int signo = 0;
      if (read(setup.signal_fd, &signo, sizeof signo) == sizeof signo) {
        result.end = run_end::signalled;
        result.signal = signo;
        kill_gs = true;
        break;
      }
    }
    if (fds[2].revents != 0) read_status();
    if (kill_gs) break;
    if (exit_fd >= 0 ? fds[1].revents != 0 : !status_open) {
      // gs may have written its last lines between the read above and its exit, so the pipe is
      // emptied once more.
      read_status();
      exited = true;
      break;
    }
    if (fds[4].revents != 0) {
      ssize_t w = write_to_child(to_gs, pending.data() + written, pending.size() - written);
      if (w > 0) {
        written += static_cast<std::size_t>(w);
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        close_to_gs();  // gs stopped reading: the rest is only looked at
      }
    }
    if (fds[3].revents != 0) {
      ssize_t r = read(setup.input, buffer.data(), buffer.size());
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        if (r < 0) result.input_error = true;
        input_done = true;
        // Closing the pipe is how gs learns that the document has ended, after a read error as
        // well.
        close_to_gs();
      } else {
        std::string_view piece(buffer.data(), static_cast<std::size_t>(r));
        if (setup.scan != nullptr) setup.scan->add(piece);
        if (to_gs >= 0) {
          pending.assign(piece);
          written = 0;
        }
      }
    }
  }
  // gs ended on its own before the input did: the rest is still read, for
  // what the input says of itself.
  while (exited && !input_done && setup.scan != nullptr) {
    ssize_t r = read(setup.input, buffer.data(), buffer.size());
    if (r < 0 && errno == EINTR) {
      int signo = 0;
      if (read(setup.signal_fd, &signo, sizeof signo) == sizeof signo) {
        result.end = run_end::signalled;
        result.signal = signo;
        break;
      }
      continue;
    }
    if (r <= 0) {
      if (r < 0) result.input_error = true;
      break;
    }
    setup.scan->add(std::string_view(buffer.data(), static_cast<std::size_t>(r)));
  }
  if (kill_gs) {
    // This comes before waitpid, while the pid still belongs to this child. The negative pid
    // reaches its process group, the second call gs itself if there is no such group.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
  }
  close_to_gs();
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  result.wait_status = wait_status;
  if (exit_fd >= 0) close(exit_fd);
  close(status[0]);
  return result;
}

}  // namespace snipt_render
