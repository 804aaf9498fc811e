// The line scanner: splits a line of Shift-JIS into single-byte characters,
// written as markers, and double-byte characters, converted to JIS X 0208
// codes and placed as glyphs. The line is wrapped in save/restore.
#ifndef SNIPT_TEXT_SHIFT_JIS_H_
#define SNIPT_TEXT_SHIFT_JIS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace snipt {

class output_buffer;
struct run_state;

// True for 0x80-0x9F and 0xE0-0xFF, the bytes that open a double-byte
// character.
constexpr bool is_lead_byte(unsigned ch) { return (ch >= 0x80 && ch <= 0x9F) || ch >= 0xE0; }

// The JIS code of a Shift-JIS pair, by arithmetic alone: malformed pairs and a
// trail byte of 0 go through the same steps.
constexpr std::uint16_t sjis_to_jis(std::uint16_t lead, std::uint16_t trail) {
  unsigned hi = lead <= 0x9F ? lead - 0x71u : lead - 0xB1u;
  hi = 2 * hi + 1;
  unsigned lo = trail;
  if (lo > 0x7F) --lo;
  if (lo >= 0x9E) {
    lo -= 0x7D;
    ++hi;
  } else {
    lo -= 0x1F;
  }
  return static_cast<std::uint16_t>((hi % 256) * 256 + lo);
}

void emit_ank_marker(output_buffer& out, unsigned ch);

// The scan of one line as its bytes arrive, in pieces of any size. It only
// needs the byte after the current one, so a line of any length takes no
// memory.
struct line_scanner {
  unsigned pending_lead = 0;  // a lead byte waiting for its trail byte, or 0
  bool stopped = false;       // a zero byte ended the scan
};

// Writes "save" and starts the scan of a new line.
void begin_line(run_state& run, line_scanner& scanner);
void scan_bytes(run_state& run, line_scanner& scanner, const unsigned char* bytes,
                std::size_t size);
// Places a lead byte left at the end of the line, paired with 0, and writes
// "restore".
void end_line(run_state& run, line_scanner& scanner);

// The whole fragment of one line held in memory.
void render_line(run_state& run, std::string_view line);

}  // namespace snipt

#endif  // SNIPT_TEXT_SHIFT_JIS_H_
