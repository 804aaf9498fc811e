// The pages of a snipt document and runs of them.
#include "snipt_render/page_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "postscript/format.h"

namespace snipt_render {
namespace {

namespace format = snipt::format;

constexpr std::string_view page_key = format::page_key;
constexpr std::string_view trailer_key = format::trailer_line;
// Enough of a line to tell "%%Trailer" alone from "%%Trailer" and more.
constexpr std::size_t head_size = trailer_key.size() + 1;

// "%%Page: ? N", as the filters write page N.
std::string page_comment(std::uint64_t n) {
  return std::string(page_key) + " " + std::string(format::page_label) + " " + std::to_string(n);
}

// "%%Pages: N", as the trailer gives the count.
std::string pages_comment(std::uint64_t n) {
  return std::string(format::pages_key) + " " + std::to_string(n);
}

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

bool could_become(std::string_view head, std::string_view key) {
  std::size_t n = std::min(head.size(), key.size());
  return head.substr(0, n) == key.substr(0, n);
}

// The longest line of a page snipt writes, with room to spare.
constexpr std::size_t longest_frame_line = 4096;

// Words by which a line could reach past its save and restore: another
// save or restore, the end of the page, global VM, the page device and the
// interpreter's parameters, or a name made at run time to reach one of them.
constexpr std::string_view reaching_words[] = {
    "save",         "restore",        "showpage",      "copypage",      "erasepage",
    "setglobal",    "globaldict",     "setpagedevice", "setuserparams", "setsystemparams",
    "setdevparams", "setvmthreshold", "currentfile",   "cvn",           "cvx",
    "exec",         "load",           "token",         "run",           "quit"};

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "(ANK:0xHH)", the one literal string of a page: a letter's code.
bool is_letter_string(std::string_view word) {
  return word.size() == 10 && word.starts_with("(ANK:0x") && is_hex_digit(word[7]) &&
         is_hex_digit(word[8]) && word[9] == ')';
}

// Whether the line, to a comment, keeps to its save and restore: no
// literal string but a letter's code, which could hide a page comment on a
// line of its own, and none of the words that reach past.
bool keeps_to_its_line(std::string_view line) {
  line = line.substr(0, line.find('%'));
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    std::string_view word = line.substr(start, i - start);
    if (word.empty()) continue;
    if (is_letter_string(word)) continue;
    if (word.find_first_of("()\\") != std::string_view::npos) return false;
    // Procedures and names are read as their words: /load, {exec}.
    std::size_t from = word.find_first_not_of("/{}[]<>");
    std::size_t to = word.find_last_not_of("/{}[]<>");
    if (from == std::string_view::npos) continue;
    std::string_view name = word.substr(from, to - from + 1);
    if (std::find(std::begin(reaching_words), std::end(reaching_words), name) !=
        std::end(reaching_words))
      return false;
  }
  return true;
}

}  // namespace

void frame_check::add(std::string_view bytes) {
  for (char c : bytes) {
    if (broken_) return;
    if (c != '\n') {
      if (line_.size() == longest_frame_line) broken_ = true;
      line_ += c;
      continue;
    }
    std::string_view line = line_;
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto next = after(line);
    broken_ = !next;
    if (next) state_ = *next;
    line_.clear();
  }
}

std::optional<frame_check::state> frame_check::after(std::string_view line) {
  bool first = page_begun_;
  page_begun_ = false;
  switch (state_) {
    case state::prolog:
    case state::closed:
      if (line == page_comment(pages_ + 1)) {
        ++pages_;
        page_begun_ = true;
        return state::page_top;
      }
      if (state_ == state::closed && line == trailer_key) return state::trailer;
      if (state_ == state::prolog && !line.starts_with(page_key) && !line.starts_with(trailer_key))
        return state::prolog;
      return std::nullopt;
    case state::page_top:
      if (line == format::page_turn_line && first) return state::page_top;
      if (line == format::line_open_line) return state::in_line;
      if (line == format::page_end_line) return state::closed;
      return std::nullopt;
    case state::in_line:
      if (line == format::line_close_line) return state::page_top;
      if (line.starts_with("%%") || !keeps_to_its_line(line)) return std::nullopt;
      return state::in_line;
    case state::trailer:
      if (line == pages_comment(pages_)) return state::pages_counted;
      return std::nullopt;
    case state::pages_counted:
      if (line == format::eof_line) return state::at_end;
      return std::nullopt;
    case state::at_end:
      return std::nullopt;
  }
  return std::nullopt;
}

byte_range page_map::page(std::size_t index) const {
  std::uint64_t end = index + 1 < page_starts.size() ? page_starts[index + 1] : trailer.begin;
  return {page_starts[index], end};
}

void page_scan::end_of_head() {
  head_done_ = true;
  if (after_trailer_) return;
  if (head_.starts_with(page_key)) {
    if (map_.pages % map_.stride == 0) map_.page_starts.push_back(line_start_);
    ++map_.pages;
    // Full: every other start goes, and from now on every other is kept.
    if (map_.page_starts.size() == kept_page_starts) {
      for (std::size_t i = 0; 2 * i < map_.page_starts.size(); ++i)
        map_.page_starts[i] = map_.page_starts[2 * i];
      map_.page_starts.resize(kept_page_starts / 2);
      map_.stride *= 2;
    }
  } else if (head_ == trailer_key) {
    after_trailer_ = true;
    map_.has_trailer = true;
    map_.trailer.begin = line_start_;
  }
}

void page_scan::add(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (is_line_end(c)) {
      // A head still open is a whole line: "%%Trailer" is judged here.
      if (!head_done_) end_of_head();
      ++i;
      line_start_ = offset_ + i;
      head_.clear();
      head_done_ = false;
      continue;
    }
    if (head_done_) {
      // The rest of a judged line is passed over in one step.
      std::size_t next = bytes.find_first_of("\r\n", i);
      i = next == std::string_view::npos ? bytes.size() : next;
      continue;
    }
    head_ += c;
    ++i;
    if (head_.size() == head_size ||
        (!could_become(head_, page_key) && !could_become(head_, trailer_key))) {
      end_of_head();
    }
  }
  offset_ += bytes.size();
}

page_map page_scan::finish() {
  if (!head_done_) end_of_head();
  page_map map = map_;
  if (!map.has_trailer) map.trailer.begin = offset_;
  map.trailer.end = offset_;
  map.prolog = {0, map.page_starts.empty() ? map.trailer.begin : map.page_starts.front()};
  return map;
}

page_map scan_pages(int fd, int& error) {
  error = 0;
  page_scan scan;
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    scan.add(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  return scan.finish();
}

std::vector<page_run> split_pages(const page_map& map, std::size_t workers,
                                  std::uint64_t page_cost) {
  const std::vector<std::uint64_t>& starts = map.page_starts;
  std::size_t pages = starts.size();  // cut at kept starts only
  std::size_t runs = std::min(std::max<std::size_t>(workers, 1), pages);
  if (runs == 0) return {};
  std::uint64_t first = starts.front();
  // The cost of the pages before kept start `i`, and of all of them.
  auto cost_before = [&](std::size_t i) { return starts[i] - first + i * map.stride * page_cost; };
  std::uint64_t total = map.trailer.begin - first + map.pages * page_cost;

  // Run k begins at the page start nearest to k/runs of the cost, leaving
  // each run before and after it at least one page.
  std::vector<std::size_t> bounds{0};
  for (std::size_t k = 1; k < runs; ++k) {
    std::uint64_t target = total / runs * k + total % runs * k / runs;
    std::size_t low = bounds.back() + 1;
    std::size_t high = pages - (runs - k);
    // The first start in [low, high] whose cost reaches the target, or
    // high + 1.
    std::size_t at = low;
    for (std::size_t count = high + 1 - low; count > 0;) {
      std::size_t half = count / 2;
      if (cost_before(at + half) < target) {
        at += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    if (at > high) {
      at = high;
    } else if (at > low && target - cost_before(at - 1) <= cost_before(at) - target) {
      --at;
    }
    bounds.push_back(at);
  }
  bounds.push_back(pages);

  std::vector<page_run> result;
  for (std::size_t k = 0; k < runs; ++k) {
    std::size_t from = bounds[k];
    std::size_t to = bounds[k + 1];
    std::uint64_t end = to < pages ? starts[to] : map.trailer.begin;
    std::uint64_t first_page = from * map.stride;
    std::uint64_t next_page = to < pages ? to * map.stride : map.pages;
    result.push_back({static_cast<std::size_t>(first_page + 1),
                      static_cast<std::size_t>(next_page - first_page),
                      {starts[from], end}});
  }
  return result;
}

std::vector<byte_range> worker_input(const page_map& map, const page_run& run) {
  return {map.prolog, run.pages, map.trailer};
}

std::size_t pdf_runs(std::uint64_t pages) {
  return std::max<std::uint64_t>(1, pages / pdf_run_pages);
}

std::size_t default_workers(std::size_t online_cpus, std::uint64_t pages) {
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>(pages / 12, 1, std::max<std::size_t>(online_cpus, 1)));
}

}  // namespace snipt_render
