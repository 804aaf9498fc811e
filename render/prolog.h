// The text that opens and closes every document: header comments, the
// procedure set the fragments are written in, and the trailer.
#ifndef SNIPT_RENDER_PROLOG_H_
#define SNIPT_RENDER_PROLOG_H_

#include <cstdint>

namespace snipt {

class output_buffer;

void emit_prolog(output_buffer& out);

// Writes the trailer, which gives the number of pages the header defers.
void emit_trailer(output_buffer& out, std::int64_t pages);

}  // namespace snipt

#endif  // SNIPT_RENDER_PROLOG_H_
