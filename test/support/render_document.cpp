// Whole documents as strings.
#include "test/support/render_document.h"

#include <algorithm>

#include "driver/document.h"

namespace snipt {

std::string render_document(memory_output& out, const build_settings& settings, std::uint16_t seed,
                            std::string_view input, const read_sizes& reads,
                            const document_choices& choices) {
  document doc(settings, seed, out.buffer(), choices);
  begin_document(doc);
  for (std::size_t at = 0; at < input.size();) {
    // The last read is cut to what is left: 10 bytes in reads of 4 go in as 4, 4 and 2. A size of
    // 0 would not advance the loop, and empty input feeds nothing.
    std::size_t n = std::min(reads(at), input.size() - at);
    feed_input(doc, reinterpret_cast<const unsigned char*>(input.data() + at), n);
    at += n;
  }
  end_document(doc);
  // Taking the text also empties out, ready for the next document.
  return out.take();
}

std::string render_document(const build_settings& settings, std::uint16_t seed,
                            std::string_view input, const document_choices& choices) {
  memory_output out;
  return render_document(
      out, settings, seed, input, [&input](std::size_t) { return input.size(); }, choices);
}

}  // namespace snipt
