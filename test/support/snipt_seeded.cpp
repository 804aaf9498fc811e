// A document with a pinned seed and any build settings, for tests and
// benchmarks: snipt_seeded SEED VERTICAL_WRITING PORTRAIT_PAGE [PAPER [FULL_WIDTH]]
// < in > out
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "driver/run.h"

int main(int argc, char** argv) {
  const snipt::paper* sheet = argc >= 5 ? snipt::find_paper(argv[4]) : &snipt::a4_paper;
  if (argc < 4 || argc > 6 || sheet == nullptr) {
    std::fprintf(stderr,
                 "usage: snipt_seeded SEED VERTICAL_WRITING PORTRAIT_PAGE [PAPER [FULL_WIDTH]]\n");
    return 2;
  }
  // Any value but 0 chooses vertical writing, and 0 a landscape page.
  const snipt::build_settings settings{
      std::atoi(argv[2]) != 0 ? snipt::writing_direction::vertical
                              : snipt::writing_direction::horizontal,
      std::atoi(argv[3]) != 0 ? snipt::page_orientation::portrait
                              : snipt::page_orientation::landscape};
  snipt::run_choices choices;
  choices.sheet = sheet;
  choices.full_width = argc == 6 && std::atoi(argv[5]) != 0;
  return snipt::run_program(settings, "snipt_seeded",
                            static_cast<std::uint16_t>(std::atoi(argv[1])), STDIN_FILENO,
                            STDOUT_FILENO, choices);
}
