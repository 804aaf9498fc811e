// The entry of snipt and sniptv, which differ only in the writing direction
// they are built with. Arguments are ignored.
#include <unistd.h>

#include "driver/run.h"

int main() {
  const snipt::build_settings settings{SNIPT_VERTICAL_WRITING, 1};
  return snipt::run_program(settings, SNIPT_PROGRAM_NAME, snipt::clock_seed(), STDIN_FILENO,
                            STDOUT_FILENO);
}
