/*
 * Checks the three judgements made on a document's bytes: what its first bytes are, what its
 * header and ending say once document_scan has taken them in, and which page total its text
 * declares. Each test walks a table of named inputs, and the name is printed on failure. The
 * trailer cases run through verdict, which feeds a scan in pieces and puts both answers into one
 * string, so that a single comparison covers the promise and its keeping.
 */
#include "snipt_render/document_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace snipt_render {
namespace {

// The at_end flag matters only while the bytes are still a proper beginning of the magic: "%!"
// waits as too_short, but "%!P" with nothing to follow is not_postscript. A single wrong byte such
// as "n" settles the matter at once.
TEST(ClassifyStart, TellsPostScriptFromTheFirstFourBytes) {
  struct {
    const char* name;
    std::string bytes;
    bool at_end;
    document_start expected;
  } cases[] = {
      {"nothing yet", "", false, document_start::too_short},
      {"nothing at all", "", true, document_start::empty},
      {"a start of %!PS", "%!", false, document_start::too_short},
      {"a start of %!PS that ends", "%!P", true, document_start::not_postscript},
      {"text", "n", false, document_start::not_postscript},
      {"a PDF", "%PDF-1.4\n", false, document_start::not_postscript},
      {"PostScript", "%!PS-Adobe-3.0\r\n", false, document_start::postscript},
      {"only the magic", "%!PS", true, document_start::postscript},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_start(c.bytes, c.at_end), c.expected) << c.name;
}

const std::string header =
    "%!PS-Adobe-3.0\r\n%%Title: (stdin)\r\n%%Creator: snipt\r\n%%Pages: (atend)\r\n"
    "%%EndComments\r\n%%BeginProcSet\r\n";

// Whether a document with `header`, then `body`, promises a trailer and
// ends with one, added in pieces of `piece` bytes.
std::string verdict(const std::string& text, std::size_t piece) {
  // The piece size must be above zero or the loop would not advance; substr shortens the last
  // piece by itself.
  document_scan scan;
  for (std::size_t at = 0; at < text.size(); at += piece) scan.add(text.substr(at, piece));
  return std::string(scan.promises_trailer() ? "promised" : "not promised") + ", " +
         (scan.ends_with_trailer() ? "ends with it" : "does not");
}

TEST(DocumentScan, FindsThePromisedTrailerAtTheVeryEnd) {
  // Without its last byte this ends in "%%EOF" and a bare CR, which does not count as an ended
  // line.
  const std::string trailer = "%%Trailer\r\n%%Pages: 2\r\n%%EOF\r\n";
  struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"whole document", header + "showpage\r\n" + trailer, "promised, ends with it"},
      {"cut before the trailer", header + "showpage\r\n", "promised, does not"},
      {"cut inside the trailer", header + "showpage\r\n%%Trailer\r\n%%Pages: 2\r\n",
       "promised, does not"},
      {"cut in the last line", header + trailer.substr(0, trailer.size() - 1),
       "promised, does not"},
      {"line feeds only", header + "%%Trailer\n%%Pages: 12\n%%EOF\n", "promised, ends with it"},
      {"no number of pages", header + "%%Trailer\r\n%%Pages: \r\n%%EOF\r\n", "promised, does not"},
      {"something after %%EOF", header + trailer + "x\r\n", "promised, does not"},
      {"pages counted in the header", "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\nshowpage\n",
       "not promised, does not"},
      {"(atend) after the header is a page's business", "%!PS\n%%EndComments\n%%Pages: (atend)\n",
       "not promised, does not"},
      {"a bare %!PS", "%!PS\nshowpage\n", "not promised, does not"},
      {"carriage returns only", "%!PS\r%%Pages: (atend)\r%%EndComments\r", "promised, does not"},
  };
  // Both runs must agree, since a header line or the trailer may be split anywhere between two
  // calls of add.
  for (const auto& c : cases) {
    EXPECT_EQ(verdict(c.text, c.text.size()), c.expected) << c.name;
    EXPECT_EQ(verdict(c.text, 1), c.expected) << c.name << ", a byte at a time";
  }
}

// The creator must match as a whole: "sniptv" and "snipt2" begin with the right name and are still
// refused.
TEST(DocumentScan, KnowsTheDocumentsOfSniptByTheirHeader) {
  struct {
    const char* name;
    std::string text;
    bool expected;
  } cases[] = {
      {"snipt", header, true},
      {"a creator no filter writes", "%!PS-Adobe-3.0\n%%Creator: sniptv\n%%EndComments\n", false},
      {"another creator", "%!PS-Adobe-3.0\n%%Creator: snipt2\n%%EndComments\n", false},
      {"no creator", "%!PS\nshowpage\n", false},
      {"after the header", "%!PS\n%%EndComments\n%%Creator: snipt\n", false},
  };
  for (const auto& c : cases) {
    // A scan keeps its state between calls of add, so each case needs a new one.
    document_scan scan;
    scan.add(c.text);
    EXPECT_EQ(scan.made_by_snipt(), c.expected) << c.name;
  }
}

// A later line overrides an earlier one, so 29 in the trailer wins over "(atend)" in the header.
// Digits after the ninth are dropped rather than refused: 12345678901 gives 123456789.
TEST(DeclaredPages, TakesTheLastPagesLine) {
  struct {
    const char* name;
    std::string text;
    std::optional<std::uint64_t> expected;
  } cases[] = {
      {"none", "%!PS\n", std::nullopt},
      {"atend", "%%Pages: (atend)\n", std::nullopt},
      {"header, then trailer", "%%Pages: (atend)\n...\n%%Pages: 29\r\n%%EOF", 29},
      {"without a space", "%%Pages:3\n", 3},
      {"zero is no total", "%%Pages: 0\n", std::nullopt},
      {"not at a line's start", "x %%Pages: 4\n", std::nullopt},
      {"nine digits at most", "%%Pages: 12345678901\n", 123456789},
  };
  for (const auto& c : cases) EXPECT_EQ(declared_pages(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace snipt_render
