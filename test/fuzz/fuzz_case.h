// One fuzz case: arbitrary bytes through the real reader and scanner with a
// fixed seed, in one read, one byte per read, and in reads whose sizes the
// bytes themselves choose. The first byte picks the build settings and the
// largest read; the rest is the input.
#ifndef SNIPT_TEST_FUZZ_FUZZ_CASE_H_
#define SNIPT_TEST_FUZZ_FUZZ_CASE_H_

#include <string>
#include <string_view>

namespace snipt::test {

// What is wrong with the documents for this case, or "".
std::string fuzz_case_problem(std::string_view data);

}  // namespace snipt::test

#endif  // SNIPT_TEST_FUZZ_FUZZ_CASE_H_
