// Where snipt-render's own files are.
#include "snipt_render/share_files.h"

#include <sys/stat.h>

namespace snipt_render {
namespace {

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<std::string> find_share_directory(const std::string& program_directory) {
  for (const char* below : {"/share/snipt", "/../share/snipt"}) {
    std::string dir = program_directory + below;
    if (is_file(dir + "/cidfmap") && is_file(dir + "/guard.ps") && is_file(dir + "/prelude.ps") &&
        is_file(dir + "/transparent.ps"))
      return dir;
  }
  return std::nullopt;
}

std::string choose_font_map(const char* from_environment, const std::string& share) {
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  if (is_file(system_font_map)) return system_font_map;
  return share + "/cidfmap";
}

}  // namespace snipt_render
