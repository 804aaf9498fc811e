/*
 * Tests the path from a font argument to a finished font map. Choosing is tested with a canned
 * fc-match answer, so lookups there do not depend on the installed fontconfig, and its result is
 * flattened to one string per case. The runner test starts the real fc-match through the
 * snipt-render binary and needs the VL Gothic font installed. The map test writes into a directory
 * of its own and then tries maps and targets that must be refused.
 */
#include "snipt_render/chosen_fonts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "snipt_render/cidfmap.h"

namespace snipt_render {
namespace {

const std::string source = SNIPT_SOURCE_DIR;
const std::string fixtures = source + "/test/fonts/";
// The advice that closes each message about a font that cannot stand in.
const std::string works =
    "; a TrueType font (glyf outlines, a .ttf or .ttc file) with a Unicode character map that "
    "has Japanese is needed";
const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// choose_fonts written out: "NAME=PATH:N ..." or "error: MESSAGE", with
// fc-match answering `answer` for any name.
std::string chosen(const std::string& mincho, const std::string& gothic,
                   const program_output& answer) {
  // The runner ignores the command it is given, so both fonts get the same answer if both are
  // looked up.
  auto result =
      choose_fonts(mincho, gothic, [&](const std::vector<std::string>&) { return answer; });
  if (auto* message = std::get_if<std::string>(&result)) return "error: " + *message;
  std::string text;
  for (const chosen_font& f : std::get<std::vector<chosen_font>>(result))
    text += f.cidfont + "=" + f.font.path + ":" + std::to_string(f.font.subfont) + " ";
  return text;
}

TEST(ChooseFonts, FindsEachFontChecksItAndMakesItsPathAbsolute) {
  // choose_fonts resolves symbolic links in the paths it returns, so the expected path has to be
  // resolved as well.
  const std::string ttf = std::filesystem::canonical(fixtures + "square-triangle.ttf").string();
  const std::string relative = std::filesystem::relative(ttf).string();
  const std::string otf = fixtures + "square-triangle.otf";
  const std::string readme = source + "/README.md";
  const program_output found_ttf{0, 0, "0:" + ttf};
  const program_output found_dejavu{0, 0, "0:" + dejavu};
  // The answers are picked to expose a wrong lookup. The relative file is paired with the DejaVu
  // answer, which would be refused for lack of Japanese, and the CFF file with a usable font,
  // which would be accepted. In the case where both arguments are bad, only the message for the
  // first may appear.
  struct {
    const char* name;
    std::string mincho, gothic;
    program_output answer;
    std::string expected;
  } cases[] = {
      {"none", "", "", found_ttf, ""},
      {"a relative file", relative, "", found_dejavu, "Ryumin-Light=" + ttf + ":0 "},
      {"a fontconfig name", "", "Square", found_ttf, "GothicBBB-Medium=" + ttf + ":0 "},
      {"both, Mincho first", "Square", ttf, found_ttf,
       "Ryumin-Light=" + ttf + ":0 GothicBBB-Medium=" + ttf + ":0 "},
      {"CFF outlines", otf, "", found_ttf,
       "error: " + otf +
           ": an OpenType font with CFF outlines, which Ghostscript cannot use as a CIDFont" +
           works},
      {"no font at all", "", readme, found_ttf,
       "error: " + readme + ": not a TrueType font" + works},
      {"a misspelt name, which fontconfig answers with a Latin font", "VL Gothci", "", found_dejavu,
       "error: VL Gothci (fontconfig: " + dejavu +
           "): no Japanese characters (no glyph for U+3042 or U+6F22)" + works},
      {"the first that cannot stand in", otf, "VL Gothci", found_dejavu,
       "error: " + otf +
           ": an OpenType font with CFF outlines, which Ghostscript cannot use as a CIDFont" +
           works},
      {"no fc-match", "Square", "", program_output{ENOENT, -1, ""},
       "error: fc-match not found: install fontconfig"},
  };
  for (const auto& c : cases) EXPECT_EQ(chosen(c.mincho, c.gothic, c.answer), c.expected) << c.name;
}

TEST(FontconfigEnvironment, KeepsOnlyWhatFontconfigReads) {
  // The third case holds near misses: HOMEDIR merely starts with a wanted name, and the bare HOME
  // has no value. The caller's PATH must not replace the fixed one.
  struct {
    const char* name;
    std::vector<std::string> caller;
    std::vector<std::string> expected;
  } cases[] = {
      {"nothing", {}, {"PATH=/usr/bin:/bin"}},
      {"the user's settings, in a fixed order",
       {"FONTCONFIG_FILE=/f", "HOME=/home/u", "XDG_DATA_HOME=/d", "XDG_CONFIG_HOME=/c",
        "XDG_CACHE_HOME=/k", "FONTCONFIG_PATH=/p"},
       {"PATH=/usr/bin:/bin", "HOME=/home/u", "XDG_CONFIG_HOME=/c", "XDG_DATA_HOME=/d",
        "XDG_CACHE_HOME=/k", "FONTCONFIG_FILE=/f", "FONTCONFIG_PATH=/p"}},
      {"nothing else of the caller's",
       {"PATH=/evil", "LD_PRELOAD=/x.so", "HOMEDIR=/h", "HOME", "FC_DEBUG=1", "HOME=/h"},
       {"PATH=/usr/bin:/bin", "HOME=/h"}},
      {"the first of a name", {"HOME=/a", "HOME=/b"}, {"PATH=/usr/bin:/bin", "HOME=/a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(fontconfig_environment(c.caller), c.expected) << c.name;
}

TEST(FcMatchRunner, RunsTheFcMatchOnThePath) {
  supervision setup;
  setup.launcher = SNIPT_RENDER_BINARY;
  supervision_result ran;
  // The first directory does not exist, so the search has to go on to the second.
  auto run = fc_match_runner("/nonexistent:/usr/bin", {"PATH=/usr/bin:/bin", "HOME=/nonexistent"},
                             setup, ran);
  EXPECT_EQ(find_font("VL Gothic", run),
            (std::variant<font_file, std::string>(
                font_file{"/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf", 0})));
  // No entry of this path holds the program, so the runner answers ENOENT without starting
  // anything, and find_font turns that into the message.
  EXPECT_EQ(find_font("VL Gothic", fc_match_runner("/nonexistent", {}, setup, ran)),
            (std::variant<font_file, std::string>("fc-match not found: install fontconfig")));
}

TEST(WriteFontMap, PutsTheChosenFontsBeforeTheMapsText) {
  // The pid in the name keeps test processes that run at the same time out of each other's files.
  const std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") +
                          "/chosen_fonts_test." + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string map = source + "/share/snipt/cidfmap";
  // Gothic stands first here, the reverse of what choose_fonts returns, to show that the entries
  // keep the order given. The second path has parentheses, which delimit strings in PostScript.
  const std::vector<chosen_font> fonts{{"GothicBBB-Medium", {"/f/g.ttc", 2}},
                                       {"Ryumin-Light", {"/f/(m).ttf", 0}}};
  ASSERT_EQ(write_font_map(dir + "/cidfmap", map, fonts), std::nullopt);
  std::string written = contents(dir + "/cidfmap");
  EXPECT_EQ(written, font_map_with(fonts, contents(map)));
  std::size_t gothic = written.find(cidfmap_entry("GothicBBB-Medium", fonts[0].font));
  std::size_t mincho = written.find(cidfmap_entry("Ryumin-Light", fonts[1].font));
  std::size_t own = written.find(contents(map));
  // npos is the largest value of its type, so the rising order together with the last check proves
  // that all three texts were found.
  EXPECT_TRUE(gothic < mincho && mincho < own && own != std::string::npos) << written;

  // Nothing ever opens this FIFO for writing, so an open that blocks would hang the test.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // The first three cases fail on the map, before their target would be created. The last has a
  // readable map and relies on the cidfmap written above being still there.
  struct {
    const char* name;
    std::string target, map;
    std::string expected;
  } failures[] = {
      {"a map that is not there", dir + "/a", dir + "/none",
       "cannot read the font map " + dir + "/none"},
      {"a map that is a directory", dir + "/b", dir, "cannot read the font map " + dir},
      {"a FIFO, not waited on", dir + "/c", dir + "/fifo",
       "cannot read the font map " + dir + "/fifo"},
      {"a map already there", dir + "/cidfmap", map,
       "cannot write the font map " + dir + "/cidfmap: File exists"},
  };
  for (const auto& c : failures)
    EXPECT_EQ(write_font_map(c.target, c.map, fonts), c.expected) << c.name;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace snipt_render
