// One document from its input: splits the input into lines as it arrives,
// in reads of any size, and lays the lines out on pages between the prolog
// and the trailer.
#ifndef SNIPT_DRIVER_DOCUMENT_H_
#define SNIPT_DRIVER_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/build_settings.h"
#include "driver/run_state.h"
#include "text/shift_jis.h"

namespace snipt {

// Where the reader stands between two reads.
struct line_reader {
  bool in_line = false;  // bytes of the current line have been read
  bool held_cr = false;  // a CR waits to see whether LF follows
  bool ended = false;    // a Ctrl-Z ended the input
  line_scanner scanner;
};

struct document {
  document(const build_settings& settings, std::uint16_t seed, output_buffer& out)
      : run(settings, seed, out) {}

  run_state run;
  line_reader reader;
};

// Writes the prolog and begins page 1.
void begin_document(document& doc);

// Takes the next piece of input. Lines end at LF, CR LF is one line end
// even when split between reads, a lone CR stays in the line, and the first
// Ctrl-Z ends the input: later input is ignored and input_ended() says so.
void feed_input(document& doc, const unsigned char* bytes, std::size_t size);
inline bool input_ended(const document& doc) { return doc.reader.ended; }

// Ends a last line without LF, ends the page in progress, writes the trailer
// and flushes the output.
void end_document(document& doc);

// The whole document for one input, as one string.
std::string render_document(const build_settings& settings, std::uint16_t seed,
                            std::string_view input);

}  // namespace snipt

#endif  // SNIPT_DRIVER_DOCUMENT_H_
