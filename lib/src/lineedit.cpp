// The line editor: a field of n cells on one text row over a caller's
// buffer, with a cursor that steps over Shift-JIS pairs, insert and
// overwrite modes shown by the cursor's form, and keys that end the edit.
// Keys come from DOS direct console input (the character) and the keyboard
// interface's data port (the scan code of the last key sent).
#include "screen/lineedit.h"

#include <cstring>

#include "platform/hw.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/workarea.h"

static constexpr uint16_t PORT_KB_DATA = 0x41;
static constexpr int GOING_ON = -1;

// The edit under way.
static int ed_x, ed_y, ed_n, ed_off;
static char* ed_buf;

// One character from DOS direct console input, or -1 when none is waiting.
static int con_char() {
    Regs r;
    r.ah = 0x06;
    r.dl = 0xFF;
    int86(0x21, r);
    return (r.flags & FLAG_ZERO) ? -1 : r.al;
}

static void con_drop() {
    while (con_char() >= 0) {}
}

static int con_wait() {
    for (;;) {
        int c = con_char();
        if (c >= 0) return c;
        Regs r;
        int86(0x28, r);  // DOS idle call while nothing is typed
    }
}

static int text_len() { return (int)strlen(ed_buf); }

static void place_cursor() { cursor_locate(ed_x + ed_off, ed_y); }

static void redraw() {
    int end = ed_x + ed_n - 1;
    text_clear(ed_x, ed_y, end > 80 ? 80 : end, ed_y);  // the field ends with the row
    text_write(ed_x, ed_y, ed_buf);
    place_cursor();
}

// Whether pos is reached as the second byte of a pair when the text is
// scanned from its start.
static bool inside_char(int pos) {
    int i = 0;
    while (i < pos) {
        if (sjis_lead((uint8_t)ed_buf[i]) && ed_buf[i + 1]) {
            if (i + 1 == pos) return true;
            i += 2;
        } else {
            i++;
        }
    }
    return false;
}

static void move_to(int off) {
    con_drop();
    ed_off = off;
    place_cursor();
}

static void right() {
    con_drop();
    if (ed_off < ed_n - 1 && ed_buf[ed_off]) {
        ed_off += sjis_lead((uint8_t)ed_buf[ed_off]) ? 2 : 1;
        if (ed_off > text_len()) ed_off = text_len();  // a pair cut at the end
    }
    place_cursor();
}

static void left() {
    con_drop();
    if (ed_off > 0) {
        ed_off--;
        if (inside_char(ed_off)) ed_off--;
    }
    place_cursor();
}

static void del() {
    con_drop();
    if (ed_buf[ed_off]) {
        int k = sjis_lead((uint8_t)ed_buf[ed_off]) && ed_buf[ed_off + 1] ? 2 : 1;
        memmove(ed_buf + ed_off, ed_buf + ed_off + k, strlen(ed_buf + ed_off + k) + 1);
        redraw();
    }
    place_cursor();
}

static void backspace() {
    if (ed_off == 0) return;
    left();
    del();
}

static void toggle_mode() {
    con_drop();
    lib.edit_overwrite = lib.edit_overwrite ? 0 : 1;
    cursor_form();
    place_cursor();
}

static void type(uint8_t b) {
    if (ed_off >= ed_n - 1) {
        beep_click();  // the field is full: the byte is refused
        return;
    }
    int len = text_len();
    if (!lib.edit_overwrite) {
        int keep = len - ed_off;                                  // bytes after the cursor
        if (ed_off + 1 + keep > ed_n - 1) keep = ed_n - 2 - ed_off;  // cut to n - 1 bytes
        memmove(ed_buf + ed_off + 1, ed_buf + ed_off, (size_t)keep);
        ed_buf[ed_off] = (char)b;
        ed_buf[ed_off + 1 + keep] = 0;
        ed_off++;
    } else if (ed_off >= len) {
        ed_buf[ed_off] = (char)b;
        ed_buf[ed_off + 1] = 0;
        ed_off++;
    } else {
        uint8_t old = (uint8_t)ed_buf[ed_off];
        ed_buf[ed_off++] = (char)b;
        if (sjis_lead(old) && !sjis_lead(b) && ed_buf[ed_off])  // its second byte is left alone
            memmove(ed_buf + ed_off, ed_buf + ed_off + 1, strlen(ed_buf + ed_off + 1) + 1);
    }
    redraw();
}

// The editing keys: GOING_ON, or the result that ends the edit (1 accepted,
// FFFFh HOME/CLR).
static int edit_key(KeyCode k) {
    uint8_t s = (uint8_t)(k >> 8), c = (uint8_t)k;
    if (s == 0x3E) return 0xFFFF;
    if (s == 0x3C) { right(); return GOING_ON; }
    if (s == 0x3B) { left(); return GOING_ON; }
    if (s == 0x39) { del(); return GOING_ON; }
    if (k == 0x0E08) { backspace(); return GOING_ON; }
    if (s == 0x38) { toggle_mode(); return GOING_ON; }
    switch (k) {
    case 0x1C0D: return 1;                                 // RETURN
    case 0x1D01: move_to(0); return GOING_ON;              // CTRL+A
    case 0x1F04: right(); return GOING_ON;                 // CTRL+D
    case 0x1E13: left(); return GOING_ON;                  // CTRL+S
    case 0x2006: move_to(text_len()); return GOING_ON;     // CTRL+F
    case 0x2F0D: return 1;                                 // CTRL+M
    case 0x2208: backspace(); return GOING_ON;             // CTRL+H
    case 0x2107: del(); return GOING_ON;                   // CTRL+G
    }
    if (c == 0x0C) { right(); return GOING_ON; }
    if (c == 0x08) { left(); return GOING_ON; }
    if (c == 0x0D) return 1;
    if (c <= 0x1B || k == 0x0744 || k == 0x7144 || k == 0x7244) {
        key_flush();
        return GOING_ON;
    }
    type(c);
    return GOING_ON;
}

static uint16_t finish(uint16_t result, bool drop) {
    if (drop) con_drop();
    cursor_show(0);
    lib.edit_overwrite = 0;
    cursor_form();
    return result;
}

// An ending KeyCode as it is handed back: ↑ and ↓ without their
// characters, some keys with the character cleared.
static uint16_t ending_code(KeyCode k) {
    uint8_t s = (uint8_t)(k >> 8);
    if (s == 0x3A) return 0x3A00;
    if (s == 0x3D) return 0x3D00;
    if (s == 0x36 || s == 0x37 || s == 0x3F) return (uint16_t)(s << 8);
    return k;
}

uint16_t line_edit(int x, int y, char* buf, int n, int start, int overwrite) {
    if (!buf || n < 1) return 0;
    ed_x = x < 1 ? 1 : x;
    ed_y = y < 1 ? 1 : y;
    ed_buf = buf;
    ed_n = n;
    ed_buf[n - 1] = 0;  // the text is at most n - 1 bytes
    int len = text_len();
    ed_off = start < 0 ? 0 : start > len ? len : start;
    lib.edit_overwrite = overwrite ? 1 : 0;

    place_cursor();
    text_write(ed_x, ed_y, ed_buf);
    cursor_form();
    con_drop();
    cursor_show(1);

    for (;;) {
        int c = con_wait();
        uint8_t scan = inp(PORT_KB_DATA) & 0x7F;
        KeyCode k = (KeyCode)(scan << 8 | c);
        int r;
        if (peekb(BIOS_SEG, BIOS_SHIFT_STATE) & SHIFT_STATE_SHIFT) {
            if (scan == 0x3B) { move_to(0); continue; }
            if (scan == 0x3C) { move_to(text_len()); continue; }
            r = edit_key(k);
        } else if (scan == 0x38 || scan == 0x39) {
            r = edit_key(k);
        } else if (k == 0x001B || k == 0x1B1B) {
            return finish(0, false);
        } else if (k == 0x1205 || k == 0x2A18 || c == 0x0B || c == 0x0A || c == 0x1B) {
            return finish(ending_code(k), true);
        } else {
            r = edit_key(k);
        }
        if (r != GOING_ON) return finish((uint16_t)r, r == 1);
    }
}
