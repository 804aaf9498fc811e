/*
 * Runs small hand-built pages through with_print_hairlines and compares the result as exact text.
 * The path cases go through a helper that wraps a body in a root tag, converts the page and cuts
 * the wrapping and style sheet off again, so that each case states only its path. The style sheet
 * has its own test on whole pages, since the helper hides whether one was added.
 */
#include "snipt_render/svg_hairlines.h"

#include <gtest/gtest.h>

#include <string>

namespace snipt_render {
namespace {

constexpr const char* root = "<svg width=\"595pt\" viewBox=\"0 0 595 842\">";
constexpr const char* scaled = " transform=\"matrix(0.1,0,0,-0.1,0,842)\"/>";

std::string page(const std::string& body) { return root + body + "</svg>"; }

// The page's body after the root tag and the style sheet, if there is one.
std::string mended_body(const std::string& body) {
  std::string out = with_print_hairlines(page(body));
  std::size_t from = out.find("</style>");
  // Without a style sheet the body starts right after the root tag. The 8 is the length of
  // "</style>", and the 6 below that of the closing "</svg>".
  from = from == std::string::npos ? std::string(root).size() : from + 8;
  return out.substr(from, out.size() - from - 6);
}

TEST(WithPrintHairlines, MarksThePathsPopplerDrewAsHairlines) {
  // Under the 0.1 matrix 1.2 comes to 0.12 points, a hairline, and is rewritten as 0.75 / 0.1 =
  // 7.5.
  const std::string hairline =
      "<path style=\"fill:none;stroke-width:1.2;stroke:rgb(30%,30%,30%);\"";
  struct {
    const char* name;
    std::string body;
    std::string mended;
  } cases[] = {
      {"0.12 points under a tenth", hairline + " d=\"M 0 0 L 10 0\"" + scaled,
       "<path class=\"snipt-hairline\" "
       "style=\"fill:none;stroke-width:7.5;stroke:rgb(30%,30%,30%);\""
       " d=\"M 0 0 L 10 0\"" +
           std::string(scaled)},
      {"0.12 points untransformed", "<path style=\"stroke-width:0.12;\" d=\"M 0 0\"/>",
       "<path class=\"snipt-hairline\" style=\"stroke-width:0.75;\" d=\"M 0 0\"/>"},
      {"1.2 points untransformed", "<path style=\"stroke-width:1.2;\" d=\"M 0 0\"/>",
       "<path style=\"stroke-width:1.2;\" d=\"M 0 0\"/>"},
      {"a real line under a tenth", "<path style=\"stroke-width:12;\"" + std::string(scaled),
       "<path style=\"stroke-width:12;\"" + std::string(scaled)},
      {"another transform", "<path style=\"stroke-width:1.2;\" transform=\"rotate(3)\"/>",
       "<path style=\"stroke-width:1.2;\" transform=\"rotate(3)\"/>"},
      {"a filled glyph", "<path style=\"stroke:none;\" d=\"M 1 2 Z\"/>",
       "<path style=\"stroke:none;\" d=\"M 1 2 Z\"/>"},
  };
  for (const auto& c : cases) EXPECT_EQ(mended_body(c.body), c.mended) << c.name;
}

TEST(WithPrintHairlines, AddsTheStyleSheetOnlyWithHairlines) {
  const std::string plain = page("<path style=\"stroke-width:12;\"/>");
  EXPECT_EQ(with_print_hairlines(plain), plain);
  const std::string mended = with_print_hairlines(page("<path style=\"stroke-width:0.12;\"/>"));
  // Position 0 shows that the sheet directly follows the root tag.
  EXPECT_EQ(mended.find(std::string(root) + "\n<style type=\"text/css\">@media all{"), 0u);
  EXPECT_NE(mended.find("vector-effect:non-scaling-stroke"), std::string::npos);
}

}  // namespace
}  // namespace snipt_render
