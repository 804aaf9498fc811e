// The paper sizes a document can be laid out for, A4 by default.
#ifndef SNIPT_POSTSCRIPT_PAPER_H_
#define SNIPT_POSTSCRIPT_PAPER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace snipt {

struct paper {
  std::string_view name;         // as it is asked for: "a4"
  std::string_view media_name;   // in %%DocumentMedia: "A4"
  std::string_view width_text;   // paperwidth in the prolog: "210 mm"
  std::string_view height_text;  // paperheight
  double width;                  // upright, in points
  double height;
};

namespace paper_detail {
constexpr double mm(double millimetres) { return millimetres * 72 / 25.4; }
}  // namespace paper_detail

// B4 and B5 are JIS B, as Japanese paper is cut.
inline constexpr paper papers[] = {
    {"a3", "A3", "297 mm", "420 mm", paper_detail::mm(297), paper_detail::mm(420)},
    {"a4", "A4", "210 mm", "297 mm", paper_detail::mm(210), paper_detail::mm(297)},
    {"a5", "A5", "148 mm", "210 mm", paper_detail::mm(148), paper_detail::mm(210)},
    {"b4", "B4", "257 mm", "364 mm", paper_detail::mm(257), paper_detail::mm(364)},
    {"b5", "B5", "182 mm", "257 mm", paper_detail::mm(182), paper_detail::mm(257)},
    {"letter", "Letter", "612", "792", 612, 792},
    {"legal", "Legal", "612", "1008", 612, 1008},
};

inline constexpr const paper& a4_paper = papers[1];

// A length to the nearest whole point.
constexpr std::int64_t rounded_points(double points) {
  return static_cast<std::int64_t>(points + 0.5);
}

// The paper of this name in any case, or nullptr.
const paper* find_paper(std::string_view name);

// The names, as a usage error lists them: "a3, a4, ..., legal".
std::string paper_names();

}  // namespace snipt

#endif  // SNIPT_POSTSCRIPT_PAPER_H_
