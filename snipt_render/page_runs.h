// The pages of a snipt document located by its "%%Page:" comments, and the
// document cut into runs of pages, so that several Ghostscript processes
// can each render the prolog, a run of pages and the trailer.
//
// Every page of a snipt document is wrapped in save and restore, so a page
// renders the same whichever pages went before it.
#ifndef SNIPT_SNIPT_RENDER_PAGE_RUNS_H_
#define SNIPT_SNIPT_RENDER_PAGE_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace snipt_render {

// Bytes [begin, end) of the document.
struct byte_range {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::uint64_t size() const { return end - begin; }
  bool operator==(const byte_range&) const = default;
};

struct page_map {
  byte_range prolog;  // up to the first "%%Page:" line
  // Where "%%Page:" lines start: of every one, or, in a document of more
  // pages than a map keeps, of every `stride`-th from the first.
  std::vector<std::uint64_t> page_starts;
  std::uint64_t stride = 1;
  std::uint64_t pages = 0;  // all the "%%Page:" lines
  byte_range trailer;       // from the "%%Trailer" line to the end
  bool has_trailer = false;

  std::size_t page_count() const { return static_cast<std::size_t>(pages); }
  // Kept start `index`: its "%%Page:" line up to the next kept one, the
  // last one up to the trailer.
  byte_range page(std::size_t index) const;
};

// The page starts a map keeps at most: a document of any number of pages
// is mapped in bounded memory.
inline constexpr std::size_t kept_page_starts = 1 << 16;

// Finds the pages in a document given a piece at a time, in bounded
// memory. A line ends at CR, LF or CR LF; a
// page or trailer comment counts only at the start of a line, and no page
// after the trailer.
class page_scan {
 public:
  void add(std::string_view bytes);
  // The map of everything added; the last line may lack its line end.
  page_map finish();
  // The "%%Page:" lines found so far.
  std::uint64_t pages_seen() const { return map_.pages; }

 private:
  void end_of_head();

  page_map map_;
  std::uint64_t offset_ = 0;      // bytes seen
  std::uint64_t line_start_ = 0;  // where the current line began
  std::string head_;              // its first bytes, as many as a comment needs
  bool head_done_ = false;        // the current line was judged
  bool after_trailer_ = false;
};

// Whether a document given a piece at a time has snipt's exact frame, so
// that its pages can be rendered apart: after the prolog, each page is
// "%%Page: ? N" (N counting from 1), "landscape" or not, lines of glyphs,
// each between "save" and "restore", then "showpage"; the document ends
// with "%%Trailer", "%%Pages: N" and "%%EOF", N the pages. A line of
// glyphs holds no literal string but a letter's code, which could hide a
// page comment, and no word that reaches past its restore (global VM, the
// page device, another save); nothing follows the trailer.
class frame_check {
 public:
  void add(std::string_view bytes);
  // Whether all that was added has the frame, ending with the trailer.
  bool exact() const { return !broken_ && state_ == state::at_end && line_.empty(); }

 private:
  enum class state { prolog, page_top, in_line, closed, trailer, pages_counted, at_end };
  // The state after `line`, or none when the line breaks the frame.
  std::optional<state> after(std::string_view line);

  state state_ = state::prolog;
  std::string line_;  // the line begun, without its end
  std::uint64_t pages_ = 0;
  bool page_begun_ = false;  // no line of the page yet
  bool broken_ = false;
};

// The pages of a whole document read from `fd` to its end; on a read error
// `error` is set to its errno and the map holds what was read.
page_map scan_pages(int fd, int& error);

// A run of consecutive pages: numbers first_page .. first_page + page_count - 1
// (counted from 1), bytes `pages` of the document.
struct page_run {
  std::size_t first_page = 0;
  std::size_t page_count = 0;
  byte_range pages;
  bool operator==(const page_run&) const = default;
};

// The pages cut into `workers` runs (0 counts as 1; fewer when there are
// fewer pages, none when there are none) of nearly equal cost, each a page
// or more, in order and together all the pages. A page costs its bytes and
// `page_cost` more, what rendering any page takes whatever its ink.
std::vector<page_run> split_pages(const page_map& map, std::size_t workers,
                                  std::uint64_t page_cost = 0);

// The fixed cost of a PNG page, in bytes of the document: a page of a few
// glyphs takes gs about 12 ms at 100 dpi and 40 ms at 300 dpi, what 15 KB
// of glyphs take at either, as the glyphs' pixels grow with the paper's
// (bench/page_cost.txt).
inline constexpr std::uint64_t png_page_cost = 15000;

// The gs processes for `pages` pages when -j is not given: one for each
// whole dozen pages, at least one and at most `online_cpus`.
std::size_t default_workers(std::size_t online_cpus, std::uint64_t pages);

// The runs a PDF of `pages` pages is rendered in, from the page count
// alone so that the merged PDF's bytes never depend on -j or the machine:
// one for each whole pdf_run_pages pages, at least one. Each run embeds
// font subsets of its own, which runs this long keep to about 8 % of the
// PDF of many kanji (bench/pdf_runs.txt).
std::size_t pdf_runs(std::uint64_t pages);
inline constexpr std::uint64_t pdf_run_pages = 200;

// What one worker reads, in order: the prolog, its run of pages and the
// trailer, a document of its own whose page n is page run.first_page + n - 1
// of the whole.
std::vector<byte_range> worker_input(const page_map& map, const page_run& run);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_PAGE_RUNS_H_
