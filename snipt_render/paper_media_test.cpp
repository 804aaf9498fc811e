/*
 * Feeds short PostScript headers to media_of_header, hands the result to media_arguments and
 * compares the gs arguments, joined into one string, with the text expected. header_complete is
 * tested apart, on prefixes that do or do not settle where the header ends. The cases are tables
 * of plain strings, so neither gs nor a file is needed.
 */
#include "snipt_render/paper_media.h"

#include <gtest/gtest.h>

#include <string>

namespace snipt_render {
namespace {

// gs's media arguments for a document that begins with `head`, joined by
// spaces.
std::string arguments_of(const std::string& head) {
  std::string joined;
  for (const std::string& a : media_arguments(media_of_header(head))) {
    joined += (joined.empty() ? "" : " ") + a;
  }
  // Landscape A4 and an upright paper of 842 by 595 yield the same arguments, so the flag gets a
  // word of its own here.
  return joined + (media_of_header(head).landscape ? " turned" : "");
}

TEST(MediaOfHeader, TakesThePaperAndOrientationOfTheHeaderComments) {
  const std::string a4 = "-sPAPERSIZE=a4 -dFIXEDMEDIA";
  const std::string letter =
      "-dDEVICEWIDTHPOINTS=612 -dDEVICEHEIGHTPOINTS=792 -dFIXEDMEDIA -dAutoRotatePages=/None";
  // A size counts only when both lengths pass: with "612 99999" the width is fine, but 99999 is
  // over 14400, so both fields stay empty and A4 results. For the B5 case the header's 515.91 by
  // 728.5 is kept as text and swapped only in media_arguments.
  struct {
    const char* name;
    std::string head;
    std::string arguments;
  } cases[] = {
      {"no paper named: A4", "%!PS-Adobe-3.0\r\n%%Pages: (atend)\r\n%%EndComments\r\n", a4},
      {"letter, CR LF", "%!PS-Adobe-3.0\r\n%%DocumentMedia: Letter 612 792 0 () ()\r\n", letter},
      {"letter, LF", "%!PS-Adobe-3.0\n%%DocumentMedia: Letter 612 792 0 () ()\n", letter},
      {"landscape A4: wide", "%!PS\n%%Orientation: Landscape\n%%EndComments\n",
       "-dDEVICEWIDTHPOINTS=842 -dDEVICEHEIGHTPOINTS=595 -dFIXEDMEDIA -dAutoRotatePages=/None "
       "turned"},
      {"landscape B5 in fractions",
       "%!PS\n%%DocumentMedia: B5 515.91 728.5 0 () ()\n%%Orientation: Landscape\n",
       "-dDEVICEWIDTHPOINTS=728.5 -dDEVICEHEIGHTPOINTS=515.91 -dFIXEDMEDIA "
       "-dAutoRotatePages=/None turned"},
      {"the first medium counts",
       "%!PS\n%%DocumentMedia: Letter 612 792 0 () ()\n%%+ A3 842 1191 0 () ()\n"
       "%%DocumentMedia: Legal 612 1008 0 () ()\n",
       letter},
      {"portrait said outright", "%!PS\n%%Orientation: Portrait\n", a4},
      {"after the header, nothing counts",
       "%!PS\n%%EndComments\n%%DocumentMedia: Letter 612 792 0 () ()\n%%Orientation: Landscape\n",
       a4},
      {"a line of code ends the header",
       "%!PS\n/x 1 def\n%%DocumentMedia: Letter 612 792 0 () ()\n", a4},
      {"no argument of gs's own", "%!PS\n%%DocumentMedia: X -dNOSAFER 792 0 () ()\n", a4},
      {"no exponent", "%!PS\n%%DocumentMedia: X 6e2 792 0 () ()\n", a4},
      {"no sign", "%!PS\n%%DocumentMedia: X +612 792 0 () ()\n", a4},
      {"no paper of a mile", "%!PS\n%%DocumentMedia: X 612 99999 0 () ()\n", a4},
      {"no paper of a point", "%!PS\n%%DocumentMedia: X 1 792 0 () ()\n", a4},
      {"no size at all", "%!PS\n%%DocumentMedia: Letter\n", a4},
  };
  for (const auto& c : cases) EXPECT_EQ(arguments_of(c.head), c.arguments) << c.name;
}

TEST(HeaderComplete, WaitsForTheEndOfTheHeader) {
  // "%%Orient" has no line end yet, so more bytes could still change it. The last case is 5 +
  // 65536 bytes, cut to 65536 before the scan; its second line never ends, and reaching the limit
  // alone makes the header complete.
  struct {
    const char* name;
    std::string bytes;
    bool complete;
  } cases[] = {
      {"the first line only", "%!PS-Adobe-3.0\r\n", false},
      {"a line cut short", "%!PS-Adobe-3.0\r\n%%Orient", false},
      {"%%EndComments", "%!PS-Adobe-3.0\r\n%%EndComments\r\n", true},
      {"a line of code", "%!PS\n0 0 moveto\n", true},
      {"64 KiB of comments", "%!PS\n" + std::string(64 * 1024, '%'), true},
  };
  for (const auto& c : cases) EXPECT_EQ(header_complete(c.bytes), c.complete) << c.name;
}

}  // namespace
}  // namespace snipt_render
