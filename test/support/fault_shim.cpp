// Faults of the standard streams for the fault-injection test, preloaded
// into a real program: SNIPT_FAULT names one, and the calls it concerns
// fail or fall short as a real system's may.
//   close-eio        close(1) closes, then fails with EIO, as on NFS
//   read-eintr       the first read(0) fails with EINTR
//   write-short      write(1) takes at most 300 bytes a call
//   write-enospc     write(1) fails with ENOSPC after two writes
//   write-eintr      the first write(1) fails with EINTR
//   read-eagain      the first read(0) fails with EAGAIN, as on an empty
//                    non-blocking pipe, and the first poll then with EINTR
//   write-eagain     the first write(1) fails with EAGAIN, as on a full
//                    non-blocking pipe, and the first poll then with EINTR
//   rename-sigint    the first rename() onto a name that is not a hidden
//                    ".snipt-render." one is made, then SIGINT is raised, as
//                    a Ctrl-C in the middle of putting pages in place
//   rename-sigkill   the same with SIGKILL, as a kill -9 or the OOM killer
//   stage-swap       a rename() onto a hidden ".snipt-render." name finds
//                    the name swapped for a symbolic link to
//                    SNIPT_FAULT_VICTIM and fails with EXDEV, as a racer in
//                    the output directory does when TMPDIR lies on another
//                    file system
//   link-eperm       link() fails with EPERM, as on a file system without
//                    hard links
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool fault_is(const char* name) {
  const char* fault = std::getenv("SNIPT_FAULT");
  return fault != nullptr && std::strcmp(fault, name) == 0;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int reads_seen = 0;
int writes_seen = 0;
int polls_seen = 0;

}  // namespace

extern "C" int close(int fd) {
  int result = next<int (*)(int)>("close")(fd);
  if (fd == STDOUT_FILENO && result == 0 && fault_is("close-eio")) {
    errno = EIO;
    return -1;
  }
  return result;
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  if (fd == STDIN_FILENO && reads_seen++ == 0) {
    if (fault_is("read-eintr")) {
      errno = EINTR;
      return -1;
    }
    if (fault_is("read-eagain")) {
      errno = EAGAIN;
      return -1;
    }
  }
  return next<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
  if (fd == STDOUT_FILENO) {
    if (writes_seen == 0 && (fault_is("write-eintr") || fault_is("write-eagain"))) {
      ++writes_seen;
      errno = fault_is("write-eintr") ? EINTR : EAGAIN;
      return -1;
    }
    if (fault_is("write-short") && size > 300) size = 300;
    if (fault_is("write-enospc") && writes_seen++ >= 2) {
      errno = ENOSPC;
      return -1;
    }
  }
  return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, size);
}

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
  if (polls_seen++ == 0 && (fault_is("read-eagain") || fault_is("write-eagain"))) {
    errno = EINTR;
    return -1;
  }
  return next<int (*)(struct pollfd*, nfds_t, int)>("poll")(fds, count, timeout);
}

extern "C" int rename(const char* from, const char* to) {
  if (fault_is("stage-swap") && std::strstr(to, "/.snipt-render.") != nullptr &&
      std::strstr(from, "/.snipt-render.") == nullptr) {
    unlink(to);
    symlink(std::getenv("SNIPT_FAULT_VICTIM"), to);
    errno = EXDEV;
    return -1;
  }
  int result = next<int (*)(const char*, const char*)>("rename")(from, to);
  static bool raised = false;
  if (result == 0 && !raised && (fault_is("rename-sigint") || fault_is("rename-sigkill")) &&
      std::strstr(to, "/.snipt-render.") == nullptr) {
    raised = true;
    raise(fault_is("rename-sigint") ? SIGINT : SIGKILL);
  }
  return result;
}

extern "C" int link(const char* from, const char* to) {
  if (fault_is("link-eperm")) {
    errno = EPERM;
    return -1;
  }
  return next<int (*)(const char*, const char*)>("link")(from, to);
}
