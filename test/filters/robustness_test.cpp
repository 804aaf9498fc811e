// The programs and the core against hostile input: any chunking of the
// reads, random bytes through Ghostscript, and a line far longer than memory
// should hold.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "test/oracles/document_check.h"
#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

// Starts the command with standard input from a new pipe, whose write end is
// returned, and standard output and error to the files.
pid_t start_command(std::vector<const char*> argv, const std::string& out, const std::string& err,
                    int& input) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], STDIN_FILENO);
    dup2(open(out.c_str(), O_WRONLY | O_TRUNC), STDOUT_FILENO);
    dup2(open(err.c_str(), O_WRONLY | O_TRUNC), STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(fds[0]);
  input = fds[1];
  return pid;
}

// Writes the input one byte at a time, each only once the program has taken
// the one before, so that every read returns one byte. Stops when the program
// exits, as it does at a Ctrl-Z after one more read. A program that
// leaves a byte untaken for ten seconds is killed. Returns the exit status,
// or -1.
int feed_byte_by_byte(pid_t pid, int fd, std::string_view input) {
  test::sigpipe_ignored during_feed;
  int status = 0;
  bool exited = false;
  for (std::size_t i = 0; i < input.size() && !exited; ++i) {
    if (write(fd, &input[i], 1) != 1) break;
    int pending = 1;
    for (int waits = 0; pending > 0 && !exited && waits < 200000; ++waits) {
      ioctl(fd, FIONREAD, &pending);
      if (pending > 0) {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        usleep(50);
      }
    }
    if (pending > 0 && !exited) {
      kill(pid, SIGKILL);
      break;
    }
  }
  close(fd);
  if (!exited) waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Robustness, OneBytePerReadGivesTheDocumentOfOneRead) {
  // CR LF line ends, a lone CR, a lead byte before CR LF, then a Ctrl-Z in
  // the middle of a line: the rest must not count.
  const std::string input = test::example_text().substr(0, 92) +
                            "A\rB\r\n\x82\r\n\r\n\x8A\xBF"
                            "C\x1a"
                            "D\r\n\x82\xA0\n";
  ASSERT_NE(input.find("\r\n"), std::string::npos);
  for (const test::program& p : test::real_programs) {
    std::string out = test::temp_file("");
    std::string err = test::temp_file("");
    int fd = -1;
    std::time_t before = std::time(nullptr);
    pid_t pid = start_command({p.path}, out, err, fd);
    ASSERT_GT(pid, 0) << p.name;
    int status = feed_byte_by_byte(pid, fd, input);
    std::time_t after = std::time(nullptr);
    EXPECT_EQ(status, 0) << p.name;
    EXPECT_EQ(test::without_off_paper_note(test::read_file(err)),
              std::string(p.name) +
                  ": line 7: the input ends at a Ctrl-Z (0x1A); what follows is not read\n")
        << p.name;
    std::string document = test::read_file(out);
    EXPECT_TRUE(test::is_clock_seeded_document(p.settings, before, after, input, document))
        << p.name << ": not the single-read document of any second from " << before << " to "
        << after;
    std::remove(out.c_str());
    std::remove(err.c_str());
  }
}

// Random bytes, weighted toward those the reader and the scanner treat
// specially: lead bytes, CR, LF, NUL, 0x80, half-width katakana and
// 0xF0-0xFF.
std::vector<std::string> random_inputs(std::size_t count) {
  std::mt19937 random(20240417);
  auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
  std::vector<std::string> inputs;
  for (std::size_t i = 0; i < count; ++i) {
    std::string input(below(320), '\0');
    for (char& c : input) {
      unsigned r = below(100);
      unsigned byte = r < 20   ? 0x81 + below(31)  // 0x81-0x9F
                      : r < 28 ? 0xE0 + below(16)  // 0xE0-0xEF
                      : r < 36 ? 0x0D
                      : r < 44 ? 0x0A
                      : r < 50 ? 0x00
                      : r < 54 ? 0x80
                      : r < 64 ? 0xA0 + below(64)  // 0xA0-0xDF
                      : r < 72 ? 0xF0 + below(16)  // 0xF0-0xFF
                               : below(256);
      c = static_cast<char>(byte);
    }
    inputs.push_back(input);
  }
  return inputs;
}

// Ghostscript runs a batch of documents in one process; after each one a
// line tells that it ran to its end and left no operand behind. Returns
// what went wrong, or "". The fonts are found once before the batch: found
// inside a line's save they would be loaded from disk again for every line,
// which is most of the time Ghostscript takes.
std::string ghostscript_problem(const std::vector<std::string>& documents) {
  std::string batch;
  for (const char* font :
       {"Ryumin-Light-H", "Ryumin-Light-V", "GothicBBB-Medium-H", "GothicBBB-Medium-V"}) {
    batch += std::string("/") + font + " findfont pop\n";
  }
  for (std::size_t i = 0; i < documents.size(); ++i) {
    batch += documents[i];
    batch += "(document " + std::to_string(i) + " left ) print count =only ( operands\\n) print\n";
  }
  test::command_result r =
      test::run_command("gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage - 2>&1", batch);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    if (r.out.find("document " + std::to_string(i) + " left 0 operands\n") == std::string::npos) {
      return "document " + std::to_string(i) + " of the batch: " + r.out.substr(0, 2000);
    }
  }
  if (r.status != 0) return "exit status " + std::to_string(r.status) + ": " + r.out;
  for (const char* bad : {"Error", "Substituting font", "Can't find"}) {
    if (r.out.find(bad) != std::string::npos) return r.out.substr(0, 2000);
  }
  return "";
}

TEST(Robustness, RandomBytesMakeWholeDocumentsThatRenderInGhostscript) {
  const std::vector<std::string> inputs = random_inputs(300);
  constexpr std::size_t batch_size = 50;
  for (const test::program& p : test::real_programs) {
    std::vector<std::string> batch;
    std::size_t first = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      auto seed = static_cast<std::uint16_t>(i * 2654435761u >> 16);
      batch.push_back(render_document(p.settings, seed, inputs[i]));
      EXPECT_EQ(test::document_problem(p.settings, inputs[i], batch.back()), "")
          << p.name << ": input " << i;
      if (batch.size() == batch_size || i + 1 == inputs.size()) {
        EXPECT_EQ(ghostscript_problem(batch), "") << p.name << ": inputs " << first << " to " << i;
        batch.clear();
        first = i + 1;
      }
    }
  }
}

// Runs the program on a 64 MiB line whose scan ends at a zero byte near its
// start, then a short line, fed through a pipe; returns the document and the
// program's peak resident memory in KiB, or -1 when the run failed.
std::pair<std::string, long> run_on_long_line(const char* path) {
  std::string out = test::temp_file("");
  std::string err = test::temp_file("");
  int fd = -1;
  pid_t pid = start_command({SNIPT_PEAK_MEMORY, path}, out, err, fd);
  bool fed = pid > 0;
  {
    test::sigpipe_ignored during_feed;
    std::string block(1 << 16, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = "A\x82\xA0\r\xFF\x81 "[i % 7];
    fed = fed && write(fd, "\x8A\xBF\0", 3) == 3;
    for (int i = 0; fed && i < 1024; ++i) {
      fed = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    }
    fed = fed && write(fd, "\nB", 2) == 2;
    close(fd);
  }
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  std::string document = test::read_file(out);
  long peak = -1;
  if (!fed || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(test::read_file(err).c_str(), "peak_kib %ld", &peak) != 1) {
    peak = -1;
  }
  std::remove(out.c_str());
  std::remove(err.c_str());
  return {document, peak};
}

TEST(Robustness, LongLineRunsInBoundedMemory) {
  // Well under the line's 64 MiB, and over what the programs need under the
  // sanitizers.
  constexpr long bound_kib = 32 * 1024;
  for (const test::program& p : test::real_programs) {
    std::time_t before = std::time(nullptr);
    auto [document, peak_kib] = run_on_long_line(p.path);
    std::time_t after = std::time(nullptr);
    EXPECT_GT(peak_kib, 0) << p.name << ": the run failed";
    EXPECT_LT(peak_kib, bound_kib) << p.name;
    std::printf("%s: peak resident memory %ld KiB on a 64 MiB line\n", p.name, peak_kib);
    // After the zero byte nothing of the long line counts.
    EXPECT_TRUE(test::is_clock_seeded_document(p.settings, before, after, "\x8A\xBF\nB", document))
        << p.name << ": not one glyph and one marker on two lines";
  }
}

}  // namespace
}  // namespace snipt
