#include "snipt_render/png_encode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "snipt_render/work_layout.h"

namespace snipt_render {
namespace {

using namespace std::string_literals;

class PngEncode : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = "/tmp/png_encode_test.XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string dir_;
};

// What libpng reads back from a PNG: its size, pixel depth, colour type,
// pixels a metre and rows, or "unreadable".
std::string read_back(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return "unreadable";
  image.format = PNG_FORMAT_GRAY;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  if (!read) return "unreadable";
  // The header as written, which the simplified reader does not tell.
  FILE* in = fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, in);
  png_read_info(png, info);
  std::string text = std::to_string(image.width) + "x" + std::to_string(image.height) + " depth " +
                     std::to_string(png_get_bit_depth(png, info)) + " type " +
                     std::to_string(png_get_color_type(png, info)) + " " +
                     std::to_string(png_get_x_pixels_per_meter(png, info)) + "/m:";
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(in);
  for (unsigned char p : pixels) {
    text += ' ';
    text += std::to_string(p);
  }
  return text;
}

// A page as gs's bmpgray device writes it, from its rows top first, with
// the header's fields that a case changes.
struct bmp_fields {
  std::uint16_t bits = 8;
  std::uint32_t compression = 0;
  int palette_step = 1;     // entry i is gray level i * step
  std::uint32_t extra = 0;  // bytes after the rows that the header counts
  std::int32_t height = 0;  // 0: the rows'
};

std::string little(std::uint32_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i) & 0xff);
  return text;
}

std::string bmp_page(const std::vector<std::string>& rows, const bmp_fields& f = {}) {
  const std::uint32_t width = rows.empty() ? 0 : static_cast<std::uint32_t>(rows[0].size());
  const std::uint32_t stride = (width + 3) & ~3u;
  const auto height = static_cast<std::uint32_t>(rows.size());
  const std::uint32_t offset = 14 + 40 + 1024;
  std::string page = "BM" + little(offset + stride * height + f.extra, 4) + little(0, 4) +
                     little(offset, 4) + little(40, 4) + little(width, 4) +
                     little(f.height != 0 ? static_cast<std::uint32_t>(f.height) : height, 4) +
                     little(1, 2) + little(f.bits, 2) + little(f.compression, 4) +
                     little(stride * height, 4) + little(2835, 4) + little(2835, 4) + little(0, 4) +
                     little(0, 4);
  for (int level = 0; level < 256; ++level)
    page += std::string(3, static_cast<char>(level * f.palette_step)) + '\0';
  for (std::size_t y = rows.size(); y-- > 0;) page += rows[y] + std::string(stride - width, 'p');
  return page + std::string(f.extra, 'x');
}

// What encode_png_stream makes of `bytes` sent down a pipe: the pages
// read back, then the reason it stopped, if it stopped early.
std::string encode_bytes(const std::string& bytes, const std::string& dir, int dpi,
                         std::uint64_t in_memory = page_in_memory) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  // Small enough for the pipe's buffer, so one thread does.
  bool sent = write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(ends[1]);
  auto name_of = [&dir](std::uint64_t n) { return dir + "/" + std::to_string(n) + ".png"; };
  encoded_pages done = encode_png_stream(ends[0], name_of, dpi, in_memory);
  close(ends[0]);
  if (!sent) return "not sent";
  std::string text;
  for (std::uint64_t n = 1; n <= done.pages; ++n) text += read_back(name_of(n)) + "\n";
  // A page it could not write is not left half written: any file there is
  // another's.
  if (access(name_of(done.pages + 1).c_str(), F_OK) == 0) text += "a file for the next page\n";
  if (access((name_of(done.pages + 1) + ".rows").c_str(), F_OK) == 0) text += "its rows left\n";
  if (done.reason) text += *done.reason;
  return text;
}

TEST_F(PngEncode, WritesEachPageOfTheStreamTopRowFirstAsEightBitGrayMarkedWithTheResolution) {
  // Every byte value's ends, a row padded to 4 bytes and bytes after the
  // rows; then a second page at once after the first.
  std::string pages =
      bmp_page({"\x00\x01\x7f"s, "\x80\xfe\xff"s}, {.extra = 2}) + bmp_page({"\x05"});
  const std::string want =
      "3x2 depth 8 type 0 11811/m: 0 1 127 128 254 255\n1x1 depth 8 type 0 11811/m: 5\n";
  EXPECT_EQ(encode_bytes(pages, dir_, 300), want);
  // A page too large to hold in memory waits in a file, then goes.
  ASSERT_EQ(mkdir(at("spilled").c_str(), 0700), 0);
  EXPECT_EQ(encode_bytes(pages, at("spilled"), 300, 0), want);
  EXPECT_NE(access(at("spilled/1.png.rows").c_str(), F_OK), 0);
  EXPECT_EQ(encode_bytes("", dir_ + "/none", 72), "");
}

TEST_F(PngEncode, StopsAtWhatIsNoWholeGrayPageLeavingTheWholeOnes) {
  const std::string good = bmp_page({"\x07"});
  const std::string row_short = bmp_page({"ab", "cd"});
  struct {
    const char* name;
    std::string page;
    std::string reason;
  } cases[] = {
      {"a PGM page", "P5\n1 1\n255\n\x07"s, "not an 8-bit gray BMP page"},
      {"24-bit pixels", bmp_page({"abc"}, {.bits = 24}), "not an 8-bit gray BMP page"},
      {"compressed", bmp_page({"a"}, {.compression = 1}), "not an 8-bit gray BMP page"},
      {"a palette of other grays", bmp_page({"a"}, {.palette_step = 2}),
       "not an 8-bit gray BMP page"},
      {"top row first", bmp_page({"a"}, {.height = -1}), "not an 8-bit gray BMP page"},
      {"an empty page", bmp_page({}), "not an 8-bit gray BMP page"},
      {"a header cut short", good.substr(0, 30), "not an 8-bit gray BMP page"},
      {"a row short", row_short.substr(0, row_short.size() - 1), "the page ends early"},
  };
  for (std::uint64_t in_memory : {page_in_memory, std::uint64_t{0}}) {
    for (const auto& c : cases) {
      std::string dir = at(c.name + std::to_string(in_memory));
      ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
      EXPECT_EQ(encode_bytes(good + c.page, dir, 72, in_memory),
                "1x1 depth 8 type 0 2834/m: 7\n" + dir + "/2.png: " + c.reason)
          << c.name << ", held in memory up to " << in_memory;
    }
  }
  // A PNG there already is not written over, nor removed.
  write(at("1.png"), "mine");
  EXPECT_EQ(encode_bytes(good, dir_, 72),
            "a file for the next page\n" + at("1.png") + ": File exists");
  std::ifstream kept(at("1.png"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
}

// Writes `bytes` to the FIFO `fifo` as gs would; false if a write failed.
bool write_as_gs(const std::string& fifo, const std::string& bytes) {
  int fd = open(fifo.c_str(), O_WRONLY);
  if (fd < 0) return false;
  bool sent = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && sent;
}

TEST_F(PngEncode, AStreamTakesGsPagesThroughItsFifoUntilFinished) {
  png_page_stream stream;
  ASSERT_EQ(stream.start(dir_, 100), std::nullopt);
  // gs may open and close its output more than once; only finish() ends it.
  ASSERT_TRUE(write_as_gs(at(raw_pages_name), bmp_page({"\x01"})));
  ASSERT_TRUE(write_as_gs(at(raw_pages_name), bmp_page({"\x02"})));
  encoded_pages done = stream.finish();
  EXPECT_EQ(done.pages, 2u);
  EXPECT_EQ(done.reason, std::nullopt);
  EXPECT_EQ(read_back(page_file(dir_, 2, output_kind::png)), "1x1 depth 8 type 0 3937/m: 2");
  EXPECT_EQ(stream.start(dir_, 100), at(raw_pages_name) + ": File exists");
}

TEST_F(PngEncode, AStreamThatFailedMakesGsWritesFail) {
  write(page_file(dir_, 1, output_kind::png), "mine");
  png_page_stream stream;
  ASSERT_EQ(stream.start(dir_, 100), std::nullopt);
  int gs = open(at(raw_pages_name).c_str(), O_WRONLY);
  ASSERT_GE(gs, 0);
  std::string page = bmp_page({"\x01"});
  ASSERT_EQ(::write(gs, page.data(), page.size()), static_cast<ssize_t>(page.size()));
  encoded_pages done = stream.finish();
  EXPECT_EQ(done.reason, page_file(dir_, 1, output_kind::png) + ": File exists");
  // Its reader gone, the FIFO takes no more.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  EXPECT_EQ(::write(gs, page.data(), page.size()), -1);
  EXPECT_EQ(errno, EPIPE);
  sigaction(SIGPIPE, &before, nullptr);
  close(gs);
}

}  // namespace
}  // namespace snipt_render
