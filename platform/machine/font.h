// The character generator's font ROM image: 8 × 16 ANK glyphs and 16 × 16
// JIS X 0208 glyphs (with the PC-9801's own graphic characters), made by
// the build's font builder. Loaded on first use from the machine's
// configuration (`Config::font_path`), else the environment variable
// PC98_FONT, else the image the build made. Without an image every glyph
// is a blank box; nothing fails.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc98 {

// Image layout: a 16-byte header ("PC98FONT", then the version as a 32-bit
// little-endian number and four zero bytes), 256 ANK glyphs of 16 bytes
// (top row first, bit 7 leftmost), then the 16 × 16 glyphs of the codes
// j1 20h-7Fh × j2 20h-7Fh, 32 bytes each (per row the left byte, then the
// right byte), j1 major.
constexpr char FONT_MAGIC[8] = {'P', 'C', '9', '8', 'F', 'O', 'N', 'T'};
constexpr uint32_t FONT_VERSION = 1;
constexpr size_t FONT_HEADER = 16;
constexpr size_t FONT_ANK_SIZE = 256 * 16;
constexpr size_t FONT_KANJI_OFFSET = FONT_HEADER + FONT_ANK_SIZE;
constexpr size_t FONT_KANJI_SIZE = 96 * 96 * 32;
constexpr size_t FONT_IMAGE_SIZE = FONT_KANJI_OFFSET + FONT_KANJI_SIZE;
inline size_t font_kanji_index(uint8_t j1, uint8_t j2) {
    return (size_t)(j1 - 0x20) * 96 + (size_t)(j2 - 0x20);
}

// 8 × 16 glyph of a single-byte code: 16 bytes.
const uint8_t* font_ank(uint8_t code);
// 16 × 16 glyph of the JIS code j1 j2 (21h-7Eh each): 32 bytes. The
// half-width rows j1 29h-2Bh are 8 wide, in the left bytes. Codes outside
// the table give an empty glyph.
const uint8_t* font_kanji(uint8_t j1, uint8_t j2);
// True when an image was found and read (for messages and tests).
bool font_loaded();
// Path of the image in use, or the path that was tried.
const char* font_path();

}  // namespace pc98
