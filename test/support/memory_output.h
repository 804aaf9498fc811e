// An output buffer whose blocks collect in memory, for documents that are
// wanted as a string.
#ifndef SNIPT_TEST_SUPPORT_MEMORY_OUTPUT_H_
#define SNIPT_TEST_SUPPORT_MEMORY_OUTPUT_H_

#include <string>

#include "base/output.h"

namespace snipt {

class memory_output {
 public:
  memory_output();
  memory_output(const memory_output&) = delete;
  memory_output& operator=(const memory_output&) = delete;

  output_buffer& buffer() { return out_; }
  // Flushes the buffer and hands over what was written since the last call.
  std::string take();

 private:
  std::string text_;
  output_buffer out_;
};

}  // namespace snipt

#endif  // SNIPT_TEST_SUPPORT_MEMORY_OUTPUT_H_
