// Micro-benchmarks of the paths every output byte goes through: a line of
// glyphs, a line of single-byte markers, one glyph's fragment, a whole
// document, and a line the reader only skips after its zero byte. The output
// goes to a sink that only counts it, so the figures are the formatting cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/output.h"
#include "driver/document.h"
#include "driver/page_layout.h"
#include "render/line.h"
#include "render/placement.h"

namespace snipt {
namespace {

constexpr build_settings horizontal{writing_direction::horizontal, page_orientation::portrait};

// A document whose output is counted and dropped.
struct counting_run {
  explicit counting_run(const build_settings& settings = horizontal)
      : out([this](std::string_view block) {
          bytes += static_cast<std::int64_t>(block.size());
          return 0;
        }),
        doc(settings, 1, out) {}

  void next() { next_line(out, doc.layout, doc.glyphs.pen, doc.geo); }

  std::int64_t bytes = 0;
  output_buffer out;
  document doc;
};

// A line of Japanese text in Shift-JIS: kanji, kana and full-width signs.
std::string glyph_line(int glyphs) {
  std::string line;
  for (int i = 0; i < glyphs; ++i) {
    line += static_cast<char>(0x88 + i % 8);
    line += static_cast<char>(0x9F + (i * 7) % 0x5D);
  }
  return line;
}

void report(benchmark::State& state, counting_run& c, std::int64_t items_per_iteration) {
  c.out.flush();
  state.SetItemsProcessed(state.iterations() * items_per_iteration);
  state.SetBytesProcessed(c.bytes);
}

// Each iteration renders one line and moves to the next, as the reader does,
// so the pen stays on the page.
void line_of_glyphs(benchmark::State& state) {
  const int glyphs = static_cast<int>(state.range(0));
  const std::string line = glyph_line(glyphs);
  counting_run c;
  for (auto _ : state) {
    render_line(c.doc.glyphs, line);
    c.next();
  }
  report(state, c, glyphs);
}
BENCHMARK(line_of_glyphs)->Arg(40)->Arg(400);

void line_of_glyphs_vertical(benchmark::State& state) {
  const std::string line = glyph_line(40);
  counting_run c({writing_direction::vertical, page_orientation::portrait});
  for (auto _ : state) {
    render_line(c.doc.glyphs, line);
    c.next();
  }
  report(state, c, 40);
}
BENCHMARK(line_of_glyphs_vertical);

void line_of_markers(benchmark::State& state) {
  const std::string line = "    ls -l /usr/share/man/ja | sort -k 5 -n > list.txt";
  counting_run c;
  for (auto _ : state) {
    render_line(c.doc.glyphs, line);
    c.next();
  }
  report(state, c, static_cast<std::int64_t>(line.size()));
}
BENCHMARK(line_of_markers);

void ank_marker(benchmark::State& state) {
  counting_run c;
  unsigned ch = 0x20;
  for (auto _ : state) {
    emit_ank_marker(c.out, ch);
    ch = ch == 0x7E ? 0x20 : ch + 1;
  }
  report(state, c, 1);
}
BENCHMARK(ank_marker);

void one_glyph(benchmark::State& state) {
  counting_run c;
  int on_line = 0;
  for (auto _ : state) {
    place_glyph(c.doc.glyphs, 0x3441);
    if (++on_line == 40) {
      c.next();
      on_line = 0;
    }
  }
  report(state, c, 1);
}
BENCHMARK(one_glyph);

// Mixed text: glyphs, markers and line ends through the reader, as a
// program gets its input.
void whole_document(benchmark::State& state) {
  std::string input;
  for (int i = 0; i < 200; ++i) input += glyph_line(i % 30) + " man(1) -- " + glyph_line(8) + "\n";
  for (auto _ : state) {
    counting_run c;
    begin_document(c.doc);
    feed_input(c.doc, reinterpret_cast<const unsigned char*>(input.data()), input.size());
    end_document(c.doc);
    benchmark::DoNotOptimize(c.bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(whole_document);

// After a zero byte the rest of a line is read but not scanned: the reader
// only looks for its end.
void skipped_line(benchmark::State& state) {
  const std::string rest(1 << 20, '\x88');
  counting_run c;
  begin_document(c.doc);
  const std::string start = glyph_line(1) + '\0';
  feed_input(c.doc, reinterpret_cast<const unsigned char*>(start.data()), start.size());
  for (auto _ : state) {
    feed_input(c.doc, reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rest.size()));
}
BENCHMARK(skipped_line);

}  // namespace
}  // namespace snipt

BENCHMARK_MAIN();
