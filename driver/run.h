// The process around a document: seeds from SOURCE_DATE_EPOCH or the clock,
// reads standard input, writes standard output, reports on standard error.
#ifndef SNIPT_DRIVER_RUN_H_
#define SNIPT_DRIVER_RUN_H_

#include <cstdint>

#include "base/build_settings.h"

namespace snipt {

// The seed of a run started now: the low 16 bits of the clock in seconds.
std::uint16_t clock_seed();

// Writes the document for input_fd to output_fd and returns the exit status:
// 0, or 1 after a read or write failure, reported as "program: ..." on
// standard error. A pipe on output_fd is grown first, and non-blocking
// descriptors are waited for.
int run_program(const build_settings& settings, const char* program, std::uint16_t seed,
                int input_fd, int output_fd);

// The whole run of snipt or sniptv from standard input to standard output:
// points out ignored arguments, takes the seed from SOURCE_DATE_EPOCH when
// it is set and from the clock otherwise. Returns the exit status: 2 for a
// malformed SOURCE_DATE_EPOCH, with nothing written, else as run_program.
int run_process(const build_settings& settings, const char* program, int argument_count);

}  // namespace snipt

#endif  // SNIPT_DRIVER_RUN_H_
