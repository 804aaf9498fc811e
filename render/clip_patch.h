// The clip patch: a square of the glyph's size about the fragment's origin,
// its four corners pushed in or out by a few points at random.
#ifndef SNIPT_RENDER_CLIP_PATCH_H_
#define SNIPT_RENDER_CLIP_PATCH_H_

#include <cstddef>

namespace snipt {

class output_buffer;
class rand15;

// The longest line emit_clip_patch writes.
constexpr std::size_t max_clip_patch_bytes = 56;

// Writes the patch of a glyph of the size at this index of glyph_sizes as
// the clipping path; takes eight draws at every size.
// REQUIRES: max_clip_patch_bytes reserved in out.
void emit_clip_patch(output_buffer& out, rand15& random, std::size_t size_index);

}  // namespace snipt

#endif  // SNIPT_RENDER_CLIP_PATCH_H_
