// The status channel from guard.ps.
#include "snipt_render/gs_status.h"

#include "snipt_render/cidfmap.h"

namespace snipt_render {
namespace {

// Counted in bytes, without the newline. It also bounds how much of an unfinished line is held in
// memory.
constexpr std::size_t longest_line = 256;

// Splits at spaces alone. A run of spaces counts as one break and spaces at either end give no
// empty word, so "missing A " yields two words.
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

}  // namespace

std::vector<std::string> status_protocol_arguments() {
  // The page and done words are passed with a space after them, so a number written straight after
  // makes the second word that parse_status_line looks for.
  return {"-sSniptStatusFile=/dev/fd/" + std::to_string(status_descriptor),
          std::string("-sSniptReady=") + ready_word,
          std::string("-sSniptMissing=") + missing_word,
          std::string("-sSniptPage=") + page_word + " ",
          std::string("-sSniptDone=") + done_word + " ",
          std::string("-sSniptEntryDictionary=") + entry_dictionary,
          std::string("-sSniptEntryProcedure=") + entry_procedure};
}

std::string run_document_call() {
  return std::string(entry_dictionary) + " /" + entry_procedure + " get exec";
}

// The result starts as `other`, and a line that fits no form exactly is returned that way; a bare
// "missing" is one, as it names no font.
status_line parse_status_line(std::string_view line) {
  status_line result;
  auto w = words(line);
  if (w.size() == 1 && w[0] == ready_word) {
    result.what = status_line::kind::ready;
  } else if (w.size() >= 2 && w[0] == missing_word) {
    result.what = status_line::kind::missing;
    result.fonts.assign(w.begin() + 1, w.end());
  } else if (w.size() == 2 && (w[0] == page_word || w[0] == done_word) && w[1].size() <= 12 &&
             (w[1] == "0" || w[1][0] != '0')) {
    // At most 12 characters get here, so n stays below 10^12 and cannot overflow. For "12" it goes
    // 0, 1, 12.
    std::uint64_t n = 0;
    for (char c : w[1]) {
      if (c < '0' || c > '9') return result;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Pages count from 1, while "done 0" is valid for a document that put out no page.
    if (w[0] == page_word && n == 0) return result;
    result.what = w[0] == page_word ? status_line::kind::page : status_line::kind::done;
    result.page = n;
  }
  return result;
}

void status_lines::add(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\n') {
      // The newline ends an overlong line too: its kept beginning is thrown away and the flag
      // cleared, so the next line starts afresh.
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
  // Lines handed out stay in the vector until all are taken, then go together. Nullopt means no
  // whole line for now; a later add may complete the one in pending_.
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
    // Both lists grow in step, so the packages stand in the order of the fonts, and two fonts with
    // the same package name it twice.
    if (!names.empty()) names += " and ", packages += " and ";
    names += font;
    packages += font_package(font);
  }
  return std::string(fonts.size() > 1 ? "fonts " : "font ") + names + " not found: install " +
         packages;
}

}  // namespace snipt_render
