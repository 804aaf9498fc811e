// The process around a document: seeds from the clock, reads standard input,
// writes standard output, reports failures on standard error.
#ifndef SNIPT_DRIVER_RUN_H_
#define SNIPT_DRIVER_RUN_H_

#include <cstdint>

#include "base/build_settings.h"

namespace snipt {

// The seed of a run started now: the low 16 bits of the clock in seconds.
std::uint16_t clock_seed();

// Writes the document for input_fd to output_fd and returns the exit status:
// 0, or 1 after a read or write failure, reported as "program: ..." on
// standard error.
int run_program(const build_settings& settings, const char* program, std::uint16_t seed,
                int input_fd, int output_fd);

}  // namespace snipt

#endif  // SNIPT_DRIVER_RUN_H_
