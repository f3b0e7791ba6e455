// The PC-9801's own graphic characters in the font ROM, with the Unicode
// character each stands for: the single-byte codes 80h-9Fh (block
// elements and line drawing) and the half-width line-drawing row (JIS
// 2Bh, Shift-JIS 86h 40h-9Eh). The font builder draws them from this
// table; text views (the terminal, the text dump) show them as the
// Unicode character. Half-width rows 29h and 2Ah hold the ASCII
// characters 21h-7Eh and the katakana A1h-DFh at j2 = 21h onward.
#pragma once
#include <cstdint>

namespace pc98 {

// Codes 80h-9Fh. 92h/93h are the right and left ends of a separator line
// (a vertical line with a branch to the left or right).
constexpr uint16_t ANK_GRAPHIC_UNICODE[32] = {
    0x0020, 0x2581, 0x2582, 0x2583, 0x2584, 0x2585, 0x2586, 0x2587,   // 80-87 blank, lower 1/8..7/8
    0x2588, 0x2589, 0x258A, 0x258B, 0x258C, 0x258D, 0x258E, 0x258F,   // 88-8F full, left 7/8..1/8
    0x253C, 0x2534, 0x2524, 0x251C, 0x252C, 0x2500, 0x2502, 0x2594,   // 90 ┼ 91 ┴ 92 ┤ 93 ├ 94 ┬ 95 ─ 96 │ 97 ▔
    0x250C, 0x2510, 0x2514, 0x2518, 0x256D, 0x256E, 0x2570, 0x256F,   // 98 ┌ 99 ┐ 9A └ 9B ┘ 9C ╭ 9D ╮ 9E ╰ 9F ╯
};

// Half-width line drawing, JIS 2B21h onward (Shift-JIS 8640h onward);
// 2B28h (Shift-JIS 8647h) is the one-cell horizontal line.
constexpr uint8_t HALF_GRAPHIC_ROW = 0x2B;
constexpr uint16_t HALF_GRAPHIC_UNICODE[] = {
    0x253C, 0x2534, 0x252C, 0x2524, 0x251C, 0x2594, 0x2581,           // 21-27 ┼ ┴ ┬ ┤ ├ ▔ ▁
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518,                   // 28-2D ─ │ ┌ ┐ └ ┘
    0x256D, 0x256E, 0x2570, 0x256F,                                   // 2E-31 ╭ ╮ ╰ ╯
    0x2501, 0x2503, 0x250F, 0x2513, 0x2517, 0x251B,                   // 32-37 ━ ┃ ┏ ┓ ┗ ┛
    0x2523, 0x2533, 0x252B, 0x253B, 0x254B,                           // 38-3C ┣ ┳ ┫ ┻ ╋
    0x2550, 0x2551, 0x2554, 0x2557, 0x255A, 0x255D,                   // 3D-42 ═ ║ ╔ ╗ ╚ ╝
    0x2560, 0x2566, 0x2563, 0x2569, 0x256C,                           // 43-47 ╠ ╦ ╣ ╩ ╬
    0x2588, 0x258C, 0x2590, 0x2580, 0x2584, 0x2591, 0x2592, 0x2593,   // 48-4F █ ▌ ▐ ▀ ▄ ░ ▒ ▓
};
constexpr int HALF_GRAPHIC_COUNT = sizeof HALF_GRAPHIC_UNICODE / sizeof HALF_GRAPHIC_UNICODE[0];

// The Unicode character of a single-byte graphic code (80h-9Fh), or 0.
constexpr uint16_t ank_graphic_unicode(uint8_t code) {
    return code >= 0x80 && code <= 0x9F ? ANK_GRAPHIC_UNICODE[code - 0x80] : 0;
}
// The Unicode character of a half-width line-drawing code (j1 2Bh), or 0.
constexpr uint16_t half_graphic_unicode(uint8_t j1, uint8_t j2) {
    return j1 == HALF_GRAPHIC_ROW && j2 >= 0x21 && j2 < 0x21 + HALF_GRAPHIC_COUNT
               ? HALF_GRAPHIC_UNICODE[j2 - 0x21] : 0;
}

}  // namespace pc98
