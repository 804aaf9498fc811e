// The pieces of a render.
#include "snipt_render/gs_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "snipt_render/gs_status.h"
#include "snipt_render/work_layout.h"

namespace snipt_render {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// What every gs is run with: quiet, in its sandbox once the file read
// first has turned it on, through to the end, PostScript's own output on
// standard error, the font map from `map_directory`.
std::vector<std::string> common_arguments(const std::string& map_directory) {
  return {"-q",        "-dSAFER",          "-dDELAYSAFER",      "-dBATCH",
          "-dNOPAUSE", "-sstdout=%stderr", "-I" + map_directory};
}

}  // namespace

bool renders_raw_pages(const options& opts) {
  return opts.kind == output_kind::png && !opts.transparent;
}

std::vector<std::string> gs_arguments(const gs_files& files, const options& opts,
                                      const std::string& map_directory, const page_media& media) {
  std::vector<std::string> args = common_arguments(map_directory);
  const std::vector<std::string> paper = media_arguments(media);
  args.insert(args.end(), paper.begin(), paper.end());
  std::vector<std::string> protocol = status_protocol_arguments();
  args.insert(args.end(), protocol.begin(), protocol.end());
  bool transparent = opts.kind == output_kind::png && opts.transparent;
  if (opts.kind != output_kind::png) {
    // No date, no /ID and no XMP packet (which holds a fresh uuid): one
    // document always gives one PDF. Its objects stay in the open, with a
    // plain cross-reference table, to be read for actions (newer gs packs
    // them in streams unless told not to).
    args.insert(args.end(), {"-sDEVICE=pdfwrite", "-dOmitInfoDate", "-dOmitID", "-dOmitXMP",
                             "-dWriteObjStms=false", "-dWriteXRefStm=false",
                             "-sOutputFile=" + std::string(pdf_name)});
  } else {
    // Grid fitting of the TrueType outlines drops strokes of small glyphs.
    // Pages on paper come raw, through a FIFO, to be encoded by
    // snipt-render as they come: gs's PNG encoding is most of its time.
    // bmpgray's levels are pnggray's (pgmraw maps gray its own way, up to
    // three levels off at antialiased edges). gs has no raw device with
    // alpha, so transparent pages stay on its PNG device.
    bool raw = renders_raw_pages(opts);
    args.insert(args.end(),
                {raw ? "-sDEVICE=bmpgray" : "-sDEVICE=pngalpha", "-r" + std::to_string(opts.dpi),
                 "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-dGridFitTT=0",
                 "-sOutputFile=" + std::string(raw ? raw_pages_name : png_pattern)});
  }
  // The RGBA device leaves the paper at alpha 0. Its fast colour keeps the
  // gray levels off the ICC path, which puts them a level off here and
  // there and R, G and B apart; transparent.ps paints every patch as paper.
  if (transparent) args.push_back("-dUseFastColor=true");
  args.insert(args.end(), {files.guard, files.prelude});
  if (transparent) args.push_back(files.transparent);
  if (media.landscape) args.push_back(files.landscape);
  args.insert(args.end(), {"-c", run_document_call()});
  return args;
}

bool ends_with(const std::string& path, std::string_view ending) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  std::string tail(ending.size(), '\0');
  bool ok = fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(ending.size()) &&
            pread(fd, tail.data(), tail.size(), st.st_size - static_cast<off_t>(ending.size())) ==
                static_cast<ssize_t>(ending.size()) &&
            tail == ending;
  close(fd);
  return ok;
}

std::vector<std::string> font_tables_arguments(const gs_files& files,
                                               const std::string& map_directory) {
  std::vector<std::string> args = common_arguments(map_directory);
  args.insert(args.end(), {"-dNODISPLAY", std::string("-sSniptTablesOut=") + font_tables_file_name,
                           files.font_tables, files.prelude});
  return args;
}

std::string font_tables_argument() {
  return std::string("-sSniptTables=") + font_tables_from_worker;
}

bool font_tables_complete(const std::string& directory) {
  return ends_with(directory + "/" + font_tables_file_name, "\n% the end of the font tables\n");
}

bool output_complete(const std::string& gs_directory, output_kind kind, std::uint64_t pages) {
  if (kind == output_kind::pdf) return ends_with(pdf_file(gs_directory), "%%EOF\n");
  if (kind == output_kind::svg) {
    for (std::uint64_t n = 1; n <= pages; ++n)
      if (!ends_with(page_file(gs_directory, n, output_kind::svg), "</svg>\n")) return false;
    return true;
  }
  // The IEND chunk, with its length and checksum.
  constexpr std::string_view png_end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  for (std::uint64_t n = 1; n <= pages; ++n)
    if (!ends_with(page_file(gs_directory, n, output_kind::png), png_end)) return false;
  return true;
}

std::uint64_t count_pdf_pages(const std::string& gs_directory) {
  int fd = open(pdf_file(gs_directory).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // pdfwrite writes each page's dictionary as "<</Type/Page/MediaBox"; the
  // page tree's "/Type /Pages" is not one. Content the document makes may
  // add to the count, never take from it.
  constexpr std::string_view mark = "/Type/Page";
  std::uint64_t pages = 0;
  std::string text;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
    std::size_t at = 0;
    for (; (at = text.find(mark, at)) != std::string::npos; at += mark.size()) {
      if (at + mark.size() == text.size()) break;  // "s" may follow in the next piece
      if (text[at + mark.size()] != 's') ++pages;
    }
    // What may begin a mark stays for the next piece.
    std::size_t keep = at != std::string::npos ? text.size() - at : mark.size();
    text.erase(0, text.size() > keep ? text.size() - keep : 0);
  }
  close(fd);
  return pages;
}

std::uint64_t count_png_pages(const std::string& gs_directory) {
  std::uint64_t n = 0;
  while (exists(page_file(gs_directory, n + 1, output_kind::png))) ++n;
  return n;
}

}  // namespace snipt_render
