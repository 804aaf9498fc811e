// What the programs take from their environment: SOURCE_DATE_EPOCH, the
// reproducible-builds convention for a fixed "now".
#ifndef SNIPT_DRIVER_ENVIRONMENT_H_
#define SNIPT_DRIVER_ENVIRONMENT_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace snipt {

// The seconds a SOURCE_DATE_EPOCH value stands for: a non-negative decimal
// number of at most 64 bits. Anything else, the empty value included, is
// malformed and gives nothing.
std::optional<std::uint64_t> parse_epoch_seconds(std::string_view value);

}  // namespace snipt

#endif  // SNIPT_DRIVER_ENVIRONMENT_H_
