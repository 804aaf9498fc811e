// SOURCE_DATE_EPOCH values: what counts as a number of seconds.
#include "driver/environment.h"

#include <gtest/gtest.h>

#include <optional>

namespace snipt {
namespace {

// The largest case is 2^64 - 1, and one more is out of range for the conversion. "1735689600s",
// "1.5" and "1\n" begin with a valid number and fail only because the conversion stops before the
// end of the value. Comparing optionals keeps a parsed 0 apart from no value.
TEST(Environment, EpochSecondsAreANonNegativeDecimalOfAtMost64Bits) {
  const struct {
    const char* name;
    std::string_view value;
    std::optional<std::uint64_t> seconds;
  } cases[] = {
      {"zero", "0", 0},
      {"a date", "1735689600", 1735689600},
      {"leading zeros", "007", 7},
      {"the largest", "18446744073709551615", UINT64_MAX},
      {"empty", "", std::nullopt},
      {"not a number", "yesterday", std::nullopt},
      {"negative", "-1", std::nullopt},
      {"past 64 bits", "18446744073709551616", std::nullopt},
      {"trailing letters", "1735689600s", std::nullopt},
      {"fraction", "1.5", std::nullopt},
      {"plus sign", "+1", std::nullopt},
      {"leading space", " 1", std::nullopt},
      {"trailing newline", "1\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_epoch_seconds(c.value), c.seconds) << c.name;
}

}  // namespace
}  // namespace snipt
