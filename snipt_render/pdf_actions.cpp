// Reading a PDF's objects for the names of actions.
#include "snipt_render/pdf_actions.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>

namespace snipt_render {
namespace {

// Action types that reach outside the page, and the keys that run an action
// without the reader asking.
constexpr std::array<std::string_view, 10> action_names = {
    "JavaScript", "JS",         "Launch",     "URI",        "GoToR",
    "GoToE",      "SubmitForm", "ImportData", "OpenAction", "AA"};

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool is_delimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The tokens of a PDF's text, strings and comments skipped.
class lexer {
 public:
  lexer(std::string_view text, std::size_t at) : text_(text), at_(at) {}

  struct token {
    enum class kind { name, word, end } what = kind::end;
    std::string text;  // a name decoded, without its slash
  };

  token next() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (is_space(c)) {
        ++at_;
      } else if (c == '%') {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
      } else if (c == '(') {
        skip_string();
      } else if (c == '<' && peek(1) == '<') {
        at_ += 2;
      } else if (c == '<') {
        while (at_ < text_.size() && text_[at_] != '>') ++at_;
        ++at_;
      } else if (c == '/') {
        ++at_;
        return {token::kind::name, name()};
      } else if (is_delimiter(c)) {
        ++at_;
      } else {
        std::size_t start = at_;
        while (at_ < text_.size() && !is_space(text_[at_]) && !is_delimiter(text_[at_])) ++at_;
        return {token::kind::word, std::string(text_.substr(start, at_ - start))};
      }
    }
    return {};
  }

 private:
  char peek(std::size_t ahead) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }

  // A literal string, with its nested parentheses and escapes.
  void skip_string() {
    int depth = 0;
    for (; at_ < text_.size(); ++at_) {
      char c = text_[at_];
      if (c == '\\') {
        ++at_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        ++at_;
        return;
      }
    }
  }

  // A name's characters, each #xx the byte it stands for: /J#53 is /JS to
  // a reader.
  std::string name() {
    std::string decoded;
    while (at_ < text_.size() && !is_space(text_[at_]) && !is_delimiter(text_[at_])) {
      int high = hex_value(peek(1)), low = hex_value(peek(2));
      if (text_[at_] == '#' && high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        at_ += 3;
      } else {
        decoded += text_[at_++];
      }
    }
    return decoded;
  }

  std::string_view text_;
  std::size_t at_;
};

bool is_action(const std::string& name) {
  for (std::string_view action : action_names)
    if (name == action) return true;
  return false;
}

// The first action name in the object at `at`, up to its stream or its end;
// empty when there is none.
std::string action_in_object(std::string_view pdf, std::size_t at) {
  lexer tokens(pdf, at);
  for (;;) {
    lexer::token t = tokens.next();
    if (t.what == lexer::token::kind::end) return "";
    if (t.what == lexer::token::kind::name && is_action(t.text)) return t.text;
    if (t.what == lexer::token::kind::word &&
        (t.text == "endobj" || t.text == "stream" || t.text == "startxref"))
      return "";
  }
}

std::optional<std::uint64_t> number(const std::string& word) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Where the cross-reference table starts, from the last startxref.
std::optional<std::size_t> xref_offset(std::string_view pdf) {
  std::size_t from = pdf.size() > 1024 ? pdf.size() - 1024 : 0;
  std::size_t at = pdf.rfind("startxref");
  if (at == std::string_view::npos || at < from) return std::nullopt;
  lexer tokens(pdf, at + 9);
  auto offset = number(tokens.next().text);
  if (!offset || *offset >= pdf.size()) return std::nullopt;
  return static_cast<std::size_t>(*offset);
}

}  // namespace

pdf_verdict find_actions(std::string_view pdf) {
  pdf_verdict verdict;
  auto xref = xref_offset(pdf);
  if (!xref) return verdict;
  lexer tokens(pdf, *xref);
  if (tokens.next().text != "xref") return verdict;
  // Sections of "first count" and count entries "offset generation n|f",
  // then the trailer.
  for (;;) {
    lexer::token t = tokens.next();
    if (t.text == "trailer") break;
    auto first = number(t.text);
    auto count = number(tokens.next().text);
    if (!first || !count) return verdict;
    for (std::uint64_t k = 0; k < *count; ++k) {
      auto offset = number(tokens.next().text);
      auto generation = number(tokens.next().text);
      std::string use = tokens.next().text;
      if (!offset || !generation || (use != "n" && use != "f")) return verdict;
      if (use == "f") continue;
      if (*offset >= pdf.size()) return verdict;
      if (verdict.action.empty())
        verdict.action = action_in_object(pdf, static_cast<std::size_t>(*offset));
    }
  }
  verdict.readable = true;
  // The trailer follows the table: its dictionary is read like an object.
  std::size_t trailer = pdf.find("trailer", *xref);
  if (verdict.action.empty()) verdict.action = action_in_object(pdf, trailer + 7);
  return verdict;
}

std::optional<pdf_verdict> find_actions_in_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    return std::nullopt;
  }
  auto size = static_cast<std::size_t>(st.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) return std::nullopt;
  pdf_verdict verdict = find_actions(std::string_view(static_cast<const char*>(mapped), size));
  munmap(mapped, size);
  return verdict;
}

}  // namespace snipt_render
