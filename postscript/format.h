// The document's vocabulary, shared by the filters that write documents and
// by snipt-render, which reads them: the header and trailer comments, the
// line end, the two fonts, the papers and the frame of every page. A reader
// accepts what these say and a writer writes nothing else, so that the two
// cannot drift apart.
//
// A document is, line by line, each line ended by line_end:
//   version_line, title_line, creator_line, pages_key " " pages_at_end,
//   a document_media_key line unless the paper is A4, an orientation_key
//   line when it is landscape, end_comments_line and the procedure set;
//   then every page: page_key " ? N" (N from 1), page_turn_line when
//   landscape, each line of glyphs between line_open_line and
//   line_close_line, and page_end_line;
//   then trailer_line, pages_key " N" and eof_line.
#ifndef SNIPT_POSTSCRIPT_FORMAT_H_
#define SNIPT_POSTSCRIPT_FORMAT_H_

#include <cstdint>
#include <string_view>

namespace snipt {
namespace format {

inline constexpr std::string_view line_end = "\r\n";

// The header comments.
inline constexpr std::string_view postscript_magic = "%!PS";  // what any PostScript starts with
inline constexpr std::string_view version_line = "%!PS-Adobe-3.0";
inline constexpr std::string_view title_line = "%%Title: (stdin)";
// Both programs write the same creator: their documents differ only in
// what the pages hold.
inline constexpr std::string_view creator_line = "%%Creator: snipt";
inline constexpr std::string_view pages_key = "%%Pages:";
inline constexpr std::string_view pages_at_end = "(atend)";
inline constexpr std::string_view document_media_key = "%%DocumentMedia:";
inline constexpr std::string_view orientation_key = "%%Orientation:";
inline constexpr std::string_view landscape_orientation = "Landscape";
inline constexpr std::string_view end_comments_line = "%%EndComments";

// The frame of a page. Every line of glyphs is wrapped in save and restore,
// so a page renders the same whichever pages went before it, and the pages
// can be cut apart at their comments.
inline constexpr std::string_view page_key = "%%Page:";
inline constexpr std::string_view page_label = "?";  // "%%Page: ? N"
inline constexpr std::string_view page_turn_line = "landscape";
inline constexpr std::string_view line_open_line = "save";
inline constexpr std::string_view line_close_line = "restore";
inline constexpr std::string_view page_end_line = "showpage";

// The trailer.
inline constexpr std::string_view trailer_line = "%%Trailer";
inline constexpr std::string_view eof_line = "%%EOF";

// The CIDFonts the glyphs are set in, by name: small glyphs in the mincho,
// large ones in the gothic, each with "-H" or "-V" for the direction.
inline constexpr std::string_view mincho_font = "Ryumin-Light";
inline constexpr std::string_view gothic_font = "GothicBBB-Medium";

}  // namespace format

struct paper {
  std::string_view name;         // as it is asked for: "a4"
  std::string_view media_name;   // in %%DocumentMedia: "A4"
  std::string_view width_text;   // paperwidth in the prolog: "210 mm"
  std::string_view height_text;  // paperheight
  double width;                  // upright, in points
  double height;
};

namespace paper_detail {
constexpr double mm(double millimetres) { return millimetres * 72 / 25.4; }
}  // namespace paper_detail

// B4 and B5 are JIS B, as Japanese paper is cut.
inline constexpr paper papers[] = {
    {"a3", "A3", "297 mm", "420 mm", paper_detail::mm(297), paper_detail::mm(420)},
    {"a4", "A4", "210 mm", "297 mm", paper_detail::mm(210), paper_detail::mm(297)},
    {"a5", "A5", "148 mm", "210 mm", paper_detail::mm(148), paper_detail::mm(210)},
    {"b4", "B4", "257 mm", "364 mm", paper_detail::mm(257), paper_detail::mm(364)},
    {"b5", "B5", "182 mm", "257 mm", paper_detail::mm(182), paper_detail::mm(257)},
    {"letter", "Letter", "612", "792", 612, 792},
    {"legal", "Legal", "612", "1008", 612, 1008},
};

// The paper of a document whose header names none.
inline constexpr const paper& a4_paper = papers[1];

// A length to the nearest whole point, as %%DocumentMedia: gives it.
constexpr std::int64_t rounded_points(double points) {
  return static_cast<std::int64_t>(points + 0.5);
}

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_FORMAT_H_
