// The line scanner.
#include "text/line_scanner.h"

#include "driver/output.h"
#include "driver/run_state.h"
#include "render/placement.h"

namespace snipt {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

// The marker text is popped by "p": it keeps the character in the document
// without drawing it. Shown with "s" it would stop the interpreter, as no
// font and no current point are set between glyph fragments.
void emit_ank_marker(output_buffer& out, unsigned ch) {
  out.reserve(16);
  out.put("(ANK:0x");
  out.put_byte(hex_digits[(ch >> 4) & 0xF]);
  out.put_byte(hex_digits[ch & 0xF]);
  out.put(") p\r\n");
}

void begin_line(run_state& run, line_scanner& scanner) {
  scanner = line_scanner{};
  run.out.reserve(8);
  run.out.put("save\r\n");
}

void scan_bytes(run_state& run, line_scanner& scanner, const unsigned char* bytes,
                std::size_t size) {
  if (scanner.stopped) return;
  for (const unsigned char* end = bytes + size; bytes != end; ++bytes) {
    unsigned c = *bytes;
    if (scanner.pending_lead != 0) {
      place_glyph(run, sjis_to_jis(static_cast<std::uint16_t>(scanner.pending_lead),
                                   static_cast<std::uint16_t>(c)));
      scanner.pending_lead = 0;
      // A zero trail byte is the end of the line's text.
      if (c == 0) scanner.stopped = true;
    } else if (c == 0) {
      scanner.stopped = true;
    } else if (is_lead_byte(c)) {
      scanner.pending_lead = c;
    } else {
      emit_ank_marker(run.out, c);
    }
    if (scanner.stopped) return;
  }
}

void end_line(run_state& run, line_scanner& scanner) {
  if (scanner.pending_lead != 0) {
    place_glyph(run, sjis_to_jis(static_cast<std::uint16_t>(scanner.pending_lead), 0));
    scanner.pending_lead = 0;
  }
  run.out.reserve(16);
  run.out.put("restore\r\n");
}

void render_line(run_state& run, std::string_view line) {
  line_scanner scanner;
  begin_line(run, scanner);
  scan_bytes(run, scanner, reinterpret_cast<const unsigned char*>(line.data()), line.size());
  end_line(run, scanner);
}

}  // namespace snipt
