// The command line of snipt and sniptv, read the way getopt_long reads it:
// short options (clustered, -s5 or -s 5), long ones (--seed=5 or --seed 5,
// or any unambiguous beginning of the name), "--" ending the options, and
// the other arguments, wherever they stand, the files to read.
#ifndef SNIPT_DRIVER_OPTIONS_H_
#define SNIPT_DRIVER_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "postscript/paper.h"

namespace snipt {

struct options {
  std::optional<std::string> encoding;  // -E NAME, -u for UTF-8: the input is decoded
  bool full_width = false;              // -f: single-byte characters are drawn too
  bool wrap = false;                    // -w: every patch keeps 12 pt inside the paper: lines wrap
  bool landscape = false;               // -l
  const paper* sheet = &a4_paper;       // -p NAME
  bool help = false;                    // -h: the usage, and nothing else
  bool version = false;                 // -V: the version, and nothing else
  std::optional<std::uint16_t> seed;    // -s N: the low 16 bits of N
  std::vector<std::string> files;       // in order; "-" is standard input
};

struct parsed_options {
  options opts;
  std::string error;  // a usage error, without the program name, or ""
};

// Reads argv[1] to argv[argc - 1]. The first -h or -V ends the reading, as
// both leave the rest unused.
parsed_options parse_options(int argc, const char* const* argv);

// The text of --help for a program of this name; vertical says it sets
// columns.
std::string usage_text(const char* program, bool vertical);

}  // namespace snipt

#endif  // SNIPT_DRIVER_OPTIONS_H_
