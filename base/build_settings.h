// The two settings a program is built with; nothing changes them at run time.
#ifndef SNIPT_BASE_BUILD_SETTINGS_H_
#define SNIPT_BASE_BUILD_SETTINGS_H_

namespace snipt {

struct build_settings {
  // 0: lines run left to right and go down the page; otherwise columns run
  // top to bottom and go right to left.
  int vertical_writing = 0;
  // Non-zero: the page is used upright; 0: every page is turned to landscape.
  int portrait_page = 1;
};

}  // namespace snipt

#endif  // SNIPT_BASE_BUILD_SETTINGS_H_
