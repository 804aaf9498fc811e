// The paper of a document.
#include "snipt_render/paper_media.h"

#include <charconv>
#include <utility>

#include "postscript/format.h"

namespace snipt_render {
namespace {

namespace format = snipt::format;

constexpr std::size_t header_limit = 64 * 1024;

// Calls `take` with each whole line of the header comments, without its
// line end; returns whether the header ended within `bytes`.
template <typename Take>
bool for_each_header_line(std::string_view bytes, Take take) {
  if (bytes.size() > header_limit) bytes = bytes.substr(0, header_limit);
  for (std::size_t at = 0;;) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) return bytes.size() == header_limit;
    const std::string_view line = bytes.substr(at, end - at);
    if (!line.starts_with("%") || line == format::end_comments_line) return true;
    take(line);
    at = bytes.substr(end).starts_with("\r\n") ? end + 2 : end + 1;
  }
}

// A length in points as DSC writes it, "612" or "515.91", within what any
// paper could be: from an inch to 200 inches. Nothing else goes to gs.
bool is_plain_length(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  auto digits = [](std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (whole.empty() || whole.size() > 5 || !digits(whole) || fraction.size() > 4 ||
      !digits(fraction) || (point != std::string_view::npos && fraction.empty())) {
    return false;
  }
  int points = 0;
  std::from_chars(whole.data(), whole.data() + whole.size(), points);
  return points >= 72 && points <= 14400;
}

// The words of a line after its keyword, split at spaces and tabs.
std::vector<std::string_view> words_after(std::string_view line, std::string_view keyword) {
  std::vector<std::string_view> words;
  std::string_view rest = line.substr(keyword.size());
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::size_t end = rest.find_first_of(" \t");
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  return words;
}

}  // namespace

bool header_complete(std::string_view first_bytes) {
  return for_each_header_line(first_bytes, [](std::string_view) {});
}

page_media media_of_header(std::string_view first_bytes) {
  page_media media;
  bool sized = false;
  for_each_header_line(first_bytes, [&](std::string_view line) {
    if (line.starts_with(format::document_media_key) && !sized) {
      // The first medium: a name, the width, the height and more.
      sized = true;
      const std::vector<std::string_view> words = words_after(line, format::document_media_key);
      if (words.size() >= 3 && is_plain_length(words[1]) && is_plain_length(words[2])) {
        media.width = words[1];
        media.height = words[2];
      }
    } else if (line.starts_with(format::orientation_key)) {
      const std::vector<std::string_view> words = words_after(line, format::orientation_key);
      media.landscape = words.size() == 1 && words[0] == format::landscape_orientation;
    }
  });
  return media;
}

std::vector<std::string> media_arguments(const page_media& media) {
  const snipt::paper& a4 = snipt::a4_paper;
  if (media.width.empty() && !media.landscape) {
    return {"-sPAPERSIZE=" + std::string(a4.name), "-dFIXEDMEDIA"};
  }
  std::string width =
      media.width.empty() ? std::to_string(snipt::rounded_points(a4.width)) : media.width;
  std::string height =
      media.height.empty() ? std::to_string(snipt::rounded_points(a4.height)) : media.height;
  if (media.landscape) std::swap(width, height);
  return {"-dDEVICEWIDTHPOINTS=" + width, "-dDEVICEHEIGHTPOINTS=" + height, "-dFIXEDMEDIA",
          "-dAutoRotatePages=/None"};
}

}  // namespace snipt_render
