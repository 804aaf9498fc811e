// The paper sizes a document can be laid out for, looked up by the name
// asked for; the table is the format's (postscript/format.h).
#ifndef SNIPT_POSTSCRIPT_PAPER_H_
#define SNIPT_POSTSCRIPT_PAPER_H_

#include <string>
#include <string_view>

#include "postscript/format.h"

namespace snipt {

// The paper of this name in any case, or nullptr.
const paper* find_paper(std::string_view name);

// The names, as a usage error lists them: "a3, a4, ..., legal".
std::string paper_names();

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_PAPER_H_
