#include "snipt_render/png_encode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
  void TearDown() override { remove_tree(dir_); }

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

// What encode_png_stream makes of `bytes` sent down a pipe: the pages
// read back, then the reason it stopped, if it stopped early.
std::string encode_bytes(const std::string& bytes, const std::string& dir, int dpi) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  // Small enough for the pipe's buffer, so one thread does.
  bool sent = write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(ends[1]);
  auto name_of = [&dir](std::uint64_t n) { return dir + "/" + std::to_string(n) + ".png"; };
  encoded_pages done = encode_png_stream(ends[0], name_of, dpi);
  close(ends[0]);
  if (!sent) return "not sent";
  std::string text;
  for (std::uint64_t n = 1; n <= done.pages; ++n) text += read_back(name_of(n)) + "\n";
  // A page it could not write is not left half written: any file there is
  // another's.
  if (access(name_of(done.pages + 1).c_str(), F_OK) == 0) text += "a file for the next page\n";
  if (done.reason) text += *done.reason;
  return text;
}

TEST_F(PngEncode, WritesEachPageOfTheStreamAsEightBitGrayMarkedWithTheResolution) {
  // A comment, as gs puts one, and every byte value's ends; then a second
  // page at once after the first.
  std::string pages = "P5\n# by hand\n3 2\n255\n\x00\x01\x7f\x80\xfe\xff"s + "P5\n1 1\n255\n\x05"s;
  EXPECT_EQ(encode_bytes(pages, dir_, 300),
            "3x2 depth 8 type 0 11811/m: 0 1 127 128 254 255\n1x1 depth 8 type 0 11811/m: 5\n");
  EXPECT_EQ(encode_bytes("", dir_ + "/none", 72), "");
}

TEST_F(PngEncode, StopsAtWhatIsNoWholeEightBitPageLeavingTheWholeOnes) {
  const std::string good = "P5\n1 1\n255\n\x07"s;
  struct {
    const char* name;
    std::string pgm;
    std::string reason;
  } cases[] = {
      {"a text PGM", "P2\n1 1\n255\n0\n", "not an 8-bit binary PGM page"},
      {"16-bit pixels", "P5\n1 1\n65535\n\0\0"s, "not an 8-bit binary PGM page"},
      {"no width", "P5\n\n", "not an 8-bit binary PGM page"},
      {"an empty page", "P5\n0 0\n255\n", "not an 8-bit binary PGM page"},
      {"a row short", "P5\n2 2\n255\nabc", "the page ends early"},
  };
  for (const auto& c : cases) {
    std::string dir = at(c.name);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    EXPECT_EQ(encode_bytes(good + c.pgm, dir, 72),
              "1x1 depth 8 type 0 2834/m: 7\n" + dir + "/2.png: " + c.reason)
        << c.name;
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
  ASSERT_TRUE(write_as_gs(at(raw_pages_name), "P5\n1 1\n255\n\x01"s));
  ASSERT_TRUE(write_as_gs(at(raw_pages_name), "P5\n1 1\n255\n\x02"s));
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
  std::string page = "P5\n1 1\n255\n\x01"s;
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
