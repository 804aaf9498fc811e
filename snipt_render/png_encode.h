// PNG pages written here from the raw gray pages gs renders: gs's own PNG
// devices compress slowly and with no choice of level. gs writes its raw
// pages into a FIFO and a thread of snipt-render encodes each as it comes,
// so a raw page touches the disk only past page_in_memory and the encoding
// runs beside gs's rendering.
#ifndef SNIPT_SNIPT_RENDER_PNG_ENCODE_H_
#define SNIPT_SNIPT_RENDER_PNG_ENCODE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace snipt_render {

// The zlib level of the pages, unfiltered: on collage pages it writes them
// in a third to a half of the time of gs's settings, at about the size of
// gs's pages (bench/png_levels.txt has the figures); level 4 is a tenth
// smaller but takes half as long again at 300 dpi.
inline constexpr int png_compression_level = 3;
// zlib's memory level: its hash table of 4,096 entries, not 32,768, stays
// in the cache, which writes the pages in a sixth less time and 3 % smaller
// than level 8, libpng's default (bench/png_levels.txt).
inline constexpr int png_memory_level = 5;

// The largest page held in memory while it is encoded; a larger one waits
// in a file beside its PNG. An A4 page is 8.7 MB at 300 dpi, 557 MB at
// 2400.
inline constexpr std::uint64_t page_in_memory = 16 << 20;

struct encoded_pages {
  std::uint64_t pages = 0;            // written whole
  std::optional<std::string> reason;  // why the rest were not
};

// Reads BMP pages (8-bit indices into the gray ramp, as gs's bmpgray
// device makes them: its pixels are those of gs's pnggray pages), one after
// another, from `fd` to its end, and writes the n-th as the 8-bit gray PNG
// `name_of(n)`, created afresh and marked with `dpi`. A page comes bottom
// up, so it is held whole before it is written: in memory, or for a page
// of more than `in_memory` bytes in the file name_of(n) + ".rows" until
// its PNG is written. Stops at the first page it cannot read or write.
encoded_pages encode_png_stream(int fd, const std::function<std::string(std::uint64_t)>& name_of,
                                int dpi, std::uint64_t in_memory = page_in_memory,
                                int level = png_compression_level);

// The PNG pages of one gs, page-N.png in its directory, encoded by a
// thread of this process from the raw pages gs writes into the FIFO
// raw_pages_name there. This object holds the FIFO open for writing too,
// so that gs's open of it never waits and the thread sees the end only
// once gs is gone and finish() is called. A thread that fails closes its
// end, so that gs's next write fails and gs with it.
class png_page_stream {
 public:
  png_page_stream() = default;
  ~png_page_stream();
  png_page_stream(const png_page_stream&) = delete;
  png_page_stream& operator=(const png_page_stream&) = delete;

  // Makes the FIFO in `directory` and starts the thread; the reason it
  // could not.
  std::optional<std::string> start(const std::string& directory, int dpi);
  // Once gs has ended (or never started): the pages the thread wrote.
  encoded_pages finish();

 private:
  int keeper_ = -1;  // the FIFO open for writing
  std::thread thread_;
  encoded_pages result_;
};

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_PNG_ENCODE_H_
