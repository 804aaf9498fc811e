#include "test/fuzz/fuzz_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace snipt::test {
namespace {

// The seed corpus, and every input a fuzzer run ever found, stay cases of the
// ordinary test suite.
TEST(FuzzCase, SeedsAndFindingsHoldEveryInvariant) {
  std::size_t cases = 0;
  for (const char* dir : {"/test/fuzz/corpus", "/test/fuzz/regressions"}) {
    std::filesystem::path path = std::string(SNIPT_SOURCE_DIR) + dir;
    if (!std::filesystem::exists(path)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream data;
      data << in.rdbuf();
      EXPECT_EQ(fuzz_case_problem(data.str()), "") << entry.path();
      ++cases;
    }
  }
  EXPECT_GE(cases, 10u) << "the seed corpus is missing";
}

}  // namespace
}  // namespace snipt::test
