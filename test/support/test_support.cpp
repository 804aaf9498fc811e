// Helpers shared by the tests.
#include "test/support/test_support.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "base/rand15.h"
#include "test/support/render_document.h"

namespace snipt::test {
const program real_programs[2] = {
    {"snipt", SNIPT_BINARY, horizontal},
    {"sniptv", SNIPTV_BINARY, vertical},
};

bool is_clock_seeded_document(const build_settings& settings, std::time_t before, std::time_t after,
                              std::string_view input, std::string_view document) {
  // The program read the clock somewhere between the two times, so each second is tried, both ends
  // included; a run across a second's turn needs two renderings.
  for (std::time_t t = before; t <= after; ++t) {
    if (document == render_document(settings, seed_of_second(t), input)) {
      return true;
    }
  }
  return false;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string temp_file(std::string_view data) {
  char path[] = "/tmp/snipt_test_XXXXXX";
  // mkstemp fills in the X's in place and creates the file, so the name is taken before the data
  // is written. The caller removes the file.
  int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

std::string without_off_paper_note(const std::string& err) {
  static const std::regex note(
      "[a-z]+: [0-9]+ characters? ran off the paper; -w wraps the (lines|columns)\n$");
  return std::regex_replace(err, note, "");
}

std::string without_end(const std::string& document) {
  // Without the final showpage and trailer, rfind gives npos and the document comes back whole.
  return document.substr(0, document.rfind("showpage\r\n%%Trailer"));
}

command_result run_command(const std::string& command, std::string_view input) {
  std::string in = temp_file(input);
  std::string out = temp_file("");
  std::string err = temp_file("");
  command_result result;
  // Files instead of pipes let the command write any amount before it is read. The redirections
  // are appended to the text, so in a pipeline they would apply to its last command alone.
  int raw = std::system((command + " <" + in + " >" + out + " 2>" + err).c_str());
  if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  result.out = read_file(out);
  result.err = read_file(err);
  for (const std::string& path : {in, out, err}) std::remove(path.c_str());
  return result;
}

std::string example_text() { return read_file(SNIPT_SOURCE_DIR "/examples/kirinuki.sjis"); }

std::string shift_jis(std::string_view utf8) {
  command_result r = run_command("iconv -f UTF-8 -t SHIFT_JIS", utf8);
  if (r.status != 0) throw std::runtime_error("iconv failed: " + r.err);
  return r.out;
}

std::string document_body(const build_settings& settings, std::uint16_t seed,
                          std::string_view input, const document_choices& choices) {
  std::string doc = render_document(settings, seed, input, choices);
  // 14 is the length of the searched line with its CR LF, so the body starts right after it.
  std::size_t begin = doc.find("%%EndProcSet\r\n") + 14;
  std::size_t end = doc.rfind("%%Trailer\r\n");
  return doc.substr(begin, end - begin);
}

std::vector<std::string> document_outline(const build_settings& settings, std::uint16_t seed,
                                          std::string_view input, const document_choices& choices) {
  std::vector<std::string> outline;
  // Set from a gs line until the first hex string after it, so that later hex strings of the same
  // fragment add nothing: gs and then "<2422> true chp st" give "glyph:2422".
  bool code_pending = false;
  for (const std::string& l : split_lines(document_body(settings, seed, input, choices))) {
    if (l == "save" || l == "restore" || l == "showpage") outline.push_back(l);
    if (l.starts_with("%%Page: ? ")) outline.push_back("page " + l.substr(10));
    // The prefix is 7 characters long, so "(ANK:0x41) p" gives "41".
    if (l.starts_with("(ANK:0x")) outline.push_back(l.substr(7, 2));
    if (l == "gs") {
      outline.push_back("glyph:");
      code_pending = true;
    }
    std::size_t code = l.find('<');
    if (code_pending && code != std::string::npos) {
      outline.back() += l.substr(code + 1, l.find('>') - code - 1);
      code_pending = false;
    }
  }
  return outline;
}

std::string render_in_pieces(const build_settings& settings, std::uint16_t seed,
                             std::string_view input, const std::vector<std::size_t>& sizes) {
  memory_output out;
  std::size_t reads = 0;
  // The offset is ignored and the calls are counted instead: sizes 1 and 3 give reads of 1, 3, 1,
  // 3 and so on. sizes must not be empty, as the remainder is taken by its length.
  return render_document(out, settings, seed, input,
                         [&](std::size_t) { return sizes[reads++ % sizes.size()]; });
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find("\r\n");
    // Text after the last CR LF still counts as a line, and a bare LF stays inside its line.
    // "a\r\n\r\nb" gives "a", "" and "b"; empty text gives no lines.
    if (end == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

}  // namespace snipt::test
