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

// Adds d to the cover count of the glyph's bytes (16 rows, 3 bytes a row).
void cover(Video& v, int page, const GlyphCell& g, int d) {
    for (int r = 0; r < 16; r++) {
        int y = g.y + r;
        if (y < 0 || y >= 400) continue;
        for (int b = 0; b < 3 && g.xb + b < 80; b++) {
            uint8_t& c = v.glyph_cover[page][y * 80 + g.xb + b];
            c = (uint8_t)(d > 0 ? (c < 255 ? c + 1 : c) : (c ? c - 1 : 0));
        }
    }
}

// FNV-1a over the glyph's bytes (16 rows, 3 bytes a row) in every plane.
uint64_t box_hash(const Video& v, int page, const GlyphCell& g) {
    uint64_t h = 1469598103934665603ull;
    for (int p = 0; p < 4; p++)
        for (int r = 0; r < 16; r++) {
            int y = g.y + r;
            if (y < 0 || y >= 400) continue;
            for (int b = 0; b < 3 && g.xb + b < 80; b++) {
                h ^= v.planes[page][p][y * 80 + g.xb + b];
                h *= 1099511628211ull;
            }
        }
    return h;
}

// covered: other writes are about to change its bytes (kept aside), else
// replaced by a new glyph in its cell (gone).
void forget(Video& v, int page, GlyphCell& g, bool covered) {
    if (!g.j1) return;
    int row = (g.y + 8) / 16, col = g.xb;
    if (row >= 0 && row < ROWS && col < COLS) {
        GlyphGhost& gh = v.glyph_ghosts[page][row][col];
        if (covered) {
            gh.cell = g;
            gh.hash = box_hash(v, page, g);
        } else {
            gh.cell.j1 = 0;
        }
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
                forget(v, page, cell, false);
                v.glyph_ghosts[page][row][col].cell.j1 = 0;
                cell = g;
                cover(v, page, cell, +1);
                v.glyph_count[page]++;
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
            if (g.j1 && y >= g.y && y < g.y + 16 && xb >= g.xb && xb <= g.xb + 2) forget(v, page, g, true);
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
