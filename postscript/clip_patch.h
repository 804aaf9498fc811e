// The clip patch: a square of the glyph's size about the fragment's origin,
// its four corners pushed in or out by a few points at random.
#ifndef SNIPT_POSTSCRIPT_CLIP_PATCH_H_
#define SNIPT_POSTSCRIPT_CLIP_PATCH_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "postscript/glyph_sizes.h"

namespace snipt {

class output_buffer;
class rand15;

// The draws that push the corners of the patch of the size at this index of
// glyph_sizes are taken modulo this range, a tenth of the size.
constexpr unsigned corner_draw_range(std::size_t size_index) {
  return static_cast<unsigned>(glyph_sizes[size_index] / 10);
}

// How far from the patch's centre, in x and in y, a corner lies for a draw
// r modulo that range: the corner is (o - r - size) / 2 for one pushed out
// and (r - o + size) / 2 for one pushed in, o being half the range, and as
// halving truncates toward zero both lie (size - o + r) / 2 from the centre.
// A small glyph's draws are all 0 and its patch the plain square.
constexpr int corner_distance(std::size_t size_index, unsigned r) {
  const int size = glyph_sizes[size_index];
  const int o = static_cast<int>(corner_draw_range(size_index) / 2);
  return (size - o + static_cast<int>(r)) / 2;
}

// The farthest a corner of the patch lies from its centre, in x and in y.
constexpr int max_corner_distance(std::size_t size_index) {
  return corner_distance(size_index, corner_draw_range(size_index) - 1);
}

// How far, in x and in y, the patch reaches from its centre, in whole
// points: turned by the tilt, at most 4 degrees, a corner moves out by up to
// cos 4 + sin 4 < 1.0674 of its distance.
constexpr std::int64_t patch_reach(std::size_t size_index) {
  return (max_corner_distance(size_index) * 10674 + 9999) / 10000;
}

// The farthest any patch reaches from its centre.
constexpr std::int64_t max_patch_reach() {
  std::int64_t reach = 0;
  for (std::size_t i = 0; i < glyph_sizes.size(); ++i) {
    if (patch_reach(i) > reach) reach = patch_reach(i);
  }
  return reach;
}

// The corners emit_clip_patch writes for the next eight draws of random,
// about the patch's centre, x and y of the lower left, lower right, upper
// right and upper left corner. Slow, for the rare glyph that needs them.
std::array<int, 8> clip_patch_corners(rand15 random, std::size_t size_index);

// The longest line emit_clip_patch writes.
constexpr std::size_t max_clip_patch_bytes = 56;

// Writes the patch of a glyph of the size at this index of glyph_sizes as
// the clipping path; takes eight draws at every size.
// REQUIRES: max_clip_patch_bytes reserved in out.
void emit_clip_patch(output_buffer& out, rand15& random, std::size_t size_index);

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_CLIP_PATCH_H_
