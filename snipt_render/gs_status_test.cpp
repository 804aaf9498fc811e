/*
 * Checks how bytes from the status channel become lines and lines become parsed values, and the
 * wording and recognition of error text. Parsed lines are turned back into text by one helper, so
 * a table can compare kind, fonts and page number as a single string. The line splitter is tested
 * as a sequence on one object, where each step depends on what the earlier ones left pending.
 */
#include "snipt_render/gs_status.h"

#include <gtest/gtest.h>

#include <string>

namespace snipt_render {
namespace {

// Shows only the fields that belong to the kind, so a number or font left in a line of another
// kind would go unnoticed.
std::string shown(const status_line& line) {
  switch (line.what) {
    case status_line::kind::ready:
      return "ready";
    case status_line::kind::missing: {
      std::string text = "missing";
      // The brackets mark where each font name begins and ends, so a stray space or two names run
      // together would show.
      for (const auto& font : line.fonts) text += " [" + font + "]";
      return text;
    }
    case status_line::kind::page:
      return "page " + std::to_string(line.page);
    case status_line::kind::done:
      return "done " + std::to_string(line.page);
    case status_line::kind::other:
      break;
  }
  return "other";
}

// The refused lines matter as much as the accepted ones: each must come out as `other`, without a
// partly read number.
TEST(ParseStatusLine, KnowsTheLinesOfTheGuard) {
  struct {
    const char* name;
    std::string line;
    std::string expected;
  } cases[] = {
      {"ready", "ready", "ready"},
      {"one font", "missing GothicBBB-Medium ", "missing [GothicBBB-Medium]"},
      {"two fonts", "missing Ryumin-Light GothicBBB-Medium",
       "missing [Ryumin-Light] [GothicBBB-Medium]"},
      {"missing nothing", "missing", "other"},
      {"a page", "page 12", "page 12"},
      {"page zero", "page 0", "other"},
      {"done with none", "done 0", "done 0"},
      {"leading zero", "page 012", "other"},
      {"not a number", "page x", "other"},
      {"too long a number", "page 1234567890123", "other"},
      {"the old status file's line", "pages 3", "other"},
      {"empty", "", "other"},
  };
  // The case's name is printed on failure, since the loop would not otherwise tell which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(shown(parse_status_line(c.line)), c.expected) << c.name;
}

TEST(StatusLines, HoldsBackAPartialLineAndDropsOverlongOnes) {
  status_lines lines;
  // With no newline yet, these bytes are held and next has nothing to give.
  lines.add("rea");
  EXPECT_EQ(lines.next(), std::nullopt);
  lines.add("dy\npage 1\npa");
  EXPECT_EQ(lines.next(), "ready");
  EXPECT_EQ(lines.next(), "page 1");
  EXPECT_EQ(lines.next(), std::nullopt);
  // The first bytes finish the "pa" left from the add before. "page 3" follows the x's with no
  // newline between, so it belongs to the overlong line and is dropped with it.
  lines.add("ge 2\n" + std::string(1000, 'x') + "page 3\npage 4\n");
  EXPECT_EQ(lines.next(), "page 2");
  EXPECT_EQ(lines.next(), "page 4");
  EXPECT_EQ(lines.next(), std::nullopt);
  // The longest line kept is 256 bytes.
  lines.add(std::string(256, 'x') + "\n" + std::string(257, 'y') + "\npage 5\n");
  // The 256 x's just fit. The 257th y makes its line overlong, so "page 5" comes next.
  EXPECT_EQ(lines.next(), std::string(256, 'x'));
  EXPECT_EQ(lines.next(), "page 5");
}

TEST(TellsOfMemory, KnowsWhatGsAndTheLoaderSayWhenTheAddressSpaceIsUsedUp) {
  struct {
    const char* line;
    bool memory;
  } cases[] = {
      {"gs: Error: /VMerror in findresource", true},
      {"gs: /usr/bin/gs: error while loading shared libraries: libgs.so.10: failed to map "
       "segment from shared object",
       true},
      {"gs: /usr/bin/gs: error while loading shared libraries: libgs.so.10: cannot map zero-fill "
       "pages",
       true},
      {"gs: Error: /undefined in foo", false},
      {"gs: Error: /syntaxerror in (", false},
      {"pdftocairo: Syntax Error: Couldn't find trailer dictionary", false},
  };
  // The false rows are failures of other kinds, including one from another program, which must not
  // be taken for a lack of memory.
  for (const auto& c : cases) EXPECT_EQ(tells_of_memory(c.line), c.memory) << c.line;
}

TEST(MissingFontsMessage, NamesTheFontsAndTheirPackages) {
  EXPECT_EQ(missing_fonts_message({"GothicBBB-Medium"}),
            "font GothicBBB-Medium not found: install fonts-ipaexfont-gothic");
  // Two fonts switch the wording to "fonts" and join both lists with "and".
  EXPECT_EQ(missing_fonts_message({"Ryumin-Light", "GothicBBB-Medium"}),
            "fonts Ryumin-Light and GothicBBB-Medium not found: install fonts-ipaexfont-mincho "
            "and fonts-ipaexfont-gothic");
}

}  // namespace
}  // namespace snipt_render
