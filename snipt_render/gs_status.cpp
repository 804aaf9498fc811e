// The status channel from guard.ps.
#include "snipt_render/gs_status.h"

namespace snipt_render {
namespace {

constexpr std::size_t longest_line = 256;

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> result;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) result.emplace_back(line.substr(start, i - start));
  }
  return result;
}

std::string package_of(const std::string& font) {
  if (font == "Ryumin-Light") return "fonts-ipaexfont-mincho";
  if (font == "GothicBBB-Medium") return "fonts-ipaexfont-gothic";
  return "a font for " + font;
}

}  // namespace

status_line parse_status_line(std::string_view line) {
  status_line result;
  auto w = words(line);
  if (w.size() == 1 && w[0] == "ready") {
    result.what = status_line::kind::ready;
  } else if (w.size() >= 2 && w[0] == "missing") {
    result.what = status_line::kind::missing;
    result.fonts.assign(w.begin() + 1, w.end());
  } else if (w.size() == 2 && (w[0] == "page" || w[0] == "done") && w[1].size() <= 12 &&
             (w[1] == "0" || w[1][0] != '0')) {
    std::uint64_t n = 0;
    for (char c : w[1]) {
      if (c < '0' || c > '9') return result;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (w[0] == "page" && n == 0) return result;
    result.what = w[0] == "page" ? status_line::kind::page : status_line::kind::done;
    result.page = n;
  }
  return result;
}

void status_lines::add(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\n') {
      if (!overlong_) lines_.push_back(pending_);
      pending_.clear();
      overlong_ = false;
    } else if (pending_.size() < longest_line) {
      pending_ += c;
    } else {
      overlong_ = true;
    }
  }
}

std::optional<std::string> status_lines::next() {
  if (taken_ == lines_.size()) {
    lines_.clear();
    taken_ = 0;
    return std::nullopt;
  }
  return lines_[taken_++];
}

bool tells_of_memory(std::string_view line) {
  for (std::string_view sign : {"/VMerror", "failed to map segment", "cannot map zero-fill",
                                "Cannot allocate memory", "out of memory"})
    if (line.find(sign) != std::string_view::npos) return true;
  return false;
}

std::string missing_fonts_message(const std::vector<std::string>& fonts) {
  std::string names;
  std::string packages;
  for (const std::string& font : fonts) {
    if (!names.empty()) names += " and ", packages += " and ";
    names += font;
    packages += package_of(font);
  }
  return std::string(fonts.size() > 1 ? "fonts " : "font ") + names + " not found: install " +
         packages;
}

}  // namespace snipt_render
