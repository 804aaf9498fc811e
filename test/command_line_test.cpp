// The real programs' command line and environment: arguments are pointed
// out and ignored, and SOURCE_DATE_EPOCH stands for the clock or, when it
// is malformed, stops the run before any output.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test/support/render_document.h"
#include "test/test_support.h"

namespace snipt {
namespace {

TEST(CommandLine, ArgumentsAreIgnoredWithAHintAndSourceDateEpochFixesTheSeed) {
  const std::string input = test::example_text();
  const struct {
    const char* name;
    const char* environment;  // assignments before the command
    const char* arguments;
    int status;
    const char* message;                // after "program: ", or "" for none
    std::optional<std::uint16_t> seed;  // of the document written, or none
  } cases[] = {
      {"epoch 0", "SOURCE_DATE_EPOCH=0", "", 0, "", 0},
      {"epoch of a date", "SOURCE_DATE_EPOCH=1735689600", "", 0, "", 1735689600 & 0xFFFF},
      {"epoch past 32 bits", "SOURCE_DATE_EPOCH=4294967297", "", 0, "", 1},
      {"largest epoch", "SOURCE_DATE_EPOCH=18446744073709551615", "", 0, "", 0xFFFF},
      {"arguments", "SOURCE_DATE_EPOCH=65537", " notes.sjis -v", 0,
       "arguments are ignored; the text is read from standard input", 1},
      {"an empty argument", "SOURCE_DATE_EPOCH=2", " ''", 0,
       "arguments are ignored; the text is read from standard input", 2},
      {"empty epoch", "SOURCE_DATE_EPOCH=", "", 2,
       "SOURCE_DATE_EPOCH is not a number of seconds: ", std::nullopt},
      {"epoch not a number", "SOURCE_DATE_EPOCH=now", "", 2,
       "SOURCE_DATE_EPOCH is not a number of seconds: now", std::nullopt},
      {"negative epoch", "SOURCE_DATE_EPOCH=-1", "", 2,
       "SOURCE_DATE_EPOCH is not a number of seconds: -1", std::nullopt},
      {"epoch past 64 bits", "SOURCE_DATE_EPOCH=18446744073709551616", "", 2,
       "SOURCE_DATE_EPOCH is not a number of seconds: 18446744073709551616", std::nullopt},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      test::command_result r =
          test::run_command(std::string(c.environment) + " " + p.path + c.arguments, input);
      EXPECT_EQ(r.status, c.status) << p.name << ": " << c.name;
      EXPECT_EQ(r.err, *c.message ? std::string(p.name) + ": " + c.message + "\n" : "")
          << p.name << ": " << c.name;
      EXPECT_EQ(r.out, c.seed ? render_document(p.settings, *c.seed, input) : "")
          << p.name << ": " << c.name;
    }
  }
}

}  // namespace
}  // namespace snipt
