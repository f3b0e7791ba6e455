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

// Where the layers are drawn: the picture in 24-bit colour, or as colour
// numbers (a byte a pixel: the graphics' numbers, PIXEL_TEXT + the text's
// digital colour, PIXEL_BLANK where no graphics show). The drawing is the
// same for both, so the two pictures always agree pixel for pixel.
struct RgbOut {
    uint8_t* px;
    Rgb pal[16];
    Rgb text_rgb[8];
    RgbOut(uint8_t* p) : px(p) {
        for (int grb = 0; grb < 8; grb++) text_rgb[grb] = digital_rgb(grb);
    }
    void gfx(size_t i, int c) { put(i, pal[c & 15]); }
    // the set bits of a text line's eight pixels from i (pixel 0 bit 7)
    void text8(size_t i, uint8_t bits, int grb) {
        const Rgb k = text_rgb[grb];
        uint8_t* p = px + i * 3;
        for (int b = 0; b < 8; b++, p += 3)
            if (bits & (0x80 >> b)) p[0] = k.r, p[1] = k.g, p[2] = k.b;
    }
    void blank(size_t i, size_t n) { memset(px + i * 3, 0, n * 3); }
    void put(size_t i, Rgb c) {
        uint8_t* p = px + i * 3;
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
};

struct NumberOut {
    uint8_t* px;
    void gfx(size_t i, int c) { px[i] = (uint8_t)(c & 15); }
    void text8(size_t i, uint8_t bits, int grb) {
        uint8_t* p = px + i;
        for (int b = 0; b < 8; b++)
            if (bits & (0x80 >> b)) p[b] = (uint8_t)(PIXEL_TEXT + grb);
    }
    void blank(size_t i, size_t n) { memset(px + i, PIXEL_BLANK, n); }
};

// Each plane byte spread into eight bytes, pixel 0 (bit 7) in the first:
// the four planes' entries shifted by their colour bit give the colour
// numbers of a byte position, eight bytes in one store.
struct Spread8 {
    uint64_t t[256];
    Spread8() {
        for (int b = 0; b < 256; b++) {
            uint8_t px[8];
            for (int i = 0; i < 8; i++) px[i] = (b & (0x80 >> i)) ? 1 : 0;
            memcpy(&t[b], px, 8);
        }
    }
};
const Spread8 spread8;

// The graphics in the form each output takes: colour numbers eight at a
// store, RGB through the palette.
template <class Out>
void draw_graphics(const Video& v, Out& out, int y0, int y1);

template <>
void draw_graphics(const Video& v, NumberOut& out, int y0, int y1) {
    if (!v.graphics_on) {
        out.blank((size_t)y0 * SCREEN_W, (size_t)SCREEN_W * (y1 - y0));
        return;
    }
    const auto& page = v.planes[v.page_show & 1];
    const uint64_t imask = v.mode16 ? 0x0F0F0F0F0F0F0F0Full : 0x0707070707070707ull;
    for (int off = y0 * (SCREEN_W / 8); off < SCREEN_W / 8 * y1; off++) {
        uint64_t c = (spread8.t[page[PLANE_BLUE][off]] | spread8.t[page[PLANE_RED][off]] << 1 |
                      spread8.t[page[PLANE_GREEN][off]] << 2 | spread8.t[page[PLANE_INTENSITY][off]] << 3) & imask;
        memcpy(out.px + (size_t)off * 8, &c, 8);
    }
}

template <>
void draw_graphics(const Video& v, RgbOut& out, int y0, int y1) {
    if (!v.graphics_on) {
        out.blank((size_t)y0 * SCREEN_W, (size_t)SCREEN_W * (y1 - y0));
        return;
    }
    const auto& page = v.planes[v.page_show & 1];
    const uint32_t imask = v.mode16 ? 0xFFFFFFFFu : 0x77777777u;
    // (in locals: the stores of bytes could be to anything the compiler
    // cannot see is elsewhere)
    uint8_t* const base = out.px;
    Rgb pal[16];
    memcpy(pal, out.pal, sizeof pal);
    for (int off = y0 * (SCREEN_W / 8); off < SCREEN_W / 8 * y1; off++) {
        uint32_t c = (spread.t[page[PLANE_BLUE][off]] | spread.t[page[PLANE_RED][off]] << 1 |
                      spread.t[page[PLANE_GREEN][off]] << 2 | spread.t[page[PLANE_INTENSITY][off]] << 3) & imask;
        uint8_t* p = base + (size_t)off * 8 * 3;
        for (int i = 0; i < 8; i++, c >>= 4, p += 3) {
            const Rgb k = pal[c & 15];
            p[0] = k.r, p[1] = k.g, p[2] = k.b;
        }
    }
}


template <class Out>
void draw_pointer(const Pointer& pt, Out& out, int ya, int yb) {
    if (pt.show < 0) return;
    int x0 = pt.x - pt.hot_x, y0 = pt.y - pt.hot_y;
    for (int layer = 0; layer < 2; layer++) {
        int c = (layer ? pt.colour2 : pt.colour1) & 15;
        for (int r = 0; r < 16; r++) {
            int y = y0 + r;
            if (y < ya || y >= yb) continue;
            uint16_t bits = pt.pattern[layer * 16 + r];
            for (int i = 0; i < 16; i++) {
                int x = x0 + i;
                if ((bits & (0x8000 >> i)) && x >= 0 && x < SCREEN_W) out.gfx((size_t)y * SCREEN_W + x, c);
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

// The text rows row0..row1-1; with `cols` (80 flags a row, from row0) only
// the cells flagged.
template <class Out>
void draw_text(const Video& v, Out& out, int64_t now_us, bool with_cursor, int height, int row0, int row1,
               const uint8_t* cols = nullptr) {
    const int rows = v.rows ? v.rows : 25;
    const int lh = row_lines(v);
    const int glyph_lines = lh < 16 ? lh : 16;
    const bool blink_on = blink_phase_on(now_us, v.blink_origin_us);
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
            if (cols && !cols[(row - row0) * 80 + col]) continue;
            bool is_cursor = cell == cursor_cell;
            if (!(attr & 1) && !is_cursor) continue;              // secret
            if ((attr & 2) && !blink_on && !is_cursor) continue;   // blinking, off phase
            bool shown = (attr & 1) && (!(attr & 2) || blink_on);
            bool reverse = attr & 4;
            if (shown && !reverse && !(attr & 0x18) && !is_cursor && lo == 0x20 && hi == 0) continue;
            // attribute bits 5 blue, 6 red, 7 green
            int c = (attr & 0x20 ? 1 : 0) | (attr & 0x40 ? 2 : 0) | (attr & 0x80 ? 4 : 0);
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
                out.text8((size_t)(y0 + line) * SCREEN_W + col * 8, bits, c);
            }
        }
    }
}

}  // namespace

void render_graphics(const Machine& m, uint8_t* rgb, int y0, int y1) {
    const Video& v = m.video;
    y0 = std::max(0, y0), y1 = std::min(SCREEN_H, y1);
    if (y0 >= y1) return;
    RgbOut out(rgb);
    palette_rgb(v, out.pal);
    draw_graphics(v, out, y0, y1);
    if (v.graphics_on) draw_pointer(m.input.pointer, out, y0, y1);
}

int screen_height(const Machine& m) {
    const Video& v = m.video;
    int h = (v.rows ? v.rows : 25) * row_lines(v);
    return h < SCREEN_H ? SCREEN_H : h > SCREEN_H_MAX ? SCREEN_H_MAX : h;
}

void render_text_layer(const Machine& m, uint8_t* rgb, int64_t now_us, bool with_cursor, int lines, int row0, int row1) {
    RgbOut out(rgb);
    if (m.video.text_on) draw_text(m.video, out, now_us, with_cursor, lines, row0, row1);
}

void render_graphics_numbers(const Machine& m, uint8_t* px, int y0, int y1) {
    const Video& v = m.video;
    y0 = std::max(0, y0), y1 = std::min(SCREEN_H, y1);
    if (y0 >= y1) return;
    NumberOut out{px};
    draw_graphics(v, out, y0, y1);
    if (v.graphics_on) draw_pointer(m.input.pointer, out, y0, y1);
}

void render_text_numbers(const Machine& m, uint8_t* px, int64_t now_us, int lines, int row0, int row1, const uint8_t* cols) {
    NumberOut out{px};
    if (m.video.text_on) draw_text(m.video, out, now_us, false, lines, row0, row1, cols);
}

void render_number_colours(const Machine& m, uint32_t rgb[PIXEL_NUMBERS]) {
    Rgb pal[16];
    palette_rgb(m.video, pal);
    auto pack = [](Rgb c) { return (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b; };
    for (int i = 0; i < 16; i++) rgb[i] = pack(pal[i]);
    for (int grb = 0; grb < 8; grb++) rgb[PIXEL_TEXT + grb] = pack(digital_rgb(grb));
    rgb[PIXEL_BLANK] = 0;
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
