// The command line.
#include "driver/options.h"

#include <string_view>

#include "driver/environment.h"

namespace snipt {
namespace {

struct known_option {
  char letter;
  std::string_view name;
  bool takes_value;
};

// Each letter here needs its case in apply(), which has no default: a letter without one would be
// accepted and do nothing. A new name must also keep the first letters distinct, or find_name()
// would return whichever entry comes first.
constexpr known_option known_options[] = {
    {'u', "utf8", false},      {'w', "wrap", false},       {'s', "seed", true},
    {'l', "landscape", false}, {'p', "paper", true},       {'h', "help", false},
    {'V', "version", false},   {'f', "full-width", false}, {'E', "encoding", true},
};

// Applies one option; returns a usage error or "".
std::string apply(options& o, char letter, std::string_view value) {
  switch (letter) {
    // -u and -E set the same field, so the later of the two on the command line wins.
    case 'u':
      o.encoding = "UTF-8";
      break;
    case 'E':
      // Reached by "--encoding=" or by an empty argument after -E.
      if (value.empty()) return "the encoding is empty";
      o.encoding = std::string(value);
      break;
    case 'f':
      o.full_width = true;
      break;
    case 'w':
      o.wrap = true;
      break;
    case 'l':
      o.landscape = true;
      break;
    case 'p':
      // An unknown name leaves sheet null, so a caller must look at the error before it uses the
      // options.
      o.sheet = find_paper(value);
      if (o.sheet == nullptr) {
        return "unknown paper '" + std::string(value) + "'; the papers are " + paper_names();
      }
      break;
    case 'h':
      o.help = true;
      break;
    case 'V':
      o.version = true;
      break;
    case 's': {
      // Any decimal number SOURCE_DATE_EPOCH takes, with the same low 16
      // bits as its seed.
      std::optional<std::uint64_t> n = parse_epoch_seconds(value);
      if (!n) return "the seed is not a decimal number: '" + std::string(value) + "'";
      // 65541 gives seed 5, as 65541 is 65536 + 5.
      o.seed = static_cast<std::uint16_t>(*n & 0xFFFF);
      break;
    }
  }
  return "";
}

const known_option* find_letter(char letter) {
  for (const known_option& s : known_options) {
    if (s.letter == letter) return &s;
  }
  return nullptr;
}

// The long option that name is the whole or the beginning of. No two names
// share a first letter, so a beginning is never ambiguous.
const known_option* find_name(std::string_view name) {
  for (const known_option& s : known_options) {
    // Every name starts with the empty string, so without the first test "--=5" would be taken for
    // the first entry, utf8.
    if (!name.empty() && s.name.starts_with(name)) return &s;
  }
  return nullptr;
}

}  // namespace

parsed_options parse_options(int argc, const char* const* argv) {
  parsed_options r;
  options& o = r.opts;
  bool options_ended = false;
  // The first error ends the reading, so it is the one reported. The body also moves i forward
  // when an option takes the next argument as its value.
  for (int i = 1; i < argc && !o.help && !o.version && r.error.empty(); ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" is too short to be an option and goes to the files, as does an empty argument.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      o.files.emplace_back(arg);
      continue;
    }
    // This has to come before the test for long options, which "--" would pass with an empty name.
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg.starts_with("--")) {
      const std::string_view body = arg.substr(2);
      const std::size_t equals = body.find('=');
      // Without a '=' the count is npos and the name is the whole body. With several, the first
      // one splits: "--encoding=a=b" has the value "a=b".
      const std::string_view name = body.substr(0, equals);
      const known_option* s = find_name(name);
      if (s == nullptr) {
        r.error = "unrecognized option '" + std::string(arg) + "'";
      } else if (!s->takes_value && equals != std::string_view::npos) {
        // The message gives the full name even when a beginning was typed: "--wr=1" is reported as
        // '--wrap'.
        r.error = "option '--" + std::string(s->name) + "' doesn't allow an argument";
      } else if (s->takes_value && equals != std::string_view::npos) {
        r.error = apply(o, s->letter, body.substr(equals + 1));
      } else if (s->takes_value && i + 1 == argc) {
        r.error = "option '--" + std::string(s->name) + "' requires an argument";
      } else {
        // The next argument is the value whatever it looks like, so "--seed --" hands "--" to the
        // seed and fails there. The branch above has made sure that there is a next argument.
        r.error = apply(o, s->letter, s->takes_value ? argv[++i] : "");
      }
      continue;
    }
    // Walks a cluster from the letter after the dash, with the same stops as the outer loop: in
    // "-hx" the x is never looked at.
    for (std::size_t at = 1; at < arg.size() && !o.help && !o.version && r.error.empty(); ++at) {
      const known_option* s = find_letter(arg[at]);
      if (s == nullptr) {
        r.error = std::string("invalid option -- '") + arg[at] + "'";
      } else if (!s->takes_value) {
        r.error = apply(o, s->letter, "");
      } else if (at + 1 < arg.size()) {
        // The rest of the cluster is the value: "-ws5" turns on wrapping and sets seed 5, while
        // "-sw5" fails on the seed "w5".
        r.error = apply(o, s->letter, arg.substr(at + 1));
        break;
      } else if (i + 1 == argc) {
        r.error = std::string("option requires an argument -- '") + s->letter + "'";
      } else {
        // The letter was the last of its cluster, so the inner loop ends after this and the outer
        // one goes on behind the value.
        r.error = apply(o, s->letter, argv[++i]);
      }
    }
  }
  return r;
}

std::string usage_text(const char* program, bool vertical) {
  const std::string name = program;
  const char* lines = vertical ? "columns" : "lines";
  return "Usage: " + name + " [OPTION]... [FILE]...\n" +
         "Set Japanese text from the FILEs, or standard input, as a collage of cut-out\n"
         "letters, in " +
         lines +
         ", and write it to standard output as a PostScript document.\n"
         "The text is Shift-JIS (CP932) unless -u or -E is given; a FILE of - is\n"
         "standard input.\n"
         "\n"
         "  -u, --utf8       read the text as UTF-8 (--encoding=UTF-8)\n"
         "  -E, --encoding=NAME  read the text in encoding NAME, one iconv knows\n"
         "  -f, --full-width  draw ASCII and half-width katakana too, as full-width\n"
         "  -w, --wrap       start new " +
         (vertical ? "columns" : "lines") +
         " to keep letters 12 pt inside the paper\n"
         "  -s, --seed=N     the collage of seed N (default: SOURCE_DATE_EPOCH, or the clock)\n"
         "  -l, --landscape  landscape pages\n"
         "  -p, --paper=NAME the paper: a3, a4 (default), a5, b4, b5 (JIS), letter, legal\n"
         "  -h, --help       display this help and exit\n"
         "  -V, --version    output version information and exit\n"
         "\n"
         "Exit status: 0 on success, 1 when opening, reading, decoding or writing failed,\n"
         "2 for a usage error.\n";
}

}  // namespace snipt
