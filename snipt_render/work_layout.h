// The layout of a run's work directory, every name in it given here: gs/,
// gs's working and temporary directory, where gs leaves out.pdf or
// page-N.png and pdftocairo page-N.svg; map/cidfmap, the font map gs reads;
// document.ps, the document spooled for -j; worker-K/, the directory of
// the K-th gs worker, laid out as gs/ is; tables/, where one gs leaves the
// font tables for the workers (font_tables.ps); and merged/, where qpdf
// leaves out.pdf joined from the workers' PDFs.
#ifndef SNIPT_SNIPT_RENDER_WORK_LAYOUT_H_
#define SNIPT_SNIPT_RENDER_WORK_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "snipt_render/command_line.h"
#include "snipt_render/own_directory.h"

namespace snipt_render {

// A directory of our own in the temporary directory, with gs/ and map/ in
// it; removed with everything in it when the object goes.
class work_directory {
 public:
  // Makes one in `parent`; false (errno set) when it cannot.
  bool make(const std::string& parent);
  ~work_directory();
  work_directory() = default;
  work_directory(const work_directory&) = delete;
  work_directory& operator=(const work_directory&) = delete;

  const std::string& path() const { return directory_.path(); }
  std::string gs_directory() const { return path() + "/gs"; }
  std::string map_directory() const { return path() + "/map"; }
  std::string font_map() const { return map_directory() + "/cidfmap"; }
  std::string spooled_document() const { return path() + "/document.ps"; }
  // The directory of worker `k`, counted from 1; made by the caller.
  std::string worker_directory(std::size_t k) const {
    return path() + "/worker-" + std::to_string(k);
  }
  std::string merged_directory() const { return path() + "/merged"; }
  std::string tables_directory() const { return path() + "/tables"; }
  void remove();

 private:
  own_directory directory_;
};

// What gs writes in its directory, as gs's -sOutputFile names it.
inline constexpr const char* pdf_name = "out.pdf";
inline constexpr const char* png_pattern = "page-%d.png";
// The FIFO through which gs passes the raw gray pages it renders for PNG
// pages on paper, one after another, to snipt-render, which encodes them.
inline constexpr const char* raw_pages_name = "pages.bmp";
// The font tables, in tables/, and the same as a worker reaches it from its
// own directory.
inline constexpr const char* font_tables_file_name = "font_tables.ps";
inline constexpr const char* font_tables_from_worker = "../tables/font_tables.ps";

std::string pdf_file(const std::string& directory);
// page-N.png or page-N.svg, alone or in `directory`.
std::string page_name(std::uint64_t n, output_kind kind);
std::string page_file(const std::string& directory, std::uint64_t n, output_kind kind);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_WORK_LAYOUT_H_
