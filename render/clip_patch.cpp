// The clip patch.
#include "render/clip_patch.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/output.h"
#include "base/rand15.h"

namespace snipt {
namespace {

// A small glyph's jitter is each draw modulo 1, always 0: its patch is the
// plain square.
constexpr std::string_view square_patch_line = "np -5 -5 mv 5 -5 ln 5 5 ln -5 5 ln cp clip\r\n";
static_assert(square_patch_line.size() <= max_clip_patch_bytes);

// One corner coordinate is (o - r - size) / 2 for a corner pushed out and
// (r - o + size) / 2 for one pushed in; as halving truncates toward zero both
// lie (size - o + r) / 2 points from the centre, 14 to 31 for the large
// sizes. So the line is a fixed pattern, with the signs in place and two
// digits to fill for each draw.
template <int size>
void emit_jittered_patch(output_buffer& out, rand15& random) {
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
  static_assert(pattern.size() <= max_clip_patch_bytes);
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
  char* line = out.take(pattern.size());
  std::memcpy(line, pattern.data(), pattern.size());
  // A local generator, so that the stores into the line do not make the
  // compiler reload it for every draw.
  rand15 local = random;
  for (std::size_t at : digits_at) {
    std::memcpy(line + at, digits_for_draw[draw(local) % d].data(), 2);
  }
  random = local;
}

}  // namespace

void emit_clip_patch(output_buffer& out, rand15& random, int size) {
  switch (size) {
    case 30:
      return emit_jittered_patch<30>(out, random);
    case 40:
      return emit_jittered_patch<40>(out, random);
    case 50:
      return emit_jittered_patch<50>(out, random);
    case 60:
      return emit_jittered_patch<60>(out, random);
    default:  // 10, the one other size a glyph has
      static constexpr rand15_jump eight_draws = jump_of_draws(8);
      skip(random, eight_draws);
      out.put(square_patch_line);
  }
}

}  // namespace snipt
