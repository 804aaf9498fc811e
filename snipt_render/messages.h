// What snipt-render says when a run stops, each message written once: the
// text after "snipt-render: " and the exit status it goes with.
#ifndef SNIPT_SNIPT_RENDER_MESSAGES_H_
#define SNIPT_SNIPT_RENDER_MESSAGES_H_

#include <cstdint>
#include <string>

namespace snipt_render {

struct failure {
  int status = 1;
  std::string message;  // after "snipt-render: "
};

failure not_to_a_terminal();
failure cannot_read(const std::string& source);
failure incomplete_document();
failure no_pages(const std::string& source);
failure could_not_render(const std::string& source);
failure timed_out(const std::string& source, std::uint64_t seconds);
failure too_many_pages(const std::string& source, std::uint64_t pages);
failure out_of_memory(const std::string& source, std::uint64_t mib);
// Of the temporary directory `parent` that the work directory is made in.
failure no_space_for_work(const std::string& parent);
failure cannot_make_work_directory(const std::string& parent);
failure cannot_read_work_directory(const std::string& parent);
// An SVG page whose hairlines could not be mended, with errno's reason.
failure cannot_rewrite_svg(std::uint64_t page, int error);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_MESSAGES_H_
