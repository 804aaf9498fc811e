// The layout of a run's work directory.
#include "snipt_render/work_layout.h"

#include <sys/stat.h>

#include <cerrno>

namespace snipt_render {

bool work_directory::make(const std::string& parent) {
  if (!directory_.make(parent, "snipt-render")) return false;
  // The two directories are made only once their parent exists, and are open to the owner alone.
  // On failure errno is saved across remove(), whose own system calls could overwrite the error
  // the caller is to see.
  if (mkdir(gs_directory().c_str(), 0700) != 0 || mkdir(map_directory().c_str(), 0700) != 0) {
    int error = errno;
    remove();
    errno = error;
    return false;
  }
  return true;
}

work_directory::~work_directory() { remove(); }

void work_directory::remove() { directory_.remove(); }

std::string pdf_file(const std::string& directory) { return directory + "/" + pdf_name; }

// Numbers are not padded, which matches png_pattern: page 3 is page-3.png.
std::string page_name(std::uint64_t n, output_kind kind) {
  return "page-" + std::to_string(n) + (kind == output_kind::svg ? ".svg" : ".png");
}

std::string page_file(const std::string& directory, std::uint64_t n, output_kind kind) {
  return directory + "/" + page_name(n, kind);
}

}  // namespace snipt_render
