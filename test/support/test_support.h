// Helpers shared by the tests: documents with a pinned seed, Shift-JIS
// text, Ghostscript runs and the real programs.
#ifndef SNIPT_TEST_SUPPORT_TEST_SUPPORT_H_
#define SNIPT_TEST_SUPPORT_TEST_SUPPORT_H_

#include <signal.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/build_settings.h"
#include "driver/document.h"
#include "test/support/builds.h"

namespace snipt::test {

// The real programs and the settings they are built with.
struct program {
  const char* name;
  const char* path;
  build_settings settings;
};
extern const program real_programs[2];

// Whether document is the one written for input under the clock seed of one
// of the seconds from before to after.
bool is_clock_seeded_document(const build_settings& settings, std::time_t before, std::time_t after,
                              std::string_view input, std::string_view document);

std::string read_file(const std::string& path);

// The sample text in examples/, in Shift-JIS.
std::string example_text();

// Converts UTF-8 text to Shift-JIS with iconv.
std::string shift_jis(std::string_view utf8);

// The document with the output between its prolog and trailer.
std::string document_body(const build_settings& settings, std::uint16_t seed,
                          std::string_view input, const document_choices& choices = {});

// The document reduced to one word a line for its page and line structure:
// "page N", "showpage", "save", "restore", a marker's hex digits, or
// "glyph:" and the glyph's code for each fragment.
std::vector<std::string> document_outline(const build_settings& settings, std::uint16_t seed,
                                          std::string_view input,
                                          const document_choices& choices = {});

// The document for input fed in pieces of the given sizes, cycled.
std::string render_in_pieces(const build_settings& settings, std::uint16_t seed,
                             std::string_view input, const std::vector<std::size_t>& sizes);

// Lines of text separated by CR LF, with the last line's CR LF dropped.
std::vector<std::string> split_lines(std::string_view text);

// Runs a shell command with data on its standard input.
struct command_result {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};
command_result run_command(const std::string& command, std::string_view input);

// Standard error without the note at its end that characters ran off the
// paper, which any long line of text gives without -w.
std::string without_off_paper_note(const std::string& err);

// The document as a run that failed leaves it: everything before the final
// showpage and the trailer.
std::string without_end(const std::string& document);

// While it lives, a write to a pipe whose reader is gone fails with EPIPE
// instead of ending the test.
class sigpipe_ignored {
 public:
  sigpipe_ignored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_);
  }
  ~sigpipe_ignored() { sigaction(SIGPIPE, &old_, nullptr); }
  sigpipe_ignored(const sigpipe_ignored&) = delete;
  sigpipe_ignored& operator=(const sigpipe_ignored&) = delete;

 private:
  struct sigaction old_ = {};
};

// Writes data to a fresh temporary file and returns its path.
std::string temp_file(std::string_view data);

}  // namespace snipt::test

#endif  // SNIPT_TEST_SUPPORT_TEST_SUPPORT_H_
