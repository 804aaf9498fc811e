// The paper sizes.
#include "postscript/paper.h"

namespace snipt {

const paper* find_paper(std::string_view name) {
  // Only the name asked for is folded, ASCII letters alone, so the table's names must be lower
  // case.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const paper& p : papers) {
    // A different length skips the loop, which keeps both indexes in range.
    bool same = p.name.size() == name.size();
    for (std::size_t i = 0; same && i < name.size(); ++i) same = p.name[i] == lower(name[i]);
    if (same) return &p;
  }
  return nullptr;
}

std::string paper_names() {
  std::string names;
  for (const paper& p : papers) {
    if (!names.empty()) names += ", ";
    names += p.name;
  }
  return names;
}

}  // namespace snipt
