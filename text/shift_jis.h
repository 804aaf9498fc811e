// Shift-JIS decoding: splits bytes into single-byte characters and
// double-byte pairs, and converts each pair to its JIS X 0208 code. Nothing
// here writes output or places anything.
#ifndef SNIPT_TEXT_SHIFT_JIS_H_
#define SNIPT_TEXT_SHIFT_JIS_H_

#include <cstddef>
#include <cstdint>

namespace snipt {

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

namespace shift_jis_detail {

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

inline constexpr jis_parts jis_tables = [] {
  jis_parts t{};
  for (unsigned b = 0; b < 256; ++b) {
    t.of_lead[b] = jis_of(b, 0x40);
    t.of_trail[b] = static_cast<std::uint16_t>(jis_of(0x81, b) - jis_of(0x81, 0x40));
  }
  return t;
}();

}  // namespace shift_jis_detail

// sjis_to_jis of a lead byte and any byte, from the tables.
constexpr std::uint16_t jis_code(unsigned lead, unsigned trail) {
  return static_cast<std::uint16_t>(shift_jis_detail::jis_tables.of_lead[lead] +
                                    shift_jis_detail::jis_tables.of_trail[trail]);
}

// The tables agree with sjis_to_jis for every pair, and every code has four
// hex digits, whatever the trail byte, so that a writer can give codes
// four-character slots.
static_assert([] {
  for (unsigned lead = 0x80; lead < 256; ++lead) {
    for (unsigned trail = 0; is_lead_byte(lead) && trail < 256; ++trail) {
      const std::uint16_t code = shift_jis_detail::jis_of(lead, trail);
      if (jis_code(lead, trail) != code || code < 0x1000) return false;
    }
  }
  return true;
}());

// The decoding of one line as its bytes arrive, in pieces of any size. It
// only needs the byte after the current one, so a line of any length takes
// no memory. A zero byte, also as a trail byte, ends the line's text.
struct shift_jis_scanner {
  unsigned pending_lead = 0;  // a lead byte waiting for its trail byte, or 0
  bool stopped = false;       // a zero byte ended the text
};

// Hands every character of the bytes to its callback in order: the JIS code
// of a pair to on_pair, a single byte to on_single. A lead byte that is the
// last of the bytes waits for the next piece.
template <typename OnPair, typename OnSingle>
void scan_shift_jis(shift_jis_scanner& scanner, const unsigned char* bytes, std::size_t size,
                    OnPair on_pair, OnSingle on_single) {
  const unsigned char* end = bytes + size;
  if (scanner.stopped || bytes == end) return;
  if (scanner.pending_lead != 0) {
    unsigned trail = *bytes++;
    on_pair(jis_code(scanner.pending_lead, trail));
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
      on_pair(jis_code(c, trail));
      if (trail == 0) {
        scanner.stopped = true;
        return;
      }
      bytes += 2;
    } else if (c == 0) {
      scanner.stopped = true;
      return;
    } else {
      on_single(c);
      ++bytes;
    }
  }
}

// At the end of the line: a lead byte still waiting is a pair with 0.
template <typename OnPair>
void finish_shift_jis(shift_jis_scanner& scanner, OnPair on_pair) {
  if (scanner.pending_lead != 0) {
    on_pair(jis_code(scanner.pending_lead, 0));
    scanner.pending_lead = 0;
  }
}

}  // namespace snipt

#endif  // SNIPT_TEXT_SHIFT_JIS_H_
