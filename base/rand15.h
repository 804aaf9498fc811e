// The pseudo-random source: a 32-bit linear congruential generator that
// yields 15-bit draws. One seed and one input always give one document.
#ifndef SNIPT_BASE_RAND15_H_
#define SNIPT_BASE_RAND15_H_

#include <cstdint>

namespace snipt {

// Any number of steps of the generator as one: the state goes to
// state * multiplier + increment, modulo 2^32.
struct rand15_jump {
  std::uint32_t multiplier = 1;
  std::uint32_t increment = 0;
};

// The jump of n draws. One step is affine modulo 2^32, and so is the
// composition of n of them.
constexpr rand15_jump jump_of_draws(unsigned n) {
  rand15_jump jump;
  for (unsigned i = 0; i < n; ++i) {
    jump.multiplier *= 214013u;
    jump.increment = jump.increment * 214013u + 2531011u;
  }
  return jump;
}

class rand15 {
 public:
  // Before seeding the state is 1.
  rand15() = default;
  explicit rand15(std::uint16_t seed) : state_(seed) {}

  // Steps the generator and returns bits 16 to 30 of the new state (0 to
  // 32767).
  friend unsigned draw(rand15& r) {
    r.state_ = r.state_ * 214013u + 2531011u;
    return (r.state_ >> 16) & 0x7FFFu;
  }

  // Leaves the generator where the jump's draws would, without taking them.
  friend void skip(rand15& r, rand15_jump jump) {
    r.state_ = r.state_ * jump.multiplier + jump.increment;
  }

  friend bool operator==(const rand15&, const rand15&) = default;

 private:
  std::uint32_t state_ = 1;
};

// The seed of a run started at this second since 1970: its low 16 bits.
constexpr std::uint16_t seed_of_second(std::int64_t seconds) {
  return static_cast<std::uint16_t>(seconds & 0xFFFF);
}

}  // namespace snipt

#endif  // SNIPT_BASE_RAND15_H_
