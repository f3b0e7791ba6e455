// Display mode control: the text cursor, the function-key row, the 20-, 25-
// and 30-line modes (with the two resident 30-line drivers), the cursor-key
// definitions, and the full reset of the graphics screen.
#include "screen/display.h"

#include <cstring>

#include "dosbuf.h"
#include "platform/hw.h"
#include "screen/graphics.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/workarea.h"

namespace {

// The user's definitions of the four cursor keys, saved by ckeys_set. A
// second ckeys_set before ckeys_restore (the menu starts the library twice)
// keeps the first save, so the user's keys, not the library's, come back.
uint8_t ckeys_saved[24];
uint8_t ckeys_held;
// What the keys send while the library runs: up, left, right, down.
const uint8_t ckeys_codes[4] = {0x0B, 0x08, 0x0C, 0x0A};

Regs crt(uint16_t ax, uint16_t bx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    int86(0x18, r);
    return r;
}

uint8_t crt_mode() { return crt(0x0B00).al; }

bool driver1() { return crt(0x0B00, 0xC0A3).al & 0x40; }
bool driver2() { return crt(0x1800, 0x5454).ax == 0x5454; }

// One key definition through INT DCh: CL=0Ch reads it into, CL=0Dh sets it
// from, the 6 bytes at `def`.
void keydef(uint8_t cl, int key, uint8_t* def) {
    FarBuf b = farbuf_new(6);
    if (!b) return;
    if (cl == 0x0D) far_write(b.seg, b.off, def, 6);
    Regs r;
    r.cl = cl;
    r.ax = (uint16_t)key;
    r.ds = b.seg;
    r.dx = b.off;
    int86(0xDC, r);
    if (cl == 0x0C) far_read(b.seg, b.off, def, 6);
    farbuf_free(b);
}

}  // namespace

int cursor_show(int on) {
    Regs r;
    r.ah = on ? 0x11 : 0x12;
    int86(0x18, r);
    return 0;
}

void cursor_locate(int x, int y) {
    if (x < 1) x = 1;
    if (y < 1) y = 1;
    pokeb(DOS_WORK_SEG, DOS_CURSOR_COL, (uint8_t)(x - 1));
    pokeb(DOS_WORK_SEG, DOS_CURSOR_ROW, (uint8_t)(y - 1));
    Regs r;
    r.ah = 0x13;
    r.dx = (uint16_t)((y - 1) * 160 + (x - 1) * 2);
    int86(0x18, r);
}

void cursor_form() {
    bool was_enabled = irq_enabled();
    cli();
    uint8_t l = peekb(BIOS_SEG, BIOS_ROW_LINES);
    outp(0x62, 0x4B);
    outp(0x60, (uint8_t)(l + 0x80));
    outp(0x60, lib.edit_overwrite == 1 ? (uint8_t)(0xC0 + (l - 2)) : (uint8_t)0xC0);
    outp(0x60, (uint8_t)(l * 8 + 3));
    if (was_enabled) sti();
}

void fkey_row(int on) { dos_print(on ? "\x1b[>1l" : "\x1b[>1h"); }

int lines_count() {
    if (driver1()) {
        uint8_t mode = crt_mode();
        int first = 25, second = 20;
        if (mode & 0x10) {
            Regs r = crt(0xFF03, 0x0000);
            first = r.al;
            second = r.ah;
            if (!(mode & 0x20)) {
                first++;
                second++;
            }
        }
        return peekb(DOS_WORK_SEG, DOS_LINES25) == 0 ? second : first;
    }
    if (driver2()) return crt(0x1806, 0x5454).al;
    return crt_mode() & 1 ? 20 : 25;
}

int line_height() { return peekb(BIOS_SEG, BIOS_ROW_LINES) + 1; }

void lines_normal() {
    if (driver1()) {
        lib.crt_mode_saved = crt_mode();
        if (lines_count() != 25) {
            crt(0xFF01);
            crt((uint16_t)(0x0A00 | (lib.crt_mode_saved & 0xCE)), 0xC0A3);
        }
    } else if (driver2()) {
        crt(0x180A, 0x5454);
        crt(0x1802, 0x5454);
        crt(0x1804, 0x5454);
        lib.crt_mode_saved = crt_mode();
        if (lib.crt_mode_saved & 1) crt(0x0A00);
    } else {
        lib.crt_mode_saved = crt_mode();
        if (lib.crt_mode_saved & 1) dos_print("\x1b[>3l");
    }
}

void lines_restore() {
    if (driver1()) crt(0xFF02);
    else if (driver2()) crt(0x180B, 0x5454);
    else if (lib.crt_mode_saved & 1) dos_print("\x1b[>3h");
}

void ckeys_set() {
    for (int k = 0; k < 4; k++) {
        if (!ckeys_held) keydef(0x0C, 0x19 + k, &ckeys_saved[6 * k]);
        uint8_t def[6] = {ckeys_codes[k], 0, 0, 0, 0, 0};
        keydef(0x0D, 0x19 + k, def);
    }
    ckeys_held = 1;
}

void ckeys_restore() {
    if (!ckeys_held) return;
    for (int k = 0; k < 4; k++) keydef(0x0D, 0x19 + k, &ckeys_saved[6 * k]);
    ckeys_held = 0;
}

void graph_reset() {
    crt(0x0C00);
    crt(0x4100);
    Regs r;
    r.ah = 0x42;
    r.ch = 0xC0;
    int86(0x18, r);

    static const uint16_t planes[4] = {0xA800, 0xB000, 0xB800, 0xE000};
    static const uint8_t zeros[800] = {};
    auto clear_page = [] {
        for (uint16_t seg : planes)
            for (uint16_t off = 0; off < 32000; off += sizeof zeros) far_write(seg, off, zeros, sizeof zeros);
    };
    outp(0x6A, 0x01);
    outp(0xA6, 1);
    clear_page();
    outp(0xA4, 0);
    outp(0xA6, 0);
    clear_page();
    palette_set(0, 0, 0, 0);
    palette_set(8, 0, 0, 0);
    crt(0x4000);
}
