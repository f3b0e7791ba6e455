// Graphics primitives: the analog palette, boxes and straight lines as
// 16-pixel words through the graphic charger, other lines by the GDC, frames,
// pages, clearing, and the graphics display on and off.
#include "screen/graphics.h"

#include <cstring>

#include "platform/hw.h"
#include "screen/state.h"
#include "screen/workarea.h"

namespace {

// Read by graph_start from the BIOS work area.
uint8_t colors16, charger_lines, dgd;

// The line parameters of one call.
int ln_dir, ln_dc, ln_d, ln_d2, ln_d1;

// A 16-pixel word as it lies in memory: the first byte holds pixels 0-7,
// bit 7 leftmost. `bits` has pixel 0 in bit 15.
inline uint16_t mem_word(uint16_t bits) { return (uint16_t)((bits >> 8) | (bits << 8)); }
inline uint16_t left_mask(int k) { return (uint16_t)(0xFFFFu >> k); }               // pixels k..15
inline uint16_t right_mask(int k) { return (uint16_t)(0xFFFFu << (15 - k)); }       // pixels 0..k

void charger_on(int colour) {
    if (colour < 0) colour = 0;
    if (colour > 15) colour = 15;
    outp(0x7C, 0xC0);
    for (int p = 0; p < 4; p++) outp(0x7E, (colour >> p) & 1 ? 0xFF : 0x00);
}

void charger_off() { outp(0x7C, 0x00); }

// Checking and clipping shared by boxes, lines and frames. False: draw nothing.
bool clip(int& x1, int& y1, int& x2, int& y2, int colour) {
    if (colour < 0 || colour > 15) return false;
    if (x1 > 639 || x2 < 0 || y1 > 399 || y2 < 0) return false;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > 639) x2 = 639;
    if (y2 > 399) y2 = 399;
    if (x1 > x2) {
        int t = x1; x1 = x2; x2 = t;
        t = y1; y1 = y2; y2 = t;
    } else if (x1 == x2 && y1 > y2) {
        int t = y1; y1 = y2; y2 = t;
    }
    return true;
}

// One row of pixels x1..x2 (already clipped) with the charger set: the
// left mask word, FFFFh for every word in between, the right mask word, in
// one string move.
void row_words(int y, int x1, int x2) {
    if (y < 0 || y > 399 || x1 > x2) return;
    if (x1 < 0) x1 = 0;
    if (x2 > 639) x2 = 639;
    int w1 = x1 / 16, w2 = x2 / 16;
    uint16_t lm = left_mask(x1 & 15), rm = right_mask(x2 & 15);
    uint8_t row[80];
    int n = 2 * (w2 - w1 + 1);
    if (w1 == w2) {
        uint16_t m = (uint16_t)(lm & rm);
        row[0] = (uint8_t)(m >> 8);
        row[1] = (uint8_t)m;
    } else {
        row[0] = (uint8_t)(lm >> 8);
        row[1] = (uint8_t)lm;
        memset(row + 2, 0xFF, (size_t)(n - 4));
        row[n - 2] = (uint8_t)(rm >> 8);
        row[n - 1] = (uint8_t)rm;
    }
    far_write(0xA800, (uint16_t)(y * 80 + 2 * w1), row, (size_t)n);
}

void column_words(int x, int y1, int y2) {
    if (x < 0 || x > 639) return;
    if (y1 < 0) y1 = 0;
    if (y2 > 399) y2 = 399;
    uint16_t m = mem_word((uint16_t)(left_mask(x & 15) & right_mask(x & 15)));
    uint16_t off = (uint16_t)(y1 * 80 + 2 * (x / 16));
    for (int y = y1; y <= y2; y++, off += 80) pokew(0xA800, off, m);
}

// GDC: wait for room in the FIFO, then a command or a parameter byte.
void gdc_wait_fifo() {
    for (int i = 0; i < 0x10000 && (inp(0xA0) & 0x02); i++) {}
}
void gdc_cmd(uint8_t c) { gdc_wait_fifo(); outp(0xA2, c); }
void gdc_param(uint8_t p) { gdc_wait_fifo(); outp(0xA0, p); }
void gdc_param16(int v) {
    gdc_param((uint8_t)v);
    gdc_param((uint8_t)((unsigned)v >> 8));
}

void gdc_pass(uint32_t ead, int dot) {
    gdc_cmd(0x49);
    gdc_param((uint8_t)ead);
    gdc_param((uint8_t)(ead >> 8));
    gdc_param((uint8_t)(dot * 16));
    gdc_cmd(0x4C);
    gdc_param((uint8_t)(ln_dir | 0x08));
    gdc_param16(ln_dc);
    gdc_param16(ln_d);
    gdc_param16(ln_d2);
    gdc_param16(ln_d1);
    gdc_cmd(0x6C);
}

void gdc_line(int x1, int y1, int x2, int y2, int colour) {
    int dx = x2 - x1;
    int dy = y2 > y1 ? y2 - y1 : y1 - y2;
    if (y1 < y2) ln_dir = dx >= dy ? 1 : 0;
    else ln_dir = dx > dy ? 2 : 3;
    int major = dx > dy ? dx : dy, minor = dx > dy ? dy : dx;
    uint16_t word = (uint16_t)(y1 * 40 + x1 / 16);
    int dot = x1 % 16;
    ln_dc = major | (dgd ? 0x4000 : 0);
    ln_d = 2 * minor - major;
    ln_d2 = 2 * (minor - major);
    ln_d1 = 2 * minor;

    bool was_enabled = irq_enabled();
    cli();
    if (charger_lines) {
        charger_on(colour);
        gdc_pass((uint16_t)(word + 0x4000), dot);
    } else {
        static const uint16_t plane_addr[4] = {0x4000, 0x8000, 0xC000, 0x0000};
        int planes = colors16 ? 4 : 3;
        for (int p = 0; p < planes; p++) {
            gdc_cmd((uint8_t)(0x22 | ((colour >> p) & 1)));
            gdc_pass((uint16_t)(word + plane_addr[p]), dot);
        }
    }
    for (int i = 0; i < 255 && (inp(0xA0) & 0x0C) != 0x0C; i++) {}
    if (was_enabled) sti();
    for (int i = 0; i < 0x100000 && (inp(0xA0) & 0x08); i++) {}
    if (charger_lines) charger_off();
}

}  // namespace

void palette_set(int n, int r, int g, int b) {
    outp(0xA8, (uint8_t)n);
    outp(0xAC, (uint8_t)r);
    outp(0xAA, (uint8_t)g);
    outp(0xAE, (uint8_t)b);
}

// Each entry shows its planes' colours at full level, as the machine's
// power-on palette does: bit 0 blue, bit 1 red, bit 2 green (the plane
// order); 8-15 repeat 0-7.
void palette_default() {
    for (int n = 0; n < 16; n++)
        palette_set(n, n & 2 ? 15 : 0, n & 4 ? 15 : 0, n & 1 ? 15 : 0);
}

void palette_digital() {
    palette_default();
    outp(0x6A, 0x00);
    outp(0xA8, 0x37);
    outp(0xAA, 0x15);
    outp(0xAC, 0x26);
    outp(0xAE, 0x04);
}

void palette_init() {
    if (lib.graphics == 1) palette_set(0, lib.back_r, lib.back_g, lib.back_b);
    static const uint8_t alt[6][3] = {{8, 8, 0}, {0, 0, 8}, {0, 8, 8}, {0, 8, 8}, {8, 0, 8}, {8, 8, 8}};
    static const uint8_t normal[6][3] = {{3, 3, 3}, {11, 11, 11}, {0, 14, 14}, {15, 8, 8}, {0, 15, 0}, {0, 0, 0}};
    const uint8_t(*t)[3] = normal;
    if (lib.alt_palette) {
        palette_set(0, 0, 8, 0);
        t = alt;
    }
    for (int i = 0; i < 6; i++) palette_set(9 + i, t[i][0], t[i][1], t[i][2]);
}

void gbox_fill(int x1, int y1, int x2, int y2, int colour) {
    if (!clip(x1, y1, x2, y2, colour)) return;
    if (y1 > y2) { int t = y1; y1 = y2; y2 = t; }
    charger_on(colour);
    for (int y = y1; y <= y2; y++) row_words(y, x1, x2);
    charger_off();
}

void gline(int x1, int y1, int x2, int y2, int colour) {
    if (!clip(x1, y1, x2, y2, colour)) return;
    if (y1 == y2) {
        charger_on(colour);
        row_words(y1, x1, x2);
        charger_off();
    } else if (x1 == x2) {
        charger_on(colour);
        column_words(x1, y1, y2);
        charger_off();
    } else {
        gdc_line(x1, y1, x2, y2, colour);
    }
}

void gframe(int x1, int y1, int x2, int y2, int cl, int ct, int cr, int cb) {
    if (!clip(x1, y1, x2, y2, cl)) return;
    if (y1 > y2) { int t = y1; y1 = y2; y2 = t; }
    charger_on(cl);
    column_words(x1, y1, y2);
    charger_on(ct);
    row_words(y1, x1, x2);
    charger_on(cr);
    column_words(x2, y1, y2);
    charger_on(cb);
    row_words(y2, x1, x2);
    charger_off();
}

void gclear(int half) {
    static const uint8_t zeros[80] = {};
    int lines = half ? 200 : 400;
    if (peekb(BIOS_SEG, BIOS_GRAPH_HW) & GRAPH_HW_CHARGER) {
        outp(0x7C, 0x80);
        for (int p = 0; p < 4; p++) outp(0x7E, 0x00);
        for (int y = 0; y < lines; y++) far_write(0xA800, (uint16_t)(y * 80), zeros, 80);
        outp(0x7C, 0x00);
    } else {
        static const uint16_t segs[3] = {0xA800, 0xB000, 0xB800};
        for (uint16_t seg : segs)
            for (int y = 0; y < lines; y++) far_write(seg, (uint16_t)(y * 80), zeros, 80);
    }
}

void gpage_show(int page) { outp(0xA4, (uint8_t)page); }
void gpage_draw(int page) { outp(0xA6, (uint8_t)page); }

void graph_start() {
    Regs r;
    r.ah = 0x42;
    r.ch = 0xC0;
    int86(0x18, r);
    Regs r2;
    r2.ah = 0x1B;
    r2.al = 0x00;
    int86(0x18, r2);
    outp(0x6A, 0x41);
    outp(0x6A, 0x01);
    Regs r3;
    r3.ah = 0x40;
    int86(0x18, r3);

    colors16 = (peekb(BIOS_SEG, BIOS_GRAPH_HW) & GRAPH_HW_16COLOURS) != 0;
    charger_lines = (peekb(BIOS_SEG, BIOS_GRAPH_HW2) & GRAPH_HW2_CHARGER_LINES) != 0;
    dgd = (peekb(BIOS_SEG, BIOS_GRAPH_HW2) & GRAPH_HW2_DGD) != 0;

    gdc_cmd(0x78);
    gdc_param(0xFF);
    gdc_param(0xFF);
    gdc_cmd(0x20);
}

void graph_stop() {
    Regs r;
    r.ah = 0x41;
    int86(0x18, r);
}
