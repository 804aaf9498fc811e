// The command line of snipt-render: what to render, where to, and the limits
// of one run.
#ifndef SNIPT_SNIPT_RENDER_COMMAND_LINE_H_
#define SNIPT_SNIPT_RENDER_COMMAND_LINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace snipt_render {

enum class output_kind { pdf, png, svg };

struct options {
  std::string input;   // "-" for standard input
  std::string output;  // empty for standard output
  // From the output's extension; none when it has neither, which only a
  // stream such as /dev/stdout may lack.
  std::optional<output_kind> kind = output_kind::pdf;
  int dpi = 150;
  std::optional<std::uint64_t> timeout_seconds;
  std::optional<std::uint64_t> max_pages;
  std::optional<std::uint64_t> max_memory_mib;
  bool transparent = false;  // PNG pages on transparent paper
  // The fonts standing in for Ryumin-Light and GothicBBB-Medium, each a
  // file or a fontconfig name; empty for the font map's own.
  std::string mincho;
  std::string gothic;
  // Processes that render PNG and SVG pages at once; none for the default.
  std::optional<std::uint64_t> jobs;
};

// The most processes -j may ask for.
inline constexpr std::uint64_t max_jobs = 64;

enum class request { render, help, version };

struct parsed {
  request what = request::render;
  options opts;
};

// A command line that cannot be used: the message after "snipt-render: ".
struct usage_error {
  std::string message;
};

// Parses the arguments after the program name. Options and the file may
// come in any order; "--" ends the options.
std::variant<parsed, usage_error> parse_command_line(const std::vector<std::string>& args);

// The kind an output name asks for, from its extension in either case.
std::optional<output_kind> kind_of_output(const std::string& name);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_COMMAND_LINE_H_
