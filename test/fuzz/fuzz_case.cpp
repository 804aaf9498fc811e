// One fuzz case.
#include "test/fuzz/fuzz_case.h"

#include <cstdint>
#include <iterator>

#include "test/oracles/document_check.h"
#include "test/support/builds.h"
#include "test/support/render_document.h"

namespace snipt::test {
namespace {

constexpr std::uint16_t fuzz_seed = 4242;

// The document for the input fed in reads of the sizes read_size gives for
// each offset. Feeding goes on after a Ctrl-Z, which must be ignored. One
// output buffer serves every document, as a fresh 256 KiB buffer a run costs
// more than the rest of the case under the sanitizers; a document that left
// anything in it would show at the start of the next.
std::string render_in_reads(const build_settings& settings, std::string_view input,
                            const read_sizes& read_size) {
  static memory_output out;
  return render_document(out, settings, fuzz_seed, input, read_size);
}

std::string difference(const std::string& got, const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return "differs from the single read at byte " + std::to_string(at) + " of " +
         std::to_string(expected.size());
}

}  // namespace

std::string fuzz_case_problem(std::string_view data) {
  if (data.empty()) return "";
  const auto control = static_cast<unsigned char>(data[0]);
  const std::string_view input = data.substr(1);
  const build_settings& settings = every_build[control % std::size(every_build)].settings;
  const std::size_t largest_read = control / std::size(every_build) + 1u;

  std::string whole = render_document(settings, fuzz_seed, input);
  std::string problem = document_problem(settings, input, whole);
  if (!problem.empty()) return "single read: " + problem;

  std::string bytewise = render_in_reads(settings, input, [](std::size_t) { return 1; });
  if (bytewise != whole) return "one byte per read " + difference(bytewise, whole);

  std::string chunked = render_in_reads(settings, input, [&](std::size_t at) {
    return 1 + (static_cast<unsigned char>(input[at]) * 7u + at) % largest_read;
  });
  if (chunked != whole) {
    return "reads of up to " + std::to_string(largest_read) + " bytes " +
           difference(chunked, whole);
  }
  return "";
}

}  // namespace snipt::test
