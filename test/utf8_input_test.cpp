// The real programs on UTF-8 text: with -u they write the document of the
// text in CP932, as iconv(1) in front of them would, draw the geta mark for
// what CP932 lacks and stop at bytes that are not UTF-8; without -u they
// point out UTF-8 input and set it as it is.
#include <gtest/gtest.h>

#include <string>

#include "driver/document.h"
#include "test/support/render_document.h"
#include "test/test_support.h"

namespace snipt {
namespace {

constexpr std::uint16_t seed = 1414;
// Decoded text goes on past a Ctrl-Z.
constexpr document_choices decoded_text{.ctrl_z_ends = false};

std::string cp932(const std::string& utf8) {
  return test::run_command("iconv -f UTF-8 -t CP932", utf8).out;
}

std::string manual(const char* page) {
  return test::run_command(std::string("zcat /usr/share/man/ja/man1/") + page + ".1.gz", "").out;
}

// The document of the input up to the failure: everything before the final
// showpage and the trailer.
std::string without_end(const std::string& document) {
  return document.substr(0, document.rfind("showpage\r\n%%Trailer"));
}

TEST(Utf8Input, GivesTheDocumentOfTheTextInCp932) {
  // A three-byte character across the end of the first read of a file.
  const std::string split = std::string(128 * 1024 - 1, 'a') + "漢\n";
  const struct {
    const char* name;
    std::string utf8;
  } cases[] = {
      {"ls(1)", manual("ls")},
      {"grep(1)", manual("grep")},
      {"find(1), longer than a read", manual("find")},
      {"the characters CP932 maps its own way", "～—∥－\n"},
      {"a sequence split between reads", split},
      {"CR LF, a lone CR, NUL", std::string("行\r\n列\r字\0字\n", 17)},
      {"a last line without LF", "終わり"},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      const std::string shift_jis = cp932(c.utf8);
      ASSERT_FALSE(shift_jis.empty()) << c.name;
      test::command_result r =
          test::run_command(std::string(p.path) + " -u -s " + std::to_string(seed), c.utf8);
      EXPECT_EQ(r.status, 0) << p.name << ": " << c.name;
      EXPECT_EQ(r.err, "") << p.name << ": " << c.name;
      EXPECT_TRUE(r.out == render_document(p.settings, seed, shift_jis))
          << p.name << ": " << c.name;
    }
  }
}

TEST(Utf8Input, MarksWhatCp932LacksAndStopsAtWhatIsNotUtf8) {
  const struct {
    const char* name;
    std::string utf8;
    int status;
    std::string message;  // every line after "program: "
    std::string written;  // the Shift-JIS text whose document is written
    bool whole;           // with the trailer, or only what came before the failure
  } cases[] = {
      {"emoji, reported once a line", "一\n二\n三😀 😀\n四€\n", 0,
       "line 3: U+1F600 has no Shift-JIS form; drawn as 〓\n"
       "line 4: U+20AC has no Shift-JIS form; drawn as 〓\n",
       cp932("一\n二\n三〓 〓\n四〓\n"), true},
      {"bytes that are not UTF-8", "一\n二\n\xFF\n", 1, "line 3: the input is not UTF-8\n",
       cp932("一\n二\n"), false},
      {"a sequence cut off at the end", "一\n\xE6\xBC", 1, "line 2: the input is not UTF-8\n",
       cp932("一\n"), false},
      {"a Ctrl-Z is an ordinary control byte", "一\n\x1a二\n", 0, "", cp932("一\n\x1a二\n"),
       true},
      {"bytes that are not UTF-8 after a Ctrl-Z", "一\n\x1a\n\xFF", 1,
       "line 3: the input is not UTF-8\n", cp932("一\n\x1a\n"), false},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      test::command_result r =
          test::run_command(std::string(p.path) + " --utf8 --seed=" + std::to_string(seed), c.utf8);
      EXPECT_EQ(r.status, c.status) << p.name << ": " << c.name;
      std::string err;
      for (std::size_t at = 0; at < c.message.size();) {
        std::size_t end = c.message.find('\n', at) + 1;
        err += std::string(p.name) + ": " + c.message.substr(at, end - at);
        at = end;
      }
      EXPECT_EQ(r.err, err) << p.name << ": " << c.name;
      const std::string document = render_document(p.settings, seed, c.written, decoded_text);
      EXPECT_EQ(r.out, c.whole ? document : without_end(document)) << p.name << ": " << c.name;
    }
  }
}

TEST(Utf8Input, WithoutTheOptionUtf8IsPointedOutAndSetAsItIs) {
  const std::string hint = "the input looks like UTF-8; use -u to read it as such";
  const struct {
    const char* name;
    std::string input;
    bool hinted;
  } cases[] = {
      {"ls(1) in UTF-8", manual("ls"), true},
      {"ls(1) in Shift-JIS", cp932(manual("ls")), false},
      {"the sample text", test::example_text(), false},
      {"ASCII", "plain text\n", false},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      test::command_result r =
          test::run_command(std::string(p.path) + " -s " + std::to_string(seed), c.input);
      EXPECT_EQ(r.status, 0) << p.name << ": " << c.name;
      EXPECT_EQ(r.err, c.hinted ? std::string(p.name) + ": " + hint + "\n" : "")
          << p.name << ": " << c.name;
      EXPECT_TRUE(r.out == render_document(p.settings, seed, c.input)) << p.name << ": " << c.name;
    }
  }
}

}  // namespace
}  // namespace snipt
