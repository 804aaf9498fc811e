// The fonts a user chooses to stand in for the two that snipt documents ask
// for (--mincho, --gothic): found as a file or by fontconfig name, checked,
// and put into the font map Ghostscript reads ahead of the map's own.
#ifndef SNIPT_SNIPT_RENDER_CHOSEN_FONTS_H_
#define SNIPT_SNIPT_RENDER_CHOSEN_FONTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "snipt_render/font_file.h"
#include "snipt_render/supervisor.h"

namespace snipt_render {

struct chosen_font {
  std::string cidfont;  // Ryumin-Light or GothicBBB-Medium
  font_file font;       // its path absolute
};

// The fonts `mincho` and `gothic` name (empty for the map's own), each a
// file or a fontconfig name looked up through `run`; or the message for
// the first that cannot stand in, which names the font (for a fontconfig
// name, with the file it found) and says which kind works.
std::variant<std::vector<chosen_font>, std::string> choose_fonts(const std::string& mincho,
                                                                 const std::string& gothic,
                                                                 const run_command& run);

// The entries of `caller` (NAME=value) that tell fontconfig where the
// user's configuration and fonts are, after a fixed PATH.
std::vector<std::string> fontconfig_environment(const std::vector<std::string>& caller);

// Runs `job` with its output kept, as fc-match is run; how the run ended
// is left in `ran`.
program_output run_for_output(child_job job, const supervision& setup, supervision_result& ran);

// Runs fc-match as found in `path_variable` with exactly `environment`,
// watched as `setup` says; how the last run ended is left in `last`, which
// must outlive the runner.
run_command fc_match_runner(const std::string& path_variable,
                            const std::vector<std::string>& environment, const supervision& setup,
                            supervision_result& last);

// The font map with `fonts`: their entries, then `map_text`, whose entries
// of the same names they take the place of.
std::string font_map_with(const std::vector<chosen_font>& fonts, std::string_view map_text);

// Writes font_map_with(fonts, the text of the regular file `map`) to the
// new file `target`; the message when it cannot.
std::optional<std::string> write_font_map(const std::string& target, const std::string& map,
                                          const std::vector<chosen_font>& fonts);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_CHOSEN_FONTS_H_
