// What snipt-render learns about a document from its bytes as they pass on
// to Ghostscript: whether it is PostScript at all, whether its header
// promises a trailer, whether that trailer came, and how many pages it says
// it has.
#ifndef SNIPT_SNIPT_RENDER_DOCUMENT_SCAN_H_
#define SNIPT_SNIPT_RENDER_DOCUMENT_SCAN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace snipt_render {

enum class document_start { too_short, empty, not_postscript, postscript };

// The verdict on the first bytes of the input; `at_end` when no more come.
document_start classify_start(std::string_view first_bytes, bool at_end);

// The number in the last "%%Pages: N" line of `text` (N from 1 to 999999999),
// as a progress report's total.
std::optional<std::uint64_t> declared_pages(std::string_view text);

// The document's bytes, a piece at a time.
class document_scan {
 public:
  void add(std::string_view bytes);

  // Whether the header comments say "%%Pages: (atend)", a trailer to come.
  bool promises_trailer() const { return promises_trailer_; }

  // Whether the header names the filters as the creator (both snipt and
  // sniptv write "%%Creator: snipt"), whose every page is wrapped in save
  // and restore and so renders alone as it does after the pages before it.
  bool made_by_snipt() const { return made_by_snipt_; }

  // Whether the header comments may go on.
  bool in_header() const { return in_header_; }

  // Whether the bytes so far end with the trailer: "%%Trailer", "%%Pages: N"
  // and "%%EOF", each line ended by CR LF (or a lone LF).
  bool ends_with_trailer() const;

 private:
  void scan_header_line(std::string_view line);

  std::string line_;  // the header line being read
  bool in_header_ = true;
  bool promises_trailer_ = false;
  bool made_by_snipt_ = false;
  std::string tail_;  // the last bytes seen
};

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_DOCUMENT_SCAN_H_
