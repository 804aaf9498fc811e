// The clock seed: the seed of the current second, and the real programs,
// end to end, seeded by it, so their output must be the core's document for
// one of the seeds of the seconds they ran in.
#include "driver/run.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "base/rand15.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

TEST(Programs, WriteTheCoreDocumentForTheClockSeed) {
  std::string input = test::example_text();
  for (const auto& p : test::real_programs) {
    std::time_t before = std::time(nullptr);
    test::command_result r = test::run_command(p.path, input);
    std::time_t after = std::time(nullptr);
    EXPECT_EQ(r.status, 0) << p.name;
    EXPECT_EQ(test::without_off_paper_note(r.err), "") << p.name;
    EXPECT_TRUE(test::is_clock_seeded_document(p.settings, before, after, input, r.out))
        << p.name << ": output is no seed's document between " << before << " and " << after;
  }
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
