/*
 * Checks the font map text against the map under share/snipt byte for byte, and by having
 * Ghostscript read it. Each Ghostscript run goes through run_gs, and its standard output is what
 * the tests compare. For the outline tests, outline_boxes writes a map into a scratch directory,
 * puts that directory on the search path and reads glyph bounds back as numbers. The fixture fonts
 * draw a known square, so the bounds tell which font file an entry led to.
 */
#include "snipt_render/cidfmap.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "snipt_render/chosen_fonts.h"

namespace snipt_render {
namespace {

const std::string source = SNIPT_SOURCE_DIR;

// Binary mode keeps line ends as they are for the exact comparison. A file that cannot be opened
// gives an empty string, which the search for an entry then catches.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Ghostscript, safe, with nothing of the caller's environment.
program_output run_gs(const std::vector<std::string>& args) {
  // -q keeps the startup text out of the output, which the tests compare byte for byte.
  std::vector<std::string> all{"-q", "-dSAFER", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE"};
  all.insert(all.end(), args.begin(), args.end());
  supervision setup;
  setup.launcher = SNIPT_RENDER_BINARY;
  supervision_result ran;
  return run_for_output(
      {.program = "/usr/bin/gs", .args = all, .environment = {"PATH=/usr/bin:/bin"}}, setup, ran);
}

TEST(CidfmapText, IsTheInstalledMapForTheInstalledFonts) {
  std::string installed = contents(source + "/share/snipt/cidfmap");
  // Whatever comes before the first entry is left out, but the comparison runs to the end of the
  // file, so the blank line between the entries counts too. The assertion must stop the test here,
  // since substr throws on npos.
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
  // Tab is 9, octal 011, so a tab and a 7 become \0117: three digits belong to the escape and the
  // 7 stays a character. Byte 0xE6 is 230, or 3*64 + 4*8 + 6, hence \346.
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
    // Ghostscript's own scanner reads the literal here, so a wrong escape shows in the output or
    // the status. For the empty string the status alone shows that the program ran.
    program_output read_back = run_gs({"-c", literal + " print flush quit"});
    EXPECT_EQ(read_back.status, 0) << c.name;
    EXPECT_EQ(read_back.out, c.bytes) << c.name;
  }
}

// A directory of the test's own, removed with what is in it.
class scratch_directory {
 public:
  explicit scratch_directory(const std::string& name) {
    const char* tmpdir = getenv("TMPDIR");
    // The process number keeps test processes that run at once apart; within one process the names
    // must differ. An empty TMPDIR counts as unset.
    path_ = std::filesystem::path(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") /
            (name + "." + std::to_string(getpid()));
    std::filesystem::create_directories(path_);
  }
  ~scratch_directory() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The bounding box of U+3042 in Ryumin-Light and in GothicBBB-Medium, found
// by way of the H CMap through the font map `map`: top, right, bottom, left
// of each, at 1000 units to the em.
std::vector<int> outline_boxes(const scratch_directory& dir, const std::string& map) {
  // The temporary stream closes at the end of this statement, so the map is complete on disk
  // before Ghostscript starts.
  std::ofstream(dir.path() / "cidfmap") << map;
  // pathbbox leaves left, bottom, right and top on the stack, and printing pops from the top,
  // which gives the reversed order. The moveto is needed because charpath starts from a current
  // point.
  program_output found = run_gs(
      {"-I" + dir.path().string(), "-c",
       "[/Ryumin-Light-H /GothicBBB-Medium-H] { findfont 1000 scalefont setfont newpath 0 0 "
       "moveto <2422> false charpath pathbbox 4 { cvi =only ( ) print } repeat } forall quit"});
  EXPECT_EQ(found.status, 0) << found.out;
  std::istringstream numbers(found.out);
  std::vector<int> box;
  // Reading stops at the first word that is no number, so an error message leaves a short list for
  // the callers' size check to find.
  for (int n; numbers >> n;) box.push_back(n);
  return box;
}

// Whether `box` is the fixtures' square U+3042, from 100, -20 to 900, 780,
// within Ghostscript's rounding of outlines.
bool is_square(const std::vector<int>& box, std::size_t at) {
  const int square[] = {780, 900, -20, 100};
  // A list that is too short counts as no match and is not read past its end. With a tolerance of
  // 10, a top of 790 passes and 791 does not.
  for (std::size_t i = 0; i < 4; ++i)
    if (at + i >= box.size() || std::abs(box[at + i] - square[i]) > 10) return false;
  return true;
}

std::string as_text(const std::vector<int>& box) {
  std::string text;
  for (int n : box) text += std::to_string(n) + " ";
  return text;
}

TEST(CidfmapText, LetsGhostscriptFindFontsUnderAnyName) {
  scratch_directory dir("cidfmap_test");
  // The space, lone parenthesis, backslash, line feed and byte that is not UTF-8 all have to
  // survive the trip through the map's string literal.
  std::filesystem::path fonts = dir.path() / "a (b\\ c\n\xff";
  std::filesystem::create_directories(fonts);
  std::filesystem::copy_file(source + "/test/fonts/square-triangle.ttf", fonts / "m).ttf");
  std::filesystem::copy_file(source + "/test/fonts/latin-and-japanese.ttc", fonts / "g(.ttc");
  // The collection's first font has no U+3042: the square is its second's.
  std::vector<int> box = outline_boxes(
      dir, cidfmap_text({(fonts / "m).ttf").string(), 0}, {(fonts / "g(.ttc").string(), 1}));
  EXPECT_EQ(box.size(), 8u) << as_text(box);
  EXPECT_TRUE(is_square(box, 0) && is_square(box, 4)) << as_text(box);
}

TEST(CidfmapEntry, TakesThePlaceOfTheMapsOwnWhenPutBeforeIt) {
  scratch_directory dir("cidfmap_entry_test");
  std::string installed = contents(source + "/share/snipt/cidfmap");
  std::vector<int> box = outline_boxes(
      dir,
      cidfmap_entry("Ryumin-Light", {source + "/test/fonts/square-triangle.ttf", 0}) + installed);
  EXPECT_EQ(box.size(), 8u) << as_text(box);
  // The chosen square for the Mincho font, IPAex Gothic's own for the other.
  EXPECT_TRUE(is_square(box, 0)) << as_text(box);
  // is_square is also false for missing numbers, so this line means something only together with
  // the size check above.
  EXPECT_FALSE(is_square(box, 4)) << as_text(box);
}

}  // namespace
}  // namespace snipt_render
