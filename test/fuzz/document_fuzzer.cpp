// The libFuzzer entry: any broken invariant of a fuzz case is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "test/fuzz/fuzz_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string problem =
      snipt::test::fuzz_case_problem(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "snipt fuzz case: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
