#include "base/rand15.h"

#include <gtest/gtest.h>

namespace snipt {
namespace {

TEST(Rand15, SeededWithOneGivesTheKnownDraws) {
  rand15 r;
  seed_rand15(r, 1);
  for (unsigned expected : {41u, 18467u, 6334u, 26500u, 19169u, 15724u}) {
    EXPECT_EQ(draw(r), expected);
  }
}

TEST(Rand15, UnseededStartsFromOne) {
  rand15 unseeded;
  rand15 seeded;
  seed_rand15(seeded, 1);
  EXPECT_EQ(draw(unseeded), draw(seeded));
}

TEST(Rand15, SeedClearsTheUpperHalfAndDrawsStayFifteenBits) {
  rand15 r;
  r.state = 0xDEADBEEF;
  seed_rand15(r, 0xFFFF);
  EXPECT_EQ(r.state, 0xFFFFu);
  for (int i = 0; i < 1000; ++i) EXPECT_LE(draw(r), 32767u);
}

}  // namespace
}  // namespace snipt
