// The clip patch.
#include "render/clip_patch.h"

#include "driver/output.h"
#include "driver/run_state.h"

namespace snipt {

void emit_clip_patch(run_state& run, int size) {
  int d = size / 10;
  int o = d / 2;
  int r[8];
  for (int& v : r) v = static_cast<int>(draw(run.random) % static_cast<unsigned>(d));
  // Halving truncates toward zero, so a corner pushed out by an odd amount
  // lands one point nearer the centre than one pushed in by the same amount.
  auto out_of = [&](int v) { return (o - v - size) / 2; };
  auto in_of = [&](int v) { return (v - o + size) / 2; };
  // The draws are taken in the order r1 to r8 but written corner by corner,
  // x before y: P1 lower left, P2 lower right, P3 upper right, P4 upper left.
  const int corners[8] = {out_of(r[1]), out_of(r[0]), in_of(r[7]),  out_of(r[6]),
                          in_of(r[5]),  in_of(r[4]),  out_of(r[3]), in_of(r[2])};
  output_buffer& out = run.out;
  out.put("np ");
  static constexpr const char* after[8] = {" ", " mv ", " ", " ln ", " ", " ln ", " ", " ln "};
  for (int i = 0; i < 8; ++i) {
    out.put_int(corners[i]);
    out.put(after[i]);
  }
  out.put("cp clip\r\n");
}

}  // namespace snipt
