// The two settings a program is built with; nothing changes them at run time.
#ifndef SNIPT_BASE_BUILD_SETTINGS_H_
#define SNIPT_BASE_BUILD_SETTINGS_H_

namespace snipt {

// Horizontal: lines run left to right and go down the page. Vertical:
// columns run top to bottom and go right to left.
enum class writing_direction { horizontal, vertical };

// Landscape turns every page by 90 degrees.
enum class page_orientation { portrait, landscape };

struct build_settings {
  writing_direction writing = writing_direction::horizontal;
  page_orientation page = page_orientation::portrait;
};

}  // namespace snipt

#endif  // SNIPT_BASE_BUILD_SETTINGS_H_
