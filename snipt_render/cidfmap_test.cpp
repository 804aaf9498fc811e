#include "snipt_render/cidfmap.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace snipt_render {
namespace {

const std::string source = SNIPT_SOURCE_DIR;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Ghostscript, safe, with nothing of the caller's environment.
program_output run_gs(const std::vector<std::string>& args) {
  std::vector<std::string> all{"-q", "-dSAFER", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE"};
  all.insert(all.end(), args.begin(), args.end());
  return run_for_output("/usr/bin/gs", all, {"PATH=/usr/bin:/bin"});
}

TEST(CidfmapText, IsTheInstalledMapForTheInstalledFonts) {
  std::string installed = contents(source + "/share/snipt/cidfmap");
  std::size_t entries = installed.find("/Ryumin-Light <<");
  ASSERT_NE(entries, std::string::npos);
  EXPECT_EQ(cidfmap_text({"/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf", 0},
                         {"/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf", 0}),
            installed.substr(entries));
}

struct string_case {
  const char* name;
  std::string bytes;
  std::string literal;
};

TEST(PostscriptString, ReadsBackAsTheSameBytesInGhostscript) {
  const string_case cases[] = {
      {"plain path", "/usr/share/fonts/a b.ttf", "(/usr/share/fonts/a b.ttf)"},
      {"parentheses, balanced or not", "/f/(a)/)(/b(", "(/f/\\(a\\)/\\)\\(/b\\()"},
      {"backslashes", "/f\\n\\", "(/f\\\\n\\\\)"},
      {"line ends that would change", "a\rb\nc\r\nd", "(a\\015b\\012c\\015\\012d)"},
      {"a digit after an escape", "\t7", "(\\0117)"},
      {"bytes of UTF-8 and others", "\xe6\xbc\xa2\x7f\x01\xff", "(\\346\\274\\242\\177\\001\\377)"},
      {"a comment sign", "/f/%stdout", "(/f/%stdout)"},
      {"nothing", "", "()"},
  };
  for (const string_case& c : cases) {
    std::string literal = postscript_string(c.bytes);
    EXPECT_EQ(literal, c.literal) << c.name;
    program_output read_back = run_gs({"-c", literal + " print flush quit"});
    EXPECT_EQ(read_back.status, 0) << c.name;
    EXPECT_EQ(read_back.out, c.bytes) << c.name;
  }
}

TEST(CidfmapText, LetsGhostscriptFindFontsUnderAnyName) {
  const char* tmpdir = getenv("TMPDIR");
  std::filesystem::path dir =
      std::filesystem::path(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") /
      ("cidfmap_test." + std::to_string(getpid()));
  std::filesystem::path fonts = dir / "a (b\\ c\n\xff";
  std::filesystem::create_directories(fonts);
  std::filesystem::copy_file(source + "/test/fonts/square-triangle.ttf", fonts / "m).ttf");
  std::filesystem::copy_file(source + "/test/fonts/latin-and-japanese.ttc", fonts / "g(.ttc");
  std::ofstream(dir / "cidfmap") << cidfmap_text({(fonts / "m).ttf").string(), 0},
                                                 {(fonts / "g(.ttc").string(), 1});

  // Each font's outline of U+3042, from the font map by way of the H CMap.
  program_output found = run_gs(
      {"-I" + dir.string(), "-c",
       "/Ryumin-Light-H /GothicBBB-Medium-H 2 { findfont 1000 scalefont setfont newpath 0 0 "
       "moveto <2422> false charpath pathbbox 4 { cvi =only ( ) print } repeat } repeat quit"});
  std::filesystem::remove_all(dir);
  EXPECT_EQ(found.status, 0);
  // The square of the fixture's U+3042 from 100, -20 to 900, 780, for both
  // (the collection's first font has no such glyph), as pathbbox's top,
  // right, bottom and left, within Ghostscript's rounding of outlines.
  std::istringstream numbers(found.out);
  const int square[] = {780, 900, -20, 100, 780, 900, -20, 100};
  for (int expected : square) {
    int got = 0;
    ASSERT_TRUE(numbers >> got) << found.out;
    EXPECT_NEAR(got, expected, 10) << found.out;
  }
  EXPECT_TRUE((numbers >> std::ws).eof()) << found.out;
}

}  // namespace
}  // namespace snipt_render
