// The status channel from guard.ps: one line before the document is sent
// ("ready", or "missing" and the fonts not found), then "page N" as each page
// goes out and "done N" after the document. The first line is trusted
// whole: it comes before snipt-render has sent a byte of the document. The
// later ones carry Ghostscript's own page count, but the document may run
// the procedures that write them (not read or change them), so they drive
// the progress report and the early end of --max-pages; the pages that are
// placed are counted from the files where that can be done.
#ifndef SNIPT_SNIPT_RENDER_GS_STATUS_H_
#define SNIPT_SNIPT_RENDER_GS_STATUS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace snipt_render {

// The protocol's words, its descriptor and the procedure that runs the
// document: guard.ps takes them from gs's command line, where
// status_protocol_arguments puts them.
inline constexpr int status_descriptor = 3;
inline constexpr const char* ready_word = "ready";
inline constexpr const char* missing_word = "missing";
inline constexpr const char* page_word = "page";
inline constexpr const char* done_word = "done";
inline constexpr const char* entry_dictionary = "SniptRender";
inline constexpr const char* entry_procedure = "run_document";

// gs's -s arguments that give guard.ps the protocol.
std::vector<std::string> status_protocol_arguments();

// The PostScript that runs the document through the guard's procedure.
std::string run_document_call();

struct status_line {
  enum class kind { ready, missing, page, done, other } what = kind::other;
  std::vector<std::string> fonts;  // for missing
  std::uint64_t page = 0;          // for page and done
};

status_line parse_status_line(std::string_view line);

// Splits what comes on the channel into lines, holding back a partial one.
// A line longer than a status line can be is dropped.
class status_lines {
 public:
  void add(std::string_view bytes);
  std::optional<std::string> next();

 private:
  std::string pending_;
  std::vector<std::string> lines_;
  std::size_t taken_ = 0;
  bool overlong_ = false;
};

// "font GothicBBB-Medium not found: install fonts-ipaexfont-gothic", or the
// same with both fonts and both packages joined by "and".
// Whether a line a child wrote on standard error says that it ran out of
// memory: gs's VMerror, or the dynamic loader that could not map a library
// into the address space --max-memory left.
bool tells_of_memory(std::string_view line);

std::string missing_fonts_message(const std::vector<std::string>& fonts);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_GS_STATUS_H_
