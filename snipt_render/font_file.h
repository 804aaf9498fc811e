// The fonts a user may choose to stand in for the two that snipt documents
// ask for: whether Ghostscript can take a font file as a CIDFont through its
// font map, and the file a fontconfig name stands for.
//
// Ghostscript makes a CIDFont of a TrueType file (glyf outlines, alone or in
// a collection) by way of its Windows character map, the first it finds of
// Symbol, Unicode (encoding 1) ... UCS-4 (encoding 10); it does not take CFF
// outlines this way, nor a character map of another platform.
#ifndef SNIPT_SNIPT_RENDER_FONT_FILE_H_
#define SNIPT_SNIPT_RENDER_FONT_FILE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace snipt_render {

struct font_file {
  std::string path;
  std::uint32_t subfont = 0;  // the font's number in a collection
  bool operator==(const font_file&) const = default;
};

// Up to `size` bytes of the file from `offset`, fewer where the file ends.
using read_at = std::function<std::string(std::uint64_t offset, std::size_t size)>;

// Nothing when the font read through `read` (in a collection, font number
// `subfont`) can stand in: TrueType outlines and a Unicode character map
// with glyphs for U+3042 and U+6F22. Otherwise the message for the user,
// which begins with `name` and says which kind of font works.
std::optional<std::string> font_problem(std::string_view name, std::uint32_t subfont,
                                        const read_at& read);

// font_problem for the regular file at font.path, also when it cannot be
// read.
std::optional<std::string> check_font_file(std::string_view name, const font_file& font);

// What a program wrote on its standard output, and how it ended.
struct program_output {
  int spawn_error = 0;  // errno when it could not be started
  int status = -1;      // its exit status, or -1 when it died of a signal
  std::string out;
};
using run_command = std::function<program_output(const std::vector<std::string>& argv)>;

// The arguments after the program name for fc-match to name the file of
// the best font for `name` and its number in its file.
std::vector<std::string> fc_match_arguments(const std::string& name);

// The font that fc-match's `result` names for `name`, or the message.
std::variant<font_file, std::string> parse_fc_match(const std::string& name,
                                                    const program_output& result);

// The font an option's argument chooses: a file when it has a slash or
// there is a file of that name, else a fontconfig name looked up with fc-match
// through `run` (given fc_match_arguments).
std::variant<font_file, std::string> find_font(const std::string& argument, const run_command& run);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_FONT_FILE_H_
