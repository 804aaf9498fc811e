// One fuzz case.
#include "test/fuzz/fuzz_case.h"

#include <cstdint>
#include <functional>

#include "driver/document.h"
#include "test/document_check.h"

namespace snipt::test {
namespace {

constexpr std::uint16_t fuzz_seed = 4242;

constexpr build_settings builds[] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};

// The document for the input fed in reads of the sizes read_size gives for
// each offset. Feeding goes on after a Ctrl-Z, which must be ignored. One
// output buffer serves every document, as a fresh 256 KiB buffer a run costs
// more than the rest of the case under the sanitizers; a document that left
// anything in it would show at the start of the next.
std::string render_in_reads(const build_settings& settings, std::string_view input,
                            const std::function<std::size_t(std::size_t)>& read_size) {
  static std::string* target = nullptr;
  static output_buffer out([](std::string_view block) {
    *target += block;
    return 0;
  });
  std::string result;
  target = &result;
  document doc(settings, fuzz_seed, out);
  begin_document(doc);
  for (std::size_t at = 0; at < input.size();) {
    std::size_t n = read_size(at);
    if (n > input.size() - at) n = input.size() - at;
    feed_input(doc, reinterpret_cast<const unsigned char*>(input.data() + at), n);
    at += n;
  }
  end_document(doc);
  return result;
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
  const build_settings& settings = builds[control % 4];
  const std::size_t largest_read = control / 4u + 1u;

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
