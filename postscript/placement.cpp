// Glyph placement.
#include "postscript/placement.h"

#include <array>
#include <string_view>

#include "base/output.h"
#include "base/rand15.h"
#include "postscript/clip_patch.h"
#include "postscript/glyph_sizes.h"
#include "postscript/styles.h"

namespace snipt {
namespace {

// Room for the longest fragment of one glyph: its frame of "gs", the
// translation and the tilt (numbers of up to 20 bytes) and "gr" with the
// empty line, then the clip patch and the style.
constexpr std::size_t fragment_frame_bytes = 4 + (20 + 1 + 20 + 5) + (20 + 9) + 6;
constexpr std::size_t max_fragment_bytes = 1024;
static_assert(fragment_frame_bytes + max_clip_patch_bytes + max_style_bytes <= max_fragment_bytes);
static_assert(max_fragment_bytes <= output_buffer::max_reserve);

// A drawn size: its index, its half in points, the pen step after it less
// the step's random part, and how far its patch may reach from its centre.
struct glyph_size {
  std::size_t index;
  std::int64_t half;
  std::int64_t step;
  std::int64_t reach;
};

// A table, as a branch on a random draw would be mispredicted half the time.
const glyph_size& draw_glyph_size(rand15& random) {
  static constexpr auto sizes = [] {
    std::array<glyph_size, std::size(size_by_draw)> by_draw{};
    for (std::size_t r = 0; r < by_draw.size(); ++r) {
      const int points = size_by_draw[r];
      const std::size_t index = size_index_of(points);
      by_draw[r] = {index, points / 2, points / 3 + points, patch_reach(index)};
    }
    return by_draw;
  }();
  return sizes[draw(random) % sizes.size()];
}

// Moves the pen to where the breaker says when the glyph's patch would
// reach past its far limit. Out of line, so that placing glyphs with no line
// breaker pays for one test alone.
[[gnu::noinline]] void break_line_before(glyph_writer& w, const glyph_size& size,
                                         std::int64_t x_jitter, std::int64_t y_jitter) {
  const point& along = w.geo.along;
  const std::int64_t centre_x = w.pen.x + along.x * size.half + x_jitter;
  const std::int64_t centre_y = w.pen.y + along.y * size.half + y_jitter;
  const line_breaker& breaker = w.breaker;
  if (along.x * centre_x + along.y * centre_y + size.reach > breaker.far_limit) {
    w.pen = breaker.start_next_line(breaker.context, w.pen);
  }
}

// The cosine and sine of each tilt, -4 to +3 degrees, as tables: the C
// library's would link in libm for these eight values.
constexpr double tilt_cos[8] = {
    0.9975640502598242,  0.99862953475457383, 0.99939082701909576, 0.99984769515639127, 1,
    0.99984769515639127, 0.99939082701909576, 0.99862953475457383};
constexpr double tilt_sin[8] = {
    -0.069756473744125302, -0.052335956242943835, -0.034899496702500969, -0.017452406437283512, 0,
    0.017452406437283512,  0.034899496702500969,  0.052335956242943835};

// Whether every corner of the patch the clip draws of `random` make, turned
// by the tilt, lies past the paper's end along the line, or on it. The patch
// is convex, so it lies there whole.
[[gnu::noinline]] bool lies_past_paper(const geometry& geo, std::int64_t centre_along, int tilt,
                                       rand15 random, std::size_t size_index) {
  const std::array<int, 8> corners = clip_patch_corners(random, size_index);
  const double c = tilt_cos[tilt + 4];
  const double s = tilt_sin[tilt + 4];
  for (std::size_t i = 0; i < corners.size(); i += 2) {
    const double x = corners[i] * c - corners[i + 1] * s;
    const double y = corners[i] * s + corners[i + 1] * c;
    const double along =
        static_cast<double>(geo.along.x) * x + static_cast<double>(geo.along.y) * y;
    if (static_cast<double>(centre_along) + along < geo.paper_end) return false;
  }
  return true;
}

}  // namespace

void place_glyph(glyph_writer& w, std::uint16_t code) {
  output_buffer& out = w.out;
  rand15& random = w.random;
  point& pen = w.pen;
  const geometry& geo = w.geo;
  // The first four draws come from a copy of the generator, as the stores
  // into the output could otherwise change its state for all the compiler
  // knows, and each draw would wait for a store and a reload.
  rand15 local = random;
  const glyph_size& size = draw_glyph_size(local);
  const std::int64_t y_jitter = geo.y_jitter.of(draw(local));
  const std::int64_t x_jitter = geo.x_jitter.of(draw(local));
  const int tilt = static_cast<int>(draw(local) % 8) - 4;  // -4 to +3 degrees
  random = local;
  if (w.breaker.start_next_line != nullptr) [[unlikely]] {
    break_line_before(w, size, x_jitter, y_jitter);
  }
  // The origin is the centre of the patch, half a size along the line from
  // the pen.
  const std::int64_t x = pen.x + geo.along.x * size.half + x_jitter;
  const std::int64_t y = pen.y + geo.along.y * size.half + y_jitter;
  // Past the paper's end by more than the patch's reach, a patch lies off
  // it whole; nearer, its corners tell.
  const std::int64_t centre_along = geo.along.x * x + geo.along.y * y;
  if (centre_along > geo.paper_end_whole) [[unlikely]] {
    w.ran_off += centre_along - size.reach > geo.paper_end_whole ||
                 lies_past_paper(geo, centre_along, tilt, random, size.index);
  }
  out.reserve(max_fragment_bytes);
  out.put("gs\r\n", x, " ", y, " tr\r\n", tilt, " rotate\r\n");
  emit_clip_patch(out, random, size.index);
  draw_glyph(out, random, w.templates, code, size.index);
  out.put("gr\r\n\r\n");
  const std::int64_t step = static_cast<std::int64_t>(draw(random) % 10) + size.step;
  pen.x += geo.along.x * step;
  pen.y += geo.along.y * step;
}

void leave_gap(glyph_writer& w, int spaces) {
  constexpr std::int64_t space_width = 17;
  w.pen.x += w.geo.along.x * space_width * spaces;
  w.pen.y += w.geo.along.y * space_width * spaces;
}

}  // namespace snipt
