// Starting Ghostscript: the environment and command line it gets, and a
// process that is sealed off from the caller and dies with snipt-render.
//
// posix_spawn cannot run code in the child, so the child is snipt-render
// itself started as a launcher (argv[0] is launcher_name): it asks for
// SIGKILL when its parent dies, applies the address-space limit, enters the
// work directory and executes gs, which keeps the death signal.
#ifndef SNIPT_SNIPT_RENDER_GS_PROCESS_H_
#define SNIPT_SNIPT_RENDER_GS_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace snipt_render {

inline constexpr const char* launcher_name = "snipt-render:gs-launcher";

// The descriptor number gs inherits the status channel on.
inline constexpr int status_descriptor = 3;

struct gs_job {
  std::string gs;                 // absolute path of the gs program
  std::vector<std::string> args;  // its arguments, after argv[0]
  std::vector<std::string> environment;
  std::string directory;  // its working directory
  int input = -1;         // becomes its standard input
  int status = -1;        // becomes descriptor status_descriptor
  std::optional<std::uint64_t> address_space_bytes;
};

// The whole environment gs runs with: TMPDIR its own directory, a fixed
// PATH and the C locale; nothing of the caller's.
std::vector<std::string> gs_environment(const std::string& temporary_directory);

// The absolute path of `name` found in `path` (a PATH value), if executable.
std::optional<std::string> find_program(const std::string& name, const std::string& path);

// Starts gs in a process group of its own with the job's environment and
// only these descriptors: the document on 0, /dev/null on 1, standard
// error shared on 2, the status channel on 3. Returns its pid, or the errno
// of the failure.
struct spawn_result {
  pid_t pid = -1;
  int error = 0;
};
spawn_result spawn_gs(const gs_job& job, const std::string& self);

// Writes to the pipe to a child without dying of SIGPIPE when the child is
// gone: the signal that write raises is taken back; one from elsewhere stays.
ssize_t write_to_child(int fd, const char* data, std::size_t size);

// The launcher's side: argv as spawn_gs made it. Returns only on failure,
// with the exit status to use.
int run_launcher(int argc, char** argv);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_GS_PROCESS_H_
