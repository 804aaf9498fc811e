// The state of one run: build settings, random source, layout and output.
// Tests create a fresh one with the seed and the settings they need.
#ifndef SNIPT_DRIVER_RUN_STATE_H_
#define SNIPT_DRIVER_RUN_STATE_H_

#include <cstdint>

#include "base/build_settings.h"
#include "base/output.h"
#include "base/rand15.h"
#include "driver/page_layout.h"
#include "render/styles.h"

namespace snipt {

struct run_state {
  run_state(const build_settings& s, std::uint16_t seed, output_buffer& o)
      : settings(s), templates(make_glyph_templates(s)), out(o) {
    seed_rand15(random, seed);
  }

  build_settings settings;
  glyph_templates templates;
  rand15 random;
  layout_state layout;
  output_buffer& out;
};

}  // namespace snipt

#endif  // SNIPT_DRIVER_RUN_STATE_H_
