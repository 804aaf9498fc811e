// CP932 without iconv: the code of a Unicode character in Windows'
// Shift-JIS, from a table made at build time from glibc's conversion, for
// the builds whose C library has no CP932 (WebAssembly's).
#ifndef SNIPT_TEXT_CP932_TABLE_H_
#define SNIPT_TEXT_CP932_TABLE_H_

#include <cstdint>

namespace snipt {

// What cp932_code returns for a character CP932 does not have.
inline constexpr std::uint16_t no_cp932_code = 0xFFFF;

// The CP932 code of a code point: below 0x100 one byte, else a pair, lead
// byte high; no_cp932_code where CP932 has none.
std::uint16_t cp932_code(char32_t code_point);

}  // namespace snipt

#endif  // SNIPT_TEXT_CP932_TABLE_H_
