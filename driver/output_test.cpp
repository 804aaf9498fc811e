// The decimal writer at the edges of its digit-table branches and of the
// 64-bit range, against the library's conversion.
#include "driver/output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace snipt {
namespace {

TEST(OutputBuffer, PutIntWritesWhatToStringWritesAtEveryBoundary) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // Each branch's first and last value, and the first of the next.
  const std::int64_t values[] = {0,     9,     10,     99,     100, 999,     1000, 9999, 10000,
                                 10001, 99999, 32767,  -1,     -9,  -10,     -99,  -100, -999,
                                 -1000, -9999, -10000, -32768, max, min + 1, min};
  for (std::int64_t v : values) {
    std::string written;
    output_buffer out([&written](std::string_view block) {
      written += block;
      return 0;
    });
    // Between two markers, so that a byte too many or too few shows.
    out.reserve(output_buffer::max_reserve);
    out.put_byte('[');
    out.put_int(v);
    out.put_byte(']');
    out.flush();
    std::string expected = "[";
    expected += std::to_string(v);
    expected += ']';
    EXPECT_EQ(written, expected) << v;
  }
}

}  // namespace
}  // namespace snipt
