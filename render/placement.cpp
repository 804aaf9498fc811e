// Glyph placement.
#include "render/placement.h"

#include <string_view>

#include "base/output.h"
#include "driver/run_state.h"
#include "render/clip_patch.h"
#include "render/styles.h"

namespace snipt {
namespace {

// Room for the longest fragment of one glyph.
constexpr std::size_t max_fragment_bytes = 1024;

// By the draw modulo 7: 10 times the draw when that is at least 30, else 10.
// A table, as a branch on a random draw would be mispredicted half the time.
int draw_glyph_size(rand15& random) {
  static constexpr int sizes[7] = {10, 10, 10, 30, 40, 50, 60};
  return sizes[draw(random) % 7];
}

}  // namespace

void emit_translate(output_buffer& out, std::int64_t x, std::int64_t y) {
  out.put_int(x);
  out.put_byte(' ');
  out.put_int(y);
  out.put(" tr\r\n");
}

void place_glyph(run_state& run, std::uint16_t code) {
  // The first four draws come from a copy of the generator, as the stores
  // into the output could otherwise change its state for all the compiler
  // knows, and each draw would wait for a store and a reload.
  rand15 random = run.random;
  const int size = draw_glyph_size(random);
  const int a = static_cast<int>(draw(random) % (run.settings.vertical_writing == 0 ? 6 : 4));
  const int b = static_cast<int>(draw(random) % (run.settings.vertical_writing == 0 ? 4 : 6));
  const int tilt = static_cast<int>(draw(random) % 8) - 4;  // -4 to +3 degrees
  run.random = random;
  output_buffer& out = run.out;
  out.reserve(max_fragment_bytes);
  out.put("gs\r\n");
  // The origin is the centre of the patch: half a size after the pen along
  // the line, with up to 3 points of jitter across it.
  const layout_state& layout = run.layout;
  if (run.settings.vertical_writing == 0) {
    emit_translate(out, layout.pen_x + size / 2 + b, layout.pen_y + a - 3);
  } else {
    emit_translate(out, layout.pen_x + b - 3, layout.pen_y - a - size / 2);
  }
  out.put_int(tilt);
  out.put(" rotate\r\n");
  emit_clip_patch(run, size);
  draw_glyph(run, code, size);
  out.put("gr\r\n\r\n");
  advance_pen(run, size);
}

void advance_pen(run_state& run, int size) {
  int step = static_cast<int>(draw(run.random) % 10) + size / 3 + size;
  if (run.settings.vertical_writing == 0) {
    run.layout.pen_x += step;
  } else {
    run.layout.pen_y -= step;
  }
}

}  // namespace snipt
