// The process around a document: seeds from SOURCE_DATE_EPOCH or the clock,
// reads standard input, writes standard output, reports on standard error.
#ifndef SNIPT_DRIVER_RUN_H_
#define SNIPT_DRIVER_RUN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/build_settings.h"
#include "postscript/paper.h"

namespace snipt {

// The seed of a run started now: the low 16 bits of the clock in seconds.
std::uint16_t clock_seed();

// How a run reads its input and sets its lines, beyond the build settings.
struct run_choices {
  std::optional<std::string> encoding;  // of the input, decoded to Shift-JIS
  bool wrap = false;                    // every patch keeps the paper's margins: lines wrap
  bool full_width = false;              // single-byte characters are drawn too
  const paper* sheet = &a4_paper;
  // Read in turn as one text, "-" standing for input_fd; none reads input_fd.
  std::vector<std::string> files;
};

// Writes the document for the input to output_fd and returns the exit
// status: 0, or 1 after a failure to open, read, decode or write, reported
// as "program: ..." on standard error, the document then left without its
// trailer. A pipe on output_fd is grown first, and non-blocking descriptors
// are waited for. A document without wrap whose characters ran off the
// paper says how many on standard error.
int run_program(const build_settings& settings, const char* program, std::uint16_t seed,
                int input_fd, int output_fd, const run_choices& choices = {});

// The whole run of snipt or sniptv from its files or standard input to
// standard output, by its command line: takes the seed from -s,
// else from SOURCE_DATE_EPOCH when it is set, else from the clock. Returns
// the exit status: 0 after --help or --version, 2 for a usage error (an
// encoding iconv does not know among them) or a malformed
// SOURCE_DATE_EPOCH, with nothing written, else as run_program.
int run_process(build_settings settings, const char* program, const char* version, int argc,
                const char* const* argv);

}  // namespace snipt

#endif  // SNIPT_DRIVER_RUN_H_
