// The process around a document.
#include "driver/run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef __wasi__
#include <signal.h>
#endif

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
#include "driver/options.h"
#include "text/encoding.h"
#include "text/utf8.h"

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

#ifndef __wasi__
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

// Past a file-size limit a write then fails with EFBIG and is reported
// like any write error, instead of the signal ending the process unheard.
void ignore_file_size_signal() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}
#else
// WebAssembly (WASI) has neither pipes to grow nor signals.
void grow_pipe(int) {}
void ignore_file_size_signal() {}
#endif

void report(const char* program, const char* what, int error) {
  std::fprintf(stderr, "%s: %s: %s\n", program, what, std::strerror(error));
}

// Says what is wrong with the command line and where help is; the status 2.
int usage_error(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, message.c_str(),
               program);
  return 2;
}

// The text of a run: the named files in turn, as cat reads them, "-" and
// no name at all standing for standard input.
class input_files {
 public:
  input_files(const std::vector<std::string>& names, int standard_input)
      : names_(names), standard_input_(standard_input) {
    if (names_.empty()) fd_ = standard_input_;
  }
  ~input_files() { close_file(); }
  input_files(const input_files&) = delete;
  input_files& operator=(const input_files&) = delete;

  // Reads the next bytes, opening the next file where one ends; 0 at the
  // end of the last, -1 when a file cannot be opened or read.
  ssize_t read(unsigned char* buffer, std::size_t size) {
    for (;;) {
      if (fd_ < 0 && !open_next()) return next_ == names_.size() && error_ == 0 ? 0 : -1;
      const ssize_t n = read_some(fd_, buffer, size);
      if (n > 0) return n;
      if (n < 0) {
        error_ = static_cast<int>(-n);
        return -1;
      }
      if (names_.empty()) return 0;
      close_file();
    }
  }
  bool more_files() const { return next_ < names_.size(); }
  // What failed: "read error" for standard input, else the file's name.
  std::string failed_name() const { return is_standard_input() ? "read error" : names_[next_ - 1]; }
  int error() const { return error_; }

 private:
  bool is_standard_input() const { return names_.empty() || names_[next_ - 1] == "-"; }
  bool open_next() {
    if (next_ == names_.size()) return false;
    const std::string& name = names_[next_++];
    fd_ = name == "-" ? standard_input_ : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) error_ = errno;
    return fd_ >= 0;
  }
  void close_file() {
    if (fd_ >= 0 && fd_ != standard_input_) ::close(fd_);
    fd_ = -1;
  }

  const std::vector<std::string>& names_;
  int standard_input_;
  int fd_ = -1;
  std::size_t next_ = 0;
  int error_ = 0;
};

}  // namespace

std::uint16_t clock_seed() { return seed_of_second(std::time(nullptr)); }

int run_program(const build_settings& settings, const char* program, std::uint16_t seed,
                int input_fd, int output_fd, const run_choices& choices) {
  std::optional<text_decoder> decoder;
  if (choices.encoding) {
    decoder.emplace(*choices.encoding);
    if (!decoder->ready()) {
      report(program, ("cannot decode " + *choices.encoding + " to Shift-JIS").c_str(), errno);
      return 1;
    }
  }
  grow_pipe(output_fd);
  output_buffer out([output_fd](std::string_view block) { return write_all(output_fd, block); });
  document doc(settings, seed, out,
               {.wrap = choices.wrap,
                .full_width = choices.full_width,
                .ctrl_z_ends = !decoder,
                .sheet = choices.sheet});
  begin_document(doc);
  // Every read fills the buffer before the reader looks at it.
  auto buffer = std::make_unique_for_overwrite<unsigned char[]>(read_block_size);
  std::string decoded;
  utf8_hint hint;
  std::uint64_t reported_line = 0;
  const text_decoder::on_missing on_missing = [&](std::uint64_t line, char32_t code_point) {
    if (line == reported_line) return;
    reported_line = line;
    std::fprintf(stderr, "%s: line %llu: U+%04lX has no Shift-JIS form; drawn as \u3013\n", program,
                 static_cast<unsigned long long>(line), static_cast<unsigned long>(code_point));
  };
  auto give_hint = [program](input_look look) {
    static constexpr const char* hints[] = {"", "UTF-8; use -u", "EUC-JP; use --encoding=EUC-JP",
                                            "ISO-2022-JP; use --encoding=ISO-2022-JP"};
    if (look == input_look::shift_jis) return;
    std::fprintf(stderr, "%s: the input looks like %s to read it as such\n", program,
                 hints[static_cast<int>(look)]);
  };
  input_files input(choices.files, input_fd);
  bool read_failed = false;
  bool decoded_all = true;
  while (!input_ended(doc) && out.error() == 0) {
    const ssize_t n = input.read(buffer.get(), read_block_size);
    read_failed = n < 0;
    if (n <= 0) break;
    const std::size_t size = static_cast<std::size_t>(n);
    if (!decoder) {
      if (!hint.done()) give_hint(hint.feed(buffer.get(), size));
      feed_input(doc, buffer.get(), size);
      continue;
    }
    decoded.clear();
    decoded_all = decoder->decode(buffer.get(), size, decoded, on_missing);
    feed_input(doc, reinterpret_cast<const unsigned char*>(decoded.data()), decoded.size());
    if (!decoded_all) break;
  }
  if (input_ended(doc)) {
    // A Ctrl-Z that was the last byte of a read may still have text after
    // it, in the next read or the next file.
    const bool text_follows = doc.reader.text_after_end || input.more_files() ||
                              input.read(buffer.get(), read_block_size) != 0;
    if (text_follows) {
      std::fprintf(stderr,
                   "%s: line %llu: the input ends at a Ctrl-Z (0x1A); what follows is not read\n",
                   program, static_cast<unsigned long long>(ctrl_z_line(doc)));
    }
  } else if (!read_failed && out.error() == 0) {
    if (decoder && decoded_all) {
      decoded.clear();
      decoded_all = decoder->finish(decoded, on_missing);
      feed_input(doc, reinterpret_cast<const unsigned char*>(decoded.data()), decoded.size());
    }
    if (!decoder) give_hint(hint.finish());
  }
  if (!decoded_all) {
    std::fprintf(stderr, "%s: line %llu: the input is not %s\n", program,
                 static_cast<unsigned long long>(decoder->line()), choices.encoding->c_str());
  }
  // A failed run's document ends without its trailer, so that it cannot be
  // taken for the whole text.
  const bool failed = read_failed || !decoded_all || out.error() != 0;
  if (failed) {
    abandon_document(doc);
  } else {
    end_document(doc);
  }
  int write_error = out.error();
  if (write_error == 0 && ::close(output_fd) != 0) write_error = errno;
  if (read_failed) report(program, input.failed_name().c_str(), input.error());
  if (write_error != 0) report(program, "write error", write_error);
  if (!failed && write_error == 0 && doc.glyphs.ran_off > 0) {
    const std::uint64_t n = doc.glyphs.ran_off;
    std::fprintf(stderr, "%s: %llu %s off the paper; -w wraps the %s\n", program,
                 static_cast<unsigned long long>(n), n == 1 ? "character ran" : "characters ran",
                 doc.glyphs.geo.along.x == 0 ? "columns" : "lines");
  }
  return failed || write_error != 0 ? 1 : 0;
}

int run_process(build_settings settings, const char* program, const char* version, int argc,
                const char* const* argv) {
  const parsed_options parsed = parse_options(argc, argv);
  if (!parsed.error.empty()) return usage_error(program, parsed.error);
  const options& o = parsed.opts;
  if (o.help || o.version) {
    const std::string text =
        o.help ? usage_text(program, settings.writing == writing_direction::vertical)
               : std::string(program) + " " + version + "\n";
    int error = write_all(STDOUT_FILENO, text);
    if (error == 0 && ::close(STDOUT_FILENO) != 0) error = errno;
    if (error == 0) return 0;
    report(program, "write error", error);
    return 1;
  }
  if (o.encoding && !is_known_encoding(*o.encoding))
    return usage_error(program,
                       "unknown encoding '" + *o.encoding + "' (iconv -l lists the known ones)");
  ignore_file_size_signal();
  std::uint16_t seed = 0;
  if (o.seed) {
    seed = *o.seed;
  } else if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    std::optional<std::uint64_t> seconds = parse_epoch_seconds(epoch);
    if (!seconds) {
      std::fprintf(stderr, "%s: SOURCE_DATE_EPOCH is not a number of seconds: %s\n", program,
                   epoch);
      return 2;
    }
    // Past 2^63 the conversion wraps, which keeps the low 16 bits.
    seed = seed_of_second(static_cast<std::int64_t>(*seconds));
  } else {
    seed = clock_seed();
  }
  if (o.landscape) settings.page = page_orientation::landscape;
  return run_program(settings, program, seed, STDIN_FILENO, STDOUT_FILENO,
                     {o.encoding, o.wrap, o.full_width, o.sheet, o.files});
}

}  // namespace snipt
