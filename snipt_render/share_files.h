// Where snipt-render's own files are: the PostScript files and the font map
// beside the program's real path, and the font map a user may put in their
// place without editing files that an upgrade replaces.
#ifndef SNIPT_SNIPT_RENDER_SHARE_FILES_H_
#define SNIPT_SNIPT_RENDER_SHARE_FILES_H_

#include <optional>
#include <string>

namespace snipt_render {

inline constexpr const char* system_font_map = "/etc/snipt/cidfmap";

// The files of share/snipt; the build copies and installs the same list,
// SNIPT_SHARE_FILES in CMakeLists.txt.
inline constexpr const char* font_map_name = "cidfmap";
inline constexpr const char* guard_name = "guard.ps";
inline constexpr const char* prelude_name = "prelude.ps";
inline constexpr const char* font_tables_name = "font_tables.ps";
inline constexpr const char* transparent_name = "transparent.ps";
inline constexpr const char* landscape_name = "landscape.ps";
inline constexpr const char* share_file_names[] = {
    font_map_name, guard_name, prelude_name, font_tables_name, transparent_name, landscape_name};
inline constexpr const char* font_map_variable = "SNIPT_CIDFMAP";

// The directory holding the files of share_file_names for a program whose real path is in
// `program_directory`: share/snipt below it (a build tree) or beside it (an installed tree).
std::optional<std::string> find_share_directory(const std::string& program_directory);

// The font map to use: `from_environment` when it is set and not empty,
// else the system's when that file exists, else the one in `share`.
std::string choose_font_map(const char* from_environment, const std::string& share);

// The font map `name` as an absolute path to a regular file, for gs reads
// it from its own directory (a relative name would lead nowhere) and a
// FIFO or a device would be read without end; otherwise `error` says why
// not.
struct font_map_file {
  std::string path;
  std::string error;  // after "snipt-render: "
};
font_map_file resolve_font_map(const std::string& name);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_SHARE_FILES_H_
