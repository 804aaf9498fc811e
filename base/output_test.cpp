#include "base/output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "test/support/memory_output.h"

namespace snipt {
namespace {

TEST(OutputBuffer, KeepsTheFirstSinkFailureAndStopsWriting) {
  int calls = 0;
  output_buffer out([&calls](std::string_view) {
    ++calls;
    return 28;
  });
  out.write(std::string(output_buffer::block_size * 3, 'x'));
  out.flush();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(out.error(), 28);
}

// A debug build stops a writer that breaks the reserve contract; a release
// build trusts the writers and does not check.
TEST(OutputBuffer, DebugBuildStopsWritesBeyondTheReserve) {
  auto discard = [](std::string_view) { return 0; };
  const struct {
    const char* name;
    void (*write)(output_buffer& out);
  } faults[] = {
      {"reserve above max_reserve",
       [](output_buffer& out) { out.reserve(output_buffer::max_reserve + 1); }},
      {"put without a reserve", [](output_buffer& out) { out.put("showpage\r\n"); }},
      {"put beyond the reserve",
       [](output_buffer& out) {
         out.reserve(9);
         out.put("showpage\r\n");
       }},
      {"number beyond the reserve",
       [](output_buffer& out) {
         out.reserve(19);
         out.put(1);
       }},
      {"writes together beyond the reserve",
       [](output_buffer& out) {
         out.reserve(22);
         out.put("-12");
         out.put(34);
       }},
      {"put after a write dropped the reserve",
       [](output_buffer& out) {
         out.reserve(64);
         out.write("%%Trailer\r\n");
         out.put("gs");
       }},
  };
  for (const auto& f : faults) {
    EXPECT_DEBUG_DEATH(
        {
          output_buffer out(discard);
          f.write(out);
        },
        "reserve")
        << f.name;
  }
  // A reserve that the writes fill exactly is kept to.
  memory_output m;
  m.buffer().reserve(30);
  m.buffer().put("%%Page: ? ");
  m.buffer().put(-1234567890123456789);
  EXPECT_EQ(m.take(), "%%Page: ? -1234567890123456789");
}

// The decimal writer at the edges of its digit-table branches and of the
// 64-bit range, against the library's conversion.
TEST(OutputBuffer, PutIntWritesWhatToStringWritesAtEveryBoundary) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // Each branch's first and last value, and the first of the next.
  const std::int64_t values[] = {0,     9,     10,     99,     100, 999,     1000, 9999, 10000,
                                 10001, 99999, 32767,  -1,     -9,  -10,     -99,  -100, -999,
                                 -1000, -9999, -10000, -32768, max, min + 1, min};
  for (std::int64_t v : values) {
    memory_output m;
    // Between two markers, so that a byte too many or too few shows.
    m.buffer().reserve(output_buffer::max_reserve);
    m.buffer().put("[");
    m.buffer().put(v);
    m.buffer().put("]");
    // Appended, not "[" + std::to_string(v): GCC 12 takes the insert at the
    // front for an overlapping copy of 2^63 bytes and warns (-Wrestrict).
    EXPECT_EQ(m.take(), std::string("[").append(std::to_string(v)).append("]")) << v;
  }
}

}  // namespace
}  // namespace snipt
