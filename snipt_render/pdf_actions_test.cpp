/*
 * Builds small PDFs in memory, with offsets that really point at their objects, and checks which
 * action name find_actions reports. Further cases damage the table or the pointer to it and expect
 * an unreadable verdict.
 */
#include "snipt_render/pdf_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace snipt_render {
namespace {

// A PDF of `objects` (their text between "N 0 obj" and "endobj") with its
// cross-reference table and `trailer` as the trailer's dictionary.
std::string pdf_of(const std::vector<std::string>& objects, const std::string& trailer) {
  std::string pdf = "%PDF-1.7\n%\xc7\xec\x8f\xa2\n";
  std::vector<std::size_t> offsets;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    // Taken before the object is appended, so the entry points at its "N 0 obj" line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
  }
  std::size_t xref = pdf.size();
  // The count is one more than the objects because entry 0 heads the free list; find_actions
  // passes over it as an "f" entry.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string digits = std::to_string(offset);
    // Offsets fill ten digits: the first object, at byte 15, gets eight zeros and becomes
    // 0000000015.
    pdf.append(10 - digits.size(), '0');
    pdf += digits;
    pdf += " 00000 n \n";
  }
  pdf += "trailer\n" + trailer + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

const std::string catalog = "<</Type/Catalog/Pages 2 0 R>>";
const std::string pages = "<</Type/Pages/Kids[]/Count 0>>";
const std::string trailer = "<< /Size 4 /Root 1 0 R >>";

TEST(FindActions, NamesTheFirstActionInAnObjectOrTheTrailer) {
  struct {
    const char* name;
    std::string pdf;
    std::string action;
  } cases[] = {
      {"pages alone", pdf_of({catalog, pages}, trailer), ""},
      {"an OpenAction of JavaScript",
       pdf_of({"<</Type/Catalog/Pages 2 0 R/OpenAction<</S/JavaScript/JS(app.alert(1))>>>>", pages},
              trailer),
       "OpenAction"},
      {"a Launch action in a link",
       pdf_of({catalog, pages, "<</Type/Annot/Subtype/Link/A<</S/Launch/F(/bin/sh)>>>>"}, trailer),
       "Launch"},
      {"a URI written with #xx", pdf_of({catalog, pages, "<</S/U#52I/URI(x)>>"}, trailer), "URI"},
      {"triggers of a page", pdf_of({catalog, "<</Type/Page/AA<<>>>>"}, trailer), "AA"},
      {"in the trailer", pdf_of({catalog, pages}, "<< /Root 1 0 R /JS 2 0 R >>"), "JS"},
      {"the names in strings and comments",
       pdf_of({"<</Title(/JS \\) /URI \\(\\)(/Launch\\)))/Keys<2F4A53>>>% /OpenAction\n", pages},
              trailer),
       ""},
      {"the bytes of a stream",
       pdf_of({catalog, pages, "<</Length 12>>stream\n/OpenAction\nendstream"}, trailer), ""},
  };
  for (const auto& c : cases) {
    pdf_verdict verdict = find_actions(c.pdf);
    // An unreadable PDF can leave the action empty too, so the cases that expect "" prove nothing
    // without this check.
    EXPECT_TRUE(verdict.readable) << c.name;
    EXPECT_EQ(verdict.action, c.action) << c.name;
  }
}

TEST(FindActions, ReadsNothingWithoutACrossReferenceTable) {
  std::string whole = pdf_of({catalog, pages}, trailer);
  std::string no_table = whole;
  // Turns the table's keyword into "xraf"; startxref still leads there, but the first token no
  // longer matches.
  no_table[no_table.find("xref\n0") + 2] = 'a';
  std::string far = whole;
  // "startxref\n" is 10 characters long, so this changes the first digit of the offset: 106
  // becomes 906, past the end of a file of 229 bytes.
  far[far.rfind("startxref\n") + 10] = '9';
  for (const std::string& pdf : {std::string(), std::string("%PDF-1.7\n"), no_table, far})
    EXPECT_FALSE(find_actions(pdf).readable) << pdf;
}

}  // namespace
}  // namespace snipt_render
