// CP932 without iconv.
#include "text/cp932_table.h"

#include <algorithm>
#include <iterator>

namespace snipt {
namespace {

#include "text/cp932_table_data.inc"

// The two arrays are parallel: the index found in one is used in the other.
static_assert(std::size(table_code_points) == std::size(table_codes));

}  // namespace

std::uint16_t cp932_code(char32_t code_point) {
  if (code_point < 0x80) return static_cast<std::uint16_t>(code_point);
  // The search needs table_code_points in ascending order. It gives the first entry not below
  // code_point, so a miss is the end or another value.
  const auto* at = std::lower_bound(std::begin(table_code_points), std::end(table_code_points),
                                    static_cast<std::uint32_t>(code_point));
  if (at == std::end(table_code_points) || *at != code_point) return no_cp932_code;
  return table_codes[at - std::begin(table_code_points)];
}

}  // namespace snipt
