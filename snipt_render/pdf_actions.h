// What a PDF could make a viewer do on its own: the actions that run code,
// start programs, open addresses or other files (JavaScript, Launch, URI,
// GoToR, ...) and the triggers that fire them (OpenAction, AA). A document
// reaches pdfwrite's pdfmark machinery by several doors (pdfmark,
// putdeviceprops, setpagedevice, an embedded PDF), so the PDF gs made is
// read instead: every object the cross-reference table lists, up to its
// stream.
#ifndef SNIPT_SNIPT_RENDER_PDF_ACTIONS_H_
#define SNIPT_SNIPT_RENDER_PDF_ACTIONS_H_

#include <optional>
#include <string>
#include <string_view>

namespace snipt_render {

struct pdf_verdict {
  bool readable = false;  // a cross-reference table was found and followed
  std::string action;     // the first such name met ("JS"), or empty
};

// Reads the objects of `pdf`, a PDF with a classic cross-reference table.
pdf_verdict find_actions(std::string_view pdf);

// The same for the file `path`; nullopt when it cannot be read.
std::optional<pdf_verdict> find_actions_in_file(const std::string& path);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_PDF_ACTIONS_H_
