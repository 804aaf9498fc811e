// Publishing finished files: a set of files replaces what stood under
// their names all together or not at all, each keeping the identity of the
// file it replaces (its permission bits; a symbolic link's target is what is
// replaced), and names of the same set beyond the new last one go.
#ifndef SNIPT_SNIPT_RENDER_PUBLISH_H_
#define SNIPT_SNIPT_RENDER_PUBLISH_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace snipt_render {

// Why a placement failed: the message after "snipt-render: ".
struct placement_error {
  std::string message;
};

struct finished_file {
  std::string source;  // made by gs, in its own directory
  std::string target;  // the name the user asked for
};

// Where writing to `name` lands: the file a chain of symbolic links leads
// to, or `name` itself.
std::string resolve_target(const std::string& name);

// The directory part of `name` ("." when there is none, "/" for the root).
std::string directory_of(const std::string& name);

// Each file to its target, staged beside the target first. On any failure,
// or when `stop()` turns true between two renames, every target and every
// name in `stale` is as it was and the error (or an empty message, when
// stopped) is returned. On success the names in `stale` are removed.
std::optional<placement_error> place_all(const std::vector<finished_file>& files,
                                         const std::vector<std::string>& stale,
                                         const std::function<bool()>& stop);

// The descriptor a name such as /dev/stdout, /dev/fd/N or /proc/self/fd/N
// stands for. Opened again by name it would be a new file description:
// written from byte 0 of a file opened for appending, or not opened at all
// on a socket.
std::optional<int> named_descriptor(const std::string& name);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_PUBLISH_H_
