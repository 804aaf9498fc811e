/*
 * Runs parse_command_line on whole argument lists and compares the result as one line of text.
 * outcome turns an error, a help or version request, or a set of options into that line, so the
 * two tables hold nothing but arguments and expected strings. The first table is mostly of command
 * lines that are accepted, the second of those refused, with the message in full. A new option has
 * to be written out by outcome before a case can see it.
 */
#include "snipt_render/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace snipt_render {
namespace {

using args = std::vector<std::string>;

// What a command line comes to, written out: "in=... out=... kind dpi limits".
std::string outcome(const args& a) {
  // The result needs a name of its own, because `error` and `p` below refer into it.
  auto result = parse_command_line(a);
  // The error has to be ruled out first: std::get would throw on a result that holds no parsed
  // options.
  if (auto* error = std::get_if<usage_error>(&result)) return "error: " + error->message;
  const parsed& p = std::get<parsed>(result);
  // The parser returns as soon as it meets these requests, so the options may be half read and are
  // left out: "doc.ps -h" comes to just "help".
  if (p.what == request::help) return "help";
  if (p.what == request::version) return "version";
  const options& o = p.opts;
  // The empty case is tested first, since an empty optional may not be dereferenced. The spaces
  // around each word separate it from the output name and the resolution.
  std::string kind = !o.kind                       ? " neither "
                     : *o.kind == output_kind::pdf ? " pdf "
                     : *o.kind == output_kind::png ? " png "
                                                   : " svg ";
  // These four parts are written even when nothing was given, so the defaults are checked too: no
  // arguments come to "in=- out= pdf 150".
  std::string text = "in=" + o.input + " out=" + o.output + kind + std::to_string(o.dpi);
  // The rest is written only when set, in a fixed order whatever the order of the arguments. A
  // case that expects no such word therefore also checks that the option stayed unset.
  if (o.timeout_seconds) text += " timeout=" + std::to_string(*o.timeout_seconds);
  if (o.max_pages) text += " pages=" + std::to_string(*o.max_pages);
  if (o.max_memory_mib) text += " memory=" + std::to_string(*o.max_memory_mib);
  if (o.transparent) text += " transparent";
  // An empty string can stand for "not given" here, because the parser refuses an empty font name.
  if (!o.mincho.empty()) text += " mincho=" + o.mincho;
  if (!o.gothic.empty()) text += " gothic=" + o.gothic;
  if (o.jobs) text += " jobs=" + std::to_string(*o.jobs);
  return text;
}

TEST(ParseCommandLine, TakesOptionsAndTheFileInAnyOrder) {
  // The resolutions 10 and 2400 and the 64 processes sit exactly on their bounds, and the refused
  // cases in the next test lie one beyond. For "-o -r.pdf" the second argument is taken whole as
  // the name, so the resolution stays 150. "out.ps" shows that an unknown extension replaces the
  // PDF default with no kind at all.
  struct {
    const char* name;
    args a;
    std::string expected;
  } cases[] = {
      {"nothing", {}, "in=- out= pdf 150"},
      {"file after -o", {"-o", "x.pdf", "doc.ps"}, "in=doc.ps out=x.pdf pdf 150"},
      {"file before -o", {"doc.ps", "-o", "x.pdf"}, "in=doc.ps out=x.pdf pdf 150"},
      {"value joined", {"-ox.png", "-r72"}, "in=- out=x.png png 72"},
      {"upper-case extension", {"-o", "X.PNG"}, "in=- out=X.PNG png 150"},
      {"highest resolution", {"-r", "2400", "-o", "a.png"}, "in=- out=a.png png 2400"},
      {"lowest resolution", {"-r", "10"}, "in=- out= pdf 10"},
      {"a dash is standard input", {"-"}, "in=- out= pdf 150"},
      {"after -- a name may begin with -", {"--", "-o"}, "in=-o out= pdf 150"},
      {"-o takes a name that begins with -", {"-o", "-r.pdf"}, "in=- out=-r.pdf pdf 150"},
      {"limits",
       {"--timeout", "5", "--max-pages=3", "--max-memory", "512"},
       "in=- out= pdf 150 timeout=5 pages=3 memory=512"},
      {"an unknown option before --help", {"-x", "--help"}, "error: unknown option: -x"},
      {"help", {"doc.ps", "-h"}, "help"},
      {"version", {"--version"}, "version"},
      {"neither PDF nor PNG, for a stream", {"-o", "out.ps"}, "in=- out=out.ps neither 150"},
      {"a name without a stem", {"-o", ".pdf"}, "in=- out=.pdf pdf 150"},
      {"transparent PNG pages",
       {"--transparent", "-o", "a.png"},
       "in=- out=a.png png 150 transparent"},
      {"fonts, a file and a fontconfig name",
       {"--mincho", "./m.ttf", "--gothic=VL Gothic"},
       "in=- out= pdf 150 mincho=./m.ttf gothic=VL Gothic"},
      {"a font name that begins with -", {"--gothic", "-x"}, "in=- out= pdf 150 gothic=-x"},
      {"SVG pages", {"-o", "x.Svg"}, "in=- out=x.Svg svg 150"},
      {"processes", {"-j", "3"}, "in=- out= pdf 150 jobs=3"},
      {"processes joined", {"-j1"}, "in=- out= pdf 150 jobs=1"},
      {"processes, long form", {"--jobs=64"}, "in=- out= pdf 150 jobs=64"},
  };
  // EXPECT_EQ goes on after a failure, so one run reports every case that is wrong, each by its
  // name.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.a), c.expected) << c.name;
}

TEST(ParseCommandLine, RefusesWhatCannotBeUsed) {
  // The values fail at different steps: "72dpi" at its first letter, "010" at the leading zero,
  // 2401 at the limit, and the number of twenty digits by its length, before any arithmetic.
  // "--max-memory -1" shows that a value beginning with a dash is still read as the value. "--jobs
  // 0" is reported under -j, the name the parser passes on for both forms.
  struct {
    const char* name;
    args a;
    std::string expected;
  } cases[] = {
      {"unknown option", {"-x"}, "unknown option: -x"},
      {"-o last", {"-o"}, "option -o needs a file name"},
      {"-o empty", {"-o", "", "doc.ps"}, "option -o needs a file name"},
      {"-r last", {"-r"}, "option -r needs a resolution"},
      {"two files", {"a.ps", "b.ps"}, "only one input file may be given"},
      {"two files around -o", {"a.ps", "-o", "x.pdf", "b.ps"}, "only one input file may be given"},
      {"resolution too low",
       {"-r", "9"},
       "resolution must be a whole number from 10 to 2400 dots per inch: 9"},
      {"resolution too high",
       {"-r", "2401"},
       "resolution must be a whole number from 10 to 2400 dots per inch: 2401"},
      {"resolution with a unit",
       {"-r", "72dpi"},
       "resolution must be a whole number from 10 to 2400 dots per inch: 72dpi"},
      {"resolution with a leading zero",
       {"-r", "010"},
       "resolution must be a whole number from 10 to 2400 dots per inch: 010"},
      {"resolution beyond 64 bits",
       {"-r", "99999999999999999999"},
       "resolution must be a whole number from 10 to 2400 dots per inch: 99999999999999999999"},
      {"timeout zero", {"--timeout", "0"}, "--timeout must be a whole number from 1: 0"},
      {"timeout missing", {"--timeout"}, "option --timeout needs a number of seconds"},
      {"pages not a number",
       {"--max-pages=many"},
       "--max-pages must be a whole number from 1: many"},
      {"memory negative", {"--max-memory", "-1"}, "--max-memory must be a whole number from 1: -1"},
      {"transparent PDF",
       {"--transparent", "-o", "a.pdf"},
       "--transparent is for PNG pages only: give -o OUT.png"},
      {"transparent to standard output",
       {"--transparent"},
       "--transparent is for PNG pages only: give -o OUT.png"},
      {"transparent to a stream",
       {"--transparent", "-o", "/dev/stdout"},
       "--transparent is for PNG pages only: give -o OUT.png"},
      {"mincho last", {"--mincho"}, "option --mincho needs a font file or fontconfig name"},
      {"gothic empty", {"--gothic", ""}, "option --gothic needs a font file or fontconfig name"},
      {"processes last", {"-j"}, "option -j needs a number of processes"},
      {"no processes", {"--jobs", "0"}, "-j must be a whole number from 1 to 64: 0"},
      {"too many processes", {"-j", "65"}, "-j must be a whole number from 1 to 64: 65"},
  };
  // The prefix tells a refusal from an accepted command line, whose text begins with "in=". The
  // table leaves it out.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.a), "error: " + c.expected) << c.name;
}

}  // namespace
}  // namespace snipt_render
