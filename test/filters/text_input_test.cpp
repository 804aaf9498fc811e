// The real programs on the text they read: in Shift-JIS a Ctrl-Z ends it;
// on UTF-8 text and text in other encodings, with -u or -E they write the
// document of the text in CP932, as iconv(1) in front of them would, draw
// the geta mark for what CP932 lacks and has no reading for, and stop at
// bytes that are not text of the encoding; without them they point out
// UTF-8, EUC-JP and ISO-2022-JP input and set it as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/document.h"
#include "test/support/render_document.h"
#include "test/support/test_support.h"

namespace snipt {
namespace {

constexpr std::uint16_t seed = 1414;
// Decoded text goes on past a Ctrl-Z.
constexpr document_choices decoded_text{.ctrl_z_ends = false};

std::string iconv_to(const std::string& encoding, const std::string& utf8) {
  return test::run_command("iconv -f UTF-8 -t " + encoding, utf8).out;
}

std::string cp932(const std::string& utf8) { return iconv_to("CP932", utf8); }

std::string manual(const char* page) {
  return test::run_command(std::string("zcat /usr/share/man/ja/man1/") + page + ".1.gz", "").out;
}

// In Shift-JIS text a Ctrl-Z ends the input, and what follows it, in the
// same read, the next one or the next file, is pointed out and not read.
TEST(ShiftJisInput, ACtrlZEndsTheTextAndWhatFollowsIsPointedOut) {
  const std::string read_end(128 * 1024 - 1, 'a');
  const std::string rest = test::temp_file("more\n");
  const struct {
    const char* name;
    std::string input;
    std::string files;
    const char* message;  // after "program: ", or "" for none
  } cases[] = {
      {"nothing after it", "a\n\x82\xA0\x1a", "", ""},
      {"text after it",
       "a\nb\x1a"
       "c\n",
       "", "line 2"},
      {"text in the next read",
       read_end + "\x1a"
                  "c",
       "", "line 1"},
      {"another file after it", "a\x1a", " - " + rest, "line 1"},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      const test::command_result r =
          test::run_command(std::string(p.path) + " -s 9" + c.files, c.input);
      EXPECT_EQ(r.status, 0) << p.name << ": " << c.name;
      EXPECT_EQ(r.err, *c.message ? std::string(p.name) + ": " + c.message +
                                        ": the input ends at a Ctrl-Z (0x1A); what follows is "
                                        "not read\n"
                                  : "")
          << p.name << ": " << c.name;
      EXPECT_TRUE(r.out == render_document(p.settings, 9, c.input)) << p.name << ": " << c.name;
    }
  }
  std::remove(rest.c_str());
}

TEST(Utf8Input, GivesTheDocumentOfTheTextInCp932) {
  // A three-byte character across the end of the first read of a file.
  const std::string split = std::string(128 * 1024 - 1, 'a') + "漢\n";
  // A Ctrl-Z that ends the first read, and the text that follows it.
  const std::string ctrl_z = std::string(128 * 1024 - 1, 'a') + "\x1a漢\n";
  const struct {
    const char* name;
    std::string utf8;
  } cases[] = {
      {"ls(1)", manual("ls")},
      {"grep(1)", manual("grep")},
      {"find(1), longer than a read", manual("find")},
      {"the characters CP932 maps its own way", "～—∥－\n"},
      {"a sequence split between reads", split},
      {"a Ctrl-Z at the end of a read", ctrl_z},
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
      EXPECT_EQ(test::without_off_paper_note(r.err), "") << p.name << ": " << c.name;
      EXPECT_TRUE(r.out == render_document(p.settings, seed, shift_jis, decoded_text))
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
      {"a Ctrl-Z is an ordinary control byte", "一\n\x1a二\n", 0, "", cp932("一\n\x1a二\n"), true},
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
      EXPECT_EQ(test::without_off_paper_note(r.err), err) << p.name << ": " << c.name;
      const std::string document = render_document(p.settings, seed, c.written, decoded_text);
      EXPECT_EQ(r.out, c.whole ? document : test::without_end(document))
          << p.name << ": " << c.name;
    }
  }
}

TEST(Utf8Input, WithoutTheOptionOtherEncodingsArePointedOutAndSetAsTheyAre) {
  const std::string utf8 = "UTF-8; use -u";
  const std::string euc_jp = "EUC-JP; use --encoding=EUC-JP";
  const struct {
    const char* name;
    std::string input;
    std::string hint;  // the encoding and the option, or "" for no hint
  } cases[] = {
      {"ls(1) in UTF-8", manual("ls"), utf8},
      {"ls(1) in Shift-JIS", cp932(manual("ls")), ""},
      {"UTF-8 in a last line without LF", "abc\n漢字", utf8},
      {"ls(1) in EUC-JP", iconv_to("EUC-JP", manual("ls")), euc_jp},
      {"ls(1) in ISO-2022-JP", iconv_to("ISO-2022-JP", manual("ls")),
       "ISO-2022-JP; use --encoding=ISO-2022-JP"},
      {"the sample text", test::example_text(), ""},
      {"ASCII", "plain text\n", ""},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      test::command_result r =
          test::run_command(std::string(p.path) + " -s " + std::to_string(seed), c.input);
      EXPECT_EQ(r.status, 0) << p.name << ": " << c.name;
      EXPECT_EQ(test::without_off_paper_note(r.err),
                c.hint.empty() ? ""
                               : std::string(p.name) + ": the input looks like " + c.hint +
                                     " to read it as such\n")
          << p.name << ": " << c.name;
      EXPECT_TRUE(r.out == render_document(p.settings, seed, c.input)) << p.name << ": " << c.name;
    }
  }
}

// With -f a Unicode space is a gap, an invisible mark is nothing and a
// Latin letter with diacritics is drawn as its base letter; only what has no
// such reading is the geta mark, and named.
TEST(Utf8Input, ReadsSpacesInvisibleMarksAndLatinLettersAsAscii) {
  const struct {
    const char* name;
    std::string utf8;  // between "x" and "y"
    std::string shift_jis;
    const char* message;  // after "program: line 1: ", or "" for none
  } cases[] = {
      {"NO-BREAK SPACE", "\u00A0", " ", ""},
      {"EM SPACE", "\u2003", " ", ""},
      {"BYTE ORDER MARK", "\uFEFF", "", ""},
      {"ZERO WIDTH SPACE", "\u200B", "", ""},
      {"ZERO WIDTH JOINER", "\u200D", "", ""},
      {"SOFT HYPHEN", "\u00AD", "", ""},
      {"VARIATION SELECTOR-16 after a heart", "\u2764\uFE0F", "\x81\xAC",
       "U+2764 has no Shift-JIS form; drawn as 〓"},
      {"é", "\u00E9", "e", ""},
      {"ß", "\u00DF", "ss", ""},
      {"Œ", "\u0152", "OE", ""},
      {"ẞ, beyond Latin-1", "\u1E9E", "SS", ""},
      {"an emoji", "\U0001F600", "\x81\xAC", "U+1F600 has no Shift-JIS form; drawn as 〓"},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      test::command_result r = test::run_command(
          std::string(p.path) + " -u -f -s " + std::to_string(seed), "x" + c.utf8 + "y\n");
      EXPECT_EQ(r.status, 0) << p.name << ": " << c.name;
      EXPECT_EQ(r.err, *c.message ? std::string(p.name) + ": line 1: " + c.message + "\n" : "")
          << p.name << ": " << c.name;
      EXPECT_TRUE(r.out == render_document(p.settings, seed, "x" + c.shift_jis + "y\n",
                                           {.full_width = true, .ctrl_z_ends = false}))
          << p.name << ": " << c.name;
    }
  }
}

// --encoding gives the document -u gives for the same text, with the text
// cut between two reads inside a character, and stops at bytes that are
// not text of the encoding.
TEST(Utf8Input, OtherEncodingsGiveTheDocumentOfTheSameText) {
  constexpr std::size_t read_size = 128 * 1024;
  const std::string page = manual("ls");
  const struct {
    const char* encoding;
    std::string utf8;
    std::string at_cut;  // the two bytes on either side of the first read's end
  } cases[] = {
      {"EUC-JP", std::string(read_size - 1, 'a') + "漢\n" + page, "\xB4\xC1"},
      {"ISO-2022-JP", std::string(read_size - 2, 'a') + "漢\n" + page, "$B"},
      // A surrogate pair after the byte order mark and 65534 code units,
      // which iconv writes little-endian on a little-endian machine.
      {"UTF-16", std::string(read_size / 2 - 2, 'a') + "\U00020B9F\n" + page, "\xD8\x9F"},
  };
  for (const test::program& p : test::real_programs) {
    for (const auto& c : cases) {
      const std::string bytes = iconv_to(c.encoding, c.utf8);
      ASSERT_EQ(bytes.substr(read_size - 1, 2), c.at_cut) << c.encoding;
      const std::string options = " -f -s " + std::to_string(seed);
      const test::command_result r =
          test::run_command(std::string(p.path) + " -E " + c.encoding + options, bytes);
      const test::command_result u =
          test::run_command(std::string(p.path) + " -u" + options, c.utf8);
      EXPECT_EQ(r.status, 0) << p.name << ": " << c.encoding;
      EXPECT_EQ(r.err, u.err) << p.name << ": " << c.encoding;
      EXPECT_TRUE(r.out == u.out && r.out.ends_with("%%EOF\r\n")) << p.name << ": " << c.encoding;
    }
    const test::command_result bad =
        test::run_command(std::string(p.path) + " --encoding=EUC-JP -s 1", "\xB0\xEC\n\xA1\n");
    EXPECT_EQ(bad.status, 1) << p.name;
    EXPECT_EQ(bad.err, std::string(p.name) + ": line 2: the input is not EUC-JP\n") << p.name;
    EXPECT_EQ(bad.out, test::without_end(render_document(p.settings, 1, cp932("一\n")))) << p.name;
  }
}

}  // namespace
}  // namespace snipt
