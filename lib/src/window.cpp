// Windows over the screen: the covered text cells and graphics pixels are
// saved into DOS memory blocks, the area is blanked and framed, and closing
// puts everything back. Also the frames, shaded panels and lamps that the
// main screen draws directly.
#include "screen/window.h"

#include "platform/hw.h"
#include "screen/graphics.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/workarea.h"

static constexpr uint16_t TEXT_CHARS = 0xA000, TEXT_ATTRS = 0xA200;
// Plane segments in the order of the graphics save: blue, red, green, intensity.
static constexpr uint16_t PLANE_SEG[4] = {0xA800, 0xB000, 0xB800, 0xE000};
static constexpr int FILL_COLOUR = 0;

// ---- DOS memory blocks ---------------------------------------------------------
static uint16_t dos_alloc(uint16_t paras) {
    Regs r;
    r.ah = 0x48;
    r.bx = paras;
    int86(0x21, r);
    return r.carry() ? 0 : r.ax;
}

static void dos_free(uint16_t seg) {
    Regs r;
    r.ah = 0x49;
    r.es = seg;
    int86(0x21, r);
}

static void order(int& a, int& b) {
    if (a > b) { int t = a; a = b; b = t; }
}

// ---- text save -----------------------------------------------------------------------
static int text_save(int x1, int y1, int x2, int y2) {
    order(x1, x2);
    order(y1, y2);
    if (x1 < 1) x1 = 1;
    if (y1 < 1) y1 = 1;
    uint16_t w = (uint16_t)(x2 - x1 + 1), h = (uint16_t)(y2 - y1 + 1);
    uint32_t cells = (uint32_t)w * h;
    uint32_t paras = cells / 2;                     // 8 bytes per cell, as the library asks
    if (paras < (cells * 4 + 15) / 16) paras = (cells * 4 + 15) / 16;
    uint16_t seg = dos_alloc((uint16_t)paras);
    if (!seg) return -1;
    uint16_t start = (uint16_t)((y1 - 1) * 160 + (x1 - 1) * 2);
    for (uint16_t row = 0; row < h; row++) {
        movedata(TEXT_CHARS, (uint16_t)(start + row * 160), seg, (uint16_t)(row * w * 2), w * 2u);
        movedata(TEXT_ATTRS, (uint16_t)(start + row * 160), seg, (uint16_t)(cells * 2 + row * w * 2), w * 2u);
    }
    lib.wtext_seg = seg;
    lib.wtext_start = start;
    lib.wtext_w = w;
    lib.wtext_h = h;
    return 0;
}

static void text_restore() {
    if (!lib.wtext_seg) return;
    uint16_t w = lib.wtext_w, h = lib.wtext_h;
    uint32_t cells = (uint32_t)w * h;
    for (uint16_t row = 0; row < h; row++) {
        uint16_t at = (uint16_t)(lib.wtext_start + row * 160);
        movedata(lib.wtext_seg, (uint16_t)(row * w * 2), TEXT_CHARS, at, w * 2u);
        movedata(lib.wtext_seg, (uint16_t)(cells * 2 + row * w * 2), TEXT_ATTRS, at, w * 2u);
    }
    dos_free(lib.wtext_seg);
    lib.wtext_seg = 0;
}

// ---- graphics save ------------------------------------------------------------------
static int plane_count() { return (peekb(BIOS_SEG, BIOS_GRAPH_HW) & GRAPH_HW_16COLOURS) ? 4 : 3; }

static int gfx_save(int x1, int y1, int x2, int y2) {
    if (lib.wgfx_seg[0]) return -1;
    order(x1, x2);
    order(y1, y2);
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > 639) x2 = 639;
    if (y2 > 399) y2 = 399;
    // From one byte before the word that holds (x1, y1) to the end of the
    // word that holds (x2, y1): the panel's shadow reaches into that word's
    // second byte when the window ends at the last column.
    uint16_t start = (uint16_t)(y1 * 80 + 2 * (x1 / 16));
    if (start) start--;
    uint16_t end = (uint16_t)(y1 * 80 + 2 * (x2 / 16) + 1);
    uint16_t w = (uint16_t)(end - start + 1), rows = (uint16_t)(y2 - y1 + 1);
    uint16_t paras = (uint16_t)((uint32_t)w * rows / 16 + 95);

    // A window the size of the screen needs about 32 KB per plane: make sure
    // that much is there before the first block is taken.
    uint16_t t1 = dos_alloc((uint16_t)(paras * 2)), t2 = t1 ? dos_alloc((uint16_t)(paras * 2)) : 0;
    if (t2) dos_free(t2);
    if (t1) dos_free(t1);
    if (!t2) return -1;

    int n = plane_count();
    uint16_t seg[4] = {};
    for (int p = 0; p < n; p++) {
        seg[p] = dos_alloc(paras);
        if (!seg[p]) {
            while (p-- > 0) dos_free(seg[p]);
            return -1;
        }
    }
    for (int p = 0; p < n; p++)
        for (uint16_t row = 0; row < rows; row++)
            movedata(PLANE_SEG[p], (uint16_t)(start + row * 80), seg[p], (uint16_t)(row * w), w);
    for (int p = 0; p < 4; p++) lib.wgfx_seg[p] = seg[p];
    lib.wgfx_start = start;
    lib.wgfx_w = w;
    lib.wgfx_rows = rows;
    return 0;
}

static void gfx_release() {
    static const int release_order[4] = {3, 1, 2, 0};  // intensity, red, green, blue
    for (int p : release_order)
        if (lib.wgfx_seg[p]) { dos_free(lib.wgfx_seg[p]); lib.wgfx_seg[p] = 0; }
}

static void gfx_restore() {
    if (!lib.wgfx_seg[0]) return;
    static const int write_order[4] = {3, 0, 2, 1};    // intensity, blue, green, red
    for (uint16_t row = 0; row < lib.wgfx_rows; row++)
        for (int p : write_order)
            if (lib.wgfx_seg[p])
                movedata(lib.wgfx_seg[p], (uint16_t)(row * lib.wgfx_w), PLANE_SEG[p],
                         (uint16_t)(lib.wgfx_start + row * 80), lib.wgfx_w);
    gfx_release();
}

// ---- frame colours ---------------------------------------------------------------
// LINE_COLOR as a text colour code: below 10 itself with the given mode,
// from 10 on the colour less 10 in reverse.
static void line_colour(int reverse, int* colour, int* mode) {
    int c = lib.line_color;
    *mode = reverse ? 4 : 0;
    if (c >= 10) { c -= 10; *mode = 4; }
    *colour = c;
}

// ---- windows ---------------------------------------------------------------------
int win_open(int x1, int y1, int x2, int y2, int style) {
    if (!(x1 < x2 && x1 >= 2 && x2 <= 79 && y1 < y2 && y1 >= 2 && y2 <= lib.rows - 1)) return -1;
    if (lib.wtext_seg) return -1;  // one window at a time
    int lh = lib.line_height;
    int gfx = lib.graphics != 0;
    if (gfx && (y2 - 1) * lh > 400) return -1;

    if (gfx) {
        int px2 = 8 * (x2 + 1);
        if (px2 > 639) px2 = 639;
        if (gfx_save(8 * (x1 - 2), lh * (y1 - 2), px2, lh * y2) != 0) return -1;
    }
    if (text_save(x1 - 1, y1, x2 + 1, y2) != 0) {
        gfx_release();  // leave nothing held when the window cannot open
        return -1;
    }
    text_clear(x1 - 1, y1, x2 + 1, y2);

    int16_t ih = lib.inset_h, iv = lib.inset_v;
    if (gfx) {
        lib.inset_h = 6;
        lib.inset_v = 6;
        frame_draw(x1, y1, x2, y2, 6);
    }
    lib.inset_h = 4;
    lib.inset_v = 4;
    frame_draw(x1, y1, x2, y2, 1);

    if (style == 1 && y2 - y1 >= 4) {
        if (gfx) {
            int y = lh * (y1 + 1) + 4;
            gline(8 * x1 - 2, y, 8 * (x2 - 1) + 2, y, lib.c_dark);
            gline(8 * x1 - 2, y + 1, 8 * (x2 - 1) + 2, y + 1, lib.c_light);
        } else {
            int row = y1 + 2;
            text_putc(x1, row, 0x93);
            for (int x = x1 + 1; x <= x2 - 1; x++) text_putc(x, row, 0x95);
            text_putc(x2, row, 0x92);
            int c, m;
            line_colour(0, &c, &m);
            text_attr_fill(x1, row, x2, row, c, m);
        }
    }
    if (style == 2 && y2 - y1 >= 3 && gfx) {
        int y = lh * (y1 + 1);
        gline(8 * x1 - 2, y - 1, 8 * (x2 - 1) + 2, y - 1, lib.c_dark);
        gline(8 * x1 - 2, y, 8 * (x2 - 1) + 2, y, lib.c_light);
    }
    lib.inset_h = ih;
    lib.inset_v = iv;
    return 0;
}

void win_close() {
    gfx_restore();
    text_restore();
}

// ---- frames, panels, lamps ------------------------------------------------------------
void frame_draw(int x1, int y1, int x2, int y2, int style) {
    if (!(x1 < x2 && y1 <= y2 && x1 >= 1 && x2 <= 80 && y1 >= 1 && y2 <= lib.rows)) return;
    int outline = 0;
    if (style >= 4) { outline = 1; style -= 4; }

    if (lib.graphics) {
        int lh = lib.line_height;
        gpanel(8 * x1 - lib.inset_h, lh * y1 - lib.inset_v, 8 * (x2 - 1) + lib.inset_h,
               lh * (y2 - 1) + lib.inset_v, style, outline);
        return;
    }
    int c, m;
    if (y1 == y2) {
        line_colour(1, &c, &m);
        text_attr_fill(x1, y1, x2, y1, c, m);
        return;
    }
    int round = style == 1 || style == 3;
    text_putc(x1, y1, round ? 0x9C : 0x98);
    text_putc(x2, y1, round ? 0x9D : 0x99);
    text_putc(x1, y2, round ? 0x9E : 0x9A);
    text_putc(x2, y2, round ? 0x9F : 0x9B);
    for (int x = x1 + 1; x < x2; x++) {
        text_putc(x, y1, 0x95);
        text_putc(x, y2, 0x95);
    }
    for (int y = y1 + 1; y < y2; y++) {
        text_putc(x1, y, 0x96);
        text_putc(x2, y, 0x96);
    }
    line_colour(!(style == 0 || style == 1), &c, &m);
    text_attr_fill(x1, y1, x1, y2, c, m);
    text_attr_fill(x1, y1, x2, y1, c, m);
    text_attr_fill(x1, y2, x2, y2, c, m);
    text_attr_fill(x2, y1, x2, y2, c, m);
}

static void panel_edges(int x1, int y1, int x2, int y2, int raised) {
    int a = raised ? lib.c_light : lib.c_dark;  // left and top
    int b = raised ? lib.c_dark : lib.c_light;  // right and bottom
    gframe(x1, y1, x2, y2, a, a, b, b);
}

void gpanel(int x1, int y1, int x2, int y2, int style, int outline) {
    if (y2 > 400) return;
    if (style >= 2) {
        gbox_fill(x1, y1, x2, y2, FILL_COLOUR);
        style -= 2;
    }
    int sh = lib.c_shadow;
    if (outline == 1) {
        gbox_fill(x1 + 4, y2, x2, y2 + 4, sh);
        gbox_fill(x2, y1 + 4, x2 + 4, y2 + 4, sh);
    } else if (outline == 2) {
        gframe(x1 - 1, y1 - 1, x2 + 1, y2 + 1, sh, sh, sh, sh);
    }
    panel_edges(x1, y1, x2, y2, style == 0);
    if (lib.double_frame) panel_edges(x1 + 1, y1 + 1, x2 - 1, y2 - 1, style == 0);
}

void glamp_put(int x, int y, int on, int kind) {
    int x1, y1, x2, y2;
    if (kind == 2 || kind == 3) { x1 = x + 8; y1 = y + 2; x2 = x + 24; y2 = y + 6; }
    else { x1 = x + 8; y1 = y + 5; x2 = x + 20; y2 = y + 10; }
    gbox_fill(x1 + 1, y1 + 1, x2 - 1, y2 - 1, on ? lib.c_lamp_on : lib.c_lamp_off);
    if (kind == 1 || kind == 3) gpanel(x1 - 1, y1 - 1, x2 + 1, y2 + 1, 1, 0);
    else gpanel(x1, y1, x2, y2, 1, 0);
}

void frame_defaults() {
    lib.inset_h = 4;
    lib.inset_v = 6;
    lib.double_frame = 0;
}
