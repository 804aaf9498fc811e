#include "text/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/test_support.h"

namespace snipt {
namespace {

// What the decoder makes of the bytes in pieces of one size: the CP932 text,
// the characters reported missing as "line:code point", whether the bytes
// were all text of the encoding and the line it stopped in.
struct decoding {
  std::string text;
  std::vector<std::string> missing;
  bool valid = true;
  std::uint64_t line = 0;
  bool operator==(const decoding&) const = default;
};

decoding decode_in_pieces(const std::string& encoding, const std::string& bytes,
                          std::size_t piece) {
  text_decoder decoder(encoding);
  decoding d;
  auto on_missing = [&d](std::uint64_t line, char32_t code_point) {
    d.missing.push_back(std::to_string(line) + ":" + std::to_string(code_point));
  };
  for (std::size_t at = 0; at < bytes.size() && d.valid; at += piece) {
    const std::string p = bytes.substr(at, piece);
    d.valid = decoder.decode(reinterpret_cast<const unsigned char*>(p.data()), p.size(), d.text,
                             on_missing);
  }
  if (d.valid) d.valid = decoder.finish(d.text, on_missing);
  d.line = decoder.line();
  return d;
}

std::string iconv_to(const std::string& encoding, const std::string& utf8) {
  const test::command_result r = test::run_command("iconv -f UTF-8 -t " + encoding, utf8);
  EXPECT_EQ(r.err, "") << encoding;
  return r.out;
}

// Every encoding gives what the same text gives in UTF-8, its sequences and
// ISO-2022-JP's escape sequences cut at every place by the pieces.
TEST(TextDecoder, GivesWhatTheTextGivesInUtf8) {
  const std::string utf8 = "漢字かなカナ、ｶﾅ and ASCII\r\nCtrl-Z \x1a NUL " + std::string(1, '\0') +
                           " 〜－\n① é\n" +
                           test::run_command("zcat /usr/share/man/ja/man1/ls.1.gz", "").out;
  for (const char* encoding : {"EUC-JP", "ISO-2022-JP", "UTF-16", "UTF-16LE", "CP932"}) {
    // What an encoding lacks (① in EUC-JP, half-width kana in ISO-2022-JP)
    // goes as iconv -c leaves it out, and so does the reference.
    const std::string text = test::run_command(std::string("(iconv -c -f UTF-8 -t ") + encoding +
                                                   " | iconv -f " + encoding + " -t UTF-8)",
                                               utf8)
                                 .out;
    const std::string bytes = iconv_to(encoding, text);
    ASSERT_FALSE(bytes.empty()) << encoding;
    const decoding reference = decode_in_pieces("UTF-8", text, text.size());
    ASSERT_TRUE(reference.valid && reference.text.size() > 2000) << encoding;
    for (std::size_t piece : {1u, 2u, 3u, 5u, 4096u}) {
      EXPECT_TRUE(decode_in_pieces(encoding, bytes, piece) == reference)
          << encoding << ", pieces of " << piece;
    }
  }
}

TEST(TextDecoder, StopsAtWhatIsNotTextOfTheEncoding) {
  const struct {
    const char* name;
    const char* encoding;
    std::string bytes;
    std::string text;  // CP932, what came before
    std::uint64_t line;
  } cases[] = {
      {"EUC-JP: a byte no character has", "EUC-JP", "a\n\xB4\xC1\n\xA1\n", "a\n\x8A\xBF\n", 3},
      {"EUC-JP: input that ends in a character", "EUC-JP", "a\n\xB4", "a\n", 2},
      {"UTF-16: half a code unit at the end", "UTF-16LE", std::string("a\0\n\0b", 5), "a\n", 2},
      {"UTF-16: a lone surrogate", "UTF-16LE",
       std::string("a\0\x00\xDC"
                   "b\0",
                   6),
       "a", 1},
      {"UTF-8: a byte no sequence has", "UTF-8", "a\n\xFF", "a\n", 2},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {1u, 64u}) {
      const decoding d = decode_in_pieces(c.encoding, c.bytes, piece);
      EXPECT_FALSE(d.valid) << c.name << ", pieces of " << piece;
      EXPECT_EQ(d.text, c.text) << c.name << ", pieces of " << piece;
      EXPECT_EQ(d.line, c.line) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(TextDecoder, KnowsTheEncodingsIconvKnows) {
  EXPECT_TRUE(is_known_encoding("euc-jp"));
  EXPECT_TRUE(is_known_encoding("ISO-2022-JP"));
  EXPECT_FALSE(is_known_encoding("NO-SUCH-CODE"));
}

}  // namespace
}  // namespace snipt
