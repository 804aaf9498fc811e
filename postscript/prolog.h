// The text that opens and closes every document: header comments, the
// procedure set the fragments are written in, and the trailer.
#ifndef SNIPT_POSTSCRIPT_PROLOG_H_
#define SNIPT_POSTSCRIPT_PROLOG_H_

#include <cstdint>

#include "postscript/paper.h"

namespace snipt {

class output_buffer;

// The header names a paper other than A4 and a landscape orientation, and
// paperwidth and paperheight are the paper's.
void emit_prolog(output_buffer& out, const paper& sheet = a4_paper, bool landscape = false);

// Writes the trailer, which gives the number of pages the header defers.
void emit_trailer(output_buffer& out, std::int64_t pages);

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_PROLOG_H_
