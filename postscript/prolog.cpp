// The document prolog and trailer.
#include "postscript/prolog.h"

#include <span>
#include <string_view>

#include "base/output.h"
#include "postscript/format.h"

namespace snipt {
namespace {

// Several of these procedures (box, line, mf, mm, cm, ej, paperheight) are
// used by no fragment. They stay: the prolog is the same text in every
// document, and a document edited by hand may use them.
constexpr std::string_view header_lines[] = {
    format::version_line,
    format::title_line,
    format::creator_line,
};

constexpr std::string_view procedure_lines[] = {
    format::end_comments_line,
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
    out.write(format::line_end);
  }
}

}  // namespace

void emit_prolog(output_buffer& out, const paper& sheet, bool landscape) {
  emit_lines(out, header_lines);
  out.reserve(64);
  out.put(format::pages_key, " ", format::pages_at_end, format::line_end);
  // An A4 portrait document says nothing of its paper, which readers take
  // for the default; DSC gives the media upright and the turn apart.
  out.reserve(128);
  if (&sheet != &a4_paper) {
    out.put(format::document_media_key, " ", sheet.media_name, " ");
    out.put(rounded_points(sheet.width), " ", rounded_points(sheet.height), " 0 () ()",
            format::line_end);
  }
  if (landscape) {
    out.put(format::orientation_key, " ", format::landscape_orientation, format::line_end);
  }
  emit_lines(out, procedure_lines);
  out.reserve(128);
  out.put("/paperwidth ", sheet.width_text, " def", format::line_end, "/paperheight ",
          sheet.height_text, " def", format::line_end);
  emit_lines(out, closing_lines);
}

void emit_trailer(output_buffer& out, std::int64_t pages) {
  out.reserve(64);
  out.put(format::trailer_line, format::line_end, format::pages_key, " ", pages, format::line_end,
          format::eof_line, format::line_end);
}

}  // namespace snipt
