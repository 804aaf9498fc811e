// The fonts a user may choose, and fontconfig's names for them.
#include "snipt_render/font_file.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace snipt_render {
namespace {

// The tests hold their own copy of this text and compare whole messages, so the two must change
// together.
constexpr std::string_view what_works =
    "; a TrueType font (glyf outlines, a .ttf or .ttc file) with a Unicode character map that "
    "has Japanese is needed";

// Two characters that every Japanese font has: hiragana A and a kanji.
constexpr std::uint32_t japanese_probes[] = {0x3042, 0x6F22};

// A character map far larger than any font's is taken for damage.
constexpr std::uint32_t largest_subtable = 32 * 1024 * 1024;

// Thrown where the file ends before a structure does.
struct cut_short {};

// Reads a big-endian number of up to 4 bytes. Testing `at` against the size first keeps the
// subtraction from wrapping below zero. The cast to unsigned char keeps bytes from 0x80 up from
// being sign-extended over the higher bits.
std::uint32_t get(std::string_view bytes, std::size_t at, std::size_t width) {
  if (at > bytes.size() || bytes.size() - at < width) throw cut_short{};
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
std::uint32_t u16(std::string_view bytes, std::size_t at) { return get(bytes, at, 2); }
std::uint32_t u32(std::string_view bytes, std::size_t at) { return get(bytes, at, 4); }

// A reader reports the end of the file by returning fewer bytes; here that becomes cut_short,
// which font_problem turns into a message.
std::string read_exactly(const read_at& read, std::uint64_t offset, std::size_t size) {
  std::string bytes = read(offset, size);
  if (bytes.size() < size) throw cut_short{};
  return bytes;
}

// Packs four characters in the same byte order as u32 reads them, so that a tag in the file
// compares as a number: "glyf" is 0x676C7966. The array bound of 5 counts the closing NUL and
// rejects names of another length at compile time.
constexpr std::uint32_t tag(const char (&name)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}

// The glyph for `c` in a character map subtable of format 4, 6 or 12; 0
// for none and for the formats that hold no Japanese.
std::uint32_t glyph_of(std::string_view table, std::uint32_t c) {
  // Offsets and counts below come from the file unchecked; each read goes through get, so one that
  // leads outside the subtable throws instead of reading past it.
  switch (u16(table, 0)) {
    case 4: {
      if (c > 0xFFFF) return 0;
      // The file stores twice the number of segments. Four parallel arrays follow, with 2 unused
      // bytes after the first: for 3 segments, ends start at 14, starts at 22, deltas at 28 and
      // range offsets at 34.
      std::size_t segments = u16(table, 6) / 2;
      std::size_t ends = 14, starts = ends + 2 * segments + 2;
      std::size_t deltas = starts + 2 * segments, range_offsets = deltas + 2 * segments;
      for (std::size_t i = 0; i < segments; ++i) {
        // Segments are sorted by their ends, so the first that does not end before `c` is the only
        // one that can hold it; if it starts after `c`, the character falls in a gap.
        if (c > u16(table, ends + 2 * i)) continue;
        std::uint32_t start = u16(table, starts + 2 * i);
        if (c < start) return 0;
        std::uint32_t delta = u16(table, deltas + 2 * i);
        std::size_t range_at = range_offsets + 2 * i;
        std::uint32_t range = u16(table, range_at);
        // Deltas work modulo 65536, which is how a glyph number below the character code is
        // reached: 0x3042 with delta 0xCFBF makes 0x10001, masked to glyph 1.
        if (range == 0) return (c + delta) & 0xFFFF;
        // A range offset counts from its own place in the table, not from the table's start. With
        // the offset at byte 28 and a value of 4, the glyph of the segment's first character is at
        // byte 32.
        std::uint32_t glyph = u16(table, range_at + range + 2 * (c - start));
        // Zero in the array means no glyph and must stay zero; adding the delta would make it look
        // like a real one.
        return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
      }
      return 0;
    }
    case 6: {
      std::uint32_t first = u16(table, 6), count = u16(table, 8);
      // The first comparison keeps `c - first` from wrapping when `c` lies below the range.
      return c >= first && c - first < count ? u16(table, 10 + 2 * (c - first)) : 0;
    }
    case 12: {
      // Groups are 12 bytes each, from byte 16. A count larger than the table holds ends in
      // cut_short at the first group outside it, so the loop is bounded by the subtable's size.
      std::uint32_t groups = u32(table, 12);
      for (std::uint32_t i = 0; i < groups; ++i) {
        std::size_t at = 16 + 12 * std::size_t{i};
        std::uint32_t first = u32(table, at), last = u32(table, at + 4);
        // Glyphs run on with the characters: a group from 0x3000 with first glyph 5 gives 0x3042
        // the glyph 5 + 0x42 = 71.
        if (c >= first && c <= last) return u32(table, at + 8) + (c - first);
      }
      return 0;
    }
    default:
      return 0;
  }
}

// For problems that another kind of font would solve. Messages about a damaged file, a wrong font
// number or shared tables go without this advice.
std::string kind_needed(std::string_view problem) {
  return std::string(problem) + std::string(what_works);
}

// The problem of the TrueType font whose table directory is at `offset`.
std::optional<std::string> sfnt_problem(const read_at& read, std::uint64_t offset,
                                        bool in_collection) {
  std::string header = read_exactly(read, offset, 12);
  std::uint32_t version = u32(header, 0);
  if (version == tag("OTTO"))
    return kind_needed(
        "an OpenType font with CFF outlines, which Ghostscript cannot use as a CIDFont");
  // Both version tags stand for glyf outlines, but the glyf table itself is still looked for
  // below.
  if (version != 0x00010000 && version != tag("true")) return kind_needed("not a TrueType font");

  std::size_t count = u16(header, 4);
  std::string directory = read_exactly(read, offset + 12, 16 * count);
  bool outlines = false;
  std::optional<std::uint64_t> cmap_at;
  std::uint32_t cmap_size = 0;
  // Table offsets count from the start of the file, even inside a collection, so they can be
  // compared with this directly. A font at 20 with 3 tables has its directory end at 20 + 12 + 48
  // = 80.
  std::uint64_t directory_end = offset + 12 + 16 * count;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t name = u32(directory, 16 * i);
    std::uint32_t at = u32(directory, 16 * i + 8), size = u32(directory, 16 * i + 12);
    // Ghostscript reads the tables forward from the directory, so a table
    // that a collection shares from before it is out of its reach.
    if (in_collection && size > 0 && at < directory_end)
      return "a font of a collection whose tables lie before its own, which Ghostscript cannot "
             "read";
    // A file cut short is told by its last table's end, not by its outlines.
    if (size > 0) read_exactly(read, std::uint64_t{at} + size - 1, 1);
    if (name == tag("glyf")) outlines = true;
    if (name == tag("cmap")) {
      cmap_at = at;
      cmap_size = size;
    }
  }
  // Judged only after the loop has checked where each table ends, so a shortened file is called
  // damaged before anything is said about missing tables.
  if (!outlines) return kind_needed("no TrueType outlines (no glyf table)");
  if (!cmap_at) return kind_needed("no character map (no cmap table)");

  std::string cmap = read_exactly(read, *cmap_at, 4);
  std::size_t maps = u16(cmap, 2);
  std::string records = read_exactly(read, *cmap_at + 4, 8 * maps);
  // The Windows encodings in the order Ghostscript looks for them.
  constexpr std::uint32_t windows_order[] = {0, 1, 2, 3, 4, 5, 6, 10};
  // The outer loop runs over encodings and the inner one over records, so preference beats the
  // order in the file: with encoding 10 listed before encoding 1, encoding 1 is still chosen.
  std::optional<std::size_t> chosen;
  for (std::uint32_t encoding : windows_order) {
    for (std::size_t i = 0; i < maps && !chosen; ++i)
      if (u16(records, 8 * i) == 3 && u16(records, 8 * i + 2) == encoding) chosen = i;
    if (chosen) break;
  }
  if (!chosen) return kind_needed("no Windows character map, which Ghostscript needs");
  std::uint32_t encoding = u16(records, 8 * *chosen + 2);
  // Encoding 0 is tried first, so a Symbol map rules the font out even when a good Unicode map
  // stands beside it.
  if (encoding == 0)
    return kind_needed("a Symbol character map, which Ghostscript takes before a Unicode one");
  if (encoding != 1 && encoding != 10)
    return kind_needed("a Windows character map of an encoding other than Unicode");

  // This offset counts from the start of the cmap table. The sums are in 64 bits, so large values
  // from the file cannot wrap round to a small position.
  std::uint64_t table_offset = u32(records, 8 * *chosen + 4);
  std::uint64_t table_at = *cmap_at + table_offset;
  std::string start = read_exactly(read, table_at, 8);
  std::uint32_t format = u16(start, 0);
  // Formats from 8 up keep a 32-bit length at byte 4, the older ones a 16-bit length at byte 2;
  // the 8 bytes just read cover both. The length is checked before that much is read into memory.
  std::uint32_t size = format >= 8 ? u32(start, 4) : u16(start, 2);
  // A subtable ends inside its cmap table, whatever follows it in the file.
  if (size > largest_subtable || table_offset + size > cmap_size) throw cut_short{};
  std::string table = read_exactly(read, table_at, size);
  for (std::uint32_t c : japanese_probes)
    if (glyph_of(table, c) == 0)
      return kind_needed("no Japanese characters (no glyph for U+3042 or U+6F22)");
  return std::nullopt;
}

// Returns an empty string when the font will do, and lets cut_short pass to font_problem. Anything
// under 12 bytes counts as cut short before its kind is looked at.
std::string problem_of_font(const read_at& read, std::uint32_t subfont) {
  std::string start = read_exactly(read, 0, 12);
  std::uint64_t offset = 0;
  bool collection = u32(start, 0) == tag("ttcf");
  if (collection) {
    std::uint32_t fonts = u32(start, 8);
    if (subfont >= fonts)
      return "a collection of " + std::to_string(fonts) + " fonts, which has no font number " +
             std::to_string(subfont);
    // The collection's header is 12 bytes, then comes a 4-byte offset for each font, so font 1 is
    // found through byte 16. The check of the font number above keeps this inside the list.
    offset = u32(read_exactly(read, 12 + 4 * std::uint64_t{subfont}, 4), 0);
  } else if (subfont != 0) {
    return "a single font, which has no font number " + std::to_string(subfont);
  }
  return sfnt_problem(read, offset, collection).value_or(std::string());
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> font_problem(std::string_view name, std::uint32_t subfont,
                                        const read_at& read) {
  std::string problem;
  try {
    problem = problem_of_font(read, subfont);
  } catch (const cut_short&) {
    problem = "damaged or cut short";
  }
  if (problem.empty()) return std::nullopt;
  return std::string(name) + ": " + problem;
}

std::optional<std::string> check_font_file(std::string_view name, const font_file& font) {
  // Not blocking, so that a FIFO is refused rather than waited on.
  int fd = open(font.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::string(name) + ": cannot read: " + std::strerror(errno);
  // Asks about the open descriptor rather than the path, so the file that is checked is the one
  // that is read.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::string(name) + ": not a regular file";
  }
  // A reader can only return bytes, so a failed read looks like the end of the file; the errno is
  // kept here to tell the two apart.
  int error = 0;
  read_at read = [fd, &error](std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    // One pread may give less than was asked, so reading goes on until the size is reached, the
    // file ends or an error comes. An interrupted call is repeated and not recorded.
    while (got < size) {
      ssize_t n = pread(fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  };
  std::optional<std::string> problem = font_problem(name, font.subfont, read);
  close(fd);
  // Comes before `problem`, which after a failed read would wrongly say that the file is damaged.
  if (error != 0) return std::string(name) + ": cannot read: " + std::strerror(error);
  return problem;
}

// The "--" ends the options, so a name such as "-h" is looked up as a font.
std::vector<std::string> fc_match_arguments(const std::string& name) {
  // The number first: a file name may hold any byte but NUL.
  return {"--format=%{index}:%{file}", "--", name};
}

std::variant<font_file, std::string> parse_fc_match(const std::string& name,
                                                    const program_output& result) {
  if (result.spawn_error == ENOENT) return std::string("fc-match not found: install fontconfig");
  if (result.spawn_error != 0)
    return "cannot run fc-match: " + std::string(std::strerror(result.spawn_error));
  std::string_view out = result.out;
  // Only the first colon separates; later ones belong to the file name, which is taken to the end
  // of the output with nothing trimmed.
  std::size_t colon = out.find(':');
  bool well_formed = result.status == 0 && colon != std::string_view::npos && colon > 0 &&
                     colon <= 10 && out.size() > colon + 1 && out[colon + 1] == '/';
  // Skipped when the shape is already wrong, so a missing colon is never used as a loop bound.
  for (std::size_t i = 0; well_formed && i < colon; ++i) well_formed = is_digit(out[i]);
  if (!well_formed) return "fc-match found no font file for " + name;
  // At most ten digits were let through, so the number fits in 64 bits. For example 65537 is
  // 0x10001, whose low 16 bits give font number 1.
  std::uint64_t index = 0;
  for (std::size_t i = 0; i < colon; ++i)
    index = index * 10 + static_cast<std::uint64_t>(out[i] - '0');
  // The bits above the font's number name an instance of a variable font,
  // whose file Ghostscript reads as its default instance.
  return font_file{std::string(out.substr(colon + 1)), static_cast<std::uint32_t>(index & 0xFFFF)};
}

// Nothing is opened here: an argument with a slash is returned even when no such file exists, and
// check_font_file is what reports it. A file given directly is always taken as font number 0,
// while fc-match may name another.
std::variant<font_file, std::string> find_font(const std::string& argument,
                                               const run_command& run) {
  if (argument.empty()) return std::string("a font must be a file or a fontconfig name, not empty");
  struct stat st;
  if (argument.find('/') != std::string::npos || stat(argument.c_str(), &st) == 0)
    return font_file{argument, 0};
  std::vector<std::string> argv{"fc-match"};
  for (std::string& arg : fc_match_arguments(argument)) argv.push_back(std::move(arg));
  return parse_fc_match(argument, run(argv));
}

}  // namespace snipt_render
