// Whole documents as strings.
#include "test/support/render_document.h"

#include <algorithm>

#include "driver/document.h"

namespace snipt {

namespace {

std::string render_in_reads(memory_output& out, const build_settings& settings, std::uint16_t seed,
                            std::string_view input, const read_sizes& reads, const paper& sheet) {
  document doc(settings, seed, out.buffer(), false, sheet);
  begin_document(doc);
  for (std::size_t at = 0; at < input.size();) {
    std::size_t n = std::min(reads(at), input.size() - at);
    feed_input(doc, reinterpret_cast<const unsigned char*>(input.data() + at), n);
    at += n;
  }
  end_document(doc);
  return out.take();
}

}  // namespace

std::string render_document(memory_output& out, const build_settings& settings, std::uint16_t seed,
                            std::string_view input, const read_sizes& reads) {
  return render_in_reads(out, settings, seed, input, reads, a4_paper);
}

std::string render_document(const build_settings& settings, std::uint16_t seed,
                            std::string_view input, const paper& sheet) {
  memory_output out;
  return render_in_reads(
      out, settings, seed, input, [&input](std::size_t) { return input.size(); }, sheet);
}

}  // namespace snipt
