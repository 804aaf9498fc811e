// The pages of a snipt document and runs of them.
#include "snipt_render/page_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace snipt_render {
namespace {

constexpr std::string_view page_key = "%%Page:";
constexpr std::string_view trailer_key = "%%Trailer";
// Enough of a line to tell "%%Trailer" alone from "%%Trailer" and more.
constexpr std::size_t head_size = trailer_key.size() + 1;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

bool could_become(std::string_view head, std::string_view key) {
  std::size_t n = std::min(head.size(), key.size());
  return head.substr(0, n) == key.substr(0, n);
}

}  // namespace

byte_range page_map::page(std::size_t index) const {
  std::uint64_t end = index + 1 < page_starts.size() ? page_starts[index + 1] : trailer.begin;
  return {page_starts[index], end};
}

void page_scan::end_of_head() {
  head_done_ = true;
  if (after_trailer_) return;
  if (head_.starts_with(page_key)) {
    map_.page_starts.push_back(line_start_);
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

std::vector<page_run> split_pages(const page_map& map, std::size_t workers) {
  const std::vector<std::uint64_t>& starts = map.page_starts;
  std::size_t pages = starts.size();
  std::size_t runs = std::min(std::max<std::size_t>(workers, 1), pages);
  if (runs == 0) return {};
  std::uint64_t first = starts.front();
  std::uint64_t total = map.trailer.begin - first;

  // Run k begins at the page start nearest to k/runs of the bytes, leaving
  // each run before and after it at least one page.
  std::vector<std::size_t> bounds{0};
  for (std::size_t k = 1; k < runs; ++k) {
    std::uint64_t target = first + total / runs * k + total % runs * k / runs;
    std::size_t low = bounds.back() + 1;
    std::size_t high = pages - (runs - k);
    auto begin = starts.begin() + static_cast<std::ptrdiff_t>(low);
    auto end = starts.begin() + static_cast<std::ptrdiff_t>(high) + 1;
    std::size_t at =
        static_cast<std::size_t>(std::lower_bound(begin, end, target) - starts.begin());
    if (at > high) {
      at = high;
    } else if (at > low && target - starts[at - 1] <= starts[at] - target) {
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
    result.push_back({from + 1, to - from, {starts[from], end}});
  }
  return result;
}

std::vector<byte_range> worker_input(const page_map& map, const page_run& run) {
  return {map.prolog, run.pages, map.trailer};
}

}  // namespace snipt_render
