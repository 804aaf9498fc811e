// One document from its input.
#include "driver/document.h"

#include "driver/page_layout.h"
#include "driver/prolog.h"

namespace snipt {
namespace {

constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char carriage_return = 0x0D;
// DOS ends a text stream at Ctrl-Z.
constexpr unsigned char end_of_text = 0x1A;

constexpr unsigned char cr_byte[] = {carriage_return};

bool is_control_for_reader(unsigned char c) {
  return c == line_feed || c == carriage_return || c == end_of_text;
}

void finish_line(document& doc) {
  end_line(doc.run, doc.reader.scanner);
  next_line(doc.run);
  doc.reader.in_line = false;
}

}  // namespace

void begin_document(document& doc) {
  emit_prolog(doc.run.out);
  begin_page(doc.run);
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
      scan_bytes(doc.run, reader.scanner, cr_byte, 1);
    }
    if (*bytes == end_of_text) {
      reader.ended = true;
      break;
    }
    if (!reader.in_line) {
      begin_line(doc.run, reader.scanner);
      reader.in_line = true;
    }
    const unsigned char* text_end = bytes;
    while (text_end != end && !is_control_for_reader(*text_end)) ++text_end;
    scan_bytes(doc.run, reader.scanner, bytes, static_cast<std::size_t>(text_end - bytes));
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
    scan_bytes(doc.run, reader.scanner, cr_byte, 1);
  }
  if (reader.in_line) finish_line(doc);
  emit_showpage(doc.run.out);
  emit_trailer(doc.run.out, doc.run.layout.page_number);
  doc.run.out.flush();
}

std::string render_document(const build_settings& settings, std::uint16_t seed,
                            std::string_view input) {
  std::string result;
  output_buffer out([&result](std::string_view block) {
    result += block;
    return 0;
  });
  document doc(settings, seed, out);
  begin_document(doc);
  feed_input(doc, reinterpret_cast<const unsigned char*>(input.data()), input.size());
  end_document(doc);
  return result;
}

}  // namespace snipt
