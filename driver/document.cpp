// One document from its input.
#include "driver/document.h"

#include <cstring>

#include "driver/page_layout.h"
#include "postscript/line.h"
#include "postscript/page.h"
#include "postscript/prolog.h"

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
  glyph_writer& glyphs = doc.glyphs;
  end_line(glyphs, doc.reader.scan);
  glyphs.pen = next_line(glyphs.out, doc.layout, glyphs.geo);
  doc.reader.in_line = false;
  ++doc.reader.lines_ended;
}

// Starts the next line in the middle of an input line. A new page closes
// the line's save before its showpage and opens another after its comment,
// so that every page stands alone. A glyph that is the first of its line
// stays there, whatever its size.
point start_wrapped_line(void* context, point pen) {
  document& doc = *static_cast<document*>(context);
  layout_state& layout = doc.layout;
  if (pen.x == layout.line_start.x && pen.y == layout.line_start.y) return pen;
  output_buffer& out = doc.glyphs.out;
  const geometry& geo = doc.glyphs.geo;
  const bool ends_page = layout.line_on_page >= geo.lines_per_page;
  if (ends_page) emit_line_close(out);
  const point start = next_line(out, layout, geo);
  if (ends_page) emit_line_open(out);
  return start;
}

}  // namespace

document::document(const build_settings& settings, std::uint16_t seed, output_buffer& o,
                   const document_choices& choices)
    : glyphs(o, geometry_of(settings, *choices.sheet, choices.wrap), rand15(seed)) {
  if (choices.wrap) glyphs.breaker = {glyphs.geo.far_edge, start_wrapped_line, this};
  reader.scan.full_width = choices.full_width;
  reader.ctrl_z_ends = choices.ctrl_z_ends;
}

void begin_document(document& doc) {
  glyph_writer& glyphs = doc.glyphs;
  emit_prolog(glyphs.out, *glyphs.geo.sheet, glyphs.geo.landscape);
  glyphs.pen = begin_page(glyphs.out, doc.layout, glyphs.geo);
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
      scan_bytes(doc.glyphs, reader.scan, cr_byte, 1);
    }
    const bool at_ctrl_z = *bytes == end_of_text;
    if (at_ctrl_z && reader.ctrl_z_ends) {
      reader.ended = true;
      reader.text_after_end = bytes + 1 != end;
      break;
    }
    if (!reader.in_line) {
      begin_line(doc.glyphs.out, reader.scan);
      reader.in_line = true;
    }
    // A Ctrl-Z that does not end the input is text like any control byte.
    const unsigned char* text_end = find_control_for_reader(at_ctrl_z ? bytes + 1 : bytes, end);
    scan_bytes(doc.glyphs, reader.scan, bytes, static_cast<std::size_t>(text_end - bytes));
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
    scan_bytes(doc.glyphs, reader.scan, cr_byte, 1);
  }
  if (reader.in_line) finish_line(doc);
  output_buffer& out = doc.glyphs.out;
  emit_page_end(out);
  emit_trailer(out, doc.layout.page_number);
  out.flush();
}

void abandon_document(document& doc) { doc.glyphs.out.flush(); }

}  // namespace snipt
