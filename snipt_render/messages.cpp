// What snipt-render says when a run stops.
#include "snipt_render/messages.h"

#include <cstring>

namespace snipt_render {

// The one failure here with status 2; the others give 1.
failure not_to_a_terminal() {
  return {2, "a PDF is not written to a terminal: give -o OUT.pdf or redirect it"};
}

failure cannot_read(const std::string& source) { return {1, source + ": cannot read"}; }

failure incomplete_document() {
  return {1, "the document is incomplete: its writer failed or was stopped"};
}

failure no_pages(const std::string& source) { return {1, source + ": the document has no pages"}; }

failure could_not_render(const std::string& source) { return {1, "gs could not render " + source}; }

// `seconds` is the limit that was set, not the time spent.
failure timed_out(const std::string& source, std::uint64_t seconds) {
  return {1, source + ": not rendered within " + std::to_string(seconds) + " seconds (--timeout)"};
}

// `pages` is the limit, not the document's count: a limit of 20 reads "more than 20 pages".
failure too_many_pages(const std::string& source, std::uint64_t pages) {
  return {1, source + ": more than " + std::to_string(pages) + " pages (--max-pages)"};
}

// The limit is wanted in MiB, as it is printed unconverted; gs_job holds its own address-space
// limit in bytes.
failure out_of_memory(const std::string& source, std::uint64_t mib) {
  return {1, source + ": not rendered within " + std::to_string(mib) + " MiB (--max-memory)"};
}

failure no_space_for_work(const std::string& parent) {
  return {1, "no space left in the temporary directory " + parent};
}

failure cannot_make_work_directory(const std::string& parent) {
  return {1, "cannot make a temporary directory in " + parent};
}

failure cannot_read_work_directory(const std::string& parent) {
  return {1, "cannot read the temporary directory " + parent};
}

// The caller passes the errno value it saved, since later calls may change errno itself. The text
// from strerror is copied into the message at once, so it does not depend on a buffer that another
// call may overwrite.
failure cannot_rewrite_svg(std::uint64_t page, int error) {
  return {1,
          "cannot rewrite the SVG of page " + std::to_string(page) + ": " + std::strerror(error)};
}

}  // namespace snipt_render
