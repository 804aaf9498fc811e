// The real programs' command line and environment: the options choose the
// seed, the pages and what is printed in place of a document; the other
// arguments are files read in turn; SOURCE_DATE_EPOCH stands for the clock or,
// when it is malformed, stops the run before any output; a usage error
// writes nothing and exits 2.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

// Each row is one shell command line, run with every real program on the same input; exit status,
// standard error and standard output are all compared whole. A seed keeps only its low 16 bits,
// whether it comes from the epoch or from -s: 4294967297 is 2^32 + 1 and gives 1, 65541 is 65536 +
// 5 and gives 5.
TEST(CommandLine, OptionsAndSourceDateEpochChooseTheDocument) {
  const std::string input = test::example_text();
  const struct {
    const char* name;
    // A row that leaves this empty and still expects a document names a seed in its arguments;
    // otherwise the seed would come from the clock and the expected document could not be fixed
    // here.
    const char* environment;  // assignments before the command
    // Starts with a space unless empty, since it is appended directly to the program's path.
    const char* arguments;
    int status;
    const char* message;                // after "program: ", or "" for none
    // Kept apart from the status because a malformed epoch also exits 2, but without the hint.
    bool usage_error;                   // the message is followed by the hint at --help
    // Optional because 0 is a real seed: the row for epoch 0 expects a document, while nullopt
    // expects empty output.
    std::optional<std::uint16_t> seed;  // of the document written, or none
    bool landscape;
    // Last, with a default, so that rows about other options can leave it out. It is the name
    // looked up for the expected document, not the spelling on the command line: the row with
    // --paper=B5 has "b5" here.
    const char* paper = "a4";
  } cases[] = {
      {"epoch 0", "SOURCE_DATE_EPOCH=0", "", 0, "", false, 0, false},
      {"epoch of a date", "SOURCE_DATE_EPOCH=1735689600", "", 0, "", false, 1735689600 & 0xFFFF,
       false},
      {"epoch past 32 bits", "SOURCE_DATE_EPOCH=4294967297", "", 0, "", false, 1, false},
      {"largest epoch", "SOURCE_DATE_EPOCH=18446744073709551615", "", 0, "", false, 0xFFFF, false},
      {"empty epoch", "SOURCE_DATE_EPOCH=", "", 2,
       "SOURCE_DATE_EPOCH is not a number of seconds: ", false, std::nullopt, false},
      {"epoch not a number", "SOURCE_DATE_EPOCH=now", "", 2,
       "SOURCE_DATE_EPOCH is not a number of seconds: now", false, std::nullopt, false},
      {"negative epoch", "SOURCE_DATE_EPOCH=-1", "", 2,
       "SOURCE_DATE_EPOCH is not a number of seconds: -1", false, std::nullopt, false},
      {"epoch past 64 bits", "SOURCE_DATE_EPOCH=18446744073709551616", "", 2,
       "SOURCE_DATE_EPOCH is not a number of seconds: 18446744073709551616", false, std::nullopt,
       false},
      {"-s wins over the epoch", "SOURCE_DATE_EPOCH=9", " -s 5", 0, "", false, 5, false},
      {"-s over a malformed epoch", "SOURCE_DATE_EPOCH=now", " -s5", 0, "", false, 5, false},
      {"--seed=N keeps the low 16 bits", "", " --seed=65541", 0, "", false, 5, false},
      {"--seed N", "", " --seed 7", 0, "", false, 7, false},
      {"a long option's beginning", "", " --se 7", 0, "", false, 7, false},
      {"the last seed counts", "", " -s 1 -s 8", 0, "", false, 8, false},
      {"-l", "", " -l -s 3", 0, "", false, 3, true},
      {"clustered, the seed last", "", " -ls3", 0, "", false, 3, true},
      {"--landscape after standard input named", "", " - --landscape --seed=3", 0, "", false, 3,
       true},
      {"-- ends the options", "", " -s 4 -- -", 0, "", false, 4, false},
      {"a seed past 15 bits", "", " -s 40000", 0, "", false, 40000, false},
      {"-p letter", "", " -p letter -s 3", 0, "", false, 3, false, "letter"},
      {"--paper in any case", "", " -l --paper=B5 -s 3", 0, "", false, 3, true, "b5"},
      {"-p a4, the default", "", " -pa4 -s 3", 0, "", false, 3, false, "a4"},
      {"an unknown paper", "", " -p a6", 2,
       "unknown paper 'a6'; the papers are a3, a4, a5, b4, b5, letter, legal", true, std::nullopt,
       false},
      {"-p without its name", "", " -p", 2, "option requires an argument -- 'p'", true,
       std::nullopt, false},
      {"a seed not a number", "", " -s 12x", 2, "the seed is not a decimal number: '12x'", true,
       std::nullopt, false},
      {"a negative seed", "", " --seed=-1", 2, "the seed is not a decimal number: '-1'", true,
       std::nullopt, false},
      {"an empty seed", "", " --seed=", 2, "the seed is not a decimal number: ''", true,
       std::nullopt, false},
      {"-s without its number", "", " -s", 2, "option requires an argument -- 's'", true,
       std::nullopt, false},
      {"--seed without its number", "", " --seed", 2, "option '--seed' requires an argument", true,
       std::nullopt, false},
      {"an unknown letter", "", " -l -x", 2, "invalid option -- 'x'", true, std::nullopt, false},
      {"an unknown name", "", " --colour", 2, "unrecognized option '--colour'", true, std::nullopt,
       false},
      {"an empty name", "", " --=5", 2, "unrecognized option '--=5'", true, std::nullopt, false},
      {"a bad option before good ones", "", " -x -u -s 1", 2, "invalid option -- 'x'", true,
       std::nullopt, false},
      {"an encoding iconv does not know", "", " -E NO-SUCH-CODE", 2,
       "unknown encoding 'NO-SUCH-CODE' (iconv -l lists the known ones)", true, std::nullopt,
       false},
      {"an empty encoding", "", " --encoding=", 2, "the encoding is empty", true, std::nullopt,
       false},
      {"a value for --wrap", "", " --wrap=yes", 2, "option '--wrap' doesn't allow an argument",
       true, std::nullopt, false},
      {"a usage error after an argument", "", " notes -q", 2, "invalid option -- 'q'", true,
       std::nullopt, false},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      // For a row without assignments the command just begins with a space, which the shell
      // ignores.
      test::command_result r =
          test::run_command(std::string(c.environment) + " " + p.path + c.arguments, input);
      EXPECT_EQ(r.status, c.status) << p.name << ": " << c.name;
      std::string err = *c.message ? std::string(p.name) + ": " + c.message + "\n" : "";
      if (c.usage_error) err += "Try '" + std::string(p.name) + " --help' for more information.\n";
      EXPECT_EQ(test::without_off_paper_note(r.err), err) << p.name << ": " << c.name;
      // A copy for each row: landscape is only ever switched on below, so a shared object would
      // carry it into the rows that follow.
      build_settings settings = p.settings;
      if (c.landscape) settings.page = page_orientation::landscape;
      // The document is rendered only for a row with a seed, so the empty optional of a failing
      // row is never dereferenced.
      EXPECT_EQ(
          r.out,
          c.seed ? render_document(settings, *c.seed, input, {.sheet = find_paper(c.paper)}) : "")
          << p.name << ": " << c.name;
    }
  }
}

// The files are one text, as cat would make it: a pair may be cut between
// two of them. One that cannot be read ends the run without the trailer.
TEST(CommandLine, FilesAreReadInTurnAsOneText) {
  // The text is split into three pieces, [0, cut), the next 100 bytes and the rest, which the
  // first row hands over as file, standard input, file. Put together they are the text again, so
  // the output must equal the document of the uncut text.
  const std::string text = test::example_text();
  // The first file ends in the lead byte of 紙, whose trail byte begins the
  // second.
  const std::size_t cut = text.find('\n', 20) + 4;
  // The newline found is at cut - 4, so these are the first four bytes of the next line: 0x8E at
  // cut - 1 ends the first piece and 0x86 at cut begins the second. If the example text changes,
  // the test stops here, before any temporary file exists, instead of passing with a cut that
  // splits no pair.
  ASSERT_EQ(text.substr(cut - 3, 4), "\x95\x5c\x8e\x86");
  const std::string first = test::temp_file(text.substr(0, cut));
  const std::string last = test::temp_file(text.substr(cut + 100));
  const std::string middle = text.substr(cut, 100);
  const std::string missing = first + ".missing";
  const struct {
    const char* name;
    std::string files;
    std::string input;  // standard input
    int status;
    std::string message;  // after "program: ", or "" for none
  } cases[] = {
      {"two files and standard input between them", first + " - " + last, middle, 0, ""},
      {"standard input alone", "-", text, 0, ""},
      {"a missing file between two", first + " " + missing + " " + last, "", 1,
       missing + ": No such file or directory"},
      {"a directory", first + " /", "", 1, "/: Is a directory"},
  };
  for (const test::program& p : test::real_programs) {
    // Rendered with seed 1 to match the -s 1 of the commands; the failing rows are compared with
    // it too, as a beginning.
    const std::string whole = render_document(p.settings, 1, text);
    for (const auto& c : cases) {
      test::command_result r = test::run_command(std::string(p.path) + " -s 1 " + c.files, c.input);
      EXPECT_EQ(r.status, c.status) << p.name << ": " << c.name;
      EXPECT_EQ(test::without_off_paper_note(r.err),
                c.message.empty() ? "" : std::string(p.name) + ": " + c.message + "\n")
          << p.name << ": " << c.name;
      if (c.status == 0) {
        // A plain comparison in EXPECT_TRUE keeps a failure from printing two whole documents.
        EXPECT_TRUE(r.out == whole) << p.name << ": " << c.name;
      } else {
        // Empty output would pass the first two conditions, so the size shows that text of the
        // first file was written before the failure. A trailer would mean that the run had gone on
        // to complete the document.
        EXPECT_TRUE(whole.starts_with(r.out) && r.out.find("%%Trailer") == std::string::npos &&
                    r.out.size() > 2000)
            << p.name << ": " << c.name;
      }
    }
  }
  // The checks in the loop are EXPECTs, which do not leave the test, so the files are removed even
  // after a failure.
  std::remove(first.c_str());
  std::remove(last.c_str());
}

// --help and --version print and exit without reading: a closed standard
// input would be a read error.
TEST(CommandLine, HelpAndVersionPrintWithoutReading) {
  // Options take effect in order: --colour alone is a usage error, but after -h it is never
  // reached and the run exits 0.
  const struct {
    const char* name;
    const char* arguments;
    // Has no bearing on a row with a nonzero status, whose output must be empty.
    bool version;  // the version line, or else the usage
    int status;
    const char* message;  // after "program: ", or "" for none
  } cases[] = {
      {"-V", " -V", true, 0, ""},
      {"--version", " --version", true, 0, ""},
      {"--vers", " --vers", true, 0, ""},
      {"-h", " -h", false, 0, ""},
      {"--help after other options", " -w -s 1 --help", false, 0, ""},
      {"-h ends the reading", " -h --colour", false, 0, ""},
      {"--help onto a full device", " --help >/dev/full", false, 1,
       "write error: No space left on device"},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      // The redirection inside the braces closes standard input for the program alone.
      test::command_result r =
          test::run_command(std::string("{ ") + p.path + c.arguments + " <&-; }", "");
      EXPECT_EQ(r.status, c.status) << p.name << ": " << c.name;
      EXPECT_EQ(r.err, *c.message ? std::string(p.name) + ": " + c.message + "\n" : "")
          << p.name << ": " << c.name;
      // Comes first because the row for the full device asks for the usage, yet its text went to
      // /dev/full and none of it arrives here.
      if (c.status != 0) {
        EXPECT_EQ(r.out, "") << p.name << ": " << c.name;
      } else if (c.version) {
        // SNIPT_VERSION has to be a string literal, as it is joined to its neighbours at compile
        // time.
        EXPECT_EQ(r.out, std::string(p.name) + " " SNIPT_VERSION "\n") << p.name << ": " << c.name;
      } else {
        // Only the first line is pinned, so the descriptions of the options can change without
        // touching this test.
        EXPECT_TRUE(r.out.starts_with("Usage: " + std::string(p.name) + " [OPTION]... [FILE]...\n"))
            << p.name << ": " << c.name << ": " << r.out;
      }
    }
  }
}

}  // namespace
}  // namespace snipt
