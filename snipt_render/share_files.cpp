// Where snipt-render's own files are.
#include "snipt_render/share_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace snipt_render {
namespace {

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<std::string> find_share_directory(const std::string& program_directory) {
  // A program in /b with a full /b/share/snipt gets that; one in /usr/bin usually ends at
  // /usr/bin/../share/snipt. A directory lacking even one of the files is passed over.
  for (const char* below : {"/share/snipt", "/../share/snipt"}) {
    std::string dir = program_directory + below;
    bool all = true;
    for (const char* name : share_file_names) all = all && is_file(dir + "/" + name);
    if (all) return dir;
  }
  return std::nullopt;
}

std::string choose_font_map(const char* from_environment, const std::string& share) {
  // Returned without a look at the file, so a wrong name is not quietly replaced by a default.
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  if (is_file(system_font_map)) return system_font_map;
  return share + "/" + font_map_name;
}

font_map_file resolve_font_map(const std::string& name) {
  // With a null buffer realpath allocates the result, which is why it is copied into `file` and
  // then freed.
  char* real = realpath(name.c_str(), nullptr);
  if (real == nullptr) return {"", "font map not found: " + name};
  font_map_file file{real, ""};
  std::free(real);
  struct stat st;
  if (stat(file.path.c_str(), &st) != 0 || access(file.path.c_str(), R_OK) != 0)
    return {"", "font map not found: " + name};
  if (!S_ISREG(st.st_mode)) return {"", "font map is not a regular file: " + name};
  return file;
}

}  // namespace snipt_render
