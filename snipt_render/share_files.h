// Where snipt-render's own files are: the PostScript files and the font map
// beside the program's real path, and the font map a user may put in their
// place without editing files that an upgrade replaces.
#ifndef SNIPT_SNIPT_RENDER_SHARE_FILES_H_
#define SNIPT_SNIPT_RENDER_SHARE_FILES_H_

#include <optional>
#include <string>

namespace snipt_render {

inline constexpr const char* system_font_map = "/etc/snipt/cidfmap";
inline constexpr const char* font_map_variable = "SNIPT_CIDFMAP";

// The directory holding cidfmap, guard.ps, prelude.ps, transparent.ps and
// landscape.ps for a program whose real path is in `program_directory`:
// share/snipt below it (a build tree) or beside it (an installed tree).
std::optional<std::string> find_share_directory(const std::string& program_directory);

// The font map to use: `from_environment` when it is set and not empty,
// else the system's when that file exists, else the one in `share`.
std::string choose_font_map(const char* from_environment, const std::string& share);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_SHARE_FILES_H_
