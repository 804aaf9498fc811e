/*
 * Runs supervise against real child processes, mostly small /bin/sh scripts, and checks how the
 * run ended, what each child's state holds and what the callbacks saw. shell, speaking and
 * reporting build the jobs, the last two for children that write status lines on descriptor 3, and
 * watched gives a setup with a far deadline. Many tests walk a table of cases and name the case in
 * each failure message. Scripts that sleep for 60 seconds stand for children that must be killed.
 * The last tests check that no descriptor is left open and how control bytes are escaped.
 */
#include "snipt_render/supervisor.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace snipt_render {
namespace {

// A safety net: a run that the code under test fails to stop ends here,
// as a timeout, instead of hanging the tests.
constexpr std::int64_t safety_ms = 60'000;

// PATH is the whole environment, so a script sees nothing of the environment the tests run in.
child_job shell(const std::string& script) {
  return {.program = "/bin/sh", .args = {"-c", script}, .environment = {"PATH=/usr/bin:/bin"}};
}

// A child that speaks the status protocol: its first line is `script`'s.
child_job speaking(const std::string& script) {
  child_job job = shell(script);
  job.reports = true;
  return job;
}

// One that says "ready", then runs `script`.
child_job reporting(const std::string& script) { return speaking("echo ready >&3; " + script); }

// The deadline counts from this call, so each run needs a setup of its own.
supervision watched() {
  supervision setup;
  setup.launcher = SNIPT_RENDER_BINARY;
  setup.deadline_ms = monotonic_ms() + safety_ms;
  return setup;
}

// -1 stands for a child that was killed or never seen to exit, which no real exit status can
// equal.
int exit_status(const child_state& state) {
  return state.exited && WIFEXITED(state.wait_status) ? WEXITSTATUS(state.wait_status) : -1;
}

std::string end_name(run_end end) {
  switch (end) {
    case run_end::finished:
      return "finished";
    case run_end::missing:
      return "missing";
    case run_end::signalled:
      return "signalled";
    case run_end::timed_out:
      return "timed out";
    case run_end::too_many_pages:
      return "too many pages";
    case run_end::not_started:
      return "not started";
  }
  return "?";
}

// A fresh directory of the test's own.
std::string make_directory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/supervisor_test.XXXXXX";
  // mkdtemp replaces the X's in place, so `name` holds the real path afterwards.
  if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << errno;
  return name;
}

TEST(Supervise, KeepsOutputAndExitStatus) {
  struct output_case {
    const char* name;
    std::string script;
    int status;
    std::string output;
  };
  // HOME prints as "none" because the child gets only the variables its job lists, and "a b" shows
  // that a space in a value survives. A program that cannot be executed counts as a child that
  // exited with 127, not as a run that could not start.
  const output_case cases[] = {
      {"output and status", "printf '%s' \"$X|${HOME-none}\"; exit 3", 3, "a b|none"},
      {"only the start of much", "head -c 1000000 /dev/zero", 0, std::string(output_limit, '\0')},
      {"in a group of its own", "cut -d' ' -f5 /proc/$$/stat | tr -d '\\n'; printf ' %s' $$", 0,
       "same"},
      {"killed", "kill -9 $$", -1, ""},
      {"not to be found", "", 127, ""},
  };
  for (const output_case& c : cases) {
    child_job job = shell(c.script);
    // The launcher cannot execute it.
    if (c.script.empty()) job.program = "/no/such/program";
    job.environment.push_back("X=a b");
    job.keep_output = true;
    supervision_result ran = supervise({job}, watched());
    ASSERT_EQ(ran.states.size(), 1u) << c.name;
    const child_state& state = ran.states[0];
    EXPECT_EQ(end_name(ran.end), "finished") << c.name;
    EXPECT_EQ(exit_status(state), c.status) << c.name;
    // The killed case has status -1 and so counts as failed, like any exit other than 0.
    EXPECT_EQ(ran.failed.has_value(), c.status != 0) << c.name;
    std::string output = state.output;
    // The process group is the child's own: its number is its pid.
    std::size_t space = output.find(' ');
    // The script prints field 5 of its stat line, the process group, then its own pid. The numbers
    // differ from run to run, so an equal pair is turned into the word the table expects.
    if (c.output == "same" && space != std::string::npos &&
        output.substr(0, space) == output.substr(space + 1))
      output = "same";
    EXPECT_EQ(output, c.output) << c.name;
  }
}

TEST(Supervise, HandsNoOtherDescriptorToAChild) {
  int leaky[2];
  ASSERT_EQ(pipe(leaky), 0);  // without close-on-exec
  // Prints each of the three numbers that is open in the child, so empty output means none was
  // passed on. The closing exit 0 hides the false status of the last check.
  child_job job = shell("for fd in 3 " + std::to_string(leaky[0]) + " " + std::to_string(leaky[1]) +
                        "; do [ -e /proc/$$/fd/$fd ] && printf '%s ' $fd; done; exit 0");
  job.keep_output = true;
  supervision_result ran = supervise({job}, watched());
  close(leaky[0]);
  close(leaky[1]);
  EXPECT_EQ(ran.states[0].output, "");

  // A child that reports has its status channel, and only that, on 3.
  child_job reporter = reporting("[ -e /proc/$$/fd/4 ] && exit 1; exit 0");
  EXPECT_FALSE(supervise({reporter}, watched()).failed);
}

TEST(Supervise, FollowsTheStatusProtocol) {
  struct status_case {
    const char* name;
    child_job job;
    std::string end;
    bool failed;
    std::uint64_t pages_reported;
  };
  // "Another first line" fails although ready comes second. In "pages out of order", page 2 is
  // ignored because page 1 is due, and then page 1 counts, which leaves 1. The job with missing
  // fonts would sleep on, so an early return shows that it was killed.
  const status_case cases[] = {
      {"pages then done", reporting("echo 'page 1' >&3; echo 'page 2' >&3; echo 'done 2' >&3"),
       "finished", false, 2},
      {"exit 0 without ready", speaking("exit 0"), "finished", true, 0},
      {"another first line", speaking("echo 'page 1' >&3; echo ready >&3"), "finished", true, 0},
      {"missing fonts", speaking("echo 'missing A B' >&3; sleep 60"), "missing", false, 0},
      {"pages out of order", reporting("echo 'page 2' >&3; echo 'page 1' >&3"), "finished", false,
       1},
      {"a failure after its pages", reporting("echo 'page 1' >&3; exit 2"), "finished", true, 1},
  };
  for (const status_case& c : cases) {
    supervision_result ran = supervise({c.job}, watched());
    EXPECT_EQ(end_name(ran.end), c.end) << c.name;
    EXPECT_EQ(ran.failed.has_value(), c.failed) << c.name;
    EXPECT_EQ(ran.states[0].pages_reported, c.pages_reported) << c.name;
    if (c.end == "missing") {
      EXPECT_EQ(ran.fonts, (std::vector<std::string>{"A", "B"})) << c.name;
    }
  }
}

TEST(Supervise, StopsAtThePageLimitOverAllChildren) {
  // Its input is /dev/null, so cat ends at once and the child exits 0.
  const std::string two_pages = "echo 'page 1' >&3; echo 'page 2' >&3; cat >/dev/null";
  struct limit_case {
    const char* name;
    std::uint64_t max_pages;
    std::string end;
  };
  // Two children report two pages each, 4 in all, though neither goes beyond 2 on its own.
  const limit_case cases[] = {
      {"exactly the limit", 4, "finished"},
      {"one over", 3, "too many pages"},
  };
  for (const limit_case& c : cases) {
    supervision setup = watched();
    setup.max_pages = c.max_pages;
    setup.at_once = 2;
    std::vector<std::uint64_t> seen;
    setup.on_page = [&seen](std::uint64_t page) { seen.push_back(page); };
    supervision_result ran = supervise({reporting(two_pages), reporting(two_pages)}, setup);
    EXPECT_EQ(end_name(ran.end), c.end) << c.name;
    // With a limit of 3 the fourth page stops the run before on_page hears of it, so three calls
    // are seen.
    EXPECT_EQ(seen.size(), std::min<std::uint64_t>(c.max_pages, 4)) << c.name;
  }
}

TEST(Supervise, CountsPageFilesAgainstTheLimit) {
  // A child that says nothing of its pages and never ends on its own.
  struct files_case {
    const char* name;
    std::string script;
    std::string end;
  };
  // The limit is 2. page-3.svg alone goes over it, since the number in the name counts and not how
  // many files there are. other-9.png is no page file, so the last case stays at 2.
  const files_case cases[] = {
      {"more files than allowed", "touch page-1.png page-2.png page-3.png; sleep 60",
       "too many pages"},
      {"files moved in", "touch a; mv a page-3.svg; sleep 60", "too many pages"},
      {"as many as allowed", "touch page-1.png page-2.png other-9.png; exit 0", "finished"},
  };
  for (const files_case& c : cases) {
    std::string directory = make_directory();
    child_job job = shell(c.script);
    // The scripts name their files without a path, so they must run in the watched directory.
    job.directory = directory;
    job.pages_directory = directory;
    supervision setup = watched();
    setup.max_pages = 2;
    supervision_result ran = supervise({job}, setup);
    EXPECT_EQ(end_name(ran.end), c.end) << c.name;
    EXPECT_EQ(system(("rm -rf '" + directory + "'").c_str()), 0);
  }
}

TEST(Supervise, EndsEveryChildAtTheFirstStop) {
  // The ignored signals are passed on to sleep as well, so only SIGKILL ends these children early.
  const std::string stubborn = "trap '' TERM INT HUP; sleep 60";
  int signals[2];
  ASSERT_EQ(pipe2(signals, O_CLOEXEC | O_NONBLOCK), 0);
  struct stop_case {
    const char* name;
    std::vector<child_job> jobs;
    bool signal;
    std::int64_t deadline_ms;
    std::string end;
    std::optional<std::size_t> failed;
  };
  // In the first case all three run together, and the middle one, index 1, fails. The end is still
  // "finished", because a failing child is reported through `failed`.
  const stop_case cases[] = {
      {"a failure",
       {shell(stubborn), shell("exit 1"), shell(stubborn)},
       false,
       safety_ms,
       "finished",
       1},
      {"the deadline", {shell(stubborn), shell(stubborn)}, false, 50, "timed out", std::nullopt},
      {"a deadline passed", {shell("exit 0")}, false, -1000, "timed out", std::nullopt},
      {"a signal", {shell(stubborn), shell(stubborn)}, true, safety_ms, "signalled", std::nullopt},
  };
  for (const stop_case& c : cases) {
    supervision setup = watched();
    // Room for the largest case, so that its stubborn children are running when the failure comes.
    setup.at_once = 3;
    setup.deadline_ms = monotonic_ms() + c.deadline_ms;
    setup.signal_fd = signals[0];
    int signo = SIGTERM;
    if (c.signal) {
      // Written before the run starts; the number waits in the pipe until the loop first polls it.
      ASSERT_EQ(write(signals[1], &signo, sizeof signo), sizeof signo);
    }
    supervision_result ran = supervise(c.jobs, setup);
    EXPECT_EQ(end_name(ran.end), c.end) << c.name;
    EXPECT_EQ(ran.failed, c.failed) << c.name;
    EXPECT_EQ(ran.signal, c.signal ? SIGTERM : 0) << c.name;
  }
  close(signals[0]);
  close(signals[1]);
  // Every child was reaped: none is left to wait for.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// The write end of a pipe with `bytes` in it, the read end in `read_end`.
int pipe_with(const std::string& bytes, int& read_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  read_end = fds[0];
  // A thread does the writing, because more bytes than the pipe holds would block here before
  // anyone reads. It is detached and so keeps its own copy of `bytes`. It also closes the write
  // end, so callers use the returned number only to see that the pipe was made.
  std::thread([fd = fds[1], bytes] {
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  }).detach();
  return fds[1];
}

TEST(Supervise, FeedsTheStreamAfterReadyAndReadsItToTheEnd) {
  const std::string big(300'000, 'x');
  struct stream_case {
    const char* name;
    child_job job;
    std::string output;
  };
  // wc counts 300002: the 2 bytes of stream_start and the 300000 of the pipe. head takes "ab" and
  // the first x, then exits with most of the stream still unread.
  const stream_case cases[] = {
      {"all of it", reporting("wc -c"), "300002\n"},
      {"a child that stops reading", reporting("head -c 3"), "abx"},
  };
  for (const stream_case& c : cases) {
    int read_end = -1;
    ASSERT_GE(pipe_with(big, read_end), 0);
    child_job job = c.job;
    job.input = feed::stream;
    job.keep_output = true;
    supervision setup = watched();
    setup.stream = read_end;
    setup.stream_start = "ab";
    // Counts what `take` is given, which leaves out stream_start, as that was read before the run.
    std::size_t taken = 0;
    setup.take = [&taken](std::string_view piece) {
      taken += piece.size();
      return true;
    };
    supervision_result ran = supervise({job}, setup);
    close(read_end);
    EXPECT_EQ(end_name(ran.end), "finished") << c.name;
    EXPECT_TRUE(ran.stream_ended) << c.name;
    // The rest is read even when the child is gone.
    EXPECT_EQ(taken, big.size()) << c.name;
    EXPECT_EQ(ran.states[0].output, c.output) << c.name;
  }
}

TEST(Supervise, FeedsRangesOfTheSource) {
  std::string directory = make_directory();
  std::string path = directory + "/source";
  int source = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(source, 0);
  ASSERT_EQ(write(source, "0123456789", 10), 10);
  std::vector<child_job> jobs;
  // The end of a range is not part of it: {0, 2} and {8, 10} pick "01" and "89". The second job
  // starts again at 0 in the same open file.
  for (const std::vector<byte_range>& ranges : {std::vector<byte_range>{{0, 2}, {8, 10}},
                                                std::vector<byte_range>{{0, 2}, {3, 7}, {8, 10}}}) {
    child_job job = reporting("cat");
    job.input = feed::ranges;
    job.ranges = ranges;
    job.keep_output = true;
    jobs.push_back(job);
  }
  supervision setup = watched();
  setup.source = source;
  setup.at_once = 1;
  supervision_result ran = supervise(jobs, setup);
  close(source);
  EXPECT_EQ(end_name(ran.end), "finished");
  EXPECT_EQ(ran.states[0].output, "0189");
  EXPECT_EQ(ran.states[1].output, "01345689");
  EXPECT_EQ(system(("rm -rf '" + directory + "'").c_str()), 0);
}

TEST(Supervise, PassesMessagesEscapedAndBounded) {
  struct message_case {
    const char* name;
    std::string script;
    std::size_t limit;
    std::string messages;
  };
  // The forged line still gets "sh: " before it, and "tail" gets the newline it lacks. In the
  // second case each line takes 15 bytes, so two fill the limit of 30. The child writes far more
  // than a pipe holds and can exit only if its output is still read after the cut.
  const message_case cases[] = {
      {"each line named", "printf 'a\\033[2Jb\\r\\nsnipt-render: forged\\ntail' >&2", 4096,
       "sh: a\\033[2Jb\\015\nsh: snipt-render: forged\nsh: tail\n"},
      {"no more than the limit", "yes 0123456789 | head -c 1000000 >&2", 30,
       "sh: 0123456789\nsh: 0123456789\nsh: (more messages left out)\n"},
  };
  for (const message_case& c : cases) {
    supervision setup = watched();
    setup.message_limit = c.limit;
    std::string messages;
    setup.on_message = [&messages](std::string_view text) { messages += text; };
    supervision_result ran = supervise({shell(c.script)}, setup);
    EXPECT_EQ(end_name(ran.end), "finished") << c.name;
    EXPECT_FALSE(ran.failed) << c.name;
    EXPECT_EQ(messages, c.messages) << c.name;
  }
}

TEST(Supervise, WritesTheStreamToASinkThatWouldBlock) {
  const std::string big(1'000'000, 'y');
  int read_end = -1;
  ASSERT_GE(pipe_with(big, read_end), 0);
  int sink[2];
  ASSERT_EQ(pipe2(sink, O_CLOEXEC | O_NONBLOCK), 0);
  std::string received;
  // Reads while supervise writes, since the sink pipe cannot hold it all. Its end is non-blocking
  // too, so it polls before each read.
  std::thread reader([&received, fd = sink[0]] {
    char buffer[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, -1);
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  supervision setup = watched();
  setup.stream = read_end;
  setup.sink = sink[1];
  // No jobs at all: the stream and the sink alone keep the loop running.
  supervision_result ran = supervise({}, setup);
  // Closed before the join, because the reader stops only at the end of the pipe.
  close(sink[1]);
  reader.join();
  close(sink[0]);
  close(read_end);
  EXPECT_EQ(ran.sink_error, 0);
  EXPECT_TRUE(ran.stream_ended);
  EXPECT_EQ(received.size(), big.size());
}

// The descriptors this process has open.
std::size_t open_descriptors() {
  // Counts the entries "." and ".." and the descriptor of the listing itself too. They are there
  // each time, so two counts can still be compared.
  std::size_t n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++n;
    closedir(dir);
  }
  return n;
}

TEST(Supervise, LeavesNoDescriptorOpen) {
  std::size_t before = open_descriptors();
  std::string directory = make_directory();
  // This job needs every kind of pipe, for input, output, errors and status, and its
  // pages_directory with the page limit adds the inotify descriptor.
  child_job pages = reporting("echo 'page 1' >&3; touch page-1.png; cat; echo oops >&2");
  pages.input = feed::stream;
  pages.keep_output = true;
  pages.pages_directory = directory;
  int read_end = -1;
  ASSERT_GE(pipe_with("abc", read_end), 0);
  supervision setup = watched();
  setup.stream = read_end;
  setup.max_pages = 5;
  setup.at_once = 2;
  // Only two run at once, so the failing job, index 2, starts after one of the others has ended.
  supervision_result ran = supervise({pages, shell("exit 0"), shell("exit 3")}, setup);
  close(read_end);
  EXPECT_EQ(ran.failed, std::optional<std::size_t>(2));
  EXPECT_EQ(system(("rm -rf '" + directory + "'").c_str()), 0);
  EXPECT_EQ(open_descriptors(), before);
}

TEST(EscapeControls, WritesControlBytesAsOctal) {
  // The tab and the UTF-8 bytes stay as they are, the backslash is doubled, and 0x7f, which is
  // 127, becomes \177.
  EXPECT_EQ(escape_controls("a\tb\x1b[0m\\\x7f\xe6\x97\xa5"), "a\tb\\033[0m\\\\\\177\xe6\x97\xa5");
}

}  // namespace
}  // namespace snipt_render
