// Whole documents as strings, for the tests and the fuzz target: the input
// handed to a document in reads of chosen sizes, the output kept in memory.
#ifndef SNIPT_TEST_SUPPORT_RENDER_DOCUMENT_H_
#define SNIPT_TEST_SUPPORT_RENDER_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/build_settings.h"
#include "driver/document.h"
#include "test/support/memory_output.h"

namespace snipt {

// How many bytes, at least 1, the read at this offset of the input takes;
// more than are left takes the rest.
using read_sizes = std::function<std::size_t(std::size_t at)>;

// The whole document for one input, as one string, the input fed in reads of
// the given sizes, also after a Ctrl-Z. One memory_output serves any number
// of documents in turn.
std::string render_document(memory_output& out, const build_settings& settings, std::uint16_t seed,
                            std::string_view input, const read_sizes& reads,
                            const document_choices& choices = {});

// The same with a fresh buffer and the input in one read.
std::string render_document(const build_settings& settings, std::uint16_t seed,
                            std::string_view input, const document_choices& choices = {});

}  // namespace snipt

#endif  // SNIPT_TEST_SUPPORT_RENDER_DOCUMENT_H_
