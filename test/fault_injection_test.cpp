// The real programs under faults of their standard streams, injected by a
// preloaded shim (test/fault_shim.cpp) or made with real pipes and devices:
// each fault is either survived with the whole document or reported in the
// exit status and on standard error, and a run that cannot write or has
// met its Ctrl-Z stops at once instead of reading on.
#include <gtest/gtest.h>

#include <string>

#include "test/support/render_document.h"
#include "test/test_support.h"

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

TEST(FaultInjection, StreamFaultsAreSurvivedOrReportedAndEndTheRunAtOnce) {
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
    bool whole;                // the whole document, or a beginning of it
  } cases[] = {
      {"close of the output fails with EIO", "close-eio", "", "", text, 1,
       "write error: Input/output error", text, true},
      {"the first read is interrupted", "read-eintr", "", "", text, 0, "", text, true},
      {"writes take 300 bytes at most", "write-short", "", "", text, 0, "", text, true},
      {"the first write is interrupted", "write-eintr", "", "", text, 0, "", text, true},
      {"input not ready, then the wait interrupted", "read-eagain", "", "", text, 0, "", text,
       true},
      {"output not ready, then the wait interrupted", "write-eagain", "", "", text, 0, "", text,
       true},
      {"a file-size limit is a write error", "", "f=$(mktemp) && ulimit -f 100 && { ",
       " > \"$f\"; s=$?; rm -f \"$f\"; exit $s; }", endless, 1, "write error: File too large", "",
       true},
      {"writes fail with ENOSPC after two, endless input", "write-enospc", "yes | ", "", "", 1,
       "write error: No space left on device", endless, false},
      {"endless input into /dev/full", "", "yes | ", " > /dev/full", "", 1,
       "write error: No space left on device", "", true},
      {"a Ctrl-Z while the writer holds the pipe open", "", "{ cat; sleep 10 & } | ", "",
       text + "\x1a" + text, 0,
       "line 10: the input ends at a Ctrl-Z (0x1A); what follows is not read", text, true},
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
      std::string document = *c.after ? "" : render_document(p.settings, seed, c.written_from);
      if (c.whole) {
        EXPECT_EQ(r.out, document) << p.name << ": " << c.name;
      } else {
        EXPECT_FALSE(r.out.empty()) << p.name << ": " << c.name;
        EXPECT_LT(r.out.size(), document.size()) << p.name << ": " << c.name;
        EXPECT_TRUE(document.starts_with(r.out))
            << p.name << ": " << c.name << ": not the beginning of the document";
      }
    }
  }
}

}  // namespace
}  // namespace snipt
