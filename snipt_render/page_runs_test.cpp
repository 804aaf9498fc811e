/*
 * Checks the cutting of a snipt document into runs of pages, from raw bytes to what one worker
 * reads. Documents are built as strings, scanned into a page_map, and the map's byte ranges are
 * cut out of the same string again, so a wrong offset shows up as wrong text. The splitting tests
 * skip the scan and use maps made by hand, where page sizes can be chosen freely. The frame check
 * is fed separately, with one sound document and many that break a single rule. Most inputs sit in
 * tables whose name field labels a failure.
 */
#include "snipt_render/page_runs.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace snipt_render {
namespace {

// A range that begins at the very end of the text is valid for substr and gives "", which is how
// an absent trailer or prolog compares equal to an empty part.
std::string slice(const std::string& text, byte_range range) {
  return text.substr(range.begin, range.size());
}

// A document in three parts, to be found again by the scan.
struct scan_case {
  // The parts are the expected result as well as the input: joined together they make the
  // document, and the scan has to cut it at the same places.
  const char* name;
  std::string prolog;
  std::vector<std::string> pages;
  std::string trailer;
  bool has_trailer;
};

std::string joined(const scan_case& c) {
  std::string text = c.prolog;
  for (const std::string& page : c.pages) text += page;
  return text + c.trailer;
}

// The byte ranges have to refer to `text` exactly as it was scanned; `how` tells which way of
// feeding it failed.
void expect_parts(const scan_case& c, const std::string& text, const page_map& map,
                  const std::string& how) {
  EXPECT_EQ(slice(text, map.prolog), c.prolog) << c.name << how;
  // An ASSERT, because the loop below indexes kept starts by page number: with fewer pages found,
  // map.page would read past page_starts. It leaves only this helper, so the caller goes on with
  // its next case. Index and page number agree only while the stride is 1, as in these short
  // documents.
  ASSERT_EQ(map.page_count(), c.pages.size()) << c.name << how;
  for (std::size_t i = 0; i < c.pages.size(); ++i)
    EXPECT_EQ(slice(text, map.page(i)), c.pages[i]) << c.name << how << " page " << i + 1;
  EXPECT_EQ(slice(text, map.trailer), c.trailer) << c.name << how;
  EXPECT_EQ(map.has_trailer, c.has_trailer) << c.name << how;
}

// These strings must stay above scan_cases, which copies them: globals of one file are initialized
// in the order of their definition.
const std::string crlf_prolog =
    "%!PS-Adobe-3.0\r\n%%Pages: (atend)\r\n%%EndComments\r\n/s /show ld\r\n";
// Used for several pages of one document although its number stays 1, since page_scan looks only
// at the start of the comment and does not read the number.
const std::string crlf_page = "%%Page: ? 1\r\nsave\r\n<3b28> s\r\nrestore\r\nshowpage\r\n";
const std::string crlf_trailer = "%%Trailer\r\n%%Pages: 2\r\n%%EOF\r\n";

// The lookalikes each miss in their own way: a leading space or "(x)" moves the comment off the
// line's start, "%%Pages" differs from "%%Page:" at its seventh byte, and "%%Trailer and more" is
// one byte longer than the key when judged, so it is not equal to it. Cases without a final line
// end rely on finish() judging the head still open.
const scan_case scan_cases[] = {
    {"CR LF lines", crlf_prolog, {crlf_page, crlf_page}, crlf_trailer, true},
    {"LF lines",
     "%!PS-Adobe-3.0\n%%EndComments\n",
     {"%%Page: ? 1\nsave\nrestore\n", "%%Page: ? 2\nsave\nrestore\n"},
     "%%Trailer\n%%Pages: 2\n%%EOF\n",
     true},
    {"CR lines", "%!PS\r", {"%%Page: 1 1\rshowpage\r"}, "%%Trailer\r%%EOF\r", true},
    {"no trailer: the last page runs to the end", crlf_prolog, {crlf_page, crlf_page}, "", false},
    {"no pages", crlf_prolog, {}, crlf_trailer, true},
    {"nothing at all", "", {}, "", false},
    {"comments that only look like pages or a trailer",
     crlf_prolog,
     {"%%Page: 1 1\r\n %%Page: 2 2\r\n(x)%%Page: 3 3\r\n%%PageBoundingBox: 0 0 1 1\r\n"
      "%%Pages: 3\r\n%%TrailerX\r\n%%Trailer and more\r\n%Page: 4 4\r\n%%Page\r\n",
      "%%Page: 2 2\r\n"},
     crlf_trailer,
     true},
    {"no page after the trailer",
     crlf_prolog,
     {crlf_page},
     "%%Trailer\r\n%%Page: 9 9\r\n%%EOF\r\n",
     true},
    {"the last line without its line end", crlf_prolog, {crlf_page, "%%Page: 2 2"}, "", false},
    {"a trailer line without its line end", crlf_prolog, {crlf_page}, "%%Trailer", true},
    {"a page comment right at the start", "", {"%%Page: 1 1\nshowpage\n"}, "%%Trailer\n", true},
};

TEST(PageScan, FindsPrologPagesAndTrailerWhateverThePieces) {
  for (const scan_case& c : scan_cases) {
    std::string text = joined(c);
    page_scan whole;
    whole.add(text);
    expect_parts(c, text, whole.finish(), " (whole)");

    page_scan bytes;
    for (char b : text) bytes.add(std::string_view(&b, 1));
    expect_parts(c, text, bytes.finish(), " (a byte at a time)");

    // Each two-piece cut is tried, including 0 and the full length, where one piece is empty. Some
    // cuts fall inside a comment, which head_ must carry over, and some between CR and LF, where
    // the LF arrives as an empty line that moves the next line's start on by one.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      page_scan two;
      two.add(std::string_view(text).substr(0, cut));
      two.add(std::string_view(text).substr(cut));
      expect_parts(c, text, two.finish(), " (cut at " + std::to_string(cut) + ")");
    }
  }
}

// A temporary file that goes when the test ends.
class temporary_file {
 public:
  explicit temporary_file(const std::string& contents) {
    const char* dir = getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/page_runs.XXXXXX";
    // mkstemp writes the final name over the X's in place, so path_ then holds the name the
    // destructor unlinks. On failure fd_ is -1, which the test has to check itself.
    fd_ = mkstemp(path_.data());
    if (fd_ >= 0) {
      // EXPECT rather than ASSERT, as ASSERT returns from the function and cannot be used in a
      // constructor.
      EXPECT_EQ(write(fd_, contents.data(), contents.size()),
                static_cast<ssize_t>(contents.size()));
      // scan_pages reads from the descriptor's current position; without going back it would meet
      // the end of the file at once and map no pages.
      lseek(fd_, 0, SEEK_SET);
    }
  }
  ~temporary_file() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// A document of two pages in snipt's frame, its lines replaced one by one.
std::string framed(const std::string& first_line, const std::string& end) {
  // `first_line` lands between the save and restore of page 1, so it is judged as a line of
  // glyphs. The fixed rest uses things the frame allows: "landscape" on one page only, two save
  // and restore pairs on a page, names and procedures, and a "(" that is ignored because it
  // follows a "%".
  return "%!PS-Adobe-3.0\r\n%%Creator: snipt\r\n/s { show } bd\r\n"
         "%%Page: ? 1\r\nlandscape\r\nsave\r\n" +
         first_line +
         "\r\n(ANK:0x41) p\r\nrestore\r\nshowpage\r\n"
         "%%Page: ? 2\r\nsave\r\n/GothicBBB-Medium-H .8 sf\r\n-0.5 2 mv <3b28> true chp st\r\n"
         "1 1 3 { dup add } for % a comment (\r\nrestore\r\nsave\r\nrestore\r\nshowpage\r\n" +
         end;
}

TEST(FrameCheck, TellsSniptsFrameFromLookalikes) {
  const std::string trailer = "%%Trailer\r\n%%Pages: 2\r\n%%EOF\r\n";
  struct frame_case {
    const char* name;
    std::string document;
    bool exact;
  };
  // Reaching words are found through their brackets and slashes: "{cvn}" is read as cvn and
  // "/setpagedevice" as setpagedevice. "(ANK:0x4)" has nine characters where a letter's code has
  // ten, so its parenthesis breaks the line. Without the last line end, "%%EOF" stays in line_ and
  // the state never reaches at_end.
  const frame_case cases[] = {
      {"snipt's", framed("gs 97 679 tr 3 rotate", trailer), true},
      {"LF lines",
       "%!PS\n%%Page: ? 1\nsave\n<3b28> s\nrestore\nshowpage\n"
       "%%Trailer\n%%Pages: 1\n%%EOF\n",
       true},
      {"a procedure, an error", framed("{ } loop nosuchoperator", trailer), true},
      {"a global change", framed("true setglobal", trailer), false},
      {"a name made at run time", framed("<736176> {cvn} exec", trailer), false},
      {"another save", framed("1 save pop", trailer), false},
      {"the page device", framed("<< >> /setpagedevice load", trailer), false},
      {"a page comment in a string", framed("(\r\n%%Page: ? 2\r\n) pop", trailer), false},
      {"a string of another form", framed("(ANK:0x4) p", trailer), false},
      {"state kept between lines",
       "%!PS\n%%Page: ? 1\n/s { pop } def\nsave\nrestore\nshowpage\n"
       "%%Trailer\n%%Pages: 1\n%%EOF\n",
       false},
      {"a line outside save and restore",
       "%!PS\n%%Page: ? 1\n<3b28> s\nshowpage\n"
       "%%Trailer\n%%Pages: 1\n%%EOF\n",
       false},
      {"a page without showpage",
       "%!PS\n%%Page: ? 1\nsave\nrestore\n%%Page: ? 2\n"
       "save\nrestore\nshowpage\n%%Trailer\n%%Pages: 2\n%%EOF\n",
       false},
      {"pages out of order",
       "%!PS\n%%Page: ? 2\nsave\nrestore\nshowpage\n"
       "%%Trailer\n%%Pages: 1\n%%EOF\n",
       false},
      {"an early trailer", framed("gs", "%%Trailer\r\n%%Pages: 2\r\n%%EOF\r\nshowpage\r\n"), false},
      {"another count", framed("gs", "%%Trailer\r\n%%Pages: 3\r\n%%EOF\r\n"), false},
      {"no trailer", framed("gs", ""), false},
      {"a last line without its end", framed("gs", "%%Trailer\r\n%%Pages: 2\r\n%%EOF"), false},
      {"a line too long", framed(std::string(5000, ' ') + "gs", trailer), false},
  };
  for (const frame_case& c : cases) {
    // In pieces of 7 bytes, so that lines and words are split.
    frame_check check;
    // The substr result is a temporary that lives until add returns, which is long enough because
    // add copies the bytes into line_.
    for (std::size_t at = 0; at < c.document.size(); at += 7) check.add(c.document.substr(at, 7));
    EXPECT_EQ(check.exact(), c.exact) << c.name;
  }
}

TEST(WorkerInput, IsADocumentOfItsOwnRun) {
  std::string text = crlf_prolog;
  for (int page = 1; page <= 5; ++page)
    text += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\r\nshowpage\r\n";
  text += crlf_trailer;
  page_scan scan;
  scan.add(text);
  page_map map = scan.finish();
  // Five pages of 23 bytes cost 115, so the cut aims at 57. Page 3 starts at 46 and page 4 at 69;
  // 46 is nearer, 11 away against 12, so the second run holds pages 3 to 5.
  std::vector<page_run> runs = split_pages(map, 2);
  ASSERT_EQ(runs.size(), 2u);
  std::string second;
  for (byte_range range : worker_input(map, runs[1])) second += slice(text, range);
  EXPECT_EQ(second, crlf_prolog +
                        "%%Page: 3 3\r\nshowpage\r\n%%Page: 4 4\r\nshowpage\r\n"
                        "%%Page: 5 5\r\nshowpage\r\n" +
                        crlf_trailer);
  EXPECT_EQ(runs[1].first_page, 3u);
}

TEST(ScanPages, ReadsALongDocumentFromADescriptor) {
  // Far more than one read's buffer, with page lines across its edges.
  std::string text = crlf_prolog;
  // The varying filler keeps the page lines from falling at a regular distance from the edges of
  // the 64 KiB buffer.
  for (int page = 1; page <= 5000; ++page)
    text += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\r\nsave\r\n" +
            std::string(static_cast<std::size_t>(page % 97), 'x') + "\r\nrestore\r\n";
  text += crlf_trailer;
  page_scan expected_scan;
  expected_scan.add(text);
  page_map expected = expected_scan.finish();
  ASSERT_EQ(expected.page_count(), 5000u);

  temporary_file file(text);
  ASSERT_GE(file.fd(), 0);
  // Starts at a value that is not success, so the 0 expected below must have been set by
  // scan_pages.
  int error = -1;
  page_map map = scan_pages(file.fd(), error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(map.page_starts, expected.page_starts);
  EXPECT_EQ(map.prolog, expected.prolog);
  EXPECT_EQ(map.trailer, expected.trailer);
  EXPECT_TRUE(map.has_trailer);
}

TEST(PageScan, KeepsSomeStartsOfAnyNumberOfPages) {
  // Pages of a line each, 8 bytes after a 5-byte prolog.
  const std::uint64_t pages = 3 * kept_page_starts + 5;
  page_scan scan;
  scan.add("%!PS\n");
  for (std::uint64_t n = 0; n < pages; ++n) scan.add("%%Page:\n");
  page_map map = scan.finish();
  EXPECT_EQ(map.pages, pages);
  EXPECT_LE(map.page_starts.size(), kept_page_starts);
  EXPECT_EQ(map.stride, 4u);
  for (std::size_t i = 0; i < map.page_starts.size(); ++i)
    ASSERT_EQ(map.page_starts[i], 5 + 8 * i * map.stride) << i;

  // Cut at kept starts, the runs still hold every page once.
  std::uint64_t next_page = 1;
  for (const page_run& run : split_pages(map, 4)) {
    EXPECT_EQ(run.first_page, next_page);
    EXPECT_EQ(run.pages.begin, 5 + 8 * (run.first_page - 1));
    next_page += run.page_count;
  }
  EXPECT_EQ(next_page, pages + 1);
}

TEST(ScanPages, GivesTheReadError) {
  // A directory can be opened for reading, but read() on it fails with EISDIR, an error that needs
  // no special setup.
  int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int error = 0;
  page_map map = scan_pages(fd, error);
  close(fd);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(map.page_count(), 0u);
}

// Pages of the given sizes after a 10-byte prolog, before a 30-byte trailer.
page_map map_of_sizes(const std::vector<std::uint64_t>& sizes) {
  // Built with stride 1, so each page has its own start. Sizes {50, 60} give starts 10 and 60 and
  // the trailer {120, 150}.
  page_map map;
  std::uint64_t at = 10;
  map.prolog = {0, at};
  for (std::uint64_t size : sizes) {
    map.page_starts.push_back(at);
    at += size;
  }
  map.pages = sizes.size();
  map.trailer = {at, at + 30};
  map.has_trailer = true;
  return map;
}

struct split_case {
  const char* name;
  std::vector<std::uint64_t> sizes;
  std::size_t workers;
  std::vector<std::size_t> run_pages;  // pages in each run, in order
  // Last and with a default, so that cases without a fixed cost can leave it out.
  std::uint64_t page_cost = 0;
};

// The lone 17 comes from a tie: 143 pages of 100 bytes put the fourth cut at 7150, halfway between
// starts 71 and 72, and the earlier one wins. With a fixed cost of 500, the twelve pages cost
// 12060 and the cut aims at 6030; four pages cost 6000, so it falls after the fourth.
const split_case split_cases[] = {
    {"equal pages share evenly", std::vector<std::uint64_t>(6, 100), 3, {2, 2, 2}},
    {"143 pages on 8 workers",
     std::vector<std::uint64_t>(143, 100),
     8,
     {18, 18, 18, 17, 18, 18, 18, 18}},
    {"more workers than pages", {50, 60, 70}, 8, {1, 1, 1}},
    {"one worker takes all", {50, 60, 70, 80, 90}, 1, {5}},
    {"no worker counts as one", {50, 60}, 0, {2}},
    {"no pages, no runs", {}, 4, {}},
    {"a long first page keeps a run to itself", {1000, 10, 10, 10, 10}, 2, {1, 4}},
    {"a long last page keeps a run to itself", {10, 10, 10, 10, 1000}, 2, {4, 1}},
    {"runs by bytes, not by pages", {300, 100, 100, 100, 100, 100, 100}, 3, {1, 3, 3}},
    // Six pages of ink, six nearly blank: by bytes alone the first run
    // gets one ink page and five blank ones' fixed cost more.
    {"a fixed cost a page evens out blank pages",
     {1000, 1000, 1000, 1000, 1000, 1000, 10, 10, 10, 10, 10, 10},
     2,
     {4, 8},
     500},
    {"without it, bytes alone",
     {1000, 1000, 1000, 1000, 1000, 1000, 10, 10, 10, 10, 10, 10},
     2,
     {3, 9}},
};

TEST(SplitPages, CutsThePagesIntoRunsOfNearlyEqualCost) {
  for (const split_case& c : split_cases) {
    page_map map = map_of_sizes(c.sizes);
    std::vector<page_run> runs = split_pages(map, c.workers, c.page_cost);
    std::vector<std::size_t> run_pages;
    for (const page_run& run : runs) run_pages.push_back(run.page_count);
    EXPECT_EQ(run_pages, c.run_pages) << c.name;

    // In order, each from where the one before ended, together all pages.
    std::size_t next_page = 1;
    std::uint64_t next_byte = map.prolog.end;
    for (const page_run& run : runs) {
      EXPECT_EQ(run.first_page, next_page) << c.name;
      EXPECT_EQ(run.pages.begin, next_byte) << c.name;
      // Indexing by page number works because these maps have stride 1.
      EXPECT_EQ(run.pages.begin, map.page_starts[run.first_page - 1]) << c.name;
      next_page += run.page_count;
      next_byte = run.pages.end;
    }
    EXPECT_EQ(next_page, c.sizes.size() + 1) << c.name;
    if (!runs.empty()) {
      EXPECT_EQ(next_byte, map.trailer.begin) << c.name;
    }
  }
}

// The quotient is rounded down, then clamped: 35 pages give 2, 1000 give 83 cut to the CPU count,
// fewer than 12 are raised to 1, and 0 CPUs count as one.
TEST(DefaultWorkers, OneADozenPagesUpToTheOnlineCpus) {
  struct {
    std::size_t cpus;
    std::uint64_t pages;
    std::size_t workers;
  } cases[] = {
      {15, 0, 1},  {15, 11, 1},    {15, 12, 1},  {15, 35, 2},
      {15, 36, 3}, {15, 1000, 15}, {4, 1000, 4}, {0, 1000, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(default_workers(c.cpus, c.pages), c.workers) << c.cpus << " CPUs, " << c.pages;
}

}  // namespace
}  // namespace snipt_render
