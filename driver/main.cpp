// The entry of snipt and sniptv, which differ only in the writing direction
// they are built with. Arguments are ignored, but pointed out.
#include "driver/run.h"

int main(int argc, char**) {
  const snipt::build_settings settings{SNIPT_VERTICAL_WRITING, 1};
  return snipt::run_process(settings, SNIPT_PROGRAM_NAME, argc - 1);
}
