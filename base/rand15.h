// The pseudo-random source: a 32-bit linear congruential generator that
// yields 15-bit draws. One seed and one input always give one document.
#ifndef SNIPT_BASE_RAND15_H_
#define SNIPT_BASE_RAND15_H_

#include <cstdint>

namespace snipt {

struct rand15 {
  std::uint32_t state = 1;
};

inline void seed_rand15(rand15& r, std::uint16_t seed) { r.state = seed; }

// Steps the generator and returns bits 16 to 30 of the new state (0 to 32767).
inline unsigned draw(rand15& r) {
  r.state = r.state * 214013u + 2531011u;
  return (r.state >> 16) & 0x7FFFu;
}

}  // namespace snipt

#endif  // SNIPT_BASE_RAND15_H_
