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
#include "postscript/line.h"
#include "postscript/placement.h"

namespace snipt {
namespace {

constexpr build_settings horizontal{writing_direction::horizontal, page_orientation::portrait};

// Output that is counted and dropped.
struct counting_output {
  counting_output()
      : out([this](std::string_view block) {
          bytes += static_cast<std::int64_t>(block.size());
          return 0;
        }) {}

  std::int64_t bytes = 0;
  output_buffer out;
};

// A document begun on counted output.
struct counting_run : counting_output {
  explicit counting_run(const build_settings& settings = horizontal) : doc(settings, 1, out) {
    begin_document(doc);
  }

  void feed(std::string_view input) {
    feed_input(doc, reinterpret_cast<const unsigned char*>(input.data()), input.size());
  }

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

void report(benchmark::State& state, counting_output& c, std::int64_t items_per_iteration) {
  c.out.flush();
  state.SetItemsProcessed(state.iterations() * items_per_iteration);
  state.SetBytesProcessed(c.bytes);
}

// Each iteration feeds one line with its line feed, so the reader moves the
// pen to the next line and the pen stays on the page.
void line_of_glyphs(benchmark::State& state) {
  const int glyphs = static_cast<int>(state.range(0));
  const std::string line = glyph_line(glyphs) + "\n";
  counting_run c;
  for (auto _ : state) c.feed(line);
  report(state, c, glyphs);
}
BENCHMARK(line_of_glyphs)->Arg(40)->Arg(400);

void line_of_glyphs_vertical(benchmark::State& state) {
  const std::string line = glyph_line(40) + "\n";
  counting_run c({writing_direction::vertical, page_orientation::portrait});
  for (auto _ : state) c.feed(line);
  report(state, c, 40);
}
BENCHMARK(line_of_glyphs_vertical);

void line_of_markers(benchmark::State& state) {
  const std::string line = "    ls -l /usr/share/man/ja | sort -k 5 -n > list.txt\n";
  counting_run c;
  for (auto _ : state) c.feed(line);
  report(state, c, static_cast<std::int64_t>(line.size() - 1));
}
BENCHMARK(line_of_markers);

void ank_marker(benchmark::State& state) {
  counting_output c;
  unsigned ch = 0x20;
  for (auto _ : state) {
    emit_ank_marker(c.out, ch);
    ch = ch == 0x7E ? 0x20 : ch + 1;
  }
  report(state, c, 1);
}
BENCHMARK(ank_marker);

// Glyphs placed from the page origin, back to it after every 40, so that
// the pen stays on the page.
void one_glyph(benchmark::State& state) {
  counting_output c;
  glyph_writer w(c.out, geometry_of(horizontal), rand15(1));
  w.pen = w.geo.page_origin;
  int on_line = 0;
  for (auto _ : state) {
    place_glyph(w, 0x3441);
    if (++on_line == 40) {
      w.pen = w.geo.page_origin;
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
    c.feed(input);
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
  c.feed(glyph_line(1) + '\0');
  for (auto _ : state) c.feed(rest);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rest.size()));
}
BENCHMARK(skipped_line);

}  // namespace
}  // namespace snipt

BENCHMARK_MAIN();
