// Characters drawn on the graphics planes from the font. A program draws a
// title by reading a glyph through the character generator and writing its
// rows through the graphic charger. The machine notes the code when the CG
// goes back to code access, takes the first charger write after it as the
// glyph's top-left byte and the charger's tiles as its colour, and keeps it
// for the text cell it falls on until other writes touch its bytes. The
// terminal front end, which has no pixels to show it with, prints these.
//
// A glyph that other writes cover is kept aside with a hash of its bytes as
// they were just before: a window saves the pixels under it and puts them
// back when it closes, and when the bytes under the glyph are the same
// again, the glyph shows again.
#include <cstring>

#include "machine/machine.h"

namespace pc98 {

namespace {

constexpr int ROWS = 30, COLS = 80;

// Adds d to the cover count of the bytes of pixel rows y0..y1 - 1 of a
// glyph's box at byte column xb (3 bytes a row, cut at the screen's edges).
void cover_rows(Video& v, int page, int xb, int y0, int y1, int d) {
    if (y0 < 0) y0 = 0;
    if (y1 > 400) y1 = 400;
    int nb = 80 - xb < 3 ? 80 - xb : 3;
    for (int y = y0; y < y1; y++) {
        uint8_t* c = &v.glyph_cover[page][y * 80 + xb];
        for (int b = 0; b < nb; b++)
            c[b] = (uint8_t)(d > 0 ? c[b] + (c[b] != 255) : c[b] - (c[b] != 0));
    }
}

// Adds d to the cover count of the glyph's bytes (16 rows, 3 bytes a row).
void cover(Video& v, int page, const GlyphCell& g, int d) { cover_rows(v, page, g.xb, g.y, g.y + 16, d); }

// A hash of the glyph's bytes (16 rows, 3 bytes a row) in every plane: per
// pixel row, blue and red mixed into one lane and green and intensity into
// another, two multiplies a row (not one a byte, a chain of twelve a row).
uint64_t box_hash(const Video& v, int page, const GlyphCell& g) {
    uint64_t h0 = 1469598103934665603ull, h1 = 0x243F6A8885A308D3ull;
    int y0 = g.y < 0 ? 0 : g.y, y1 = g.y + 16 > 400 ? 400 : g.y + 16;
    int nb = 80 - g.xb < 3 ? 80 - g.xb : 3;
    for (int y = y0; y < y1; y++) {
        uint64_t r[4];
        for (int p = 0; p < 4; p++) {
            const uint8_t* q = &v.planes[page][p][y * 80 + g.xb];
            r[p] = nb == 3 ? (uint64_t)(q[0] | q[1] << 8 | q[2] << 16) : nb == 2 ? (uint64_t)(q[0] | q[1] << 8) : q[0];
        }
        h0 = (h0 ^ (r[0] | r[1] << 24 | (uint64_t)(y - g.y) << 56)) * 0x9E3779B97F4A7C15ull;
        h1 = (h1 ^ (r[2] | r[3] << 24)) * 0xC2B2AE3D27D4EB4Full;
        h0 ^= h0 >> 31;
        h1 ^= h1 >> 29;
    }
    return h0 ^ (h1 * 0x165667B19E3779F9ull);
}

// Other writes are about to change the glyph's bytes: it is kept aside with
// the hash of its bytes as they are now. (A glyph replaced by a new one in
// its cell is simply overwritten: see glyph_plane_write.)
void forget_covered(Video& v, int page, GlyphCell& g) {
    if (!g.j1) return;
    int row = (g.y + 8) / 16, col = g.xb;
    if (row >= 0 && row < ROWS && col < COLS) {
        GlyphGhost& gh = v.glyph_ghosts[page][row][col];
        gh.cell = g;
        gh.hash = box_hash(v, page, g);
    }
    cover(v, page, g, -1);
    g.j1 = 0;
    if (v.glyph_count[page]) v.glyph_count[page]--;
}

uint8_t tile_colour(const Video& v) {
    uint8_t c = 0;
    for (int p = 0; p < 4; p++)
        if (v.charger_tile[p]) c |= (uint8_t)(1 << p);
    return c;
}

}  // namespace

void glyph_cg_read(uint8_t j1, uint8_t j2) {
    Video& v = machine().video;
    v.glyph_j1 = j1;
    v.glyph_j2 = j2;
    v.glyph_pending = 1;  // armed: the next read-modify-write run is this glyph
}

void glyph_charger_mode(uint8_t mode) {
    Video& v = machine().video;
    // A glyph's rows end with the next mode write; an armed glyph waits only
    // for the read-modify-write mode its rows come in.
    if (v.glyph_pending == 2 || (mode & 0xC0) != 0xC0) v.glyph_pending = 0;
}

void glyph_plane_write(Video& v, uint32_t off) {
    int page = v.page_draw & 1;
    bool rmw = (v.charger_mode & 0xC0) == 0xC0;
    if (v.glyph_pending && rmw) {
        if (v.glyph_pending == 1) {  // the glyph's first byte: its top-left
            GlyphCell g;
            g.j1 = v.glyph_j1;
            g.j2 = v.glyph_j2;
            g.colour = tile_colour(v);
            g.xb = (uint8_t)(off % 80);
            g.y = (int16_t)(off / 80);
            int row = (g.y + 8) / 16, col = g.xb;
            if (row < ROWS && col < COLS) {
                GlyphCell& cell = v.glyphs[page][row][col];
                v.glyph_ghosts[page][row][col].cell.j1 = 0;
                if (cell.j1) {
                    // The glyph it replaces lies in the same cell: the same
                    // byte column, its top fewer than 16 rows away (a title's
                    // face over its shadow). Only the rows that one box has
                    // and the other has not change their count.
                    int yo = cell.y, yn = g.y;
                    if (yo < yn) {
                        cover_rows(v, page, g.xb, yo, yn, -1);
                        cover_rows(v, page, g.xb, yo + 16, yn + 16, +1);
                    } else {
                        cover_rows(v, page, g.xb, yn + 16, yo + 16, -1);
                        cover_rows(v, page, g.xb, yn, yo, +1);
                    }
                } else {
                    cover(v, page, g, +1);
                    v.glyph_count[page]++;
                }
                cell = g;
            }
            v.glyph_pending = 2;
        }
        return;
    }
    if (!v.glyph_cover[page][off]) return;
    // Another write over a remembered glyph wipes it.
    int y = (int)(off / 80), xb = (int)(off % 80);
    for (int row = (y - 15 + 8) / 16; row <= (y + 8) / 16; row++) {
        if (row < 0 || row >= ROWS) continue;
        for (int col = xb - 2; col <= xb; col++) {
            if (col < 0) continue;
            GlyphCell& g = v.glyphs[page][row][col];
            if (g.j1 && y >= g.y && y < g.y + 16 && xb >= g.xb && xb <= g.xb + 2) forget_covered(v, page, g);
        }
    }
}

const GlyphCell* glyph_at(const Video& v, int page, int row, int col) {
    if (row < 0 || row >= ROWS || col < 0 || col >= COLS) return nullptr;
    const GlyphCell& g = v.glyphs[page & 1][row][col];
    if (g.j1) return &g;
    const GlyphGhost& gh = v.glyph_ghosts[page & 1][row][col];
    if (gh.cell.j1 && box_hash(v, page & 1, gh.cell) == gh.hash) return &gh.cell;
    return nullptr;
}

}  // namespace pc98
