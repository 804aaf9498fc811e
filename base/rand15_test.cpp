#include "base/rand15.h"

#include <gtest/gtest.h>

#include <vector>

namespace snipt {
namespace {

std::vector<unsigned> first_draws(rand15 r, int n) {
  std::vector<unsigned> draws;
  for (int i = 0; i < n; ++i) draws.push_back(draw(r));
  return draws;
}

// Seeds set the lower half of the state and clear the upper half: the draws
// of seed 0xFFFF below are those of the state 0x0000FFFF, and would differ
// for any upper half left over.
TEST(Rand15, SeedsGiveTheKnownDraws) {
  const struct {
    const char* name;
    rand15 generator;
    std::vector<unsigned> draws;
  } cases[] = {
      {"seed 1", rand15(1), {41, 18467, 6334, 26500, 19169, 15724}},
      {"unseeded starts from 1", rand15(), {41, 18467, 6334, 26500}},
      {"seed 0", rand15(0), {38, 7719, 21238, 2437}},
      {"seed 0xFFFF", rand15(0xFFFF), {17440, 23604, 14611, 31702}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_draws(c.generator, static_cast<int>(c.draws.size())), c.draws) << c.name;
  }
}

TEST(Rand15, DrawsStayFifteenBits) {
  rand15 r(0xFFFF);
  for (int i = 0; i < 1000; ++i) EXPECT_LE(draw(r), 32767u);
}

TEST(Rand15, SkipLeavesTheGeneratorWhereTheDrawsWould) {
  for (unsigned n : {0u, 1u, 8u, 1000u}) {
    rand15 drawn(4242);
    for (unsigned i = 0; i < n; ++i) draw(drawn);
    rand15 skipped(4242);
    skip(skipped, jump_of_draws(n));
    EXPECT_EQ(first_draws(skipped, 3), first_draws(drawn, 3)) << n;
  }
}

// 1797724800 is 2026-12-20 00:00:00 UTC, 27431 times 65536 plus 6784.
TEST(SeedOfSecond, IsTheLowSixteenBits) {
  const struct {
    std::int64_t second;
    std::uint16_t seed;
  } cases[] = {{0, 0}, {1, 1}, {65535, 65535}, {65536, 0}, {65537, 1}, {1797724800, 6784}};
  for (const auto& c : cases) EXPECT_EQ(seed_of_second(c.second), c.seed) << c.second;
  EXPECT_EQ(first_draws(rand15(seed_of_second(1797724800)), 3),
            (std::vector<unsigned>{22192, 16108, 2945}));
}

}  // namespace
}  // namespace snipt
