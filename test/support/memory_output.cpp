// The output buffer in memory.
#include "test/support/memory_output.h"

#include <utility>

namespace snipt {

memory_output::memory_output()
    : out_([this](std::string_view block) {
        text_ += block;
        return 0;
      }) {}

std::string memory_output::take() {
  out_.flush();
  return std::exchange(text_, std::string());
}

}  // namespace snipt
