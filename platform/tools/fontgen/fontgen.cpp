// fontgen: builds the character generator's image for the virtual PC-9801
// from the X11 bitmap fonts: the 16-dot JIS X 0208 face for the full-width
// codes, the 8 × 16 JIS X 0201 face for the single-byte codes and the
// half-width rows, and the PC-9801's own graphic characters, drawn here.
//
//   fontgen OUTPUT KANJI16.pcf.gz ANK8x16.pcf.gz
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine/font.h"
#include "machine/graphic_chars.h"

using namespace pc98;

namespace {

// Fills one in-memory font image and writes it to disk. Glyphs come either from FreeType, where a
// face is opened once and rendered code by code into packed one-bit cells, or from small line and
// fill routines that draw box, corner, shade and block characters. The single-byte table has to be
// filled first, because two of the half-width double-byte rows are copied out of it. The image
// starts zeroed, so a code without a glyph stays blank, and it reaches its final name only after a
// complete write.
struct Face {
    FT_Face face = nullptr;
    int ascender = 0;
};

// Selects the first charmap explicitly, since FreeType picks one by itself only when it is
// Unicode, and the codes looked up later are the font's own.
bool open_face(FT_Library lib, const char* path, Face& f) {
    if (FT_New_Face(lib, path, 0, &f.face)) return false;
    if (f.face->num_charmaps > 0) FT_Set_Charmap(f.face, f.face->charmaps[0]);
    if (f.face->num_fixed_sizes > 0) FT_Select_Size(f.face, 0);
    // FreeType metrics are in 1/64 pixel, so the shift gives whole pixels; render() measures rows
    // down from this value.
    f.ascender = (int)(f.face->size->metrics.ascender >> 6);
    return true;
}

// Renders the glyph of code into a cell of width w (8 or 16) and 16 rows,
// bytes per row = w / 8. False when the face has no such glyph.
bool render(Face& f, unsigned code, int w, uint8_t* cell) {
    // Index 0 is FreeType's missing glyph; stopping here keeps its placeholder shape out of the
    // image.
    FT_UInt gi = FT_Get_Char_Index(f.face, code);
    if (gi == 0) return false;
    if (FT_Load_Glyph(f.face, gi, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO)) return false;
    const FT_GlyphSlot g = f.face->glyph;
    const FT_Bitmap& b = g->bitmap;
    int bpr = w / 8;
    for (unsigned r = 0; r < b.rows; r++) {
        // bitmap_top counts up from the baseline while cell rows count down from the top: with
        // ascender 14 and bitmap_top 12, the first bitmap row lands in cell row 2.
        int y = f.ascender - g->bitmap_top + (int)r;
        if (y < 0 || y >= 16) continue;
        for (unsigned x = 0; x < b.width; x++) {
            if (!(b.buffer[r * b.pitch + x / 8] & (0x80 >> (x % 8)))) continue;
            int px = g->bitmap_left + (int)x;
            if (px < 0 || px >= w) continue;
            // Bits are ORed in, so the caller must pass a zeroed cell. In a 16-wide cell, px 10
            // sets 0x20 in the row's second byte.
            cell[y * bpr + px / 8] |= (uint8_t)(0x80 >> (px % 8));
        }
    }
    return true;
}

// ---- the graphic characters, drawn into an 8 × 16 cell -----------------------------
constexpr int CX = 3, CY = 7;      // where the lines of a cell cross

void dot(uint8_t* c, int x, int y) { if (x >= 0 && x < 8 && y >= 0 && y < 16) c[y] |= (uint8_t)(0x80 >> x); }
void vline(uint8_t* c, int x, int y0, int y1) { for (int y = y0; y <= y1; y++) dot(c, x, y); }
void hline(uint8_t* c, int y, int x0, int x1) { for (int x = x0; x <= x1; x++) dot(c, x, y); }

// Arms of a box-drawing character: weight 1 light, 2 heavy, 3 double.
struct Box { uint16_t u; uint8_t up, down, left, right; };
// A weight of 0 means no arm: 0x250C has only down and right, which makes a top left corner.
const Box g_boxes[] = {
    {0x2500, 0, 0, 1, 1}, {0x2501, 0, 0, 2, 2}, {0x2502, 1, 1, 0, 0}, {0x2503, 2, 2, 0, 0},
    {0x250C, 0, 1, 0, 1}, {0x250F, 0, 2, 0, 2}, {0x2510, 0, 1, 1, 0}, {0x2513, 0, 2, 2, 0},
    {0x2514, 1, 0, 0, 1}, {0x2517, 2, 0, 0, 2}, {0x2518, 1, 0, 1, 0}, {0x251B, 2, 0, 2, 0},
    {0x251C, 1, 1, 0, 1}, {0x2523, 2, 2, 0, 2}, {0x2524, 1, 1, 1, 0}, {0x252B, 2, 2, 2, 0},
    {0x252C, 0, 1, 1, 1}, {0x2533, 0, 2, 2, 2}, {0x2534, 1, 0, 1, 1}, {0x253B, 2, 0, 2, 2},
    {0x253C, 1, 1, 1, 1}, {0x254B, 2, 2, 2, 2},
    {0x2550, 0, 0, 3, 3}, {0x2551, 3, 3, 0, 0}, {0x2554, 0, 3, 0, 3}, {0x2557, 0, 3, 3, 0},
    {0x255A, 3, 0, 0, 3}, {0x255D, 3, 0, 3, 0}, {0x2560, 3, 3, 0, 3}, {0x2566, 0, 3, 3, 3},
    {0x2563, 3, 3, 3, 0}, {0x2569, 3, 0, 3, 3}, {0x256C, 3, 3, 3, 3},
};

// Light uses column 3, heavy columns 3 and 4, double columns 2 and 5 with a gap between them.
void arm_v(uint8_t* c, int w, int y0, int y1) {
    if (w == 3) { vline(c, CX - 1, y0, y1); vline(c, CX + 2, y0, y1); return; }
    vline(c, CX, y0, y1);
    if (w == 2) vline(c, CX + 1, y0, y1);
}
void arm_h(uint8_t* c, int w, int x0, int x1) {
    if (w == 3) { hline(c, CY - 1, x0, x1); hline(c, CY + 2, x0, x1); return; }
    hline(c, CY, x0, x1);
    if (w == 2) hline(c, CY + 1, x0, x1);
}

// Clears the cell before anything else, so an unknown code returns false and leaves it blank.
bool draw_graphic(uint16_t u, uint8_t* c) {
    memset(c, 0, 16);
    for (const Box& b : g_boxes) {
        if (b.u != u) continue;
        // A double arm runs on to row 9, the lower rail of a double horizontal; a heavy one stops
        // at row 8, the second row of a heavy horizontal.
        if (b.up) arm_v(c, b.up, 0, CY + (b.up == 3 ? 2 : 1));
        if (b.down) arm_v(c, b.down, CY - (b.down == 3 ? 1 : 0), 15);
        if (b.left) arm_h(c, b.left, 0, CX + (b.left == 3 ? 2 : 1));
        if (b.right) arm_h(c, b.right, CX - (b.right == 3 ? 1 : 0), 7);
        return true;
    }
    switch (u) {
    case 0x0020: return true;
    // The diagonal dot at column 4, row 8 joins the row 7 stroke, which starts at column 5, to the
    // column 3 stroke, which starts at row 9.
    case 0x256D: hline(c, CY, CX + 2, 7); dot(c, CX + 1, CY + 1); vline(c, CX, CY + 2, 15); return true;  // ╭
    case 0x256E: hline(c, CY, 0, CX - 2); dot(c, CX - 1, CY + 1); vline(c, CX, CY + 2, 15); return true;  // ╮
    case 0x2570: vline(c, CX, 0, CY - 2); dot(c, CX + 1, CY - 1); hline(c, CY, CX + 2, 7); return true;   // ╰
    case 0x256F: vline(c, CX, 0, CY - 2); dot(c, CX - 1, CY - 1); hline(c, CY, 0, CX - 2); return true;   // ╯
    case 0x2580: for (int y = 0; y < 8; y++) c[y] = 0xFF; return true;                                    // ▀
    case 0x2590: for (int y = 0; y < 16; y++) c[y] = 0x0F; return true;                                   // ▐
    case 0x2594: c[0] = c[1] = 0xFF; return true;                                                        // ▔
    // The three shades set two, four and six of each row's eight pixels, shifted on alternate
    // rows.
    case 0x2591: for (int y = 0; y < 16; y++) c[y] = (y & 1) ? 0x22 : 0x88; return true;                  // ░
    case 0x2592: for (int y = 0; y < 16; y++) c[y] = (y & 1) ? 0x55 : 0xAA; return true;                  // ▒
    case 0x2593: for (int y = 0; y < 16; y++) c[y] = (y & 1) ? 0xDD : 0x77; return true;                  // ▓
    default: break;
    }
    if (u >= 0x2581 && u <= 0x2588) {                 // lower n/8
        // 0x2581 gives n = 1 and fills rows 14 and 15; 0x2588 gives n = 8 and fills the whole
        // cell.
        int n = u - 0x2580;
        for (int y = 16 - 2 * n; y < 16; y++) c[y] = 0xFF;
        return true;
    }
    if (u >= 0x2589 && u <= 0x258F) {                 // left 7/8 .. 1/8
        int n = 8 - (u - 0x2588);
        // 0x2589 gives n = 7 and 0xFE, 0x258F gives n = 1 and 0x80; the cast drops the bits
        // shifted past the byte.
        uint8_t bits = (uint8_t)(0xFF << (8 - n));
        for (int y = 0; y < 16; y++) c[y] = bits;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: fontgen OUTPUT KANJI16.pcf.gz ANK8x16.pcf.gz\n");
        return 2;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) { fprintf(stderr, "fontgen: FreeType does not start\n"); return 1; }
    Face kanji, ank;
    if (!open_face(lib, argv[2], kanji)) { fprintf(stderr, "fontgen: cannot read %s\n", argv[2]); return 1; }
    if (!open_face(lib, argv[3], ank)) { fprintf(stderr, "fontgen: cannot read %s\n", argv[3]); return 1; }

    std::vector<uint8_t> img(FONT_IMAGE_SIZE, 0);
    memcpy(img.data(), FONT_MAGIC, 8);
    img[8] = (uint8_t)FONT_VERSION;

    // single-byte codes
    uint8_t* a = &img[FONT_HEADER];
    // Each code owns the 16 bytes at c * 16, so 0x41 starts at byte 1040 of the table.
    for (unsigned c = 0x20; c <= 0x7E; c++) render(ank, c, 8, a + c * 16);
    for (unsigned c = 0xA1; c <= 0xDF; c++) render(ank, c, 8, a + c * 16);
    for (unsigned c = 0x80; c <= 0x9F; c++) draw_graphic(ank_graphic_unicode((uint8_t)c), a + c * 16);

    // double-byte codes
    for (unsigned j1 = 0x21; j1 <= 0x7E; j1++)
        for (unsigned j2 = 0x21; j2 <= 0x7E; j2++) {
            // A double-byte glyph takes 32 bytes, two for each of its 16 rows.
            uint8_t* g = &img[FONT_KANJI_OFFSET + font_kanji_index((uint8_t)j1, (uint8_t)j2) * 32];
            if (j1 >= 0x29 && j1 <= 0x2B) {        // half-width rows: 8 wide, in the left bytes
                uint8_t cell[16] = {};
                bool have = false;
                // Row 0x29 reuses the single-byte cell of j2 itself; row 0x2A maps 0x21..0x5F to
                // 0xA1..0xDF.
                if (j1 == 0x29) have = true, memcpy(cell, a + j2 * 16, 16);
                else if (j1 == 0x2A && j2 <= 0x5F) have = true, memcpy(cell, a + (j2 - 0x21 + 0xA1) * 16, 16);
                else if (j1 == 0x2B) have = draw_graphic(half_graphic_unicode((uint8_t)j1, (uint8_t)j2), cell);
                if (have)
                    for (int r = 0; r < 16; r++) g[r * 2] = cell[r];
                continue;
            }
            render(kanji, j1 << 8 | j2, 16, g);   // codes the face lacks stay blank
        }

    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) { fprintf(stderr, "fontgen: cannot write %s\n", tmp.c_str()); return 1; }
    bool ok = fwrite(img.data(), 1, img.size(), f) == img.size();
    // fclose comes first in the test so that the file is closed even after a short write; it can
    // also report a failed flush.
    ok = fclose(f) == 0 && ok;
    // The rename is tried only after a good write, so a failed write leaves an earlier output
    // untouched.
    if (!ok || rename(tmp.c_str(), argv[1]) != 0) {
        fprintf(stderr, "fontgen: cannot write %s\n", argv[1]);
        remove(tmp.c_str());
        return 1;
    }
    FT_Done_Face(kanji.face);
    FT_Done_Face(ank.face);
    FT_Done_FreeType(lib);
    return 0;
}
