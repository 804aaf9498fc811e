// One document from its input: splits the input into lines as it arrives,
// in reads of any size, and lays the lines out on pages between the prolog
// and the trailer.
#ifndef SNIPT_DRIVER_DOCUMENT_H_
#define SNIPT_DRIVER_DOCUMENT_H_

#include <cstddef>
#include <cstdint>

#include "base/build_settings.h"
#include "base/output.h"
#include "driver/page_layout.h"
#include "postscript/line.h"
#include "postscript/paper.h"
#include "postscript/placement.h"

namespace snipt {

// Where the reader stands between two reads.
struct line_reader {
  bool in_line = false;           // bytes of the current line have been read
  bool held_cr = false;           // a CR waits to see whether LF follows
  bool ctrl_z_ends = true;        // the first Ctrl-Z ends the input
  bool ended = false;             // a Ctrl-Z ended the input
  bool text_after_end = false;    // bytes followed that Ctrl-Z in its piece
  std::uint64_t lines_ended = 0;  // the lines read to their end so far
  line_scan scan;
};

// How a document reads its text and sets its lines, beyond the build
// settings.
struct document_choices {
  // Every patch keeps the margins of the paper: a glyph whose patch would
  // come too near its far edge starts the next line (or column), which may
  // begin a new page.
  bool wrap = false;
  // Single-byte characters are drawn too, as full-width characters.
  bool full_width = false;
  // The text is Shift-JIS, where a Ctrl-Z ends it; in text decoded to it a
  // Ctrl-Z is an ordinary control byte.
  bool ctrl_z_ends = true;
  const paper* sheet = &a4_paper;
};

struct document {
  document(const build_settings& settings, std::uint16_t seed, output_buffer& out,
           const document_choices& choices = {});
  document(const document&) = delete;
  document& operator=(const document&) = delete;

  // The output, the geometry and the style templates, the generator and the
  // pen; the layout hands the pen each line's start.
  glyph_writer glyphs;
  layout_state layout;
  line_reader reader;
};

// Writes the prolog and begins page 1.
void begin_document(document& doc);

// Takes the next piece of input. Lines end at LF, CR LF is one line end
// even when split between reads, a lone CR stays in the line, and the first
// Ctrl-Z ends the input, unless the choices say otherwise: later input is
// ignored and input_ended() says so.
void feed_input(document& doc, const unsigned char* bytes, std::size_t size);
inline bool input_ended(const document& doc) { return doc.reader.ended; }
// The line, counted from 1, that the input ended in at a Ctrl-Z.
inline std::uint64_t ctrl_z_line(const document& doc) { return doc.reader.lines_ended + 1; }

// Ends a last line without LF, ends the page in progress, writes the trailer
// and flushes the output.
void end_document(document& doc);

// Ends a run that failed: flushes what is written, as it is, without the
// trailer, so that no reader takes the document for a whole one.
void abandon_document(document& doc);

}  // namespace snipt

#endif  // SNIPT_DRIVER_DOCUMENT_H_
