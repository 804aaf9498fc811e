// The real programs on pipes: a pipe on standard output is grown, and on
// streams left non-blocking by their parent, as a pipe shared with an event
// loop is, input that arrives late is still read and a slow reader of the
// output still gets the whole document.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

constexpr std::uint16_t seed = 777;

// Starts the program with SOURCE_DATE_EPOCH pinned to seed and the standard
// streams on the descriptors given; the test's end of the pipe, other, is
// closed in the program, or it would never see the end of its input.
pid_t start_program(const char* path, int input, int output, int error, int other) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(error, STDERR_FILENO);
    close(other);
    char epoch[] = "SOURCE_DATE_EPOCH=777";
    char* environment[] = {epoch, nullptr};
    char* argv[] = {const_cast<char*>(path), nullptr};
    execve(path, argv, environment);
    _exit(127);
  }
  return pid;
}

int exit_status(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void set_non_blocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Opens a file the program writes, for reading back.
int open_for_writing(const std::string& path) { return open(path.c_str(), O_WRONLY | O_TRUNC); }

// Everything from fd until its end, with a pause after every read.
std::string read_to_end(int fd, useconds_t pause) {
  std::string data;
  char block[16 * 1024];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0; usleep(pause)) {
    data.append(block, static_cast<std::size_t>(n));
  }
  return data;
}

TEST(Pipes, APipeOnStandardOutputIsGrownToTheLargestAllowed) {
  const int largest = std::stoi(test::read_file("/proc/sys/fs/pipe-max-size"));
  for (const test::program& p : test::real_programs) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_LT(fcntl(fds[0], F_GETPIPE_SZ), largest);
    int null_fd = open("/dev/null", O_RDWR);
    pid_t pid = start_program(p.path, null_fd, fds[1], null_fd, fds[0]);
    close(null_fd);
    close(fds[1]);
    std::string document = read_to_end(fds[0], 0);
    EXPECT_EQ(exit_status(pid), 0) << p.name;
    EXPECT_EQ(document, render_document(p.settings, seed, "")) << p.name;
    EXPECT_EQ(fcntl(fds[0], F_GETPIPE_SZ), largest) << p.name;
    close(fds[0]);
  }
}

TEST(NonBlocking, InputThatArrivesLaterIsRead) {
  // More than a pipe holds, so that the rest can only be written while the
  // program reads: a program that waited for anything but input would hold
  // the test's write, and itself, for ever.
  std::string input;
  for (int i = 0; i < 400; ++i) input += test::example_text();
  // A program that gives up early must fail the test, not end it.
  test::sigpipe_ignored while_writing;
  for (const test::program& p : test::real_programs) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_LT(static_cast<std::size_t>(fcntl(fds[1], F_GETPIPE_SZ)), input.size());
    set_non_blocking(fds[0]);
    std::string out = test::temp_file("");
    std::string err = test::temp_file("");
    int out_fd = open_for_writing(out);
    int err_fd = open_for_writing(err);
    pid_t pid = start_program(p.path, fds[0], out_fd, err_fd, fds[1]);
    close(fds[0]);
    close(out_fd);
    close(err_fd);
    // The program meets an empty pipe first, then half a line, and waits
    // for the rest each time.
    usleep(200 * 1000);
    const std::size_t half = 100;
    EXPECT_EQ(write(fds[1], input.data(), half), static_cast<ssize_t>(half)) << p.name;
    usleep(200 * 1000);
    for (std::size_t at = half; at < input.size();) {
      ssize_t n = write(fds[1], input.data() + at, input.size() - at);
      ASSERT_GT(n, 0) << p.name;
      at += static_cast<std::size_t>(n);
    }
    close(fds[1]);
    EXPECT_EQ(exit_status(pid), 0) << p.name;
    EXPECT_EQ(test::without_off_paper_note(test::read_file(err)), "") << p.name;
    EXPECT_TRUE(test::read_file(out) == render_document(p.settings, seed, input)) << p.name;
    std::remove(out.c_str());
    std::remove(err.c_str());
  }
}

TEST(NonBlocking, ASlowReaderOfTheOutputGetsTheWholeDocument) {
  std::string input;
  // Some megabytes of output: more than a pipe grown to its largest holds.
  for (int i = 0; i < 200; ++i) input += test::example_text();
  for (const test::program& p : test::real_programs) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    set_non_blocking(fds[1]);
    std::string in = test::temp_file(input);
    std::string err = test::temp_file("");
    int in_fd = open(in.c_str(), O_RDONLY);
    int err_fd = open_for_writing(err);
    pid_t pid = start_program(p.path, in_fd, fds[1], err_fd, fds[0]);
    close(in_fd);
    close(fds[1]);
    close(err_fd);
    // The program fills the pipe long before the first read, and then
    // finds it full again and again.
    usleep(200 * 1000);
    std::string document = read_to_end(fds[0], 100);
    close(fds[0]);
    EXPECT_EQ(exit_status(pid), 0) << p.name;
    EXPECT_EQ(test::without_off_paper_note(test::read_file(err)), "") << p.name;
    EXPECT_TRUE(document == render_document(p.settings, seed, input))
        << p.name << ": " << document.size() << " bytes, not the document";
    std::remove(in.c_str());
    std::remove(err.c_str());
  }
}

}  // namespace
}  // namespace snipt
