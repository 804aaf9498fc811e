// One document from its input.
#include "driver/document.h"

#include <algorithm>
#include <cstring>

#include "driver/page_layout.h"
#include "driver/prolog.h"

namespace snipt {
namespace {

constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char carriage_return = 0x0D;
// The first Ctrl-Z ends the text: what follows it is never read as lines.
constexpr unsigned char end_of_text = 0x1A;

constexpr unsigned char cr_byte[] = {carriage_return};

bool is_control_for_reader(unsigned char c) {
  return c == line_feed || c == carriage_return || c == end_of_text;
}

// The first byte from begin on that the reader acts on, or end. After a zero
// byte a line's bytes are only skipped, and such a line may go on for
// gigabytes, so the scan tests eight bytes at a time.
const unsigned char* find_control_for_reader(const unsigned char* begin, const unsigned char* end) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t high_bits = 0x8080808080808080u;
  // Non-zero exactly when some byte of the word is c: the XOR turns those
  // bytes to 0, and (x - ones) & ~x & high_bits is non-zero exactly when x
  // has a zero byte.
  auto holds = [](std::uint64_t word, unsigned char c) {
    std::uint64_t x = word ^ (ones * c);
    return (x - ones) & ~x & high_bits;
  };
  while (end - begin >= 8) {
    std::uint64_t word;
    std::memcpy(&word, begin, sizeof word);
    if ((holds(word, line_feed) | holds(word, carriage_return) | holds(word, end_of_text)) != 0) {
      break;
    }
    begin += 8;
  }
  while (begin != end && !is_control_for_reader(*begin)) ++begin;
  return begin;
}

void finish_line(document& doc) {
  end_line(doc.glyphs, doc.reader.scanner);
  next_line(doc.out, doc.layout, doc.glyphs.pen, doc.geo);
  doc.reader.in_line = false;
}

// The paper's far edge as a coordinate along the line, in whole points
// inside A4 (595.3 by 841.9 points, turned on a landscape page): the right
// edge across a line, the bottom edge, y = 0, down a column.
std::int64_t far_edge(const geometry& geo) {
  if (geo.along.x == 0) return 0;
  return geo.landscape ? 841 : 595;
}

// Starts the next line in the middle of an input line. A new page closes
// the line's save before its showpage and opens another after its comment,
// so that every page stands alone. A glyph that is the first of its line
// stays there, whatever its size.
void break_line(void* context) {
  document& doc = *static_cast<document*>(context);
  point& pen = doc.glyphs.pen;
  if (pen.x == doc.layout.line_start.x && pen.y == doc.layout.line_start.y) return;
  const bool ends_page = doc.layout.line_on_page >= doc.geo.lines_per_page;
  if (ends_page) {
    doc.out.reserve(16);
    doc.out.put("restore\r\n");
  }
  next_line(doc.out, doc.layout, pen, doc.geo);
  if (ends_page) {
    doc.out.reserve(8);
    doc.out.put("save\r\n");
  }
}

}  // namespace

document::document(const build_settings& settings, std::uint16_t seed, output_buffer& o, bool wrap)
    : geo(geometry_of(settings)),
      templates(make_glyph_templates(geo)),
      out(o),
      glyphs{out, rand15(seed), {}, geo, templates} {
  if (wrap) {
    glyphs.far_limit = far_edge(geo);
    glyphs.break_line = break_line;
    glyphs.context = this;
  }
}

void begin_document(document& doc) {
  emit_prolog(doc.out);
  begin_page(doc.out, doc.layout, doc.glyphs.pen, doc.geo);
}

void feed_input(document& doc, const unsigned char* bytes, std::size_t size) {
  line_reader& reader = doc.reader;
  const unsigned char* end = bytes + size;
  while (bytes != end && !reader.ended) {
    if (reader.held_cr) {
      reader.held_cr = false;
      if (*bytes == line_feed) {
        ++bytes;
        finish_line(doc);
        continue;
      }
      scan_bytes(doc.glyphs, reader.scanner, cr_byte, 1);
    }
    if (*bytes == end_of_text) {
      reader.ended = true;
      break;
    }
    if (!reader.in_line) {
      begin_line(doc.out, reader.scanner);
      reader.in_line = true;
    }
    const unsigned char* text_end = find_control_for_reader(bytes, end);
    scan_bytes(doc.glyphs, reader.scanner, bytes, static_cast<std::size_t>(text_end - bytes));
    bytes = text_end;
    if (bytes == end) break;
    if (*bytes == line_feed) {
      ++bytes;
      finish_line(doc);
    } else if (*bytes == carriage_return) {
      ++bytes;
      reader.held_cr = true;
    }
  }
}

void end_document(document& doc) {
  line_reader& reader = doc.reader;
  if (reader.held_cr) {
    reader.held_cr = false;
    scan_bytes(doc.glyphs, reader.scanner, cr_byte, 1);
  }
  if (reader.in_line) finish_line(doc);
  emit_showpage(doc.out);
  emit_trailer(doc.out, doc.layout.page_number);
  doc.out.flush();
}

void abandon_document(document& doc) { doc.out.flush(); }

std::string render_document(memory_output& out, const build_settings& settings, std::uint16_t seed,
                            std::string_view input, const read_sizes& reads) {
  document doc(settings, seed, out.buffer());
  begin_document(doc);
  for (std::size_t at = 0; at < input.size();) {
    std::size_t n = std::min(reads(at), input.size() - at);
    feed_input(doc, reinterpret_cast<const unsigned char*>(input.data() + at), n);
    at += n;
  }
  end_document(doc);
  return out.take();
}

std::string render_document(const build_settings& settings, std::uint16_t seed,
                            std::string_view input) {
  memory_output out;
  return render_document(out, settings, seed, input,
                         [&input](std::size_t) { return input.size(); });
}

}  // namespace snipt
