// The command line of snipt-render.
#include "snipt_render/command_line.h"

#include <string_view>

namespace snipt_render {
namespace {

// Only `name` is folded, and only its ASCII letters, so `lower` must be given in lower case.
// "X.PNG" matches ".png", and a name that is nothing but the extension matches too.
bool ends_with_either_case(std::string_view name, std::string_view lower) {
  if (name.size() < lower.size()) return false;
  std::string_view tail = name.substr(name.size() - lower.size());
  for (std::size_t i = 0; i < lower.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Digits only, no leading zero, at most `limit`.
std::optional<std::uint64_t> whole_number(std::string_view text, std::uint64_t limit) {
  // Nineteen digits come to less than 10^19, which fits in 64 bits, so the loop cannot overflow.
  // Refusing a leading zero also refuses 0 itself, which makes 1 the smallest result.
  if (text.empty() || text.size() > 19 || text[0] == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > limit) return std::nullopt;
  return value;
}

struct option_form {
  std::string_view short_name;  // "-o", or empty
  std::string_view long_name;   // "--timeout", or empty
  std::string_view missing;     // the message when its value is missing
};

// Each entry needs its own branch in set_value or a place among the limits at its end. An entry
// with both names is passed on under the short one, so --jobs arrives there as "-j".
constexpr option_form value_options[] = {
    {"-o", "", "option -o needs a file name"},
    {"-r", "", "option -r needs a resolution"},
    {"", "--timeout", "option --timeout needs a number of seconds"},
    {"", "--max-pages", "option --max-pages needs a number of pages"},
    {"", "--max-memory", "option --max-memory needs a number of MiB"},
    {"", "--mincho", "option --mincho needs a font file or fontconfig name"},
    {"", "--gothic", "option --gothic needs a font file or fontconfig name"},
    {"-j", "--jobs", "option -j needs a number of processes"},
};

// Stores one value in `opts` and returns nothing, or returns the message for a value that cannot
// be used. A repeated option overwrites the earlier value, so the last one counts.
std::optional<usage_error> set_value(options& opts, std::string_view name, const std::string& value,
                                     bool& have_output) {
  constexpr std::uint64_t limit = 1'000'000'000;
  if (name == "-o") {
    // An empty output name stands for standard output in the options, so it may not come from -o.
    if (value.empty()) return usage_error{"option -o needs a file name"};
    opts.output = value;
    have_output = true;
  } else if (name == "-r") {
    // whole_number checks the upper bound only, so 9 gets through it and is refused by the second
    // test. What is left fits in an int.
    auto dpi = whole_number(value, 2400);
    if (!dpi || *dpi < 10)
      return usage_error{"resolution must be a whole number from 10 to 2400 dots per inch: " +
                         value};
    opts.dpi = static_cast<int>(*dpi);
  } else if (name == "--mincho" || name == "--gothic") {
    // An empty name means the font map's own font, so it cannot be a choice.
    if (value.empty())
      return usage_error{"option " + std::string(name) + " needs a font file or fontconfig name"};
    (name == "--mincho" ? opts.mincho : opts.gothic) = value;
  } else if (name == "-j") {
    opts.jobs = whole_number(value, max_jobs);
    if (!opts.jobs)
      return usage_error{"-j must be a whole number from 1 to " + std::to_string(max_jobs) + ": " +
                         value};
  } else {
    auto number = whole_number(value, limit);
    if (!number) return usage_error{std::string(name) + " must be a whole number from 1: " + value};
    if (name == "--timeout") opts.timeout_seconds = number;
    if (name == "--max-pages") opts.max_pages = number;
    if (name == "--max-memory") opts.max_memory_mib = number;
  }
  return std::nullopt;
}

}  // namespace

std::optional<output_kind> kind_of_output(const std::string& name) {
  if (ends_with_either_case(name, ".pdf")) return output_kind::pdf;
  if (ends_with_either_case(name, ".png")) return output_kind::png;
  if (ends_with_either_case(name, ".svg")) return output_kind::svg;
  return std::nullopt;
}

// Works from left to right and stops at the first error, help or version request. So "-x --help"
// is an error, while "a.ps b.ps -h" gives help, because the files are counted after the loop.
// Checks that need the whole command line also wait until then.
std::variant<parsed, usage_error> parse_command_line(const std::vector<std::string>& args) {
  parsed result;
  options& opts = result.opts;
  std::vector<std::string> files;
  bool have_output = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as file names, as does everything after "--".
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      result.what = request::help;
      return result;
    }
    if (arg == "--version") {
      result.what = request::version;
      return result;
    }
    if (arg == "--transparent") {
      opts.transparent = true;
      continue;
    }
    const option_form* found = nullptr;
    std::string value;
    bool has_value = false;
    for (const option_form& form : value_options) {
      std::string_view a = arg;
      // A short option is known by its first two characters and the rest is its value: "-r72"
      // gives "72". Long options begin with "--", which no short name equals, so they fall through
      // to the tests below.
      if (!form.short_name.empty() && a.substr(0, 2) == form.short_name) {
        found = &form;
        if (a.size() > 2) value = arg.substr(2), has_value = true;
        break;
      }
      if (form.long_name.empty()) continue;
      if (a == form.long_name) {
        found = &form;
        break;
      }
      // The equals sign is part of the comparison, so a longer word that merely begins with an
      // option's name does not match. At least one character must follow the sign.
      if (a.size() > form.long_name.size() + 1 &&
          a.substr(0, form.long_name.size() + 1) == std::string(form.long_name) + "=") {
        found = &form;
        value = arg.substr(form.long_name.size() + 1);
        has_value = true;
        break;
      }
    }
    if (found == nullptr) return usage_error{"unknown option: " + arg};
    if (!has_value) {
      if (i + 1 >= args.size()) return usage_error{std::string(found->missing)};
      // The next argument is the value whatever it looks like, so "-o -r.pdf" names a file.
      // Advancing `i` keeps the loop from reading it again as an option.
      value = args[++i];
    }
    std::string_view name = found->short_name.empty() ? found->long_name : found->short_name;
    if (auto error = set_value(opts, name, value, have_output)) return *error;
  }
  if (files.size() > 1) return usage_error{"only one input file may be given"};
  opts.input = files.empty() ? "-" : files[0];
  // Without -o the kind stays PDF. With it, an unknown extension clears the kind.
  if (have_output) opts.kind = kind_of_output(opts.output);
  // This comes after the loop so that --transparent may stand before -o. An empty kind compares
  // unequal to PNG, so a stream without an extension is refused as well.
  if (opts.transparent && opts.kind != output_kind::png)
    return usage_error{"--transparent is for PNG pages only: give -o OUT.png"};
  return result;
}

}  // namespace snipt_render
