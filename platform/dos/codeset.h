// Text between the DOS side's Shift-JIS and the host's codesets, and the
// JIS row and cell of a Shift-JIS character (the font's and text VRAM's
// codes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc98 {

// All of in from one codeset to another (iconv; CP932 is also tried as
// SHIFT_JIS, for hosts that know only that name). False at the first
// character that does not convert, with its byte offset in *bad_at, or when
// the host cannot convert between the two at all (*bad_at = npos).
bool codeset_convert(const char* to, const char* from, const std::string& in, std::string& out,
                     size_t* bad_at = nullptr);

// The same, going on past what does not convert: such a byte becomes '?'
// (and the rest of a broken UTF-8 sequence is skipped). An incomplete
// sequence at the end is left in *rest when given, for the next call. When
// the host cannot convert at all, the text comes back as it was.
std::string codeset_convert_lenient(const char* to, const char* from, const std::string& in,
                                    std::string* rest = nullptr);

// The JIS row and cell of a two-byte Shift-JIS character, and back.
inline void sjis_to_jis(uint8_t s1, uint8_t s2, uint8_t& j1, uint8_t& j2) {
    unsigned c1 = s1, c2 = s2;
    c1 -= c1 <= 0x9F ? 0x71 : 0xB1;
    c1 = c1 * 2 + 1;
    if (c2 > 0x7F) c2 -= 1;
    if (c2 >= 0x9E) { c2 -= 0x7D; c1 += 1; } else { c2 -= 0x1F; }
    j1 = (uint8_t)c1, j2 = (uint8_t)c2;
}

inline void jis_to_sjis(uint8_t j1, uint8_t j2, uint8_t& s1, uint8_t& s2) {
    s1 = (uint8_t)((j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0));
    s2 = (uint8_t)(j1 & 1 ? j2 + (j2 <= 0x5F ? 0x1F : 0x20) : j2 + 0x7E);
}

}  // namespace pc98
