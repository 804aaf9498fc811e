// Every kind of document both programs write runs in Ghostscript, with the
// Japanese fonts found.
#include <gtest/gtest.h>

#include <string>

#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

// What went wrong when Ghostscript ran the document, or "" when nothing did.
// Without -q Ghostscript says "Substituting font" when it falls back to
// Courier for a font it cannot find, and still exits 0.
std::string ghostscript_problem(const std::string& document) {
  test::command_result r =
      test::run_command("gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage - 2>&1", document);
  if (r.status != 0) return "exit status " + std::to_string(r.status) + ": " + r.out;
  for (const char* bad : {"Error", "Substituting font", "Can't find"}) {
    if (r.out.find(bad) != std::string::npos) return r.out;
  }
  return "";
}

TEST(Ghostscript, RendersEveryKindOfDocument) {
  std::string seven_lines;
  for (int i = 0; i < 7; ++i) seven_lines += test::shift_jis("行") + "\r\n";
  const struct {
    const char* name;
    std::string input;
  } inputs[] = {
      {"real Japanese text", test::example_text()},
      {"empty input", ""},
      {"single-byte characters", "Hello, world 123 ~!@#$%^&*()\\\r\n"},
      {"half-width katakana", test::shift_jis("ｶﾀｶﾅ ﾃｷｽﾄ") + "\n"},
      {"malformed pairs", std::string("\x80\x00\n\xFF\xFF\x81\x7F\xEF\x20\xA0\x82", 12)},
      {"a page break", seven_lines + test::shift_jis("次のページ")},
      {"lone CR and zero bytes", std::string("\x82\xA0\r\x82\xA2\0\x82\xA4\n", 10)},
  };
  for (const auto& build : test::every_build) {
    for (const auto& input : inputs) {
      EXPECT_EQ(ghostscript_problem(render_document(build.settings, 2024, input.input)), "")
          << build.name << ": " << input.name;
    }
  }
}

// A wrapped line that begins new pages in its middle, whose pages each end
// the line's save and open another.
TEST(Ghostscript, RendersWrappedDocuments) {
  std::string kanji;
  for (int i = 0; i < 500; ++i) kanji += "漢";
  for (const test::program& p : test::real_programs) {
    for (const char* options : {" -u -w -s 8", " -u -w -l -s 8"}) {
      test::command_result r = test::run_command(std::string(p.path) + options, kanji + "\n");
      ASSERT_EQ(r.status, 0) << p.name << options;
      EXPECT_NE(r.out.find("restore\r\nshowpage\r\n%%Page: ? 2\r\n"), std::string::npos)
          << p.name << options << ": no page begun inside the line";
      EXPECT_EQ(ghostscript_problem(r.out), "") << p.name << options;
    }
  }
}

}  // namespace
}  // namespace snipt
