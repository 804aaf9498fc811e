// The clip patch.
#include "postscript/clip_patch.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/output.h"
#include "base/rand15.h"
#include "postscript/glyph_sizes.h"

namespace snipt {
namespace {

// A small glyph's jitter is each draw modulo 1, always 0: its patch is the
// plain square about its centre.
constexpr std::string_view square_patch_line = "np -5 -5 mv 5 -5 ln 5 5 ln -5 5 ln cp clip\r\n";
static_assert(square_patch_line.size() <= max_clip_patch_bytes);
static_assert(glyph_sizes[small_size_index] == 10);
static_assert(max_corner_distance(small_size_index) == 5);

// A corner of a large glyph's patch lies corner_distance from the centre,
// 14 to 31 points, with its signs fixed by the corner. So the line is a
// fixed pattern, with the signs in place and two digits to fill for each
// draw.
constexpr std::string_view jittered_pattern =
    "np -00 -00 mv 00 -00 ln 00 00 ln -00 00 ln cp clip\r\n";
static_assert(jittered_pattern.size() <= max_clip_patch_bytes);

constexpr unsigned largest_range = corner_draw_range(glyph_sizes.size() - 1);

// What the draws of one size write: a draw modulo range picks the digits.
struct patch_digits {
  // The remainder by a multiply with the rounded-up reciprocal, exact for
  // draws below 2^15, as the range is known only at run time.
  constexpr unsigned remainder(unsigned draw) const {
    const auto quotient = static_cast<unsigned>((draw * reciprocal) >> 32);
    return draw - quotient * range;
  }

  unsigned range = 1;
  std::uint64_t reciprocal = 0;
  std::array<std::array<char, 2>, largest_range> of_remainder{};
};

// By size index; the small size's entry is not used.
constexpr auto patch_digits_by_size = [] {
  std::array<patch_digits, glyph_sizes.size()> by_size{};
  for (std::size_t i = 0; i < by_size.size(); ++i) {
    patch_digits& p = by_size[i];
    p.range = corner_draw_range(i);
    p.reciprocal = (std::uint64_t{1} << 32) / p.range + 1;
    for (unsigned r = 0; r < p.range; ++r) {
      const int distance = corner_distance(i, r);
      p.of_remainder[r] = {static_cast<char>('0' + distance / 10),
                           static_cast<char>('0' + distance % 10)};
    }
  }
  return by_size;
}();

static_assert([] {
  for (std::size_t i = small_size_index + 1; i < glyph_sizes.size(); ++i) {
    // Two digits for every distance.
    if (corner_distance(i, 0) < 10 || max_corner_distance(i) > 99) return false;
    // The reciprocal exceeds 2^32 / range by e / range, so the quotient of a
    // draw x is off by x * e / (range * 2^32), which stays below the 1 /
    // range that would reach the next multiple while x * e < 2^32.
    const patch_digits& p = patch_digits_by_size[i];
    const std::uint64_t e = p.reciprocal * p.range - (std::uint64_t{1} << 32);
    if (32767 * e >= std::uint64_t{1} << 32) return false;
    for (unsigned draw : {0u, p.range - 1, p.range, 32767u}) {
      if (p.remainder(draw) != draw % p.range) return false;
    }
  }
  return true;
}());

// The draws r1 to r8 are taken in that order but written corner by corner,
// x before y: P1 lower left (r2, r1), P2 lower right (r8, r7), P3 upper
// right (r6, r5), P4 upper left (r4, r3). The pattern's "00"s in order are
// P1x, P1y, P2x, ... P4y; where each draw's digits go:
constexpr auto digits_at = [] {
  constexpr std::size_t slot_of_draw[8] = {1, 0, 7, 6, 5, 4, 3, 2};
  std::array<std::size_t, 8> slot_at{};
  std::size_t at = jittered_pattern.find("00");
  for (std::size_t& slot : slot_at) {
    slot = at;
    at = jittered_pattern.find("00", at + 2);
  }
  std::array<std::size_t, 8> at_of_draw{};
  for (std::size_t r = 0; r < 8; ++r) at_of_draw[r] = slot_at[slot_of_draw[r]];
  return at_of_draw;
}();

}  // namespace

std::array<int, 8> clip_patch_corners(rand15 random, std::size_t size_index) {
  unsigned r[8];
  for (unsigned& d : r) d = draw(random) % corner_draw_range(size_index);
  auto out = [size_index](unsigned d) { return -corner_distance(size_index, d); };
  auto in = [size_index](unsigned d) { return corner_distance(size_index, d); };
  return {out(r[1]), out(r[0]), in(r[7]), out(r[6]), in(r[5]), in(r[4]), out(r[3]), in(r[2])};
}

void emit_clip_patch(output_buffer& out, rand15& random, std::size_t size_index) {
  if (size_index == small_size_index) {
    static constexpr rand15_jump eight_draws = jump_of_draws(8);
    skip(random, eight_draws);
    out.put(square_patch_line);
    return;
  }
  const patch_digits& digits = patch_digits_by_size[size_index];
  char* line = out.put(jittered_pattern);
  // A local generator, so that the stores into the line do not make the
  // compiler reload it for every draw.
  rand15 local = random;
  for (std::size_t at : digits_at) {
    std::memcpy(line + at, digits.of_remainder[digits.remainder(draw(local))].data(), 2);
  }
  random = local;
}

}  // namespace snipt
