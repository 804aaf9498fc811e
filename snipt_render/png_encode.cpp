// PNG pages from raw gray pages.
#include "snipt_render/png_encode.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace snipt_render {
namespace {

struct pgm_header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One whole number of the header, after any white space and comments.
bool read_header_number(std::FILE* in, std::uint32_t& value) {
  int c = std::fgetc(in);
  for (;;) {
    if (c == '#') {
      while (c != '\n' && c != EOF) c = std::fgetc(in);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      c = std::fgetc(in);
    } else {
      break;
    }
  }
  if (c < '0' || c > '9') return false;
  std::uint64_t n = 0;
  for (; c >= '0' && c <= '9'; c = std::fgetc(in)) {
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > 0xffffffu) return false;
  }
  value = static_cast<std::uint32_t>(n);
  // One white space byte ends the number; after the maximum it is the last
  // byte before the pixels.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// "P5", the width, the height and a maximum of 255.
bool read_pgm_header(std::FILE* in, pgm_header& header) {
  std::uint32_t maximum = 0;
  return std::fgetc(in) == 'P' && std::fgetc(in) == '5' && read_header_number(in, header.width) &&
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

// The rows of `in` into `out`; libpng's errors come back by longjmp, so
// nothing here has a destructor to skip.
bool write_rows(std::FILE* in, std::FILE* out, const pgm_header& header, int dpi, int level,
                unsigned char* row, write_error& error) {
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
    if (std::fread(row, 1, header.width, in) != header.width) {
      std::snprintf(error.message, sizeof error.message, "cannot read the page");
      png_destroy_write_struct(&png, &info);
      return false;
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::string> encode_png_page(const std::string& pgm, const std::string& png, int dpi,
                                           int level) {
  std::FILE* in = std::fopen(pgm.c_str(), "rbe");
  if (in == nullptr) return pgm + ": " + std::strerror(errno);
  pgm_header header;
  if (!read_pgm_header(in, header)) {
    std::fclose(in);
    return pgm + ": not an 8-bit binary PGM page";
  }
  struct stat st;
  long at = std::ftell(in);
  if (fstat(fileno(in), &st) != 0 || at < 0 ||
      static_cast<std::uint64_t>(st.st_size - at) < std::uint64_t{header.width} * header.height) {
    std::fclose(in);
    return pgm + ": the page ends early";
  }
  int fd = open(png.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  std::FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    std::string reason = png + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    std::fclose(in);
    return reason;
  }
  std::vector<unsigned char> row(header.width);
  write_error error;
  bool written = write_rows(in, out, header, dpi, level, row.data(), error);
  std::fclose(in);
  // A full disk may show only when the last bytes go out.
  bool flushed = std::fflush(out) == 0 && !std::ferror(out);
  int saved = errno;
  bool closed = std::fclose(out) == 0;
  if (!written) return png + ": " + (error.message[0] != '\0' ? error.message : "cannot write");
  if (!flushed || !closed) return png + ": " + std::strerror(flushed ? errno : saved);
  return std::nullopt;
}

std::optional<std::string> encode_png_pages(const std::vector<raw_page>& pages, int dpi,
                                            std::size_t threads,
                                            const std::function<bool()>& stop) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> ended{false};
  std::mutex first_failure;
  std::optional<std::string> failed;
  auto work = [&] {
    for (std::size_t i; !ended && (i = next++) < pages.size();) {
      if (stop()) {
        ended = true;
        break;
      }
      auto problem = encode_png_page(pages[i].pgm, pages[i].png, dpi);
      if (!problem) {
        unlink(pages[i].pgm.c_str());
        continue;
      }
      std::lock_guard<std::mutex> hold(first_failure);
      if (!failed) failed = problem;
      ended = true;
    }
  };
  std::size_t count = std::max<std::size_t>(1, std::min(threads, pages.size()));
  std::vector<std::thread> helpers;
  for (std::size_t k = 1; k < count; ++k) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  return failed;
}

}  // namespace snipt_render
