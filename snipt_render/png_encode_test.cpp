#include "snipt_render/png_encode.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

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

TEST_F(PngEncode, WritesThePixelsAsEightBitGrayMarkedWithTheResolution) {
  // A comment, as other writers of PGM put one, and every byte value's
  // ends.
  write(at("page.pgm"), "P5\n# by hand\n3 2\n255\n\x00\x01\x7f\x80\xfe\xff"s);
  EXPECT_EQ(encode_png_page(at("page.pgm"), at("page.png"), 300), std::nullopt);
  EXPECT_EQ(read_back(at("page.png")), "3x2 depth 8 type 0 11811/m: 0 1 127 128 254 255");
}

TEST_F(PngEncode, RefusesWhatIsNoWholeEightBitPage) {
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
    std::string png = at(std::string(c.name) + ".png");
    write(at("page.pgm"), c.pgm);
    EXPECT_EQ(encode_png_page(at("page.pgm"), png, 100), at("page.pgm") + ": " + c.reason)
        << c.name;
    EXPECT_NE(access(png.c_str(), F_OK), 0) << c.name;
  }
  EXPECT_EQ(encode_png_page(at("none.pgm"), at("none.png"), 100),
            at("none.pgm") + ": No such file or directory");
}

TEST_F(PngEncode, EncodesEveryPageAndRemovesItsRawPageOrStopsAtTheFirstFailure) {
  std::vector<raw_page> pages;
  for (int n = 1; n <= 5; ++n) {
    pages.push_back({at(std::to_string(n) + ".pgm"), at(std::to_string(n) + ".png")});
    write(pages.back().pgm, "P5\n1 1\n255\n" + std::string(1, static_cast<char>(n)));
  }
  EXPECT_EQ(encode_png_pages(pages, 72, 3, [] { return false; }), std::nullopt);
  for (std::size_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(read_back(pages[n - 1].png), "1x1 depth 8 type 0 2834/m: " + std::to_string(n)) << n;
    EXPECT_NE(access(pages[n - 1].pgm.c_str(), F_OK), 0) << n;
  }
  // A PNG there already is not written over.
  write(pages[0].pgm, "P5\n1 1\n255\n\x01");
  EXPECT_EQ(encode_png_pages({pages[0]}, 72, 2, [] { return false; }),
            pages[0].png + ": File exists");
  EXPECT_EQ(access(pages[0].pgm.c_str(), F_OK), 0);
  // Asked to stop, it writes nothing more.
  std::vector<raw_page> later = {{at("6.pgm"), at("6.png")}};
  write(later[0].pgm, "P5\n1 1\n255\n\x06");
  EXPECT_EQ(encode_png_pages(later, 72, 1, [] { return true; }), std::nullopt);
  EXPECT_NE(access(later[0].png.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace snipt_render
