// The process around a document.
#include "driver/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "driver/document.h"

namespace snipt {
namespace {

constexpr std::size_t read_block_size = 128 * 1024;

// Writes all of block, retrying short and interrupted writes.
int write_all(int fd, std::string_view block) {
  while (!block.empty()) {
    ssize_t n = ::write(fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    block.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void report(const char* program, const char* what, int error) {
  std::fprintf(stderr, "%s: %s: %s\n", program, what, std::strerror(error));
}

}  // namespace

std::uint16_t clock_seed() { return seed_of_second(std::time(nullptr)); }

int run_program(const build_settings& settings, const char* program, std::uint16_t seed,
                int input_fd, int output_fd) {
  output_buffer out([output_fd](std::string_view block) { return write_all(output_fd, block); });
  document doc(settings, seed, out);
  begin_document(doc);
  std::vector<unsigned char> buffer(read_block_size);
  int read_error = 0;
  while (!input_ended(doc) && out.error() == 0) {
    ssize_t n = ::read(input_fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      read_error = errno;
      break;
    }
    if (n == 0) break;
    feed_input(doc, buffer.data(), static_cast<std::size_t>(n));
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

}  // namespace snipt
