// The single-byte characters as the double-byte characters they stand for
// when they are drawn too (-f): printable ASCII as its full-width form in
// JIS X 0208, half-width katakana as full-width katakana, a following sound
// mark joined into one character. Nothing here writes output.
#ifndef SNIPT_TEXT_FULL_WIDTH_H_
#define SNIPT_TEXT_FULL_WIDTH_H_

#include <cstdint>

namespace snipt {

namespace full_width_detail {

// JIS X 0208 has no full-width apostrophe or quotation mark (CP932 puts
// them among the IBM extensions, which the fonts lack): the closing single
// and double quotation marks stand in. Backslash and tilde are the
// full-width reverse solidus and the wave dash.
inline constexpr std::uint16_t of_ascii[0x7F - 0x21] = {
    0x212A, 0x2149, 0x2174, 0x2170, 0x2173, 0x2175, 0x2147, 0x214A, 0x214B, 0x2176,  // !"#$%&'()*
    0x215C, 0x2124, 0x215D, 0x2125, 0x213F,                                          // +,-./
    0x2330, 0x2331, 0x2332, 0x2333, 0x2334, 0x2335, 0x2336, 0x2337, 0x2338, 0x2339,  // 0-9
    0x2127, 0x2128, 0x2163, 0x2161, 0x2164, 0x2129, 0x2177,                          // :;<=>?@
    0x2341, 0x2342, 0x2343, 0x2344, 0x2345, 0x2346, 0x2347, 0x2348, 0x2349, 0x234A,  // A-J
    0x234B, 0x234C, 0x234D, 0x234E, 0x234F, 0x2350, 0x2351, 0x2352, 0x2353, 0x2354,  // K-T
    0x2355, 0x2356, 0x2357, 0x2358, 0x2359, 0x235A,                                  // U-Z
    0x214E, 0x2140, 0x214F, 0x2130, 0x2132, 0x212E,                                  // [\]^_`
    0x2361, 0x2362, 0x2363, 0x2364, 0x2365, 0x2366, 0x2367, 0x2368, 0x2369, 0x236A,  // a-j
    0x236B, 0x236C, 0x236D, 0x236E, 0x236F, 0x2370, 0x2371, 0x2372, 0x2373, 0x2374,  // k-t
    0x2375, 0x2376, 0x2377, 0x2378, 0x2379, 0x237A,                                  // u-z
    0x2150, 0x2143, 0x2151, 0x2141,                                                  // {|}~
};

// 0xA1 to 0xDF in JIS X 0201 order: punctuation, the small kana, the
// prolonged sound mark, the kana of the syllabary, and the two sound marks.
inline constexpr std::uint16_t of_kana[0xE0 - 0xA1] = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572,                  // ｡｢｣､･ｦ
    0x2521, 0x2523, 0x2525, 0x2527, 0x2529, 0x2563, 0x2565, 0x2567,  // ｧｨｩｪｫｬｭｮ
    0x2543, 0x213C,                                                  // ｯｰ
    0x2522, 0x2524, 0x2526, 0x2528, 0x252A,                          // ｱｲｳｴｵ
    0x252B, 0x252D, 0x252F, 0x2531, 0x2533,                          // ｶｷｸｹｺ
    0x2535, 0x2537, 0x2539, 0x253B, 0x253D,                          // ｻｼｽｾｿ
    0x253F, 0x2541, 0x2544, 0x2546, 0x2548,                          // ﾀﾁﾂﾃﾄ
    0x254A, 0x254B, 0x254C, 0x254D, 0x254E,                          // ﾅﾆﾇﾈﾉ
    0x254F, 0x2552, 0x2555, 0x2558, 0x255B,                          // ﾊﾋﾌﾍﾎ
    0x255E, 0x255F, 0x2560, 0x2561, 0x2562,                          // ﾏﾐﾑﾒﾓ
    0x2564, 0x2566, 0x2568,                                          // ﾔﾕﾖ
    0x2569, 0x256A, 0x256B, 0x256C, 0x256D,                          // ﾗﾘﾙﾚﾛ
    0x256F, 0x2573, 0x212B, 0x212C,                                  // ﾜﾝﾞﾟ
};

inline constexpr unsigned voiced_mark = 0xDE;       // ﾞ
inline constexpr unsigned semi_voiced_mark = 0xDF;  // ﾟ

}  // namespace full_width_detail

// The JIS code of a printable ASCII character (0x21 to 0x7E) or a half-width
// katakana (0xA1 to 0xDF), drawn as a full-width character; 0 for any other
// byte.
constexpr std::uint16_t full_width_code(unsigned ch) {
  if (ch >= 0x21 && ch <= 0x7E) return full_width_detail::of_ascii[ch - 0x21];
  if (ch >= 0xA1 && ch <= 0xDF) return full_width_detail::of_kana[ch - 0xA1];
  return 0;
}

// Whether a half-width katakana can take a sound mark: ｳ, ｶ to ﾄ and ﾊ to
// ﾎ take ﾞ, ﾊ to ﾎ take ﾟ as well.
constexpr bool takes_sound_mark(unsigned ch) {
  return ch == 0xB3 || (ch >= 0xB6 && ch <= 0xC4) || (ch >= 0xCA && ch <= 0xCE);
}

// The full-width kana that a half-width one and the sound mark after it
// make together (ｶﾞ is ガ, ﾊﾟ is パ), or 0 when JIS X 0208 has no such kana
// (ｷﾟ): then the two are drawn one by one.
constexpr std::uint16_t joined_kana(unsigned kana, unsigned mark) {
  using namespace full_width_detail;
  if (kana == 0xB3) return mark == voiced_mark ? 0x2574 : 0;  // ヴ
  const bool ha_row = kana >= 0xCA && kana <= 0xCE;
  if (mark == voiced_mark && takes_sound_mark(kana)) return full_width_code(kana) + 1;
  if (mark == semi_voiced_mark && ha_row) return full_width_code(kana) + 2;
  return 0;
}

}  // namespace snipt

#endif  // SNIPT_TEXT_FULL_WIDTH_H_
