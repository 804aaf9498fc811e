// One render: a document fed to one gs process through a pipe, its status
// read on a channel of its own, the pages it leaves in its work directory.
// The pieces (work directory, gs command line, feeding, counting pages) are
// apart so that a render can be split over several gs processes.
#ifndef SNIPT_SNIPT_RENDER_RENDER_H_
#define SNIPT_SNIPT_RENDER_RENDER_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "snipt_render/document_scan.h"
#include "snipt_render/options.h"
#include "snipt_render/paper_media.h"

namespace snipt_render {

// A directory of our own in the temporary directory: gs's working and
// temporary directory in gs/, its font map in map/. Removed with everything
// in it when the object goes.
class work_directory {
 public:
  // Makes one in `parent`; false (errno set) when it cannot.
  bool make(const std::string& parent);
  ~work_directory();
  work_directory() = default;
  work_directory(const work_directory&) = delete;
  work_directory& operator=(const work_directory&) = delete;

  const std::string& path() const { return path_; }
  std::string gs_directory() const { return path_ + "/gs"; }
  std::string map_directory() const { return path_ + "/map"; }
  void remove();

 private:
  std::string path_;
};

// Removes `path` and everything below it.
void remove_tree(const std::string& path);

struct gs_files {
  std::string gs;           // the gs program
  std::string guard;        // guard.ps
  std::string prelude;      // prelude.ps
  std::string transparent;  // transparent.ps, read after the prelude for transparent paper
  std::string landscape;    // landscape.ps, read after the prelude for landscape pages
};

// gs's arguments for one render into its directory: out.pdf, or
// page-1.png, page-2.png, ... (gray, or gray with alpha on transparent
// paper), on the document's paper
std::vector<std::string> gs_arguments(const gs_files& files, const options& opts,
                                      const std::string& map_directory, const page_media& media);

// Whether what gs left is whole: a PDF ends with its %%EOF line and each
// of `pages` PNG pages with its end chunk. gs may report success when
// writing its output failed at the close. Of SVG pages (page-1.svg, ...,
// made from the PDF by pdftocairo), each ends with its closing tag.
bool output_complete(const std::string& gs_directory, output_kind kind, std::uint64_t pages);

// The pages gs left: page-1.png, page-2.png ... while they exist.
std::uint64_t count_png_pages(const std::string& gs_directory);

enum class run_end {
  finished,   // gs exited; see exit_status
  missing,    // fonts missing (fonts)
  signalled,  // a signal came to snipt-render (signal)
  timed_out,
  too_many_pages,
  not_started,  // gs could not be started (error)
};

struct run_result {
  run_end end = run_end::finished;
  int wait_status = 0;  // gs's, as waitpid gives it
  bool ready = false;   // guard.ps said ready
  std::vector<std::string> fonts;
  int signal = 0;
  int error = 0;
  std::uint64_t pages_reported = 0;
  std::optional<std::uint64_t> pages_done;  // the count after the document
  bool input_error = false;                 // reading the document failed
};

// What a run reads and how it reports.
struct run_setup {
  std::string self;  // this program, to start as the launcher
  gs_files files;
  std::vector<std::string> args;
  std::string gs_directory;
  int input = -1;           // the document
  std::string first_bytes;  // read from it already
  document_scan* scan = nullptr;
  int signal_fd = -1;  // readable when a signal came; yields its number
  std::optional<std::uint64_t> timeout_seconds;
  std::optional<std::uint64_t> max_pages;
  std::optional<std::uint64_t> max_memory_mib;
  std::function<void(std::uint64_t)> on_page;  // each new page reported
};

// Starts gs, waits for guard.ps's first line, feeds the document, follows
// the pages and waits for gs to end; gs is killed and reaped on every way
// out but its own exit.
run_result run_gs(const run_setup& setup);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_RENDER_H_
