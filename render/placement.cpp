// Glyph placement.
#include "render/placement.h"

#include <cstring>
#include <string_view>

#include "base/output.h"
#include "base/rand15.h"
#include "render/clip_patch.h"
#include "render/styles.h"

namespace snipt {
namespace {

// Room for the longest fragment of one glyph: its frame of "gs", the
// translation and the tilt (numbers of up to 20 bytes) and "gr" with the
// empty line, then the clip patch and the style.
constexpr std::size_t fragment_frame_bytes = 4 + (20 + 1 + 20 + 5) + (20 + 9) + 6;
constexpr std::size_t max_fragment_bytes = 1024;
static_assert(fragment_frame_bytes + max_clip_patch_bytes + max_style_bytes <= max_fragment_bytes);
static_assert(max_fragment_bytes <= output_buffer::max_reserve);

// A glyph's size in points, with its half, the pen step after it less the
// step's random part, and how far its patch may reach from its centre.
struct glyph_size {
  int points;
  std::int64_t half;
  std::int64_t step;
  std::int64_t reach;
};

// A corner of the clip patch lies at most (size - o + d - 1) / 2 from the
// centre in x and in y, d being size / 10 and o half of d (the square of a
// small glyph: 5); turned by the tilt, at most 4 degrees, a corner moves out
// by up to cos 4 + sin 4 < 1.0674 of that.
constexpr std::int64_t patch_reach(int points) {
  const int d = points / 10;
  const int corner = points < 20 ? 5 : (points - d / 2 + d - 1) / 2;
  return (corner * 10674 + 9999) / 10000;
}

constexpr glyph_size size_of(int points) {
  return {points, points / 2, points / 3 + points, patch_reach(points)};
}

// By the draw modulo 7: 10 times the draw when that is at least 30, else 10.
// A table, as a branch on a random draw would be mispredicted half the time.
const glyph_size& draw_glyph_size(rand15& random) {
  static constexpr glyph_size sizes[7] = {size_of(10), size_of(10), size_of(10), size_of(30),
                                          size_of(40), size_of(50), size_of(60)};
  return sizes[draw(random) % 7];
}

// Starts the next line when the glyph's patch would reach past the far
// limit. Out of line, so that placing glyphs with no line breaker pays for
// one test alone.
[[gnu::noinline]] void break_line_before(glyph_writer& w, const glyph_size& size,
                                         std::int64_t x_jitter, std::int64_t y_jitter) {
  const point& along = w.geo.along;
  const std::int64_t centre_x = w.pen.x + along.x * size.half + x_jitter;
  const std::int64_t centre_y = w.pen.y + along.y * size.half + y_jitter;
  if (along.x * centre_x + along.y * centre_y + size.reach > w.far_limit) {
    w.break_line(w.context);
  }
}

}  // namespace

void emit_translate(output_buffer& out, std::int64_t x, std::int64_t y) {
  char* p = output_buffer::format_int(out.cursor(), x);
  *p++ = ' ';
  p = output_buffer::format_int(p, y);
  std::memcpy(p, " tr\r\n", 5);
  out.advance_to(p + 5);
}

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
  if (w.break_line != nullptr) [[unlikely]] {
    break_line_before(w, size, x_jitter, y_jitter);
  }
  out.reserve(max_fragment_bytes);
  out.put("gs\r\n");
  // The origin is the centre of the patch, half a size along the line from
  // the pen.
  emit_translate(out, pen.x + geo.along.x * size.half + x_jitter,
                 pen.y + geo.along.y * size.half + y_jitter);
  out.put_int(tilt);
  out.put(" rotate\r\n");
  emit_clip_patch(out, random, size.points);
  draw_glyph(out, random, w.templates, code, size.points);
  out.put("gr\r\n\r\n");
  const std::int64_t step = static_cast<std::int64_t>(draw(random) % 10) + size.step;
  pen.x += geo.along.x * step;
  pen.y += geo.along.y * step;
}

}  // namespace snipt
