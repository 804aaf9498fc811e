// The entry of snipt and sniptv, which differ only in the writing direction
// they are built with. Arguments are ignored.
#include <unistd.h>

#include "driver/run.h"

int main() {
  const snipt::build_settings settings{snipt::writing_direction::SNIPT_WRITING,
                                       snipt::page_orientation::portrait};
  return snipt::run_program(settings, SNIPT_PROGRAM_NAME, snipt::clock_seed(), STDIN_FILENO,
                            STDOUT_FILENO);
}
