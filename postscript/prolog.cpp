// The document prolog and trailer.
#include "postscript/prolog.h"

#include <span>
#include <string_view>

#include "base/output.h"

namespace snipt {
namespace {

// Several of these procedures (box, line, mf, mm, cm, ej, paperheight) are
// used by no fragment. They stay: the prolog is the same text in every
// document, and a document edited by hand may use them.
constexpr std::string_view header_lines[] = {
    "%!PS-Adobe-3.0",
    "%%Title: (stdin)",
    "%%Creator: snipt",
    "%%Pages: (atend)",
};

constexpr std::string_view procedure_lines[] = {
    "%%EndComments",
    "%%BeginProcSet",
    "/bd { bind def } bind def",
    "/ld { load def } bd",
    "/c  /copy ld",
    "/e  /exch ld",
    "/p  /pop ld",
    "/s  /show ld",
    "/lw /setlinewidth ld",
    "/sg /setgray ld",
    "/st /stroke ld",
    "/np /newpath ld",
    "/cp /closepath ld",
    "/crp /currentpoint ld",
    "/chp /charpath ld",
    "/ro /rotate ld",
    "/tr /translate ld",
    "/gs /gsave ld",
    "/gr /grestore ld",
    "/ej /showpage ld",
    "/mm { 72 mul 25.4 div } bd",
    "/cm { 72 mul 2.54 div } bd",
    "/mv { transform round exch round exch itransform moveto } bd",
    "/ln { transform round exch round exch itransform lineto } bd",
    "/rm { exch crp 4 1 roll add 3 1 roll add mv } bd",
    "/rl { exch crp 4 1 roll add 3 1 roll add ln } bd",
    "/sf { exch findfont exch scalefont setfont } bd",
    "/mf { exch findfont exch makefont setfont } bd",
    "/box { np 4 c p p mv 4 c p e ln p 2 c ln e p e p ln cp } bd",
    "/line { np 4 c p p mv ln p p } bd",
};

// After paperwidth and paperheight.
constexpr std::string_view closing_lines[] = {
    "/landscape { 90 ro 0 paperwidth neg tr } bd",
    "%%EndProcSet",
};

void emit_lines(output_buffer& out, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) {
    out.write(line);
    out.write("\r\n");
  }
}

}  // namespace

void emit_prolog(output_buffer& out, const paper& sheet, bool landscape) {
  emit_lines(out, header_lines);
  // An A4 portrait document says nothing of its paper, which readers take
  // for the default; DSC gives the media upright and the turn apart.
  out.reserve(128);
  if (&sheet != &a4_paper) {
    out.put("%%DocumentMedia: ", sheet.media_name, " ");
    out.put(rounded_points(sheet.width), " ", rounded_points(sheet.height), " 0 () ()\r\n");
  }
  if (landscape) out.put("%%Orientation: Landscape\r\n");
  emit_lines(out, procedure_lines);
  out.reserve(128);
  out.put("/paperwidth ", sheet.width_text, " def\r\n/paperheight ", sheet.height_text, " def\r\n");
  emit_lines(out, closing_lines);
}

void emit_trailer(output_buffer& out, std::int64_t pages) {
  out.reserve(64);
  out.put("%%Trailer\r\n%%Pages: ", pages, "\r\n%%EOF\r\n");
}

}  // namespace snipt
