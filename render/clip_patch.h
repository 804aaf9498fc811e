// The clip patch: a square of the glyph's size about the fragment's origin,
// its four corners pushed in or out by a few points at random.
#ifndef SNIPT_RENDER_CLIP_PATCH_H_
#define SNIPT_RENDER_CLIP_PATCH_H_

namespace snipt {

struct run_state;

// Writes the patch as the clipping path; takes eight draws at every size.
// The caller has reserved room for the line.
void emit_clip_patch(run_state& run, int size);

}  // namespace snipt

#endif  // SNIPT_RENDER_CLIP_PATCH_H_
