// The line scanner.
#include "text/shift_jis.h"

#include <cstring>

#include "base/output.h"
#include "driver/run_state.h"
#include "render/placement.h"

namespace snipt {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// sjis_to_jis is, modulo 2^16, the sum of a part that depends only on the
// lead byte and a part that depends only on the trail byte. Two tables take
// the place of its tests on the trail byte, which Japanese text makes
// unpredictable branches.
struct jis_parts {
  std::uint16_t of_lead[256];
  std::uint16_t of_trail[256];
};

constexpr std::uint16_t jis_of(unsigned lead, unsigned trail) {
  return sjis_to_jis(static_cast<std::uint16_t>(lead), static_cast<std::uint16_t>(trail));
}

constexpr jis_parts jis_tables = [] {
  jis_parts t{};
  for (unsigned b = 0; b < 256; ++b) {
    t.of_lead[b] = jis_of(b, 0x40);
    t.of_trail[b] = static_cast<std::uint16_t>(jis_of(0x81, b) - jis_of(0x81, 0x40));
  }
  return t;
}();

constexpr std::uint16_t jis_code(unsigned lead, unsigned trail) {
  return static_cast<std::uint16_t>(jis_tables.of_lead[lead] + jis_tables.of_trail[trail]);
}

// The tables agree with sjis_to_jis for every pair, and every code has four
// hex digits, whatever the trail byte: draw_glyph writes codes into
// four-character slots.
static_assert([] {
  for (unsigned lead = 0x80; lead < 256; ++lead) {
    for (unsigned trail = 0; is_lead_byte(lead) && trail < 256; ++trail) {
      if (jis_code(lead, trail) != jis_of(lead, trail) || jis_of(lead, trail) < 0x1000) {
        return false;
      }
    }
  }
  return true;
}());

}  // namespace

// The marker text is popped by "p": it keeps the character in the document
// without drawing it. Shown with "s" it would stop the interpreter, as no
// font and no current point are set between glyph fragments.
void emit_ank_marker(output_buffer& out, unsigned ch) {
  static constexpr std::string_view pattern = "(ANK:0x00) p\r\n";
  out.reserve(pattern.size());
  char* marker = out.take(pattern.size());
  std::memcpy(marker, pattern.data(), pattern.size());
  marker[7] = hex_digits[(ch >> 4) & 0xF];
  marker[8] = hex_digits[ch & 0xF];
}

void begin_line(run_state& run, line_scanner& scanner) {
  scanner = line_scanner{};
  run.out.reserve(8);
  run.out.put("save\r\n");
}

void scan_bytes(run_state& run, line_scanner& scanner, const unsigned char* bytes,
                std::size_t size) {
  const unsigned char* end = bytes + size;
  if (scanner.stopped || bytes == end) return;
  // A zero trail byte is the end of the line's text, as a zero byte is.
  if (scanner.pending_lead != 0) {
    unsigned trail = *bytes++;
    place_glyph(run, jis_code(scanner.pending_lead, trail));
    scanner.pending_lead = 0;
    if (trail == 0) {
      scanner.stopped = true;
      return;
    }
  }
  while (bytes != end) {
    unsigned c = *bytes;
    if (is_lead_byte(c)) {
      if (bytes + 1 == end) {
        scanner.pending_lead = c;
        return;
      }
      unsigned trail = bytes[1];
      place_glyph(run, jis_code(c, trail));
      if (trail == 0) {
        scanner.stopped = true;
        return;
      }
      bytes += 2;
    } else if (c == 0) {
      scanner.stopped = true;
      return;
    } else {
      emit_ank_marker(run.out, c);
      ++bytes;
    }
  }
}

void end_line(run_state& run, line_scanner& scanner) {
  if (scanner.pending_lead != 0) {
    place_glyph(run, jis_code(scanner.pending_lead, 0));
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
