// The entry of snipt and sniptv, which differ only in the writing direction
// they are built with.
#include "driver/run.h"

int main(int argc, char** argv) {
  const snipt::build_settings settings{snipt::writing_direction::SNIPT_WRITING,
                                       snipt::page_orientation::portrait};
  return snipt::run_process(settings, SNIPT_PROGRAM_NAME, SNIPT_VERSION, argc, argv);
}
