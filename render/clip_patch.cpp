// The clip patch.
#include "render/clip_patch.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/output.h"
#include "driver/run_state.h"

namespace snipt {
namespace {

// A small glyph's jitter is each draw modulo 1, always 0: its patch is the
// plain square.
constexpr std::string_view square_patch_line = "np -5 -5 mv 5 -5 ln 5 5 ln -5 5 ln cp clip\r\n";

// The generator's step is affine modulo 2^32, and so is any number of steps:
// n draws take x to m x + c, where c is where they take 0 and m + c where
// they take 1.
struct generator_jump {
  std::uint32_t multiplier;
  std::uint32_t increment;
};

generator_jump jump_of_draws(int n) {
  rand15 from_zero{0};
  rand15 from_one{1};
  for (int i = 0; i < n; ++i) {
    draw(from_zero);
    draw(from_one);
  }
  return {from_one.state - from_zero.state, from_zero.state};
}

const generator_jump eight_draws = jump_of_draws(8);

// One corner coordinate is (o - r - size) / 2 for a corner pushed out and
// (r - o + size) / 2 for one pushed in; as halving truncates toward zero both
// lie (size - o + r) / 2 points from the centre, 14 to 31 for the large
// sizes. So the line is a fixed pattern, with the signs in place and two
// digits to fill for each draw.
template <int size>
void emit_jittered_patch(run_state& run) {
  constexpr unsigned d = size / 10;
  constexpr int o = d / 2;
  static_assert((size - o) / 2 >= 10 && (size - o + static_cast<int>(d) - 1) / 2 <= 99);
  static constexpr auto digits_for_draw = [] {
    std::array<std::array<char, 2>, d> digits{};
    for (unsigned r = 0; r < d; ++r) {
      int distance = (size - o + static_cast<int>(r)) / 2;
      digits[r] = {static_cast<char>('0' + distance / 10), static_cast<char>('0' + distance % 10)};
    }
    return digits;
  }();
  static constexpr std::string_view pattern =
      "np -00 -00 mv 00 -00 ln 00 00 ln -00 00 ln cp clip\r\n";
  // The draws r1 to r8 are taken in that order but written corner by corner,
  // x before y: P1 lower left (r2, r1), P2 lower right (r8, r7), P3 upper
  // right (r6, r5), P4 upper left (r4, r3). The pattern's "00"s in order are
  // P1x, P1y, P2x, ... P4y; where each draw's digits go:
  static constexpr auto digits_at = [] {
    constexpr std::size_t slot_of_draw[8] = {1, 0, 7, 6, 5, 4, 3, 2};
    std::array<std::size_t, 8> slot_at{};
    std::size_t at = pattern.find("00");
    for (std::size_t& slot : slot_at) {
      slot = at;
      at = pattern.find("00", at + 2);
    }
    std::array<std::size_t, 8> at_of_draw{};
    for (std::size_t r = 0; r < 8; ++r) at_of_draw[r] = slot_at[slot_of_draw[r]];
    return at_of_draw;
  }();
  char* line = run.out.take(pattern.size());
  std::memcpy(line, pattern.data(), pattern.size());
  // A local generator, so that the stores into the line do not make the
  // compiler reload it for every draw.
  rand15 random = run.random;
  for (std::size_t at : digits_at) {
    std::memcpy(line + at, digits_for_draw[draw(random) % d].data(), 2);
  }
  run.random = random;
}

}  // namespace

void emit_clip_patch(run_state& run, int size) {
  switch (size) {
    case 30:
      return emit_jittered_patch<30>(run);
    case 40:
      return emit_jittered_patch<40>(run);
    case 50:
      return emit_jittered_patch<50>(run);
    case 60:
      return emit_jittered_patch<60>(run);
    default:  // 10, the one other size a glyph has
      run.random.state = run.random.state * eight_draws.multiplier + eight_draws.increment;
      run.out.put(square_patch_line);
  }
}

}  // namespace snipt
