// Starting a child process (gs, pdftocairo, fc-match) sealed off from the
// caller, dying with snipt-render, and the environment gs gets.
//
// posix_spawn cannot run code in the child, so the child is snipt-render
// itself started as a launcher (argv[0] is launcher_name): it asks for
// SIGKILL when its parent dies, applies the address-space limit, enters the
// working directory and executes the program, which keeps the death signal.
#ifndef SNIPT_SNIPT_RENDER_CHILD_PROCESS_H_
#define SNIPT_SNIPT_RENDER_CHILD_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace snipt_render {

inline constexpr const char* launcher_name = "snipt-render:launcher";

struct spawn_request {
  std::string program;            // absolute path
  std::vector<std::string> args;  // its arguments, after argv[0]
  std::vector<std::string> environment;
  std::string directory;  // its working directory
  // Its descriptors 0 to 3 (3 the status channel); -1 is /dev/null for 0
  // to 2 and none for 3.
  int input = -1;
  int output = -1;
  int error = -1;
  int status = -1;
  std::optional<std::uint64_t> address_space_bytes;
};

// The whole environment gs runs with: TMPDIR its own directory, a fixed
// PATH and the C locale; nothing of the caller's.
std::vector<std::string> gs_environment(const std::string& temporary_directory);

// The absolute path of `name` found in `path` (a PATH value), if executable.
std::optional<std::string> find_program(const std::string& name, const std::string& path);

// Starts the program through the launcher `self` in a process group of its
// own, with no signal blocked or ignored, exactly the request's environment
// and only its descriptors 0 to 3. Returns its pid, or the errno of the
// failure.
struct spawn_result {
  pid_t pid = -1;
  int error = 0;
};
spawn_result spawn_child(const spawn_request& request, const std::string& self);

// Writes to the pipe to a child without dying of SIGPIPE when the child is
// gone: the signal that write raises is taken back; one from elsewhere stays.
ssize_t write_to_child(int fd, const char* data, std::size_t size);

// The launcher's side: argv as spawn_child made it. Returns only on failure,
// with the exit status to use.
int run_launcher(int argc, char** argv);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_CHILD_PROCESS_H_
