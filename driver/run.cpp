// The process around a document.
#include "driver/run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "driver/document.h"
#include "driver/environment.h"

namespace snipt {
namespace {

constexpr std::size_t read_block_size = 128 * 1024;

// A parent may hand over a non-blocking descriptor (a pipe shared with an
// event loop); EAGAIN there means "not yet", not failure.
bool is_not_ready(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Waits until fd is ready for events; returns 0 or an errno value.
int wait_until_ready(int fd, short events) {
  pollfd p = {fd, events, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Reads what there is, waiting while a non-blocking fd is empty; returns
// the count, 0 at the end of input, or minus an errno value.
ssize_t read_some(int fd, unsigned char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return n;
    int error = errno;
    if (error == EINTR) continue;
    if (is_not_ready(error)) error = wait_until_ready(fd, POLLIN);
    if (error != 0) return -error;
  }
}

// Writes all of block, retrying short and interrupted writes and waiting
// while a non-blocking fd is full.
int write_all(int fd, std::string_view block) {
  while (!block.empty()) {
    ssize_t n = ::write(fd, block.data(), block.size());
    if (n >= 0) {
      block.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    int error = errno;
    if (error == EINTR) continue;
    if (is_not_ready(error)) error = wait_until_ready(fd, POLLOUT);
    if (error != 0) return error;
  }
  return 0;
}

// The largest pipe an unprivileged process may ask for, or 0.
int pipe_max_size() {
  int fd = ::open("/proc/sys/fs/pipe-max-size", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32];
  ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  int size = 0;
  if (n > 0) std::from_chars(text, text + n, size);
  return size;
}

// The document is about 70 times its input, and through a pipe of the
// default 64 KiB the writer and the reader take turns on small pieces; a
// larger pipe lets both run. The pipe stays as it is when the system says
// no (a user's pipe quota, say) and when it is as large already.
void grow_pipe(int fd) {
  struct stat s;
  if (::fstat(fd, &s) != 0 || !S_ISFIFO(s.st_mode)) return;
  int size = pipe_max_size();
  if (size > ::fcntl(fd, F_GETPIPE_SZ)) ::fcntl(fd, F_SETPIPE_SZ, size);
}

void report(const char* program, const char* what, int error) {
  std::fprintf(stderr, "%s: %s: %s\n", program, what, std::strerror(error));
}

}  // namespace

std::uint16_t clock_seed() { return seed_of_second(std::time(nullptr)); }

int run_program(const build_settings& settings, const char* program, std::uint16_t seed,
                int input_fd, int output_fd) {
  grow_pipe(output_fd);
  output_buffer out([output_fd](std::string_view block) { return write_all(output_fd, block); });
  document doc(settings, seed, out);
  begin_document(doc);
  // Every read fills the buffer before the reader looks at it.
  auto buffer = std::make_unique_for_overwrite<unsigned char[]>(read_block_size);
  int read_error = 0;
  while (!input_ended(doc) && out.error() == 0) {
    ssize_t n = read_some(input_fd, buffer.get(), read_block_size);
    if (n < 0) {
      read_error = static_cast<int>(-n);
      break;
    }
    if (n == 0) break;
    feed_input(doc, buffer.get(), static_cast<std::size_t>(n));
  }
  // What was read is kept: a failed read ends the document as the end of
  // input does, so the output is still a complete document.
  end_document(doc);
  int write_error = out.error();
  if (write_error == 0 && ::close(output_fd) != 0) write_error = errno;
  if (read_error != 0) report(program, "read error", read_error);
  if (write_error != 0) report(program, "write error", write_error);
  return read_error != 0 || write_error != 0 ? 1 : 0;
}

int run_process(const build_settings& settings, const char* program, int argument_count) {
  if (argument_count > 0) {
    std::fprintf(stderr, "%s: arguments are ignored; the text is read from standard input\n",
                 program);
  }
  std::uint16_t seed = clock_seed();
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    std::optional<std::uint64_t> seconds = parse_epoch_seconds(epoch);
    if (!seconds) {
      std::fprintf(stderr, "%s: SOURCE_DATE_EPOCH is not a number of seconds: %s\n", program,
                   epoch);
      return 2;
    }
    // Past 2^63 the conversion wraps, which keeps the low 16 bits.
    seed = seed_of_second(static_cast<std::int64_t>(*seconds));
  }
  return run_program(settings, program, seed, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace snipt
