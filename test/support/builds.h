// The builds the filters' core can be made in, one list for every test that
// loops over all of them.
#ifndef SNIPT_TEST_SUPPORT_BUILDS_H_
#define SNIPT_TEST_SUPPORT_BUILDS_H_

#include "base/build_settings.h"

namespace snipt::test {

inline constexpr build_settings horizontal{writing_direction::horizontal,
                                           page_orientation::portrait};
inline constexpr build_settings vertical{writing_direction::vertical, page_orientation::portrait};
inline constexpr build_settings horizontal_landscape{writing_direction::horizontal,
                                                     page_orientation::landscape};
inline constexpr build_settings vertical_landscape{writing_direction::vertical,
                                                   page_orientation::landscape};

struct named_build {
  const char* name;
  build_settings settings;
};

inline constexpr named_build every_build[] = {
    {"horizontal", horizontal},
    {"vertical", vertical},
    {"horizontal landscape", horizontal_landscape},
    {"vertical landscape", vertical_landscape},
};

}  // namespace snipt::test

#endif  // SNIPT_TEST_SUPPORT_BUILDS_H_
