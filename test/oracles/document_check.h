// Reads a document back without any of the writers' code: every line is held
// against the fixed vocabulary of the format and the pages, lines and
// characters are taken apart. Also says what an input must give by the
// reader's and the scanner's rules. Input bytes may reach a document only as
// the digits of a hex string or of a marker; a line outside the vocabulary is
// a way for input to inject PostScript, and is reported.
#ifndef SNIPT_TEST_ORACLES_DOCUMENT_CHECK_H_
#define SNIPT_TEST_ORACLES_DOCUMENT_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/build_settings.h"

namespace snipt::test {

// One character of a line: a glyph fragment with its JIS code, or the marker
// of a single-byte character with its byte.
struct text_item {
  bool glyph = false;
  std::uint16_t value = 0;
  friend bool operator==(const text_item&, const text_item&) = default;
};
using text_line = std::vector<text_item>;

struct document_reading {
  std::string problem;  // empty for a whole document made only of the format's lines
  std::int64_t pages = 0;
  std::vector<text_line> lines;
  std::size_t glyphs = 0;
  std::size_t markers = 0;
};

document_reading read_document(const build_settings& settings, std::string_view document);

// The lines an input gives, each with its characters in order.
std::vector<text_line> expected_lines(std::string_view input);

// Pages of a document with this many lines: a page ends after its last line
// even when no line follows.
std::int64_t expected_pages(const build_settings& settings, std::size_t lines);

// What is wrong with the document for this input, or "" when it is whole, of
// the format's lines only, and carries exactly the input's characters.
std::string document_problem(const build_settings& settings, std::string_view input,
                             std::string_view document);

}  // namespace snipt::test

#endif  // SNIPT_TEST_ORACLES_DOCUMENT_CHECK_H_
