// The sizes a glyph is drawn in. Placement draws a size and hands its index
// down; the clip patch and the styles keep what they write by that index,
// so that one table here is all there is to the size set.
#ifndef SNIPT_POSTSCRIPT_GLYPH_SIZES_H_
#define SNIPT_POSTSCRIPT_GLYPH_SIZES_H_

#include <array>
#include <cstddef>

namespace snipt {

// A glyph's size in points by a draw modulo the table's length: 10 times the
// draw when that is at least 30, else 10. In rising order.
inline constexpr int size_by_draw[] = {10, 10, 10, 30, 40, 50, 60};

namespace glyph_sizes_detail {

constexpr std::size_t distinct_sizes() {
  std::size_t n = 1;
  for (std::size_t r = 1; r < std::size(size_by_draw); ++r) {
    if (size_by_draw[r] < size_by_draw[r - 1]) return 0;  // not in rising order
    n += size_by_draw[r] != size_by_draw[r - 1];
  }
  return n;
}

}  // namespace glyph_sizes_detail

static_assert(glyph_sizes_detail::distinct_sizes() > 1, "sizes in rising order, a large one too");

// The sizes of the table, each once, smallest first; a size's index is its
// place here.
inline constexpr auto glyph_sizes = [] {
  std::array<int, glyph_sizes_detail::distinct_sizes()> sizes{};
  std::size_t n = 0;
  for (int points : size_by_draw) {
    if (n == 0 || sizes[n - 1] != points) sizes[n++] = points;
  }
  return sizes;
}();

// The smallest size is the small glyph's, set plainly in a plain square; the
// others are the large glyphs', each in every style.
inline constexpr std::size_t small_size_index = 0;
inline constexpr std::size_t large_size_count = glyph_sizes.size() - 1;

// The index of a size of the table, or glyph_sizes.size() for any other.
constexpr std::size_t size_index_of(int points) {
  std::size_t i = 0;
  while (i < glyph_sizes.size() && glyph_sizes[i] != points) ++i;
  return i;
}

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_GLYPH_SIZES_H_
