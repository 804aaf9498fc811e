// The process around a document: seeds from SOURCE_DATE_EPOCH or the clock,
// reads standard input, writes standard output, reports on standard error.
#ifndef SNIPT_DRIVER_RUN_H_
#define SNIPT_DRIVER_RUN_H_

#include <cstdint>

#include "base/build_settings.h"
#include "render/paper.h"

namespace snipt {

// The seed of a run started now: the low 16 bits of the clock in seconds.
std::uint16_t clock_seed();

// How a run reads its input and sets its lines, beyond the build settings.
struct run_choices {
  bool utf8 = false;  // the input is UTF-8, decoded to Shift-JIS
  bool wrap = false;  // every patch keeps the paper's margins: lines wrap
  const paper* sheet = &a4_paper;
};

// Writes the document for input_fd to output_fd and returns the exit status:
// 0, or 1 after a read, decoding or write failure, reported as
// "program: ..." on standard error, the document then left without its
// trailer. A pipe on output_fd is grown first, and non-blocking descriptors
// are waited for. A document without wrap whose characters ran off the
// paper says how many on standard error.
int run_program(const build_settings& settings, const char* program, std::uint16_t seed,
                int input_fd, int output_fd, const run_choices& choices = {});

// The whole run of snipt or sniptv from standard input to standard output,
// by its command line: points out ignored arguments, takes the seed from -s,
// else from SOURCE_DATE_EPOCH when it is set, else from the clock. Returns
// the exit status: 0 after --help or --version, 2 for a usage error or a
// malformed SOURCE_DATE_EPOCH, with nothing written, else as run_program.
int run_process(build_settings settings, const char* program, const char* version, int argc,
                const char* const* argv);

}  // namespace snipt

#endif  // SNIPT_DRIVER_RUN_H_
