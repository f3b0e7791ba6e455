// The renderer: composes the picture from the machine's video state, the
// way the PC-9801's display hardware mixes its two layers: 640 x 400, or
// 640 x 480 when a 30-line driver shows 30 rows of 16 lines. The
// graphics page shown goes through the palette; the kit's mouse pointer is
// laid over the graphics like a sprite (the planes are never touched); the
// text layer comes on top, its set pixels in the cell's colour, its clear
// pixels letting the graphics through.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "display/frontend.h"
#include "machine/devices.h"
#include "machine/font.h"

namespace pc98 {

namespace {

// Each plane byte spread into eight 4-bit fields, pixel 0 (bit 7) in the
// lowest field: or-ing the four planes' entries shifted by their colour bit
// gives the eight colour numbers of a byte position at once.
struct Spread {
    uint32_t t[256];
    Spread() {
        for (int b = 0; b < 256; b++) {
            uint32_t v = 0;
            for (int i = 0; i < 8; i++)
                if (b & (0x80 >> i)) v |= 1u << (4 * i);
            t[b] = v;
        }
    }
};
const Spread spread;

struct Rgb { uint8_t r, g, b; };

// Text and digital colours: bit 0 blue, bit 1 red, bit 2 green.
Rgb digital_rgb(int grb) {
    return Rgb{(uint8_t)(grb & 2 ? 255 : 0), (uint8_t)(grb & 4 ? 255 : 0), (uint8_t)(grb & 1 ? 255 : 0)};
}

void palette_rgb(const Video& v, Rgb pal[16]) {
    if (v.mode16) {
        for (int i = 0; i < 16; i++)
            pal[i] = Rgb{(uint8_t)((v.palette[i][0] & 15) * 17), (uint8_t)((v.palette[i][1] & 15) * 17),
                         (uint8_t)((v.palette[i][2] & 15) * 17)};
        return;
    }
    for (int n = 0; n < 8; n++) pal[n] = digital_rgb(digital_entry(v, n));
    // The intensity plane is not shown in 8-colour mode.
    for (int i = 8; i < 16; i++) pal[i] = pal[i - 8];
}

inline void put(uint8_t* p, Rgb c) { p[0] = c.r; p[1] = c.g; p[2] = c.b; }

void draw_graphics(const Video& v, const Rgb pal[16], uint8_t* rgb, int y0 = 0, int y1 = SCREEN_H) {
    if (!v.graphics_on) {
        memset(rgb + (size_t)y0 * SCREEN_W * 3, 0, (size_t)SCREEN_W * (y1 - y0) * 3);
        return;
    }
    const auto& page = v.planes[v.page_show & 1];
    const uint32_t imask = v.mode16 ? 0xFFFFFFFFu : 0x77777777u;
    for (int off = y0 * (SCREEN_W / 8); off < SCREEN_W / 8 * y1; off++) {
        uint32_t c = (spread.t[page[PLANE_BLUE][off]] | spread.t[page[PLANE_RED][off]] << 1 |
                      spread.t[page[PLANE_GREEN][off]] << 2 | spread.t[page[PLANE_INTENSITY][off]] << 3) & imask;
        uint8_t* p = rgb + (size_t)off * 8 * 3;
        for (int i = 0; i < 8; i++, c >>= 4, p += 3) put(p, pal[c & 15]);
    }
}

void draw_pointer(const Pointer& pt, const Rgb pal[16], uint8_t* rgb, int ya = 0, int yb = SCREEN_H) {
    if (pt.show < 0) return;
    int x0 = pt.x - pt.hot_x, y0 = pt.y - pt.hot_y;
    for (int layer = 0; layer < 2; layer++) {
        Rgb c = pal[(layer ? pt.colour2 : pt.colour1) & 15];
        for (int r = 0; r < 16; r++) {
            int y = y0 + r;
            if (y < ya || y >= yb) continue;
            uint16_t bits = pt.pattern[layer * 16 + r];
            for (int i = 0; i < 16; i++) {
                int x = x0 + i;
                if ((bits & (0x8000 >> i)) && x >= 0 && x < SCREEN_W) put(rgb + ((size_t)y * SCREEN_W + x) * 3, c);
            }
        }
    }
}

// Which glyph half a text cell shows.
struct Glyph {
    const uint8_t* rows = nullptr;  // 16 rows
    int stride = 1;                 // bytes per row in rows
};

Glyph cell_glyph(uint8_t lo, uint8_t hi, bool* full_left) {
    *full_left = false;
    if (hi == 0) return Glyph{font_ank(lo), 1};
    uint8_t j1 = (uint8_t)(lo + 0x20), j2 = hi & 0x7F;
    const uint8_t* k = font_kanji(j1, j2);
    if (j1 >= 0x29 && j1 <= 0x2B) return Glyph{k, 2};  // half-width row: one cell, left byte
    if (hi & 0x80) return Glyph{k + 1, 2};             // right half
    *full_left = true;
    return Glyph{k, 2};
}

int row_lines(const Video& v) { return v.tgdc.lines_per_row ? v.tgdc.lines_per_row : 16; }

void draw_text(const Video& v, uint8_t* rgb, int64_t now_us, bool with_cursor, int height, int row0 = 0, int row1 = 30) {
    const int rows = v.rows ? v.rows : 25;
    const int lh = row_lines(v);
    const int glyph_lines = lh < 16 ? lh : 16;
    const bool blink_on = blink_phase_on(now_us);
    int cursor_cell = -1;
    if (with_cursor && v.cursor_shown && (!v.tgdc.cursor_blink || blink_on)) cursor_cell = v.cursor_offset / 2;
    const uint8_t* chars = v.text;
    const uint8_t* attrs = v.text + 0x2000;

    for (int row = row0; row < rows && row < row1; row++) {
        int y0 = row * lh;
        if (y0 >= height) break;
        int h = lh;
        if (y0 + h > height) h = height - y0;
        Glyph pending;  // right half of the full-width character to the left
        bool have_pending = false;
        for (int col = 0; col < 80; col++) {
            int cell = row * 80 + col;
            uint8_t lo = chars[cell * 2], hi = chars[cell * 2 + 1];
            uint8_t attr = attrs[cell * 2];
            Glyph g;
            bool left = false;
            if (have_pending) {
                g = pending;  // the hardware shows the right half here whatever the cell holds
                have_pending = false;
            } else {
                g = cell_glyph(lo, hi, &left);
                if (left) {
                    pending = Glyph{g.rows + 1, 2};
                    have_pending = true;
                }
            }
            bool is_cursor = cell == cursor_cell;
            if (!(attr & 1) && !is_cursor) continue;              // secret
            if ((attr & 2) && !blink_on && !is_cursor) continue;   // blinking, off phase
            bool shown = (attr & 1) && (!(attr & 2) || blink_on);
            bool reverse = attr & 4;
            if (shown && !reverse && !(attr & 0x18) && !is_cursor && lo == 0x20 && hi == 0) continue;
            // attribute bits 5 blue, 6 red, 7 green
            Rgb c = digital_rgb((attr & 0x20 ? 1 : 0) | (attr & 0x40 ? 2 : 0) | (attr & 0x80 ? 4 : 0));
            for (int line = 0; line < h; line++) {
                uint8_t bits = 0;
                if (shown) {
                    if (line < glyph_lines) {
                        int src = lh < 16 ? line * 16 / lh : line;
                        bits = g.rows[src * g.stride];
                    }
                    if ((attr & 8) && line == glyph_lines - 1) bits = 0xFF;
                    if (attr & 0x10) bits |= 0x80;
                    if (reverse) bits = (uint8_t)~bits;
                }
                if (is_cursor && line >= v.tgdc.cursor_top && line <= v.tgdc.cursor_bottom) bits = (uint8_t)~bits;
                if (!bits) continue;
                uint8_t* p = rgb + ((size_t)(y0 + line) * SCREEN_W + col * 8) * 3;
                for (int i = 0; i < 8; i++, p += 3)
                    if (bits & (0x80 >> i)) put(p, c);
            }
        }
    }
}

}  // namespace

void render_graphics(const Machine& m, uint8_t* rgb, int y0, int y1) {
    const Video& v = m.video;
    Rgb pal[16];
    palette_rgb(v, pal);
    y0 = std::max(0, y0), y1 = std::min(SCREEN_H, y1);
    if (y0 >= y1) return;
    draw_graphics(v, pal, rgb, y0, y1);
    if (v.graphics_on) draw_pointer(m.input.pointer, pal, rgb, y0, y1);
}

int screen_height(const Machine& m) {
    const Video& v = m.video;
    int h = (v.rows ? v.rows : 25) * row_lines(v);
    return h < SCREEN_H ? SCREEN_H : h > SCREEN_H_MAX ? SCREEN_H_MAX : h;
}

void render_text_layer(const Machine& m, uint8_t* rgb, int64_t now_us, bool with_cursor, int lines, int row0, int row1) {
    if (m.video.text_on) draw_text(m.video, rgb, now_us, with_cursor, lines, row0, row1);
}

void render_frame(const Machine& m, uint8_t* rgb, int64_t now_us) {
    int h = screen_height(m);
    render_graphics(m, rgb);
    // below the graphics (rows 26-30 of a 30-line driver) only text
    memset(rgb + (size_t)SCREEN_W * SCREEN_H * 3, 0, (size_t)SCREEN_W * (h - SCREEN_H) * 3);
    render_text_layer(m, rgb, now_us, true, h);
}

bool picture_unchanged(const Machine& m, std::vector<uint8_t>& copy) {
    const Video& v = m.video;
    size_t n = 0;
    bool same = true;
    auto add = [&](const void* p, size_t len) {
        if (copy.size() < n + len) copy.resize(n + len);
        if (memcmp(copy.data() + n, p, len) != 0) {
            memcpy(copy.data() + n, p, len);
            same = false;
        }
        n += len;
    };
    add(v.planes[v.page_show & 1], sizeof v.planes[0]);
    add(v.text, sizeof v.text);
    add(v.palette, sizeof v.palette);
    add(v.digital, sizeof v.digital);
    uint8_t modes[8] = {v.mode16, v.graphics_on, v.text_on, v.page_show, v.rows,
                        v.cursor_shown, (uint8_t)v.cursor_offset, (uint8_t)(v.cursor_offset >> 8)};
    add(modes, sizeof modes);
    add(&v.tgdc, sizeof v.tgdc);
    add(&m.input.pointer, sizeof m.input.pointer);
    add(v.glyphs[v.page_show & 1], sizeof v.glyphs[0]);
    add(v.glyph_ghosts[v.page_show & 1], sizeof v.glyph_ghosts[0]);
    return same;
}

}  // namespace pc98
