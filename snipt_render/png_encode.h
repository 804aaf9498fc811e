// PNG pages written here from the raw gray pages gs renders: gs's own PNG
// devices compress slowly and with no choice of level.
#ifndef SNIPT_SNIPT_RENDER_PNG_ENCODE_H_
#define SNIPT_SNIPT_RENDER_PNG_ENCODE_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace snipt_render {

// The zlib level of the pages, unfiltered: on collage pages it writes them
// in a third to a half of the time of gs's settings, at about the size of
// gs's pages (bench/png_levels.txt has the figures); level 4 is a tenth
// smaller but takes half as long again at 300 dpi.
inline constexpr int png_compression_level = 3;

// Writes the binary PGM page `pgm` (8-bit gray, as gs's pgmraw device
// makes it) as the 8-bit gray PNG `png`, created afresh, marked with `dpi`;
// a row at a time, whatever the page's size. The reason it could not, if
// it could not.
std::optional<std::string> encode_png_page(const std::string& pgm, const std::string& png, int dpi,
                                           int level = png_compression_level);

struct raw_page {
  std::string pgm;  // gs's page
  std::string png;  // the page to write
};

// Encodes the pages, `threads` at once, each raw page removed once its PNG
// is written, until one fails or `stop` (asked before each page, from any
// of the threads) says to stop. The first failure's reason, if one failed.
std::optional<std::string> encode_png_pages(const std::vector<raw_page>& pages, int dpi,
                                            std::size_t threads, const std::function<bool()>& stop);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_PNG_ENCODE_H_
