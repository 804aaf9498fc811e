// Runs a command and reports its peak resident memory, for tests that bound
// it: peak_memory COMMAND [ARGUMENT...]. The command keeps the standard
// streams; when it ends, "peak_kib N" goes to standard error and the exit
// status is the command's. A process forked from a large one counts that
// one's pages in its own peak, so tests measure through this small one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak_memory COMMAND [ARGUMENT...]\n");
    return 2;
  }
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return 1;
  struct rusage usage = {};
  getrusage(RUSAGE_CHILDREN, &usage);
  std::fprintf(stderr, "peak_kib %ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
