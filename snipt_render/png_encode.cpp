// PNG pages from raw gray pages.
#include "snipt_render/png_encode.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  bool at_end() { return !fill(1); }
  // Passes over `n` bytes; false when the stream ends first.
  bool skip(std::uint64_t n) {
    for (; n > 0; n -= std::min<std::uint64_t>(n, 1 << 16))
      if (take(static_cast<std::size_t>(std::min<std::uint64_t>(n, 1 << 16))) == nullptr)
        return false;
    return true;
  }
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

// A page as gs's bmpgray device writes it: 8-bit indices into a palette
// of the 256 grays in order, rows padded to 4 bytes, the bottom row first.
struct bmp_header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t stride = 0;    // bytes a row
  std::uint64_t trailing = 0;  // bytes after the rows, to the page's end
};

std::uint32_t little_endian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The file header, the information header and the palette, up to the
// first row; false for anything but such a page.
bool read_bmp_header(stream_reader& in, bmp_header& header) {
  const unsigned char* file = in.take(18);
  if (file == nullptr || file[0] != 'B' || file[1] != 'M') return false;
  const std::uint64_t size = little_endian(file + 2, 4);
  const std::uint64_t offset = little_endian(file + 10, 4);
  const std::uint32_t info_size = little_endian(file + 14, 4);
  if (info_size < 40 || info_size > 1024 || offset < 14 + info_size + 256 * 4) return false;
  const unsigned char* info = in.take(info_size - 4);
  if (info == nullptr) return false;
  const auto width = static_cast<std::int32_t>(little_endian(info, 4));
  const auto height = static_cast<std::int32_t>(little_endian(info + 4, 4));
  const std::uint32_t colours = little_endian(info + 28, 4);
  // Planes 1, 8 bits, uncompressed, a full palette; height > 0: bottom up.
  if (little_endian(info + 8, 2) != 1 || little_endian(info + 10, 2) != 8 ||
      little_endian(info + 12, 4) != 0 || (colours != 0 && colours != 256) || width <= 0 ||
      height <= 0 || width > 0xffffff || height > 0xffffff)
    return false;
  const unsigned char* palette = in.take(offset - 14 - info_size);
  if (palette == nullptr) return false;
  // The index is the level only with the gray ramp.
  for (int level = 0; level < 256; ++level) {
    const unsigned char* entry = palette + 4 * level;
    if (entry[0] != level || entry[1] != level || entry[2] != level) return false;
  }
  header.width = static_cast<std::uint32_t>(width);
  header.height = static_cast<std::uint32_t>(height);
  header.stride = (header.width + 3ull) & ~3ull;
  const std::uint64_t end = offset + header.stride * header.height;
  if (size < end) return false;
  header.trailing = size - end;
  return true;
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

// The rows of one page, the top one first, from the bytes after its
// header: the page comes bottom up, so it is held whole before its first
// row can go.
class page_rows {
 public:
  page_rows() = default;
  ~page_rows() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(spill_.c_str());
  }
  page_rows(const page_rows&) = delete;
  page_rows& operator=(const page_rows&) = delete;

  // Takes the page's rows from `in`, in memory or in the file `spill`; the
  // reason it could not, if it could not.
  std::optional<std::string> hold(stream_reader& in, const bmp_header& header,
                                  const std::string& spill, std::uint64_t in_memory) {
    header_ = header;
    const std::uint64_t bytes = header.stride * header.height;
    if (bytes <= in_memory) {
      pixels_ = in.take(bytes);
      if (pixels_ == nullptr) return "the page ends early";
      return std::nullopt;
    }
    fd_ = open(spill.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) return spill + ": " + std::strerror(errno);
    spill_ = spill;
    row_.resize(header.width);
    for (std::uint64_t left = bytes; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 20));
      const unsigned char* piece = in.take(n);
      if (piece == nullptr) return "the page ends early";
      for (std::size_t done = 0; done < n;) {
        ssize_t w = write(fd_, piece + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return spill + ": " + std::strerror(errno);
        done += static_cast<std::size_t>(w);
      }
      left -= n;
    }
    return std::nullopt;
  }

  // Row `y` from the top, or nullptr when it cannot be read back.
  const unsigned char* row(std::uint32_t y) {
    const std::uint64_t at = (header_.height - 1 - std::uint64_t{y}) * header_.stride;
    if (pixels_ != nullptr) return pixels_ + at;
    for (std::size_t done = 0; done < row_.size();) {
      ssize_t n = pread(fd_, row_.data() + done, row_.size() - done, static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return nullptr;
      done += static_cast<std::size_t>(n);
    }
    return row_.data();
  }

 private:
  bmp_header header_;
  const unsigned char* pixels_ = nullptr;  // in the reader's buffer
  int fd_ = -1;
  std::string spill_;
  std::vector<unsigned char> row_;
};

// The page's rows into `out`; libpng's errors come back by longjmp, so
// nothing here has a destructor to skip.
bool write_rows(page_rows& rows, std::FILE* out, const bmp_header& header, int dpi, int level,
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
  png_set_compression_mem_level(png, png_memory_level);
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
    const unsigned char* row = rows.row(y);
    if (row == nullptr) {
      std::snprintf(error.message, sizeof error.message, "cannot read the page back");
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
std::optional<std::string> write_page(stream_reader& in, const bmp_header& header,
                                      const std::string& png, int dpi, int level,
                                      std::uint64_t in_memory) {
  page_rows rows;
  if (auto reason = rows.hold(in, header, png + ".rows", in_memory)) return png + ": " + *reason;
  if (!in.skip(header.trailing)) return png + ": the page ends early";
  int fd = open(png.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  std::FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    std::string reason = png + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return reason;
  }
  write_error error;
  bool written = write_rows(rows, out, header, dpi, level, error);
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
                                int dpi, std::uint64_t in_memory, int level) {
  encoded_pages done;
  stream_reader in(fd);
  while (!in.at_end()) {
    std::string png = name_of(done.pages + 1);
    bmp_header header;
    if (!read_bmp_header(in, header)) {
      done.reason = png + ": not an 8-bit gray BMP page";
      return done;
    }
    if ((done.reason = write_page(in, header, png, dpi, level, in_memory))) return done;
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
