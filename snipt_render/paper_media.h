// The paper a document asks for in its header comments, and the Ghostscript
// arguments that render its pages on that paper, the right way up: a
// "%%DocumentMedia:" size (A4 when there is none) and "%%Orientation:
// Landscape", which turns the pages to wide ones.
#ifndef SNIPT_SNIPT_RENDER_PAPER_MEDIA_H_
#define SNIPT_SNIPT_RENDER_PAPER_MEDIA_H_

#include <string>
#include <string_view>
#include <vector>

namespace snipt_render {

struct page_media {
  // The upright width and height in points as the header writes them, or
  // empty for A4. Only plain decimal numbers within reason are taken.
  std::string width;
  std::string height;
  bool landscape = false;
};

// Whether `first_bytes` hold the whole of the header comments: they end at
// "%%EndComments", at the first line that is no comment, or after 64 KiB.
bool header_complete(std::string_view first_bytes);

// The paper of the header comments in `first_bytes`.
page_media media_of_header(std::string_view first_bytes);

// gs's media arguments, the pages fixed at that size. A portrait A4
// document gets A4 as it always has; any other is rendered on its paper,
// wide when it is landscape, with pdfwrite's own guess at a page's
// orientation left out. The pages of a landscape document are turned by
// landscape.ps besides.
std::vector<std::string> media_arguments(const page_media& media);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_PAPER_MEDIA_H_
