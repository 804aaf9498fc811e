// The pieces of a render: gs's command line and what gs leaves in its
// directory.
#ifndef SNIPT_SNIPT_RENDER_GS_COMMAND_H_
#define SNIPT_SNIPT_RENDER_GS_COMMAND_H_

#include <cstdint>
#include <string>
#include <vector>

#include "snipt_render/command_line.h"
#include "snipt_render/paper_media.h"

namespace snipt_render {

struct gs_files {
  std::string guard;        // guard.ps
  std::string prelude;      // prelude.ps
  std::string font_tables;  // font_tables.ps, for the gs that writes the font tables
  std::string transparent;  // transparent.ps, read after the prelude for transparent paper
  std::string landscape;    // landscape.ps, read after the prelude for landscape pages
};

// Whether gs renders raw gray pages into the FIFO, for snipt-render to
// encode: PNG pages on paper, not transparent ones.
bool renders_raw_pages(const options& opts);

// gs's arguments for one render into its directory, on the document's
// paper: out.pdf, or raw gray pages one after another into the FIFO
// pages.bmp for PNG pages on paper, or page-1.png, ... (gray with alpha)
// on transparent paper.
std::vector<std::string> gs_arguments(const gs_files& files, const options& opts,
                                      const std::string& map_directory, const page_media& media);

// gs's arguments for the run, with no document, that works out the font
// tables once for every worker of a run and writes them into its directory
// (font_tables.ps).
std::vector<std::string> font_tables_arguments(const gs_files& files,
                                               const std::string& map_directory);
// The argument that has a worker read the tables in place of working them
// out itself.
std::string font_tables_argument();
// Whether the tables in `directory` are whole: the prelude writes its end
// line last.
bool font_tables_complete(const std::string& directory);

// Whether what gs left is whole: a PDF ends with its %%EOF line and each
// of `pages` PNG pages with its end chunk. gs may report success when
// writing its output failed at the close. Of SVG pages (page-1.svg, ...,
// made from the PDF by pdftocairo), each ends with its closing tag.
bool output_complete(const std::string& gs_directory, output_kind kind, std::uint64_t pages);

// The pages of the PDF gs left (out.pdf), counted as its page objects:
// what the document says cannot lower the count.
std::uint64_t count_pdf_pages(const std::string& gs_directory);

// The pages gs left: page-1.png, page-2.png ... while they exist.
std::uint64_t count_png_pages(const std::string& gs_directory);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_GS_COMMAND_H_
