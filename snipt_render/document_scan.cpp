// What snipt-render learns about a document from its bytes.
#include "snipt_render/document_scan.h"

#include "postscript/format.h"

namespace snipt_render {
namespace {

namespace format = snipt::format;

// The header ends at "%%EndComments", at the first line that is no comment,
// or after this many bytes, whichever comes first.
constexpr std::size_t header_limit = 64 * 1024;
// The window has to hold the last three lines with their line ends, or ends_with_trailer cannot
// recognise them.
constexpr std::size_t tail_size = 256;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The last line of `text`, which must end with CR LF or LF, taken off it.
std::optional<std::string_view> pop_line(std::string_view& text) {
  std::string_view body;
  if (text.ends_with("\r\n")) {
    body = text.substr(0, text.size() - 2);
  } else if (text.ends_with("\n")) {
    body = text.substr(0, text.size() - 1);
  } else {
    return std::nullopt;
  }
  // The line end before the popped line stays in `text`, so the next call finds it: "a\nb\r\n"
  // gives "b" and leaves "a\n".
  std::size_t start = body.find_last_of("\r\n");
  start = start == std::string_view::npos ? 0 : start + 1;
  text = body.substr(0, start);
  return body.substr(start);
}

bool at_line_start(std::string_view before) {
  return before.empty() || before.back() == '\n' || before.back() == '\r';
}

}  // namespace

// A mismatch in the bytes at hand decides at once. A beginning that matches but is too short asks
// for more, unless the input has ended.
document_start classify_start(std::string_view first_bytes, bool at_end) {
  if (first_bytes.empty()) return at_end ? document_start::empty : document_start::too_short;
  std::string_view magic = format::postscript_magic;
  std::size_t n = first_bytes.size() < magic.size() ? first_bytes.size() : magic.size();
  if (first_bytes.substr(0, n) != magic.substr(0, n)) return document_start::not_postscript;
  if (n < magic.size()) return at_end ? document_start::not_postscript : document_start::too_short;
  return document_start::postscript;
}

// The last usable value wins. One that does not start with 1 to 9, such as a deferred count,
// leaves an earlier one in place.
std::optional<std::uint64_t> declared_pages(std::string_view text) {
  std::optional<std::uint64_t> found;
  std::string_view key = format::pages_key;
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    if (!at_line_start(text.substr(0, at))) continue;
    std::size_t i = at + key.size();
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || text[i] < '1' || text[i] > '9') continue;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    // Nine digits at most keep the value below 10^9.
    while (i < text.size() && is_digit(text[i]) && digits < 9) {
      value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
      ++i;
      ++digits;
    }
    found = value;
  }
  return found;
}

void document_scan::scan_header_line(std::string_view line) {
  // The line feed of a CR LF leaves an empty line behind.
  if (line.empty()) return;
  if (line.starts_with(format::end_comments_line) || !line.starts_with("%")) {
    in_header_ = false;
    return;
  }
  std::string_view key = format::pages_key;
  if (line.starts_with(key)) {
    std::string_view value = line.substr(key.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // Assigned each time, so the last such line in the header decides.
    promises_trailer_ = value.starts_with(format::pages_at_end);
  }
  if (line == format::creator_line) made_by_snipt_ = true;
}

// Pieces may be cut anywhere: `line_` carries an unfinished header line over to the next call, and
// `tail_` keeps the last 256 bytes seen.
void document_scan::add(std::string_view bytes) {
  for (std::size_t i = 0; in_header_ && i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\n' || c == '\r') {
      scan_header_line(line_);
      line_.clear();
    } else if (line_.size() < header_limit) {
      line_ += c;
    } else {
      in_header_ = false;
    }
  }
  if (!in_header_) line_.clear();
  if (bytes.size() >= tail_size) {
    tail_.assign(bytes.substr(bytes.size() - tail_size));
  } else {
    tail_ += bytes;
    // With 200 bytes held and 100 added, the oldest 44 go.
    if (tail_.size() > tail_size) tail_.erase(0, tail_.size() - tail_size);
  }
}

bool document_scan::ends_with_trailer() const {
  std::string_view text = tail_;
  // Lines come off the end, so the order here is the reverse of the order in the document.
  auto eof = pop_line(text);
  auto pages = pop_line(text);
  auto trailer = pop_line(text);
  if (!eof || !pages || !trailer) return false;
  std::string_view key = format::pages_key;
  if (*eof != format::eof_line || *trailer != format::trailer_line || !pages->starts_with(key) ||
      !pages->substr(key.size()).starts_with(' ')) {
    return false;
  }
  // Exactly one space, then digits up to the line's end. The test above makes sure of that space,
  // so the offset stays within the line.
  std::string_view number = pages->substr(key.size() + 1);
  if (number.empty()) return false;
  for (char c : number)
    if (!is_digit(c)) return false;
  return true;
}

}  // namespace snipt_render
