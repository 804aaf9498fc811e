// Reading documents back, and what an input must give.
#include "test/oracles/document_check.h"

#include <array>
#include <cstdio>

namespace snipt::test {
namespace {

// The fixed text that opens every document.
constexpr std::array<std::string_view, 38> prolog = {
    "%!PS-Adobe-3.0",
    "%%Title: (stdin)",
    "%%Creator: snipt",
    "%%Pages: (atend)",
    "%%EndComments",
    "%%BeginProcSet",
    "/bd { bind def } bind def",
    "/ld { load def } bd",
    "/c  /copy ld",
    "/e  /exch ld",
    "/p  /pop ld",
    "/s  /show ld",
    "/lw /setlinewidth ld",
    "/sg /setgray ld",
    "/st /stroke ld",
    "/np /newpath ld",
    "/cp /closepath ld",
    "/crp /currentpoint ld",
    "/chp /charpath ld",
    "/ro /rotate ld",
    "/tr /translate ld",
    "/gs /gsave ld",
    "/gr /grestore ld",
    "/ej /showpage ld",
    "/mm { 72 mul 25.4 div } bd",
    "/cm { 72 mul 2.54 div } bd",
    "/mv { transform round exch round exch itransform moveto } bd",
    "/ln { transform round exch round exch itransform lineto } bd",
    "/rm { exch crp 4 1 roll add 3 1 roll add mv } bd",
    "/rl { exch crp 4 1 roll add 3 1 roll add ln } bd",
    "/sf { exch findfont exch scalefont setfont } bd",
    "/mf { exch findfont exch makefont setfont } bd",
    "/box { np 4 c p p mv 4 c p e ln p 2 c ln e p e p ln cp } bd",
    "/line { np 4 c p p mv ln p p } bd",
    "/paperwidth 210 mm def",
    "/paperheight 297 mm def",
    "/landscape { 90 ro 0 paperwidth neg tr } bd",
    "%%EndProcSet",
};

// Line templates. "%d" is a decimal integer, "%x" a glyph code as four
// lower-case hex digits, "%h" a marker's two lower-case hex digits, "%%" one
// "%"; "%p" (the start point of a large glyph) and "%c" (the font encoding
// letter) are filled in for the build before matching. Every other byte
// stands for itself.
constexpr std::string_view page_comment = "%%%%Page: ? %d";
// The parentheses are literal PostScript string delimiters. Only the two hex digits between them
// vary, so an input byte can appear here as a number but not as itself.
constexpr std::string_view marker = "(ANK:0x%h) p";
constexpr std::string_view translation = "%d %d tr";
constexpr std::string_view tilt = "%d rotate";
constexpr std::string_view clip = "np %d %d mv %d %d ln %d %d ln %d %d ln cp clip";
constexpr std::string_view scale = "%d %d scale";
constexpr std::string_view page_count = "%%%%Pages: %d";

using template_list = std::vector<std::string_view>;

// A small glyph's moveto is not listed here, because read_fragment compares that line itself to
// tell a small glyph from a large one.
const template_list small_body = {"/Ryumin-Light-%c 10 sf", "<%x> s"};
const template_list large_header = {"/GothicBBB-Medium-%c .8 sf", "clippath 0.3 sg 0 lw st"};

// The eight treatments of a large glyph, line by line.
const template_list large_bodies[] = {
    {"clippath 0.5 sg fill", "%p mv", "0 sg 0.05 lw <%x> true chp st", "%p mv", "1 sg <%x> s"},
    {"%p mv", "0.3 sg 0.15 lw <%x> true chp st", "%p mv", "-.04 .04 rm",
     "0 sg 0.08 lw <%x> true chp st", "%p mv", "-.04 .04 rm", "1 sg <%x> s"},
    {"clippath 0.8 sg fill", "2 -1.8 mv 0 -1.8 2 0 180 arc 0.05 lw 0 sg st",
     "2 -1.8 mv 0 -1.8 2 0 180 arc 0.03 lw 0 sg st",
     "1.6 -1.8 mv 0 -1.8 1.6 0 180 arc 0.05 lw 0 sg st",
     "1.6 -1.8 mv 0 -1.8 1.6 0 180 arc 0.03 lw 0 sg st", "%p mv", "0 sg 0.05 lw <%x> true chp st",
     "%p mv", "1 sg <%x> s"},
    {"%p mv", "0 sg 0.02 lw <%x> true chp st", "%p mv", "0 sg <%x> s"},
    {"%p mv", "0 sg 0.03 lw <%x> true chp st", "%p mv", "1 sg <%x> s"},
    {".08 lw", "-.6 .02 .6 {", "dup np -.6 mv 0 1.2 rl .6 add 1.2 div sg st", "} for", "%p mv",
     "0 sg 0.05 lw <%x> true chp st", "%p mv", "1 sg <%x> s"},
    {"%p mv 0 sg <%x> s", "%p mv 0 sg 0.05 lw <%x> true chp st",
     "%p mv 1 sg 0.03 lw <%x> true chp st", "%p mv 0 sg 0.01 lw <%x> true chp st",
     "%p mv 0 sg <%x> s"},
    {"0 sg .08 lw", "-.6 .02 .6 {", "np -.6 mv 0 1.2 rl st", "} for", "%p mv",
     "0 sg 0.05 lw <%x> true chp st", "%p mv", "1 sg <%x> s"},
};

// The templates of one build, with the start point and the letter filled in.
struct vocabulary {
  // The start point and the letter must be set before the fill_in calls below, which read both
  // members. A vertical build thus turns "%p mv" into "0 .4 mv" and ends the font name in V; a
  // horizontal one gives "-.4 -.3 mv" and H.
  explicit vocabulary(const build_settings& settings) {
    bool vertical = settings.writing == writing_direction::vertical;
    start_point = vertical ? "0 .4" : "-.4 -.3";
    letter = vertical ? 'V' : 'H';
    small_moveto = vertical ? "0 5 mv" : "-5 -3.8 mv";
    landscape = settings.page == page_orientation::landscape;
    // On A4: seven lines and six columns upright; turned, the lines from
    // y = 500 down to 50 and the columns from x = 727 left to 97.
    lines_per_page = landscape ? (vertical ? 8 : 6) : (vertical ? 6 : 7);
    small = fill_in(small_body);
    header = fill_in(large_header);
    for (const template_list& body : large_bodies) bodies.push_back(fill_in(body));
  }

  // Replaces only "%p" and "%c". A "%x" is copied through unchanged for match to interpret later.
  // The loop knows no "%%" escape, and the templates passed to it contain none.
  std::vector<std::string> fill_in(const template_list& templates) const {
    std::vector<std::string> filled;
    for (std::string_view t : templates) {
      std::string line;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '%' && i + 1 < t.size() && t[i + 1] == 'p') {
          line += start_point;
          ++i;
        } else if (t[i] == '%' && i + 1 < t.size() && t[i + 1] == 'c') {
          line += letter;
          ++i;
        } else {
          line += t[i];
        }
      }
      filled.push_back(line);
    }
    return filled;
  }

  std::string_view start_point;
  char letter;
  // Compared as a whole line, so it must be spelled exactly as in the document, including the
  // leading "-5" or "0".
  std::string_view small_moveto;
  std::size_t lines_per_page;
  bool landscape;
  std::vector<std::string> small;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> bodies;
};

// Returns -1 for upper-case digits too, so match accepts "3a" but refuses "3A".
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Matches a whole line against a template; the numbers and codes it holds go
// to values, in order.
bool match(std::string_view pattern, std::string_view line, std::vector<std::int64_t>& values) {
  // A failed match can leave some values behind, so callers may read them only after a true
  // result.
  values.clear();
  std::size_t j = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The increment inside the condition steps from a "%" to the letter after it. For "%%" the
    // letter is itself "%" and is compared as a literal, so the pair consumes one "%" of the line.
    // A pattern must not end in a lone "%", or this would read past its end.
    if (pattern[i] != '%' || pattern[++i] == '%') {
      if (j == line.size() || line[j] != pattern[i]) return false;
      ++j;
      continue;
    }
    if (pattern[i] == 'd') {
      bool negative = j < line.size() && line[j] == '-';
      if (negative) ++j;
      std::size_t first = j;
      std::int64_t v = 0;
      // 18 digits at most, so the value cannot overflow; a longer number
      // leaves a digit where the template goes on, and does not match.
      while (j < line.size() && j - first < 18 && line[j] >= '0' && line[j] <= '9') {
        v = v * 10 + (line[j++] - '0');
      }
      std::size_t digits = j - first;
      // Accepts just one spelling of each number: "0", "12" and "-3" pass, while an empty field,
      // "007", "-0" and "-05" fail.
      if (digits == 0 || (line[first] == '0' && (digits > 1 || negative))) return false;
      values.push_back(negative ? -v : v);
      continue;
    }
    std::size_t width = pattern[i] == 'x' ? 4 : 2;
    // The subtraction cannot wrap, because j advances only over characters already known to exist
    // and so is at most the line's size.
    if (line.size() - j < width) return false;
    std::int64_t v = 0;
    for (std::size_t k = 0; k < width; ++k) {
      int d = hex_digit(line[j++]);
      if (d < 0) return false;
      v = v * 16 + d;
    }
    // Codes are written without leading zeros, so a four-digit one starts
    // with a non-zero digit.
    if (width == 4 && v < 0x1000) return false;
    values.push_back(v);
  }
  // Text left over after the template is a mismatch. Without this test anything could follow a
  // valid beginning.
  return j == line.size();
}

// The lines of a document.
std::vector<std::string_view> split_document(std::string_view document) {
  // Splits only at CR LF, so a lone CR or LF stays inside its line and makes the template
  // comparison fail. The views point into the document, which must outlive them. An unterminated
  // tail still counts as a line, which is why read_document checks the ending first.
  std::vector<std::string_view> lines;
  while (!document.empty()) {
    std::size_t end = document.find("\r\n");
    if (end == std::string_view::npos) end = document.size();
    lines.push_back(document.substr(0, end));
    document.remove_prefix(end + 2 <= document.size() ? end + 2 : document.size());
  }
  return lines;
}

// A place in the lines of a document; cheap to copy.
class line_cursor {
 public:
  // Holds a pointer, not a reference, so that one cursor can be assigned to another, as
  // match_lines does on success. The vector must outlive the cursor and stay unchanged.
  explicit line_cursor(const std::vector<std::string_view>& lines) : lines_(&lines) {}
  bool at_end() const { return at_ == lines_->size(); }
  // No line of a document holds a bare LF, so this matches none of them.
  std::string_view line() const { return at_end() ? "\n(end of document)" : (*lines_)[at_]; }
  std::size_t number() const { return at_ + 1; }
  // There is no bounds check. Callers step only after recognising the current line, and the text
  // that line() gives at the end matches nothing they look for, so the position cannot pass the
  // end.
  void next() { ++at_; }

 private:
  const std::vector<std::string_view>* lines_;
  std::size_t at_ = 0;
};

// Matches the next lines against the templates; every code in them must be
// the same one. Moves past them only when all match.
bool match_lines(line_cursor& in, const std::vector<std::string>& templates, std::int64_t& code) {
  // Works on a copy, so a failure leaves the caller's cursor at the first line of the group.
  // read_fragment relies on this to try one treatment after another, several of which share the
  // opening line "%p mv".
  line_cursor at = in;
  std::vector<std::int64_t> values;
  // Stays -1, and is passed on as the code, when no template contains "%x", as with the large
  // glyph's header.
  std::int64_t found = -1;
  for (const std::string& t : templates) {
    if (!match(t, at.line(), values)) return false;
    // Each template holds at most one "%x", so the last value is the code. A treatment that
    // outlines <3021> and then fills <3022> is refused here.
    if (t.find("%x") != std::string::npos) {
      if (found >= 0 && values.back() != found) return false;
      found = values.back();
    }
    at.next();
  }
  code = found;
  in = at;
  return true;
}

// Reads one glyph fragment, from its "gs" to the empty line after "gr".
std::string read_fragment(line_cursor& in, const vocabulary& v, std::int64_t& code) {
  // Checks the shape of the fragment and the ranges of tilt and scale, but not where the glyph
  // lies: any integers do for the translation and the clip corners. On failure the cursor rests on
  // the offending line, or on the first line of a group that did not match, and the caller's
  // message quotes that line.
  std::vector<std::int64_t> n;
  in.next();
  if (!match(translation, in.line(), n)) return "expected the translation";
  in.next();
  if (!match(tilt, in.line(), n) || n[0] < -4 || n[0] > 3) return "expected a tilt of -4 to 3";
  in.next();
  if (!match(clip, in.line(), n)) return "expected the clip patch";
  in.next();
  // The size is decided by this one line: the exact small moveto means a small glyph, and anything
  // else must be a scale that is equal on both axes and is 30, 40, 50 or 60.
  if (in.line() == v.small_moveto) {
    in.next();
    if (!match_lines(in, v.small, code)) return "expected a small glyph's lines";
  } else {
    if (!match(scale, in.line(), n) || n[0] != n[1] || n[0] < 30 || n[0] > 60 || n[0] % 10 != 0) {
      return "expected a small glyph's start or a large glyph's scale";
    }
    in.next();
    // Only fills match_lines' third parameter, as the header carries no glyph code.
    std::int64_t none;
    if (!match_lines(in, v.header, none)) return "expected a large glyph's font and patch edge";
    bool matched = false;
    for (const auto& body : v.bodies) {
      if (match_lines(in, body, code)) {
        matched = true;
        break;
      }
    }
    if (!matched) return "expected one of the eight treatments of a large glyph";
  }
  if (in.line() != "gr") return "expected gr";
  in.next();
  if (in.line() != "") return "expected the empty line after gr";
  in.next();
  return "";
}

// The line as C-escaped text, cut short.
std::string quoted(std::string_view line) {
  // Quotes and backslashes are escaped as hex along with control and non-ASCII bytes, so a line
  // holding arbitrary input stays printable in a message. The limit of 60 counts source bytes, not
  // escaped characters.
  std::string q = "\"";
  for (std::size_t i = 0; i < line.size() && i < 60; ++i) {
    auto c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      q += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      q += escaped;
    }
  }
  return q + (line.size() > 60 ? "\"..." : "\"");
}

// The JIS code of a Shift-JIS pair, by the usual row and cell arithmetic.
std::uint16_t jis_code(int lead, int trail) {
  // Each lead byte covers two rows, and a trail of 0x9F or more selects the second. For 88 9F the
  // row is 2 * 7 + 0x21 = 0x2F, raised to 0x30, and the cell is 0x21, giving 0x3021. Leads from
  // 0xE0 subtract 0xC1 so that their rows follow on from those of 0x9F.
  int row = 2 * (lead - (lead <= 0x9F ? 0x81 : 0xC1)) + 0x21;
  int cell;
  if (trail >= 0x9F) {
    ++row;
    cell = trail - 0x7E;
  } else {
    // Trail bytes skip 0x7F, so those from 0x80 subtract one more: 0x7E gives cell 0x5F and 0x80
    // gives 0x60. A zero trail makes the cell negative and borrows from the row: 88 00 becomes
    // 0x2EE1. The lowest result, for 80 00, is 0x1EE1, still the four digits that match demands.
    cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  return static_cast<std::uint16_t>((row * 256 + cell) & 0xFFFF);
}

// Wider than the Shift-JIS lead bytes: 0x80 and 0xFD to 0xFF open a pair too. Bytes 0xA0 to 0xDF,
// which include the half-width katakana, stand alone.
bool opens_pair(int c) { return (c >= 0x80 && c < 0xA0) || c >= 0xE0; }

std::string describe(const text_line& line) {
  std::string s;
  for (const text_item& item : line) {
    char word[16];
    std::snprintf(word, sizeof word, item.glyph ? " <%04x>" : " %02x",
                  static_cast<unsigned>(item.value));
    s += word;
  }
  return s.empty() ? " (empty)" : s;
}

}  // namespace

// Walks the document once from top to bottom: prolog, pages, trailer, end. It stops at the first
// line that does not fit, so after a failure the counts and lines cover only what was read before
// it, and problem must be tested first.
document_reading read_document(const build_settings& settings, std::string_view document) {
  document_reading r;
  if (!document.ends_with("\r\n")) {
    r.problem = "the document does not end with CR LF";
    return r;
  }
  const vocabulary v(settings);
  const std::vector<std::string_view> lines = split_document(document);
  line_cursor in(lines);
  // The message takes its number and text from the cursor, so a check must fail before stepping
  // past the line it complains about.
  auto fail = [&](const std::string& what) {
    r.problem = "line " + std::to_string(in.number()) + ": " + what + ", not " + quoted(in.line());
    return r;
  };
  for (std::string_view line : prolog) {
    // A landscape document has one extra line just before "%%EndComments". In an upright one the
    // same line fails the prolog comparison below.
    if (line == "%%EndComments" && v.landscape) {
      if (in.line() != "%%Orientation: Landscape") return fail("expected the orientation");
      in.next();
    }
    if (in.line() != line) return fail("expected the prolog's " + quoted(line));
    in.next();
  }
  std::vector<std::int64_t> n;
  std::size_t lines_on_page = 0;
  while (match(page_comment, in.line(), n)) {
    // Another page may begin only once the one before it is full. The first page has no
    // predecessor and is exempt.
    if (r.pages > 0 && lines_on_page != v.lines_per_page) {
      return fail("a page ended after " + std::to_string(lines_on_page) + " lines");
    }
    if (n[0] != r.pages + 1) return fail("expected page " + std::to_string(r.pages + 1));
    ++r.pages;
    in.next();
    if (v.landscape) {
      if (in.line() != "landscape") return fail("expected landscape");
      in.next();
    }
    lines_on_page = 0;
    while (in.line() == "save") {
      in.next();
      text_line line;
      while (in.line() != "restore") {
        if (match(marker, in.line(), n)) {
          line.push_back({false, static_cast<std::uint16_t>(n[0])});
          ++r.markers;
          in.next();
        } else if (in.line() == "gs") {
          std::int64_t code = 0;
          std::string problem = read_fragment(in, v, code);
          if (!problem.empty()) return fail(problem);
          // The cast loses nothing, since match read the code from exactly four hex digits.
          line.push_back({true, static_cast<std::uint16_t>(code)});
          ++r.glyphs;
        } else {
          return fail("expected a marker, a glyph fragment or restore");
        }
      }
      in.next();
      r.lines.push_back(std::move(line));
      if (++lines_on_page > v.lines_per_page) return fail("a page holds too many lines");
    }
    if (in.line() != "showpage") return fail("expected save or showpage");
    in.next();
  }
  if (r.pages == 0) return fail("expected the first page comment");
  // A last page may be partly filled or empty, but not full: seven lines in an upright horizontal
  // build need a second page with no lines on it. expected_pages counts by the same rule.
  if (lines_on_page == v.lines_per_page) return fail("no page begun after a full page");
  if (in.line() != "%%Trailer") return fail("expected the next page or the trailer");
  in.next();
  if (!match(page_count, in.line(), n) || n[0] != r.pages) {
    return fail("expected the trailer's count of " + std::to_string(r.pages) + " pages");
  }
  in.next();
  if (in.line() != "%%EOF") return fail("expected %%EOF");
  in.next();
  // Catches content after "%%EOF", including an extra empty line.
  if (!in.at_end()) return fail("expected the end of the document");
  return r;
}

std::vector<text_line> expected_lines(std::string_view input) {
  // Everything from the first Ctrl-Z on is dropped, even when that byte follows a lead byte.
  // Without one, find returns npos and the whole input stays. Text before it still forms a line
  // without a line feed: "ab", Ctrl-Z, "cd" gives the one line "ab".
  input = input.substr(0, input.find('\x1a'));
  std::vector<std::string_view> raw;
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    // Only a non-empty tail becomes a line here, so "a\n" gives one line and "a\n\n" gives two,
    // the second empty.
    if (end == std::string_view::npos) {
      raw.push_back(input);
      break;
    }
    std::string_view line = input.substr(0, end);
    // Removes a single CR, and only before a line feed. A CR at the end of an unterminated last
    // line stays and is expected as the marker 0d.
    if (line.ends_with('\r')) line.remove_suffix(1);
    raw.push_back(line);
    input.remove_prefix(end + 1);
  }
  std::vector<text_line> lines;
  for (std::string_view bytes : raw) {
    text_line line;
    // A zero byte ends the line's characters but not the line: what follows it up to the line feed
    // is ignored, and the line still counts.
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
      int c = static_cast<unsigned char>(bytes[i]);
      if (!opens_pair(c)) {
        line.push_back({false, static_cast<std::uint16_t>(c)});
        continue;
      }
      // A lead byte that ends its line pairs with zero. Lines are split first, so a line feed is
      // not taken as a trail byte, nor is the CR removed before it.
      int trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      line.push_back({true, jis_code(c, trail)});
      // A zero trail byte is not taken: it ends the scan of the line.
      if (trail != 0) ++i;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::int64_t expected_pages(const build_settings& settings, std::size_t lines) {
  // Whole-number division adds a page as soon as one fills. At seven lines a page, 0 to 6 lines
  // give 1 page, 7 give 2 and 14 give 3.
  return 1 + static_cast<std::int64_t>(lines / vocabulary(settings).lines_per_page);
}

std::string document_problem(const build_settings& settings, std::string_view input,
                             std::string_view document) {
  // Form is judged before content: the counts and lines are compared only if the whole document
  // could be read.
  document_reading r = read_document(settings, document);
  if (!r.problem.empty()) return r.problem;
  std::vector<text_line> expected = expected_lines(input);
  std::size_t pairs = 0;
  std::size_t singles = 0;
  for (const text_line& line : expected) {
    for (const text_item& item : line) ++(item.glyph ? pairs : singles);
  }
  if (r.glyphs != pairs || r.markers != singles) {
    return std::to_string(r.glyphs) + " glyph fragments and " + std::to_string(r.markers) +
           " markers for " + std::to_string(pairs) + " double-byte and " + std::to_string(singles) +
           " single-byte characters";
  }
  // Must come before the loop below, which indexes the document's lines by the number of expected
  // ones.
  if (r.lines.size() != expected.size()) {
    return std::to_string(r.lines.size()) + " lines for " + std::to_string(expected.size()) +
           " input lines";
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (r.lines[i] != expected[i]) {
      return "line " + std::to_string(i + 1) + " holds" + describe(r.lines[i]) +
             " for the input's" + describe(expected[i]);
    }
  }
  // read_document has already checked that the pages are consistent among themselves; this ties
  // their number to the input.
  if (r.pages != expected_pages(settings, expected.size())) {
    return std::to_string(r.pages) + " pages for " + std::to_string(expected.size()) + " lines";
  }
  return "";
}

}  // namespace snipt::test
