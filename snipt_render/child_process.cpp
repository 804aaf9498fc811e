// Starting child processes sealed off from the caller.
#include "snipt_render/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "snipt_render/gs_status.h"

namespace snipt_render {
namespace {

// Builds the null-terminated array posix_spawn takes. The pointers lead into the strings
// themselves, so the vector must outlive the result and stay unchanged meanwhile.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// Takes decimal digits alone: an empty text, a sign or a space is refused. After a refusal value
// may hold the digits read so far, as 12 for "12x".
bool parse_number(const char* text, std::uint64_t& value) {
  if (*text == '\0') return false;
  value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(*text - '0');
  }
  return true;
}

}  // namespace

std::vector<std::string> gs_environment(const std::string& temporary_directory) {
  return {"TMPDIR=" + temporary_directory, "PATH=/usr/bin:/bin", "LC_ALL=C"};
}

// Tries the entries from left to right and takes the first file this process may execute. A hit
// under a relative entry is made absolute, because the launcher changes directory before it
// executes the program and a relative path would then lead elsewhere.
std::optional<std::string> find_program(const std::string& name, const std::string& path) {
  std::size_t start = 0;
  // The comparison includes the size so that a closing colon still yields its empty entry: for
  // "/a:" start reaches 3, which is the size, and the working directory is tried last.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // An empty entry is the working directory.
    std::string candidate = end == start ? std::string(1, '.') : path.substr(start, end - start);
    candidate += '/';
    candidate += name;
    if (access(candidate.c_str(), X_OK) == 0) {
      if (candidate[0] == '/') return candidate;
      char* real = realpath(candidate.c_str(), nullptr);
      if (real != nullptr) {
        std::string result = real;
        std::free(real);
        return result;
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

spawn_result spawn_child(const spawn_request& request, const std::string& self) {
  // run_launcher reads these by position: the name, this process's pid, the address-space limit
  // with 0 for none, the directory and the program, then the program's own arguments.
  std::vector<std::string> argv = {launcher_name, std::to_string(getpid()),
                                   std::to_string(request.address_space_bytes.value_or(0)),
                                   request.directory, request.program};
  argv.insert(argv.end(), request.args.begin(), request.args.end());
  std::vector<std::string> envp = request.environment;

  spawn_result result;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  result.error = posix_spawn_file_actions_init(&actions);
  if (result.error != 0) return result;
  result.error = posix_spawnattr_init(&attributes);
  if (result.error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return result;
  }
  // The first failure is the one reported; nothing is started after one.
  auto check = [&](int error) {
    if (result.error == 0) result.error = error;
  };
  const int wanted[] = {request.input, request.output, request.error};
  for (int fd = 0; fd <= 2; ++fd) {
    if (wanted[fd] >= 0) {
      check(posix_spawn_file_actions_adddup2(&actions, wanted[fd], fd));
    } else {
      check(posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                             fd == 0 ? O_RDONLY : O_WRONLY, 0));
    }
  }
  // The child carries out the actions in the order they were added, so closing comes after the
  // copies, whose sources must still be open, and starts past the status channel when there is
  // one.
  int first_closed = STDERR_FILENO + 1;
  if (request.status >= 0) {
    check(posix_spawn_file_actions_adddup2(&actions, request.status, status_descriptor));
    first_closed = status_descriptor + 1;
  }
  // Nothing else the caller left open reaches the child.
  check(posix_spawn_file_actions_addclosefrom_np(&actions, first_closed));

  // A signal mask and ignored signals would pass through execve to the program, so both are reset
  // here. Group 0 puts the child in a new group whose id is its own pid.
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  check(posix_spawnattr_setsigmask(&attributes, &none));
  check(posix_spawnattr_setsigdefault(&attributes, &all));
  check(posix_spawnattr_setpgroup(&attributes, 0));
  check(posix_spawnattr_setflags(
      &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  if (result.error == 0) {
    auto args = pointers(argv);
    auto env = pointers(envp);
    result.error =
        posix_spawn(&result.pid, self.c_str(), &actions, &attributes, args.data(), env.data());
  }
  // posix_spawn may leave any value in pid when it fails.
  if (result.error != 0) result.pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

// With SIGPIPE blocked, writing to a pipe nobody reads fails with EPIPE and leaves the signal
// pending. It is taken back without waiting, before the old mask returns, as unblocking it would
// deliver it. The calls after write may change errno, so it is saved and restored for the caller.
ssize_t write_to_child(int fd, const char* data, std::size_t size) {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &pipe_only, &before);
  ssize_t n = write(fd, data, size);
  int error = errno;
  if (n < 0 && error == EPIPE) {
    timespec zero{0, 0};
    sigtimedwait(&pipe_only, nullptr, &zero);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return n;
}

// The death signal is requested before the parent is compared: a parent that dies later triggers
// the signal, and one that died earlier shows as a different parent pid. In the other order a
// death between the two steps would go unnoticed.
int run_launcher(int argc, char** argv) {
  std::uint64_t parent = 0;
  std::uint64_t limit = 0;
  if (argc < 5 || !parse_number(argv[1], parent) || !parse_number(argv[2], limit)) return 127;
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return 127;
  // The parent may have died before the request took effect.
  if (static_cast<std::uint64_t>(getppid()) != parent) return 127;
  if (limit != 0) {
    // The hard limit is lowered along with the soft one, so an unprivileged program cannot raise
    // it again; it stays in force across execve.
    rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_AS, &rl) != 0) return 127;
  }
  if (chdir(argv[3]) != 0) return 127;
  // From argv[4] on, the array is already the program's own: its path as argv[0], its arguments
  // and the closing null.
  execve(argv[4], argv + 4, environ);
  return 127;
}

}  // namespace snipt_render
