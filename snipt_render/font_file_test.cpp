/*
 * Builds small fonts in memory from big-endian fields, then checks the exact message, or the lack
 * of one, that the font checks give. The builders nest: subtables go into a cmap table, that into
 * a font, and fonts into a collection, each working out the offsets its reader will follow. Later
 * tests leave memory for real files and the real fc-match, so they need certain fonts installed
 * under /usr/share/fonts, the fixture fonts, and a working directory that can be written to.
 */
#include "snipt_render/font_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "snipt_render/chosen_fonts.h"

namespace snipt_render {
namespace {

// Ends in a slash, so the bare string also serves as the path of a directory in one case.
const std::string fixtures = std::string(SNIPT_SOURCE_DIR) + "/test/fonts/";
// A copy of the advice in font_file.cpp, compared word for word. Cases without it expect a message
// that gives no such advice.
const std::string works =
    "; a TrueType font (glyf outlines, a .ttf or .ttc file) with a Unicode character map that "
    "has Japanese is needed";

}  // namespace

// For failure messages.
void PrintTo(const font_file& font, std::ostream* out) {
  *out << "font " << font.subfont << " of " << font.path;
}

namespace {

// `value` big-endian in `bytes` bytes, zeros in front of its 4.
std::string be(std::uint32_t value, int bytes) {
  std::string out;
  // Widened to 64 bits because fields of 6 and 8 bytes are made too, and shifting a 32-bit value
  // by 32 or more is undefined. Where the value needs more than `bytes` bytes, its high part is
  // dropped.
  for (int i = bytes - 1; i >= 0; --i)
    out += static_cast<char>(std::uint64_t{value} >> (8 * i) & 0xFF);
  return out;
}

// The tag is written as it stands, so it must be exactly four characters, padded with a space as
// in "CFF ".
struct table {
  std::string tag;
  std::string data;
};

// A font whose table directory is at `at` in its file, its tables after it.
std::string sfnt(const std::string& version, const std::vector<table>& tables,
                 std::uint32_t at = 0) {
  // The 12-byte header: version, number of tables, and 6 bytes that the checker does not look at.
  std::string head = version + be(static_cast<std::uint32_t>(tables.size()), 2) + be(0, 6);
  std::string body;
  // Offsets count from the start of the file, which is why a font inside a collection must be told
  // where it will lie. Alone with 3 tables, its data begins at 12 + 48 = 60.
  std::uint32_t data_at = at + 12 + 16 * static_cast<std::uint32_t>(tables.size());
  for (const table& t : tables) {
    std::uint32_t size = static_cast<std::uint32_t>(t.data.size());
    head +=
        t.tag + be(0, 4) + be(data_at + static_cast<std::uint32_t>(body.size()), 4) + be(size, 4);
    // Tables are padded to a multiple of 4, but the directory holds the size without padding: 42
    // bytes of data get 2 zeros, 40 get none.
    body += t.data + std::string((4 - size % 4) % 4, '\0');
  }
  return head + body;
}

// One record of a cmap table; platform 3 is Windows, the only one the checker accepts.
struct map {
  std::uint32_t platform, encoding;
  std::string subtable;
};

// Unlike table offsets, those of subtables count from the start of the cmap table, so no file
// position is needed. With one map, its subtable begins at 4 + 8 = 12.
std::string cmap(const std::vector<map>& maps) {
  std::string head = be(0, 2) + be(static_cast<std::uint32_t>(maps.size()), 2);
  std::string body;
  std::uint32_t at = 4 + 8 * static_cast<std::uint32_t>(maps.size());
  for (const map& m : maps) {
    head +=
        be(m.platform, 2) + be(m.encoding, 2) + be(at + static_cast<std::uint32_t>(body.size()), 4);
    body += m.subtable;
  }
  return head + body;
}

// Characters `first` to `last`, with `glyph` for the first and the following numbers for the rest.
// Both format 4 and format 12 are built from it.
struct segment {
  std::uint32_t first, last, glyph;
};

// Format 4 with a delta for each segment.
std::string format4(std::vector<segment> segments) {
  // Format 4 ends with a segment for 0xFFFF. Its delta comes out as 1, which takes 0xFFFF round to
  // glyph 0. The segments passed in must be in ascending order, because the lookup stops at the
  // first one that ends at or after the character.
  segments.push_back({0xFFFF, 0xFFFF, 0});
  std::uint32_t count = static_cast<std::uint32_t>(segments.size());
  std::string ends, starts, deltas, offsets;
  for (const segment& s : segments) {
    ends += be(s.last, 2);
    starts += be(s.first, 2);
    // The difference is masked to 16 bits because it is often negative: glyph 1 for 0x3042 is
    // stored as 0xCFBF, and the lookup's own mask undoes it.
    deltas += be((s.glyph - s.first) & 0xFFFF, 2);
    offsets += be(0, 2);
  }
  std::string body = be(2 * count, 2) + be(0, 6) + ends + be(0, 2) + starts + deltas + offsets;
  // The length covers the whole subtable, so 6 is added for the format, length and language fields
  // in front of the body. Three segments make 34 + 6 = 40 bytes.
  return be(4, 2) + be(static_cast<std::uint32_t>(body.size()) + 6, 2) + be(0, 2) + body;
}

// Format 4 with one segment from `first` whose glyphs come from the array.
std::string format4_array(std::uint32_t first, const std::vector<std::uint32_t>& glyphs) {
  // The glyph list must not be empty, or `last` would fall before `first`.
  std::uint32_t last = first + static_cast<std::uint32_t>(glyphs.size()) - 1;
  std::string array;
  for (std::uint32_t glyph : glyphs) array += be(glyph, 2);
  // The first segment's range offset leads past both offsets to the array.
  std::string body = be(4, 2) + be(0, 6) + be(last, 2) + be(0xFFFF, 2) + be(0, 2) + be(first, 2) +
                     be(0xFFFF, 2) + be(0, 2) + be(1, 2) + be(4, 2) + be(0, 2) + array;
  return be(4, 2) + be(static_cast<std::uint32_t>(body.size()) + 6, 2) + be(0, 2) + body;
}

// Groups are written as given. The 16 added to the length are the header: format, a reserved
// field, length, language and the number of groups.
std::string format12(const std::vector<segment>& groups) {
  std::string body;
  for (const segment& g : groups) body += be(g.first, 4) + be(g.last, 4) + be(g.glyph, 4);
  return be(12, 2) + be(0, 2) + be(static_cast<std::uint32_t>(body.size()) + 16, 4) + be(0, 4) +
         be(static_cast<std::uint32_t>(groups.size()), 4) + body;
}

// Glyphs from U+3042 to U+6F22: 5 for the first, `last` for the last, none
// between.
std::vector<std::uint32_t> japanese_array(std::uint32_t last) {
  // Makes 16097 entries of 2 bytes, which with the 32 bytes before them still fit the 16-bit
  // length field of format 4.
  std::vector<std::uint32_t> glyphs(0x6F22 - 0x3042 + 1, 0);
  glyphs.front() = 5;
  glyphs.back() = last;
  return glyphs;
}

// The smallest map that passes, with glyphs for just the two characters that are probed.
const std::string japanese4 = format4({{0x3042, 0x3042, 1}, {0x6F22, 0x6F22, 2}});

// A format 4 subtable whose length field claims `extra` bytes more.
std::string claiming_more(std::string subtable, std::uint32_t extra) {
  // The length is the big-endian number in bytes 2 and 3. Only that field changes, no data is
  // added: with 4 extra, japanese4 claims 44 bytes while its cmap table has room for 40.
  std::uint32_t length = (std::uint32_t{static_cast<unsigned char>(subtable[2])} << 8) +
                         static_cast<unsigned char>(subtable[3]) + extra;
  return subtable.replace(2, 2, be(length, 2));
}
// Sound in form but without Japanese, so a font with this map gets past every check but the last.
const std::string latin4 = format4({{0x41, 0x5A, 1}});

// The outlines are filler, since the checker asks only that a glyf table exists and that each
// table's last byte can be read.
std::vector<table> truetype(const std::string& character_map) {
  return {{"cmap", character_map}, {"glyf", std::string(40, '\1')}, {"loca", be(0, 8)}};
}

// A collection of the fonts made by each function from where it begins.
std::string collection(const std::vector<std::string (*)(std::uint32_t)>& fonts) {
  // Fonts come as functions because their offsets depend on where they land, which is known only
  // here. Two fonts make a header of 12 + 8 = 20 bytes, so the first is built for position 20.
  std::uint32_t at = 12 + 4 * static_cast<std::uint32_t>(fonts.size());
  std::string head = "ttcf" + be(0x00010000, 4) + be(static_cast<std::uint32_t>(fonts.size()), 4);
  std::string body;
  for (auto font : fonts) {
    // The entry in the header and the call below must use the same position, so both come before
    // the body grows.
    head += be(at + static_cast<std::uint32_t>(body.size()), 4);
    body += font(at + static_cast<std::uint32_t>(body.size()));
  }
  return head + body;
}

std::string latin_at(std::uint32_t at) {
  return sfnt(be(0x00010000, 4), truetype(cmap({{3, 1, latin4}})), at);
}
std::string japanese_at(std::uint32_t at) {
  return sfnt(be(0x00010000, 4), truetype(cmap({{3, 1, japanese4}})), at);
}

// A collection whose second font has the first one's tables, before it.
std::string sharing_collection() {
  // 20 is the header's size for two fonts, 12 + 4 * 2.
  std::string first = japanese_at(20);
  std::string file = "ttcf" + be(0x00010000, 4) + be(2, 4) + be(20, 4) +
                     be(20 + static_cast<std::uint32_t>(first.size()), 4) + first;
  // Copies only the directory of the first font: 12 bytes and 3 records of 16. Its offsets still
  // lead to the first font's tables, from byte 80, while the copy lies at 180, so they are behind
  // it.
  return file + first.substr(0, 12 + 16 * 3);
}

// Stands in for a file: substr shortens a read that crosses the end, and the test on the offset is
// needed because substr throws when it starts past the end.
std::optional<std::string> problem_of(const std::string& bytes, std::uint32_t subfont) {
  return font_problem("F", subfont, [&bytes](std::uint64_t offset, std::size_t size) {
    return offset >= bytes.size() ? std::string() : bytes.substr(offset, size);
  });
}

// No problem means that the font must be accepted.
struct bytes_case {
  const char* name;
  std::string bytes;
  std::uint32_t subfont;
  std::optional<std::string> problem;  // after "F: "
};

TEST(FontProblem, TakesTrueTypeWithAJapaneseUnicodeMapOnly) {
  // The version number of a TrueType font, 0x00010000, as its four bytes.
  const std::string one = be(0x00010000, 4);
  const bytes_case cases[] = {
      {"Windows Unicode map", sfnt(one, truetype(cmap({{3, 1, japanese4}}))), 0, std::nullopt},
      {"the Apple version tag", sfnt("true", truetype(cmap({{3, 1, japanese4}}))), 0, std::nullopt},
      {"UCS-4 map of format 12",
       sfnt(one, truetype(cmap({{3, 10, format12({{0x3000, 0x30FF, 5}, {0x6F22, 0x6F22, 9}})}}))),
       0, std::nullopt},
      {"glyphs through the array of format 4",
       sfnt(one, truetype(cmap({{3, 1, format4_array(0x3042, japanese_array(6))}}))), 0,
       std::nullopt},
      {"a hole in the array of format 4",
       sfnt(one, truetype(cmap({{3, 1, format4_array(0x3042, japanese_array(0))}}))), 0,
       "no Japanese characters (no glyph for U+3042 or U+6F22)" + works},
      {"the Unicode map decides, not a later UCS-4 one",
       sfnt(one, truetype(cmap({{3, 10, format12({{0x3042, 0x6F22, 1}})}, {3, 1, latin4}}))), 0,
       "no Japanese characters (no glyph for U+3042 or U+6F22)" + works},
      {"Unicode map that lacks one of the two",
       sfnt(one, truetype(cmap({{3, 1, format4({{0x3040, 0x309F, 1}})}}))), 0,
       "no Japanese characters (no glyph for U+3042 or U+6F22)" + works},
      {"a map for Latin only", sfnt(one, truetype(cmap({{3, 1, latin4}}))), 0,
       "no Japanese characters (no glyph for U+3042 or U+6F22)" + works},
      {"a Unicode-platform map only", sfnt(one, truetype(cmap({{0, 3, japanese4}}))), 0,
       "no Windows character map, which Ghostscript needs" + works},
      {"a Symbol map, even after the Unicode one",
       sfnt(one, truetype(cmap({{3, 1, japanese4}, {3, 0, japanese4}}))), 0,
       "a Symbol character map, which Ghostscript takes before a Unicode one" + works},
      {"a Shift-JIS map", sfnt(one, truetype(cmap({{3, 2, japanese4}}))), 0,
       "a Windows character map of an encoding other than Unicode" + works},
      {"CFF outlines", sfnt("OTTO", {{"CFF ", "x"}, {"cmap", cmap({{3, 1, japanese4}})}}), 0,
       "an OpenType font with CFF outlines, which Ghostscript cannot use as a CIDFont" + works},
      {"no outlines", sfnt(one, {{"cmap", cmap({{3, 1, japanese4}})}}), 0,
       "no TrueType outlines (no glyf table)" + works},
      {"no character map", sfnt(one, {{"glyf", "x"}}), 0,
       "no character map (no cmap table)" + works},
      {"a subtable longer than its cmap table, the file's next table after it",
       sfnt(one, truetype(cmap({{3, 1, claiming_more(japanese4, 4)}}))), 0, "damaged or cut short"},
      {"not a font", "%!PS-AdobeFont-1.0: Nimbus", 0, "not a TrueType font" + works},
      {"empty", "", 0, "damaged or cut short"},
      {"a collection's second font", collection({latin_at, japanese_at}), 1, std::nullopt},
      {"a collection's first font, without Japanese", collection({latin_at, japanese_at}), 0,
       "no Japanese characters (no glyph for U+3042 or U+6F22)" + works},
      {"a font number past the collection", collection({latin_at, japanese_at}), 2,
       "a collection of 2 fonts, which has no font number 2"},
      {"a font number of a single font", japanese_at(0), 1,
       "a single font, which has no font number 1"},
      {"a collection's font whose tables come before it", sharing_collection(), 1,
       "a font of a collection whose tables lie before its own, which Ghostscript cannot read"},
      {"the same tables as the collection's first font", sharing_collection(), 0, std::nullopt},
  };
  // The name "F" given by problem_of opens each message, so it is put in front here rather than
  // repeated in the table.
  for (const bytes_case& c : cases) {
    std::optional<std::string> expected;
    if (c.problem) expected = "F: " + *c.problem;
    EXPECT_EQ(problem_of(c.bytes, c.subfont), expected) << c.name;
  }
}

// Each shorter length must be noticed, including those that leave all the headers whole and lose
// only the end of the last table.
TEST(FontProblem, TellsAFileCutShortAnywhere) {
  for (const std::string& whole : {japanese_at(0), collection({latin_at, japanese_at})}) {
    // In the collection the second font is taken because its tables lie last; the first would not
    // miss bytes lost at the end.
    std::uint32_t subfont = whole.starts_with("ttcf") ? 1 : 0;
    // Shows first that the whole file passes, so that the failures below come from the cut alone.
    ASSERT_EQ(problem_of(whole, subfont), std::nullopt);
    // The last table's padding is no part of it.
    for (std::size_t size = 0; size + 3 < whole.size(); ++size)
      EXPECT_EQ(problem_of(whole.substr(0, size), subfont), "F: damaged or cut short")
          << "cut at " << size << " of " << whole.size();
  }
}

// The path is also passed as the name, so each expected message begins with it.
struct file_case {
  const char* name;
  std::string path;
  std::uint32_t subfont;
  std::optional<std::string> problem;  // after the path and ": "
};

TEST(CheckFontFile, JudgesRealFontFiles) {
  // The process number keeps test runs at the same time from meeting in one FIFO. Nothing ever
  // opens it for writing, so an open that blocks would hang the test here.
  const std::string fifo = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") +
                           "/font_file_test.fifo." + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
  const file_case cases[] = {
      {"VL Gothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf", 0, std::nullopt},
      {"VL PGothic", "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf", 0, std::nullopt},
      {"Takao Mincho", "/usr/share/fonts/truetype/takao-mincho/TakaoMincho.ttf", 0, std::nullopt},
      {"IPAex Mincho", "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf", 0, std::nullopt},
      {"IPAex Gothic", "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf", 0, std::nullopt},
      {"Ghostscript's Latin OpenType",
       "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0,
       "an OpenType font with CFF outlines, which Ghostscript cannot use as a CIDFont" + works},
      {"Ghostscript's Type 1", "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", 0,
       "not a TrueType font" + works},
      {"small TrueType", fixtures + "square-triangle.ttf", 0, std::nullopt},
      {"the same glyphs in CFF", fixtures + "square-triangle.otf", 0,
       "an OpenType font with CFF outlines, which Ghostscript cannot use as a CIDFont" + works},
      {"a Unicode-platform map only", fixtures + "square-triangle-u0.ttf", 0,
       "no Windows character map, which Ghostscript needs" + works},
      {"a collection's Japanese font", fixtures + "latin-and-japanese.ttc", 1, std::nullopt},
      {"a collection's Latin font", fixtures + "latin-and-japanese.ttc", 0,
       "no Japanese characters (no glyph for U+3042 or U+6F22)" + works},
      {"no such file", fixtures + "none.ttf", 0, "cannot read: No such file or directory"},
      {"a directory", fixtures, 0, "not a regular file"},
      {"a FIFO, not waited on", fifo, 0, "not a regular file"},
  };
  for (const file_case& c : cases) {
    std::optional<std::string> expected;
    if (c.problem) expected = c.path + ": " + *c.problem;
    EXPECT_EQ(check_font_file(c.path, {c.path, c.subfont}), expected) << c.name;
  }
  // Reached even after failed cases, since EXPECT_EQ does not leave the test.
  unlink(fifo.c_str());
}

// The first three fields after the name fill a program_output by hand, so no program is run.
struct fc_case {
  const char* name;
  int spawn_error;
  int status;
  const char* out;
  std::variant<font_file, std::string> expected;
};

// The file name keeps colons, line breaks and backslashes as they are. Well-formed output does not
// count when the exit status is not 0, and a start that failed is reported before the output is
// looked at.
TEST(ParseFcMatch, TakesTheNumberAndTheWholeFileName) {
  const fc_case cases[] = {
      {"a font", 0, 0, "0:/usr/share/fonts/a.ttf", font_file{"/usr/share/fonts/a.ttf", 0}},
      {"a collection's third font", 0, 0, "2:/f/b.ttc", font_file{"/f/b.ttc", 2}},
      {"a variable font's instance", 0, 0, "65537:/f/v.ttf", font_file{"/f/v.ttf", 1}},
      {"any bytes in the file name", 0, 0, "0:/f/a:b\n(c)\\d.ttf",
       font_file{"/f/a:b\n(c)\\d.ttf", 0}},
      {"no file", 0, 0, "0:", std::string("fc-match found no font file for X")},
      {"a relative file", 0, 0, "0:a.ttf", std::string("fc-match found no font file for X")},
      {"no number", 0, 0, ":/a.ttf", std::string("fc-match found no font file for X")},
      {"nothing", 0, 0, "", std::string("fc-match found no font file for X")},
      {"a failure", 0, 1, "0:/a.ttf", std::string("fc-match found no font file for X")},
      {"a signal", 0, -1, "0:/a.ttf", std::string("fc-match found no font file for X")},
      {"no fc-match", ENOENT, -1, "", std::string("fc-match not found: install fontconfig")},
      {"not started", EACCES, -1, "", std::string("cannot run fc-match: Permission denied")},
  };
  for (const fc_case& c : cases)
    EXPECT_EQ(parse_fc_match("X", {c.spawn_error, c.status, c.out}), c.expected) << c.name;
}

// fc-match itself, with only the variables fontconfig reads.
program_output real_fc_match(const std::vector<std::string>& argv) {
  // The environment passed below holds only a fixed PATH and a HOME that should not exist, so that
  // a user's own font settings do not change the answers.
  supervision setup;
  setup.launcher = SNIPT_RENDER_BINARY;
  supervision_result ran;
  return fc_match_runner("/usr/bin", {"PATH=/usr/bin:/bin", "HOME=/nonexistent"}, setup, ran)(argv);
}

struct find_case {
  const char* name;
  std::string argument;
  std::variant<font_file, std::string> expected;
};

// Covers both branches: arguments taken as files without asking fc-match, and names or patterns
// that go through it.
TEST(FindFont, TakesAFileOrAsksFontconfig) {
  // A file without a slash in its name, here in the working directory.
  const std::string here = "find_font_test." + std::to_string(getpid()) + ".ttf";
  // The content is no font, which does not matter, as find_font asks only whether the file exists.
  // The unnamed stream closes at the end of the statement, so the file is complete before it is
  // looked for.
  std::ofstream(here) << "x";
  const find_case cases[] = {
      {"a path", "/no/such/font.ttf", font_file{"/no/such/font.ttf", 0}},
      {"a file here", here, font_file{here, 0}},
      {"a family", "VL Gothic",
       font_file{"/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf", 0}},
      {"another family", "TakaoMincho",
       font_file{"/usr/share/fonts/truetype/takao-mincho/TakaoMincho.ttf", 0}},
      {"a pattern with a style", "VL PGothic:style=Regular",
       font_file{"/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf", 0}},
      {"nothing", "", std::string("a font must be a file or a fontconfig name, not empty")},
  };
  for (const find_case& c : cases)
    EXPECT_EQ(find_font(c.argument, real_fc_match), c.expected) << c.name;
  // The file lies in the working directory, so it is removed as soon as the table has been walked.
  unlink(here.c_str());

  // A name like an option is a name: fontconfig's choice for any unknown one.
  auto fallback = find_font("No Such Family", real_fc_match);
  // Without this, two equal error messages, as when fc-match is not installed, would pass the
  // comparison below.
  ASSERT_TRUE(std::holds_alternative<font_file>(fallback));
  // If "-h" were taken as an option, fc-match would not answer with a font; the same answer as for
  // an unknown family shows that it was looked up as a name.
  EXPECT_EQ(find_font("-h", real_fc_match), fallback);
}

}  // namespace
}  // namespace snipt_render
