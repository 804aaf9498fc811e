/*
 * Checks cp932_code against the iconv command over the whole Unicode range. A first pass writes
 * one UTF-8 line for each code point and pipes the text through iconv; a second pass walks the
 * same code points in the same order and compares each output line with the table's answer. Both
 * passes must skip the same code points, or lines and characters drift apart.
 */
#include "text/cp932_table.h"

#include <gtest/gtest.h>

#include <string>

#include "test/support/test_support.h"

namespace snipt {
namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Every code point but the line feed, one a line, through iconv -c: a line
// is empty where CP932 has no code.
TEST(Cp932Table, AgreesWithIconvForEveryCodePoint) {
  std::string text;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates have no UTF-8 form, and a line feed would add a line of its own.
    if (is_surrogate(c) || c == '\n') continue;
    append_utf8(text, c);
    text += '\n';
  }
  const test::command_result iconv = test::run_command("iconv -c -f UTF-8 -t CP932", text);
  ASSERT_EQ(iconv.status, 0) << iconv.err;
  std::size_t at = 0, converted = 0, wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (is_surrogate(c) || c == '\n') continue;
    // No CP932 trail byte is below 0x40, so a line feed found here is a real line end.
    const std::size_t end = iconv.out.find('\n', at);
    ASSERT_NE(end, std::string::npos)
        << "iconv's output ends before U+" << std::hex << static_cast<unsigned>(c);
    std::uint16_t expected = no_cp932_code;
    if (end - at == 1) expected = static_cast<unsigned char>(iconv.out[at]);
    if (end - at == 2) {
      // Lead byte high, as cp932_code returns it: the bytes 82 A0 become 0x82A0.
      expected = static_cast<std::uint16_t>(static_cast<unsigned char>(iconv.out[at]) << 8 |
                                            static_cast<unsigned char>(iconv.out[at + 1]));
    }
    converted += expected != no_cp932_code;
    // Every mismatch is counted, but only the first ten are printed.
    if (cp932_code(c) != expected && ++wrong <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": table " << cp932_code(c)
                    << ", iconv " << expected;
    }
    at = end + 1;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(at, iconv.out.size());
  // The line feed is left out above; the rest of ASCII and CP932's table.
  EXPECT_EQ(converted + 1, 9406u);
  EXPECT_EQ(cp932_code('\n'), '\n');
}

}  // namespace
}  // namespace snipt
