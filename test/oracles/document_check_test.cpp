/*
 * Holds the document checkers to account from both sides: what the renderer writes must give an
 * empty problem string, and a document that is damaged or set against other input must give the
 * expected message. read_document gets only the settings and the document, so it judges the format
 * alone; document_problem also gets the input and compares the characters with it. The tests
 * render with the pinned seed 1, so an edit meets the same bytes on each run.
 */
#include "test/oracles/document_check.h"

#include <gtest/gtest.h>

#include <string>

#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt::test {
namespace {

TEST(DocumentProblem, AcceptsTheCoresDocuments) {
  std::string eight_lines;
  // The literal is split before the A because a hex escape takes in the hex digits that follow it:
  // \xBFA would be one escape, too large for a char. Each pass adds 7 bytes: two double-byte
  // characters, one single-byte character and CR LF.
  for (int i = 0; i < 8; ++i)
    eight_lines +=
        "\x82\xA0\x8A\xBF"
        "A\r\n";
  const struct {
    const char* name;
    // Inputs with zero bytes are built with a length, since a std::string made from the bare
    // literal would end at the first of them.
    std::string input;
  } inputs[] = {
      {"sample text", example_text()},
      {"empty input", ""},
      {"two pages", eight_lines},
      {"exactly six lines", "\n\n\n\n\n\n"},
      {"malformed pairs", std::string("\x80\x00\n\xFF\xFF\x81\x7F\xEF\x20\xA0\x82", 12)},
      {"lone CR, zero bytes, Ctrl-Z", std::string("a\rb\0c\n\x82\r\n\x82\x1a"
                                                  "d",
                                                  12)},
      {"PostScript in the input", ") quit (\n<2422> exec\n(ANK:0x41) s\n%%EOF\n"},
  };
  for (const auto& b : every_build) {
    for (const auto& c : inputs) {
      EXPECT_EQ(document_problem(b.settings, c.input, render_document(b.settings, 1, c.input)), "")
          << c.name << ", " << b.name;
    }
  }
}

// Each fault is made in a real two-page document: the first glyph of seed 1
// is large (60 points, the drop shadow) and upright.
TEST(ReadDocument, RejectsLinesOutsideTheFormat) {
  std::string input;
  for (int i = 0; i < 8; ++i)
    input +=
        "\x82\xA0\x8A\xBF"
        "A\r\n";
  const std::string document = render_document(horizontal, 1, input);
  const std::size_t body = document.find("%%Page: ? 1");
  const struct {
    const char* name;
    // Only the first match of from at or after the first page comment is replaced, so one fault is
    // made at a time.
    std::string from, to;
    const char* problem;
  } faults[] = {
      {"marker shown, not popped", "(ANK:0x41) p", "(ANK:0x41) s",
       "expected a marker, a glyph fragment or restore"},
      {"input byte itself in a marker", "(ANK:0x41) p", "(ANK:A) p",
       "expected a marker, a glyph fragment or restore"},
      {"upper-case marker digits", "(ANK:0x41) p\r\nrestore", "(ANK:0x4A) p\r\nrestore",
       "expected a marker, a glyph fragment or restore"},
      {"PostScript between two lines of the format", "save\r\n", "save\r\nquit\r\n",
       "expected a marker, a glyph fragment or restore"},
      {"code of three digits", "<2422>", "<242>",
       "expected one of the eight treatments of a large glyph"},
      {"two codes in one fragment", "<2422> true chp st", "<3441> true chp st",
       "expected one of the eight treatments of a large glyph"},
      {"a string instead of a hex string", "<2422>", "(2422)",
       "expected one of the eight treatments of a large glyph"},
      {"tilt out of range", "\r\n0 rotate\r\n", "\r\n5 rotate\r\n", "expected a tilt of -4 to 3"},
      {"font of the other direction", "GothicBBB-Medium-H", "GothicBBB-Medium-V",
       "expected a large glyph's font and patch edge"},
      {"fragment not closed", "gr\r\n\r\n", "gr\r\n", "expected the empty line after gr"},
      {"a bare LF", "%%Page: ? 1\r\n", "%%Page: ? 1\n", "expected the first page comment"},
      {"page ordinal skipped", "%%Page: ? 2", "%%Page: ? 3", "expected page 2"},
      {"page ordinal with a leading zero", "%%Page: ? 2", "%%Page: ? 02",
       "no page begun after a full page"},
      {"trailer count wrong", "%%Pages: 2", "%%Pages: 3",
       "expected the trailer's count of 2 pages"},
      {"last line cut", "%%EOF\r\n", "", "expected %%EOF"},
      {"last CR LF cut", "%%EOF\r\n", "%%EOF", "the document does not end with CR LF"},
      {"text after the end", "%%EOF\r\n", "%%EOF\r\nquit\r\n", "expected the end of the document"},
  };
  // The undamaged document must read without a problem, or the messages below could stem from
  // something other than the edit.
  ASSERT_EQ(read_document(horizontal, document).problem, "");
  for (const auto& f : faults) {
    std::string broken = document;
    std::size_t at = broken.find(f.from, body);
    // A text that is not found stops the test here, because replace() at npos would throw.
    ASSERT_NE(at, std::string::npos) << f.name;
    broken.replace(at, f.from.size(), f.to);
    std::string problem = read_document(horizontal, broken).problem;
    // The expected text may be any part of the message. A fault that goes unnoticed fails too, as
    // an empty problem contains none of these texts.
    EXPECT_NE(problem.find(f.problem), std::string::npos) << f.name << ": " << problem;
  }
}

TEST(DocumentProblem, ComparesTheCharactersWithTheInput) {
  const struct {
    const char* name;
    // The document is made from rendered, while the checker is told that its input was claimed.
    std::string rendered, claimed;
    const char* problem;
  } cases[] = {
      {"other marker", "A", "B", "line 1 holds 41 for the input's 42"},
      {"other glyph", "\x82\xA0", "\x82\xA2", "line 1 holds <2422> for the input's <2424>"},
      {"glyph for a marker", "\x82\xA0", "AB",
       "1 glyph fragments and 0 markers for 0 double-byte and 2 single-byte characters"},
      {"a line more", "A\nB", "A\nB\n\n", "2 lines for 3 input lines"},
      {"CR LF read as CR and a line end", "A\r\n", "A\r\r\n",
       "0 glyph fragments and 1 markers for 0 double-byte and 2 single-byte characters"},
  };
  for (const auto& c : cases) {
    // The whole message must match here. For "A\r\n" claimed as "A\r\r\n", the document has 1
    // marker, but the extra CR counts as a second single-byte character.
    EXPECT_EQ(document_problem(horizontal, c.claimed, render_document(horizontal, 1, c.rendered)),
              c.problem)
        << c.name;
  }
}

}  // namespace
}  // namespace snipt::test
