// A plain port of the filter for the benchmark's baseline, not shipped: the
// same document as the programs, read with getchar and written one printf a
// line, through stdio's default buffering. The benchmark checks that its
// output is byte for byte that of snipt_seeded before it times the two.
// printf_port SEED VERTICAL_WRITING PORTRAIT_PAGE < in > out
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each is printed through "%s\r\n", so the percent signs here are literal and not doubled. run()
// finds the "%%EndComments" entry by its exact text.
const char* const prolog_lines[] = {
    "%!PS-Adobe-3.0",
    "%%Title: (stdin)",
    "%%Creator: snipt",
    "%%Pages: (atend)",
    "%%EndComments",
    "%%BeginProcSet",
    "/bd { bind def } bind def",
    "/ld { load def } bd",
    "/c  /copy ld",
    "/e  /exch ld",
    "/p  /pop ld",
    "/s  /show ld",
    "/lw /setlinewidth ld",
    "/sg /setgray ld",
    "/st /stroke ld",
    "/np /newpath ld",
    "/cp /closepath ld",
    "/crp /currentpoint ld",
    "/chp /charpath ld",
    "/ro /rotate ld",
    "/tr /translate ld",
    "/gs /gsave ld",
    "/gr /grestore ld",
    "/ej /showpage ld",
    "/mm { 72 mul 25.4 div } bd",
    "/cm { 72 mul 2.54 div } bd",
    "/mv { transform round exch round exch itransform moveto } bd",
    "/ln { transform round exch round exch itransform lineto } bd",
    "/rm { exch crp 4 1 roll add 3 1 roll add mv } bd",
    "/rl { exch crp 4 1 roll add 3 1 roll add ln } bd",
    "/sf { exch findfont exch scalefont setfont } bd",
    "/mf { exch findfont exch makefont setfont } bd",
    "/box { np 4 c p p mv 4 c p e ln p 2 c ln e p e p ln cp } bd",
    "/line { np 4 c p p mv ln p p } bd",
    "/paperwidth 210 mm def",
    "/paperheight 297 mm def",
    "/landscape { 90 ro 0 paperwidth neg tr } bd",
    "%%EndProcSet",
};

// What a style line's conversions take: the start point, the code, or both
// in that order.
enum arguments { none, point, code, point_and_code };

// The format goes to printf as it stands, so takes must name exactly the conversions in it: %s for
// the start point, %x for the code. A mismatch is undefined behaviour.
struct style_line {
  const char* format;
  arguments takes;
};

// Each variant ends with an entry whose format is null.
const style_line variants[8][10] = {
    {{"clippath 0.5 sg fill\r\n", none},
     {"%s mv\r\n", point},
     {"0 sg 0.05 lw <%x> true chp st\r\n", code},
     {"%s mv\r\n", point},
     {"1 sg <%x> s\r\n", code},
     {nullptr, none}},
    {{"%s mv\r\n", point},
     {"0.3 sg 0.15 lw <%x> true chp st\r\n", code},
     {"%s mv\r\n", point},
     {"-.04 .04 rm\r\n", none},
     {"0 sg 0.08 lw <%x> true chp st\r\n", code},
     {"%s mv\r\n", point},
     {"-.04 .04 rm\r\n", none},
     {"1 sg <%x> s\r\n", code},
     {nullptr, none}},
    {{"clippath 0.8 sg fill\r\n", none},
     {"2 -1.8 mv 0 -1.8 2 0 180 arc 0.05 lw 0 sg st\r\n", none},
     {"2 -1.8 mv 0 -1.8 2 0 180 arc 0.03 lw 0 sg st\r\n", none},
     {"1.6 -1.8 mv 0 -1.8 1.6 0 180 arc 0.05 lw 0 sg st\r\n", none},
     {"1.6 -1.8 mv 0 -1.8 1.6 0 180 arc 0.03 lw 0 sg st\r\n", none},
     {"%s mv\r\n", point},
     {"0 sg 0.05 lw <%x> true chp st\r\n", code},
     {"%s mv\r\n", point},
     {"1 sg <%x> s\r\n", code},
     {nullptr, none}},
    {{"%s mv\r\n", point},
     {"0 sg 0.02 lw <%x> true chp st\r\n", code},
     {"%s mv\r\n", point},
     {"0 sg <%x> s\r\n", code},
     {nullptr, none}},
    {{"%s mv\r\n", point},
     {"0 sg 0.03 lw <%x> true chp st\r\n", code},
     {"%s mv\r\n", point},
     {"1 sg <%x> s\r\n", code},
     {nullptr, none}},
    {{".08 lw\r\n", none},
     {"-.6 .02 .6 {\r\n", none},
     {"dup np -.6 mv 0 1.2 rl .6 add 1.2 div sg st\r\n", none},
     {"} for\r\n", none},
     {"%s mv\r\n", point},
     {"0 sg 0.05 lw <%x> true chp st\r\n", code},
     {"%s mv\r\n", point},
     {"1 sg <%x> s\r\n", code},
     {nullptr, none}},
    {{"%s mv 0 sg <%x> s\r\n", point_and_code},
     {"%s mv 0 sg 0.05 lw <%x> true chp st\r\n", point_and_code},
     {"%s mv 1 sg 0.03 lw <%x> true chp st\r\n", point_and_code},
     {"%s mv 0 sg 0.01 lw <%x> true chp st\r\n", point_and_code},
     {"%s mv 0 sg <%x> s\r\n", point_and_code},
     {nullptr, none}},
    {{"0 sg .08 lw\r\n", none},
     {"-.6 .02 .6 {\r\n", none},
     {"np -.6 mv 0 1.2 rl st\r\n", none},
     {"} for\r\n", none},
     {"%s mv\r\n", point},
     {"0 sg 0.05 lw <%x> true chp st\r\n", code},
     {"%s mv\r\n", point},
     {"1 sg <%x> s\r\n", code},
     {nullptr, none}},
};

// run() splits the input into lines, scan() turns their bytes into glyphs and markers, and
// end_line() moves the pen on. Origin and pen mean nothing until begin_page() has set them, so
// run() calls it before it reads a byte.
struct port {
  int vertical = 0;
  int portrait = 1;
  std::uint32_t state = 1;
  long page = 0;
  int line_on_page = 0;
  long origin_x = 0;
  long origin_y = 0;
  long pen_x = 0;
  long pen_y = 0;
  // The line scanner.
  unsigned pending_lead = 0;
  bool stopped = false;

  // The state is carried from call to call, so adding, dropping or reordering a draw changes
  // everything after it. From state 1 the new state is 2745024, and its bits 16 to 30 give 41.
  int draw() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
  }

  void begin_page() {
    line_on_page = 1;
    ++page;
    std::printf("%%%%Page: ? %ld\r\n", page);
    if (portrait == 0) {
      std::printf("landscape\r\n");
      origin_x = vertical == 0 ? 30 : 727;
      origin_y = 500;
    } else if (vertical == 0) {
      origin_x = 70;
      origin_y = 680;
    } else {
      origin_x = 480;
      origin_y = 700;
    }
    pen_x = origin_x;
    pen_y = origin_y;
  }

  // The count is compared as it was before the increment. Upright and horizontal, lines sit at y
  // 680, 590 and so on down to 140; ending the seventh finds 7 >= 7 and starts a page, which sets
  // the count back to 1.
  void next_line() {
    int finished = line_on_page++;
    // Upright, seven lines or six columns; turned, six lines or eight columns.
    const int lines = portrait != 0 ? (vertical == 0 ? 7 : 6) : (vertical == 0 ? 6 : 8);
    if (finished >= lines) {
      std::printf("showpage\r\n");
      begin_page();
    } else if (vertical == 0) {
      pen_x = origin_x;
      pen_y -= 90;
    } else {
      pen_x -= 90;
      pen_y = origin_y;
    }
  }

  void place_glyph(unsigned jis) {
    // r is 0 to 6: 0, 1 and 2 all give size 10, and 3 to 6 give 30 to 60.
    int r = draw() % 7;
    int size = r >= 3 ? 10 * r : 10;
    std::printf("gs\r\n");
    if (vertical == 0) {
      // Drawn in statements of their own, since the order in which a call's arguments are
      // evaluated is unspecified. The shift across the line is drawn first here, the one along it
      // second; the vertical branch keeps that order with x and y exchanged.
      int a = draw() % 6;
      int b = draw() % 4;
      std::printf("%ld %ld tr\r\n", pen_x + size / 2 + b, pen_y + a - 3);
    } else {
      int a = draw() % 4;
      int b = draw() % 6;
      std::printf("%ld %ld tr\r\n", pen_x + b - 3, pen_y - a - size / 2);
    }
    std::printf("%d rotate\r\n", draw() % 8 - 4);
    int d = size / 10;
    int o = d / 2;
    int c[8];
    // At size 10, d is 1 and all eight values are 0, but the draws still have to be taken to keep
    // the sequence in step.
    for (int& v : c) v = draw() % d;
    // Corner coordinates around the glyph's centre; the division truncates toward zero. For size
    // 60, d is 6 and o is 3, so out gives -28 to -31 and in gives 28 to 31.
    auto out = [&](int v) { return (o - v - size) / 2; };
    auto in = [&](int v) { return (v - o + size) / 2; };
    // The corners go lower left, lower right, upper right, upper left. In each pair the value
    // drawn later is x, so the indexes must not be sorted.
    std::printf("np %d %d mv %d %d ln %d %d ln %d %d ln cp clip\r\n", out(c[1]), out(c[0]),
                in(c[7]), out(c[6]), in(c[5]), in(c[4]), out(c[3]), in(c[2]));
    char letter = vertical == 0 ? 'H' : 'V';
    // Only size 10 comes here. It takes no style draw, so a small glyph uses 13 draws and a larger
    // one 14.
    if (size < 20) {
      std::printf("%s mv\r\n", vertical == 0 ? "-5 -3.8" : "0 5");
      std::printf("/Ryumin-Light-%c %d sf\r\n", letter, size);
      std::printf("<%x> s\r\n", jis);
    } else {
      std::printf("%d %d scale\r\n", size, size);
      std::printf("/GothicBBB-Medium-%c .8 sf\r\n", letter);
      std::printf("clippath 0.3 sg 0 lw st\r\n");
      const char* start = vertical == 0 ? "-.4 -.3" : "0 .4";
      // The style is drawn once, in the loop's initialiser, after the corners and before the step.
      for (const style_line* l = variants[draw() % 8]; l->format != nullptr; ++l) {
        switch (l->takes) {
          case none:
            std::printf("%s", l->format);
            break;
          case point:
            std::printf(l->format, start);
            break;
          case code:
            std::printf(l->format, jis);
            break;
          case point_and_code:
            std::printf(l->format, start, jis);
            break;
        }
      }
    }
    std::printf("gr\r\n\r\n");
    // The advance grows with the size: 13 to 22 for size 10, 80 to 89 for size 60.
    int step = draw() % 10 + size / 3 + size;
    if (vertical == 0) {
      pen_x += step;
    } else {
      pen_y -= step;
    }
  }

  // Each lead covers two rows of 94 codes, and the trail picks the row. For 0x88 0x9F, hi becomes
  // 0x2F and lo 0x9E; that is the second row, so the result is 0x3021.
  static unsigned sjis_to_jis(unsigned lead, unsigned trail) {
    unsigned hi = lead <= 0x9F ? lead - 0x71u : lead - 0xB1u;
    hi = 2 * hi + 1;
    unsigned lo = trail;
    // Closes the gap at 0x7F, which is no trail byte: 0x7E ends as 0x5F and 0x80 as 0x60.
    if (lo > 0x7F) --lo;
    if (lo >= 0x9E) {
      lo -= 0x7D;
      ++hi;
    } else {
      lo -= 0x1F;
    }
    // A trail of 0 makes lo wrap below zero, and the unsigned sum wraps back: 0x88 with 0 gives
    // 0x2EE1.
    return ((hi % 256) * 256 + lo) & 0xFFFFu;
  }

  void begin_line() {
    pending_lead = 0;
    stopped = false;
    std::printf("save\r\n");
  }

  void scan(unsigned c) {
    if (stopped) return;
    if (pending_lead != 0) {
      // Whatever byte follows a lead is its trail, even a zero, which completes the glyph and then
      // also stops the line.
      place_glyph(sjis_to_jis(pending_lead, c));
      pending_lead = 0;
      if (c == 0) stopped = true;
    } else if (c == 0) {
      stopped = true;
    } else if ((c >= 0x80 && c <= 0x9F) || c >= 0xE0) {
      pending_lead = c;
    } else {
      // The PostScript pushes a string and pops it again, so nothing is drawn and the pen stays.
      std::printf("(ANK:0x%02x) p\r\n", c);
    }
  }

  void end_line() {
    // A lead left at the line's end becomes a glyph with trail 0. This comes before the restore,
    // so that the glyph falls inside the line's save.
    if (pending_lead != 0) place_glyph(sjis_to_jis(pending_lead, 0));
    pending_lead = 0;
    std::printf("restore\r\n");
    next_line();
  }

  void run() {
    for (const char* line : prolog_lines) {
      if (portrait == 0 && std::strcmp(line, "%%EndComments") == 0) {
        std::printf("%%%%Orientation: Landscape\r\n");
      }
      std::printf("%s\r\n", line);
    }
    begin_page();
    bool in_line = false;
    // A carriage return waits for the next byte: before a line feed it is dropped, otherwise it is
    // scanned as text. It is held only while a line is open, so end_line() below always has its
    // save.
    bool held_cr = false;
    for (int c; (c = std::getchar()) != EOF;) {
      if (held_cr) {
        held_cr = false;
        if (c == '\n') {
          end_line();
          in_line = false;
          continue;
        }
        scan('\r');
      }
      // Tested after a held carriage return has been scanned; the open line is still closed below.
      if (c == 0x1A) break;
      // Opened only when a byte arrives, so empty input, or input ending in a line feed, leaves no
      // extra save and restore.
      if (!in_line) {
        begin_line();
        in_line = true;
      }
      if (c == '\n') {
        end_line();
        in_line = false;
      } else if (c == '\r') {
        held_cr = true;
      } else {
        scan(static_cast<unsigned>(c));
      }
    }
    // Has to precede end_line(), because the carriage return may be the trail of a pending lead.
    if (held_cr) scan('\r');
    if (in_line) end_line();
    // Closes the last page even if it is blank: seven upright horizontal lines already began page
    // 2, and the trailer then says 2.
    std::printf("showpage\r\n");
    std::printf("%%%%Trailer\r\n%%%%Pages: %ld\r\n%%%%EOF\r\n", page);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: printf_port SEED VERTICAL_WRITING PORTRAIT_PAGE\n");
    return 2;
  }
  port p;
  // Keeps the low 16 bits, so 65537 seeds like 1.
  p.state = static_cast<std::uint32_t>(std::atoi(argv[1]) & 0xFFFF);
  p.vertical = std::atoi(argv[2]);
  p.portrait = std::atoi(argv[3]);
  p.run();
  return std::fflush(stdout) == 0 ? 0 : 1;
}
