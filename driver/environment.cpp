// What the programs take from their environment.
#include "driver/environment.h"

#include <charconv>

namespace snipt {

std::optional<std::uint64_t> parse_epoch_seconds(std::string_view value) {
  // from_chars takes no sign, space or prefix for an unsigned number, so
  // "-1", "+1" and " 1" fail here as they should.
  std::uint64_t seconds = 0;
  const char* end = value.data() + value.size();
  auto [stop, error] = std::from_chars(value.data(), end, seconds);
  if (value.empty() || error != std::errc() || stop != end) return std::nullopt;
  return seconds;
}

}  // namespace snipt
