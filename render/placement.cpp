// Glyph placement.
#include "render/placement.h"

#include <string_view>

#include "driver/output.h"
#include "driver/run_state.h"
#include "render/clip_patch.h"
#include "render/styles.h"

namespace snipt {
namespace {

// Room for the longest fragment of one glyph.
constexpr std::size_t max_fragment_bytes = 1024;

int draw_glyph_size(rand15& random) {
  int r = static_cast<int>(draw(random) % 7);
  return r >= 3 ? 10 * r : 10;
}

}  // namespace

void emit_translate(output_buffer& out, std::int64_t x, std::int64_t y) {
  out.put_int(x);
  out.put_byte(' ');
  out.put_int(y);
  out.put(" tr\r\n");
}

void place_glyph(run_state& run, std::uint16_t code) {
  output_buffer& out = run.out;
  out.reserve(max_fragment_bytes);
  int size = draw_glyph_size(run.random);
  out.put("gs\r\n");
  // The origin is the centre of the patch: half a size after the pen along
  // the line, with up to 3 points of jitter across it.
  const layout_state& layout = run.layout;
  if (run.settings.vertical_writing == 0) {
    int a = static_cast<int>(draw(run.random) % 6);
    int b = static_cast<int>(draw(run.random) % 4);
    emit_translate(out, layout.pen_x + size / 2 + b, layout.pen_y + a - 3);
  } else {
    int a = static_cast<int>(draw(run.random) % 4);
    int b = static_cast<int>(draw(run.random) % 6);
    emit_translate(out, layout.pen_x + b - 3, layout.pen_y - a - size / 2);
  }
  // A tilt of -4 to +3 degrees.
  out.put_int(static_cast<int>(draw(run.random) % 8) - 4);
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
