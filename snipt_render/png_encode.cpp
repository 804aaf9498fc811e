// PNG pages from raw gray pages.
#include "snipt_render/png_encode.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "snipt_render/work_layout.h"

namespace snipt_render {
namespace {

// The bytes of a descriptor through a buffer, handed out in runs that lie
// whole in it, so that a row goes to libpng without a copy of its own.
class stream_reader {
 public:
  explicit stream_reader(int fd) : fd_(fd), buffer_(1 << 20) {}
  // The next `n` bytes, or nullptr when the stream ends or fails first.
  const unsigned char* take(std::size_t n) {
    if (!fill(n)) return nullptr;
    const unsigned char* run = buffer_.data() + at_;
    at_ += n;
    return run;
  }
  // The next byte, or EOF.
  int get() {
    const unsigned char* byte = take(1);
    return byte != nullptr ? *byte : EOF;
  }
  bool at_end() { return !fill(1); }
  int error() const { return error_; }

 private:
  // At least `n` bytes from at_ in the buffer, or false at the end.
  bool fill(std::size_t n) {
    if (end_ - at_ >= n) return true;
    if (buffer_.size() - at_ < n) {
      std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
      end_ -= at_;
      at_ = 0;
      if (buffer_.size() < n) buffer_.resize(n);
    }
    while (end_ - at_ < n) {
      ssize_t got = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error_ = errno;
      if (got <= 0) return false;
      end_ += static_cast<std::size_t>(got);
    }
    return true;
  }

  int fd_;
  std::vector<unsigned char> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  int error_ = 0;
};

struct pgm_header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One whole number of the header, after any white space and comments.
bool read_header_number(stream_reader& in, std::uint32_t& value) {
  int c = in.get();
  for (;;) {
    if (c == '#') {
      while (c != '\n' && c != EOF) c = in.get();
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      c = in.get();
    } else {
      break;
    }
  }
  if (c < '0' || c > '9') return false;
  std::uint64_t n = 0;
  for (; c >= '0' && c <= '9'; c = in.get()) {
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > 0xffffffu) return false;
  }
  value = static_cast<std::uint32_t>(n);
  // One white space byte ends the number; after the maximum it is the last
  // byte before the pixels.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// "P5", the width, the height and a maximum of 255.
bool read_pgm_header(stream_reader& in, pgm_header& header) {
  std::uint32_t maximum = 0;
  return in.get() == 'P' && in.get() == '5' && read_header_number(in, header.width) &&
         read_header_number(in, header.height) && read_header_number(in, maximum) &&
         maximum == 255 && header.width > 0 && header.height > 0;
}

struct write_error {
  std::jmp_buf jump;
  char message[256] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<write_error*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  std::longjmp(error->jump, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// The page's rows from `in` into `out`; libpng's errors come back by
// longjmp, so nothing here has a destructor to skip.
bool write_rows(stream_reader& in, std::FILE* out, const pgm_header& header, int dpi, int level,
                write_error& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(error.jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_compression_level(png, level);
  // Paper and ink in long runs: libpng's choice of filter a row costs more
  // than it saves.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, header.width, header.height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pixels a metre, as gs marks its pages.
  auto per_metre = static_cast<png_uint_32>(dpi * (100.0 / 2.54));
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < header.height; ++y) {
    const unsigned char* row = in.take(header.width);
    if (row == nullptr) {
      std::snprintf(error.message, sizeof error.message, "the page ends early");
      png_destroy_write_struct(&png, &info);
      return false;
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes the page whose header was read as the PNG `png`; the reason it
// could not, with no file left, if it could not.
std::optional<std::string> write_page(stream_reader& in, const pgm_header& header,
                                      const std::string& png, int dpi, int level) {
  int fd = open(png.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  std::FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    std::string reason = png + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return reason;
  }
  write_error error;
  bool written = write_rows(in, out, header, dpi, level, error);
  // A full disk may show only when the last bytes go out.
  bool flushed = std::fflush(out) == 0 && !std::ferror(out);
  int saved = errno;
  bool closed = std::fclose(out) == 0;
  std::optional<std::string> reason;
  if (!written)
    reason = png + ": " + (error.message[0] != '\0' ? error.message : "cannot write");
  else if (!flushed || !closed)
    reason = png + ": " + std::strerror(flushed ? errno : saved);
  if (reason) unlink(png.c_str());
  return reason;
}

}  // namespace

encoded_pages encode_png_stream(int fd, const std::function<std::string(std::uint64_t)>& name_of,
                                int dpi, int level) {
  encoded_pages done;
  stream_reader in(fd);
  while (!in.at_end()) {
    std::string png = name_of(done.pages + 1);
    pgm_header header;
    if (!read_pgm_header(in, header)) {
      done.reason = png + ": not an 8-bit binary PGM page";
      return done;
    }
    if ((done.reason = write_page(in, header, png, dpi, level))) return done;
    ++done.pages;
  }
  if (in.error() != 0)
    done.reason = std::string("cannot read the raw pages: ") + std::strerror(in.error());
  return done;
}

png_page_stream::~png_page_stream() { finish(); }

std::optional<std::string> png_page_stream::start(const std::string& directory, int dpi) {
  std::string fifo = directory + "/" + raw_pages_name;
  if (mkfifo(fifo.c_str(), 0600) != 0) return fifo + ": " + std::strerror(errno);
  // Opened for reading first, without waiting for a writer, the FIFO then
  // opens for writing at once.
  int in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in >= 0) keeper_ = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  if (in < 0 || keeper_ < 0) {
    std::string reason = fifo + ": " + std::strerror(errno);
    if (in >= 0) close(in);
    return reason;
  }
  fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
  // A page at 300 dpi is 8.7 MB: fewer, longer reads and writes where the
  // system allows the larger buffer.
  fcntl(in, F_SETPIPE_SZ, 1 << 20);
  thread_ = std::thread([this, in, directory, dpi] {
    result_ = encode_png_stream(
        in, [&directory](std::uint64_t n) { return page_file(directory, n, output_kind::png); },
        dpi);
    close(in);
  });
  return std::nullopt;
}

encoded_pages png_page_stream::finish() {
  if (keeper_ >= 0) close(keeper_);
  keeper_ = -1;
  if (thread_.joinable()) thread_.join();
  return result_;
}

}  // namespace snipt_render
