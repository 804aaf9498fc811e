// The real programs, end to end: the clock seeds them, so their output must
// be the core's document for one of the seeds of the seconds they ran in.
#include "driver/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "base/rand15.h"
#include "test/support/render_document.h"
#include "test/test_support.h"

namespace snipt {
namespace {

TEST(Programs, WriteTheCoreDocumentForTheClockSeed) {
  const struct {
    const char* name;
    const char* command;
    build_settings settings;
  } programs[] = {
      {"snipt", SNIPT_BINARY, test::horizontal},
      {"sniptv", SNIPTV_BINARY, test::vertical},
  };
  std::string input = test::example_text();
  for (const auto& p : programs) {
    std::time_t before = std::time(nullptr);
    test::command_result r = test::run_command(p.command, input);
    std::time_t after = std::time(nullptr);
    EXPECT_EQ(r.status, 0) << p.name;
    EXPECT_EQ(test::without_off_paper_note(r.err), "") << p.name;
    EXPECT_TRUE(test::is_clock_seeded_document(p.settings, before, after, input, r.out))
        << p.name << ": output is no seed's document between " << before << " and " << after;
  }
}

// In Shift-JIS text a Ctrl-Z ends the input, and what follows it, in the
// same read, the next one or the next file, is pointed out and not read.
TEST(ShiftJisInput, ACtrlZEndsTheTextAndWhatFollowsIsPointedOut) {
  const std::string read_end(128 * 1024 - 1, 'a');
  const std::string rest = test::temp_file("more\n");
  const struct {
    const char* name;
    std::string input;
    std::string files;
    const char* message;  // after "program: ", or "" for none
  } cases[] = {
      {"nothing after it", "a\n\x82\xA0\x1a", "", ""},
      {"text after it",
       "a\nb\x1a"
       "c\n",
       "", "line 2"},
      {"text in the next read",
       read_end + "\x1a"
                  "c",
       "", "line 1"},
      {"another file after it", "a\x1a", " - " + rest, "line 1"},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      const test::command_result r =
          test::run_command(std::string(p.path) + " -s 9" + c.files, c.input);
      EXPECT_EQ(r.status, 0) << p.name << ": " << c.name;
      EXPECT_EQ(r.err, *c.message ? std::string(p.name) + ": " + c.message +
                                        ": the input ends at a Ctrl-Z (0x1A); what follows is "
                                        "not read\n"
                                  : "")
          << p.name << ": " << c.name;
      EXPECT_TRUE(r.out == render_document(p.settings, 9, c.input)) << p.name << ": " << c.name;
    }
  }
  std::remove(rest.c_str());
}

TEST(ClockSeed, IsTheSeedOfTheCurrentSecond) {
  std::time_t before = std::time(nullptr);
  std::uint16_t seed = clock_seed();
  std::time_t after = std::time(nullptr);
  EXPECT_TRUE(seed == seed_of_second(before) || seed == seed_of_second(after))
      << seed << " from the seconds " << before << " to " << after;
}

}  // namespace
}  // namespace snipt
