// The real programs under faults of their standard streams, injected by a
// preloaded shim (test/support/fault_shim.cpp) or made with real pipes,
// devices and limits: each fault is either survived with the whole document
// or reported on standard error and in the exit status, never passed off as
// success; the document written up to the failure is left without its
// trailer, so that no reader takes it for a whole one, and a run that
// cannot write or has met its Ctrl-Z stops at once instead of reading on.
#include <gtest/gtest.h>

#include <string>

#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

constexpr std::uint16_t seed = 4242;

// Lines of "y", as `yes` writes them without end: enough for the blocks a
// run writes before its output fails.
std::string many_lines_of_y() {
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "y\n";
  return lines;
}

// What a run leaves on the test's end of its standard output.
enum class written {
  whole,            // the whole document of what was read
  beginning,        // a beginning of it, short of its end
  without_trailer,  // all of it but the last page's showpage and the trailer
  nothing,          // nothing: the output went elsewhere, or nowhere
};

TEST(Faults, StreamFaultsAreSurvivedOrReportedAndEndTheRunAtOnce) {
  const std::string text = test::example_text();
  const std::string endless = many_lines_of_y();
  const struct {
    const char* name;
    const char* fault;   // SNIPT_FAULT for the shim, or "" for none
    const char* before;  // shell text before the program
    const char* after;   // and after it
    std::string input;   // what the command reads
    int status;
    const char* message;       // after "program: ", or "" for none
    std::string written_from;  // the input whose document is written
    written output;
  } cases[] = {
      {"a normal run", "", "", "", text, 0, "", text, written::whole},
      {"standard output a full device", "", "", " >/dev/full", text, 1,
       "write error: No space left on device", "", written::nothing},
      {"standard output closed", "", "", " >&-", text, 1, "write error: Bad file descriptor", "",
       written::nothing},
      {"standard input a directory", "", "", " </", text, 1, "read error: Is a directory", "",
       written::without_trailer},
      {"standard input closed", "", "", " <&-", text, 1, "read error: Bad file descriptor", "",
       written::without_trailer},
      {"close of the output fails with EIO", "close-eio", "", "", text, 1,
       "write error: Input/output error", text, written::whole},
      {"the first read is interrupted", "read-eintr", "", "", text, 0, "", text, written::whole},
      {"writes take 300 bytes at most", "write-short", "", "", text, 0, "", text, written::whole},
      {"the first write is interrupted", "write-eintr", "", "", text, 0, "", text, written::whole},
      {"input not ready, then the wait interrupted", "read-eagain", "", "", text, 0, "", text,
       written::whole},
      {"output not ready, then the wait interrupted", "write-eagain", "", "", text, 0, "", text,
       written::whole},
      {"a file-size limit is a write error", "", "f=$(mktemp) && ulimit -f 100 && { ",
       " > \"$f\"; s=$?; rm -f \"$f\"; exit $s; }", endless, 1, "write error: File too large", "",
       written::nothing},
      {"writes fail with ENOSPC after two, endless input", "write-enospc", "yes | ", "", "", 1,
       "write error: No space left on device", endless, written::beginning},
      {"endless input into /dev/full", "", "yes | ", " > /dev/full", "", 1,
       "write error: No space left on device", "", written::nothing},
      {"a Ctrl-Z while the writer holds the pipe open", "", "{ cat; sleep 10 & } | ", "",
       text + "\x1a" + text, 0,
       "line 10: the input ends at a Ctrl-Z (0x1A); what follows is not read", text,
       written::whole},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      std::string environment = "SOURCE_DATE_EPOCH=" + std::to_string(seed);
      if (*c.fault) {
        // The shim comes before the sanitizer's runtime in the asan build.
        environment += std::string(" LD_PRELOAD=") + SNIPT_FAULT_SHIM + " SNIPT_FAULT=" + c.fault +
                       " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0";
      }
      // Every run ends within a second or two; one that reads on is killed
      // and exits with the status of timeout, 124.
      test::command_result r = test::run_command(std::string("( ") + c.before + "timeout 5 env " +
                                                     environment + " " + p.path + c.after + " )",
                                                 c.input);
      EXPECT_EQ(r.status, c.status) << p.name << ": " << c.name;
      EXPECT_EQ(test::without_off_paper_note(r.err),
                *c.message ? std::string(p.name) + ": " + c.message + "\n" : "")
          << p.name << ": " << c.name;
      const std::string document = render_document(p.settings, seed, c.written_from);
      switch (c.output) {
        case written::whole:
          EXPECT_EQ(r.out, document) << p.name << ": " << c.name;
          break;
        case written::beginning:
          EXPECT_FALSE(r.out.empty()) << p.name << ": " << c.name;
          EXPECT_LT(r.out.size(), document.size()) << p.name << ": " << c.name;
          EXPECT_TRUE(document.starts_with(r.out))
              << p.name << ": " << c.name << ": not the beginning of the document";
          break;
        case written::without_trailer:
          EXPECT_EQ(r.out, test::without_end(document)) << p.name << ": " << c.name;
          break;
        case written::nothing:
          EXPECT_EQ(r.out, "") << p.name << ": " << c.name;
          break;
      }
    }
  }
}

// The reader goes away after the first blocks of a long document, with
// SIGPIPE ignored as a shell's "trap '' PIPE" leaves it: writes that once
// succeeded must not hide the one that failed. The document is some
// megabytes, far more than a pipe grown to its largest holds, so the writer
// always meets the reader gone, however the two are scheduled.
TEST(Faults, ReaderGoneMidDocumentIsAWriteError) {
  std::string input;
  for (int i = 0; i < 200; ++i) input += test::example_text();
  for (const test::program& p : test::real_programs) {
    test::command_result r = test::run_command(
        std::string("( { trap '' PIPE; ") + p.path + "; echo \"exit $?\" >&2; } | head -c 1 )",
        input);
    EXPECT_EQ(r.out, "%") << p.name;
    EXPECT_EQ(r.err, std::string(p.name) + ": write error: Broken pipe\nexit 1\n") << p.name;
  }
}

}  // namespace
}  // namespace snipt
