// The real programs under faults of their standard streams: a failure is
// reported on standard error and in the exit status, never passed off as
// success, and the document written up to the failure is left without its
// trailer, so that no reader takes it for a whole one.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "test/support/render_document.h"
#include "test/test_support.h"

namespace snipt {
namespace {

TEST(Faults, FailuresOfTheStandardStreamsAreReported) {
  const std::string input = test::example_text();
  const struct {
    const char* name;
    const char* redirect;  // applied to the program alone
    int status;
    const char* message;                 // after "program: ", or "" for none
    std::optional<std::string> written;  // the input whose document is written
    bool whole;                          // with its trailer, or only what came before
  } cases[] = {
      {"normal run", "", 0, "", input, true},
      {"standard output a full device", ">/dev/full", 1, "write error: No space left on device",
       std::nullopt, false},
      {"standard output closed", ">&-", 1, "write error: Bad file descriptor", std::nullopt, false},
      {"standard input a directory", "</", 1, "read error: Is a directory", "", false},
      {"standard input closed", "<&-", 1, "read error: Bad file descriptor", "", false},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      std::time_t before = std::time(nullptr);
      test::command_result r =
          test::run_command(std::string("{ ") + p.path + " " + c.redirect + "; }", input);
      std::time_t after = std::time(nullptr);
      EXPECT_EQ(r.status, c.status) << p.name << ": " << c.name;
      EXPECT_EQ(test::without_off_paper_note(r.err),
                *c.message ? std::string(p.name) + ": " + c.message + "\n" : "")
          << p.name << ": " << c.name;
      if (c.written && c.whole) {
        EXPECT_TRUE(r.out.ends_with("%%EOF\r\n")) << p.name << ": " << c.name;
        EXPECT_TRUE(test::is_clock_seeded_document(p.settings, before, after, *c.written, r.out))
            << p.name << ": " << c.name << ": not the document of what was read";
      } else if (c.written) {
        // Nothing was read: the prolog and the first page's comment.
        const std::string document = render_document(p.settings, 0, *c.written);
        EXPECT_EQ(r.out, document.substr(0, document.find("showpage\r\n%%Trailer")))
            << p.name << ": " << c.name;
      } else {
        EXPECT_EQ(r.out, "") << p.name << ": " << c.name;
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
