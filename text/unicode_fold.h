// What a character that CP932 lacks is read as when the text still means
// something by it: a Unicode space as a space, an invisible mark as
// nothing, a Latin letter with diacritics as its base letter (é as e, ß as
// ss, Œ as OE). Nothing here writes output.
#ifndef SNIPT_TEXT_UNICODE_FOLD_H_
#define SNIPT_TEXT_UNICODE_FOLD_H_

#include <optional>
#include <string_view>

namespace snipt {

// The ASCII text that stands for the code point, possibly empty, or none
// when it has no such reading.
std::optional<std::string_view> fold_for_cp932(char32_t code_point);

}  // namespace snipt

#endif  // SNIPT_TEXT_UNICODE_FOLD_H_
