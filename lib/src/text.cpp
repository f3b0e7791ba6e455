// The text screen: Shift-JIS strings straight into text VRAM (characters at
// A000h, attributes at A200h), attributes, blanking, reading back, titles,
// and the characters of the font drawn on the graphics planes.
#include "screen/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dosbuf.h"
#include "platform/hw.h"
#include "screen/state.h"
#include "screen/workarea.h"

char text_fmt_buf[512];

namespace {

constexpr uint16_t SEG_CHARS = 0xA000, SEG_ATTRS = 0xA200;
constexpr int CELLS = 0x1000;  // words in one plane (0000h-1FFFh)

// The decoder's two static variables: a double-byte character never spans
// two calls, so both are cleared at the start of each.
uint8_t pending_flag, pending_lead;

inline bool sjis_trail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
inline bool halfwidth_row(uint8_t j1) { return j1 >= 0x29 && j1 <= 0x2B; }

inline int cell_of(int x, int y) { return (y - 1) * 80 + (x - 1); }

inline uint8_t attr_byte(int colour, int mode) { return (uint8_t)(colour * 32 + 1 + mode); }

// Puts a rectangle's corners in ascending order and raises 0 (and below) to 1.
void order_rect(int& x1, int& y1, int& x2, int& y2) {
    if (x1 > x2) { int t = x1; x1 = x2; x2 = t; }
    if (y1 > y2) { int t = y1; y1 = y2; y2 = t; }
    if (x1 < 1) x1 = 1;
    if (y1 < 1) y1 = 1;
    if (x2 < 1) x2 = 1;
    if (y2 < 1) y2 = 1;
}

// Stores (lo, hi) into every cell of the rectangle of one plane. Cells past
// the end of the plane are left alone. A fill that would change no cell
// writes nothing, so the display has no new picture to show for it.
void plane_fill(uint16_t seg, int x1, int y1, int x2, int y2, uint8_t lo, uint8_t hi) {
    const uint16_t w = (uint16_t)(lo | (hi << 8));
    bool differs = false;
    for (int y = y1; y <= y2 && !differs; y++) {
        for (int x = x1; x <= x2; x++) {
            int c = cell_of(x, y);
            if (c >= CELLS) break;
            if (peekw(seg, (uint16_t)(c * 2)) != w) {
                differs = true;
                break;
            }
        }
    }
    if (!differs) return;
    uint8_t* p = far_ptr(seg, 0, CELLS * 2);
    for (int y = y1; y <= y2; y++) {
        for (int x = x1; x <= x2; x++) {
            int c = cell_of(x, y);
            if (c >= CELLS) return;
            if (p) {
                p[c * 2] = lo;
                p[c * 2 + 1] = hi;
            } else {
                pokew(seg, (uint16_t)(c * 2), w);
            }
        }
    }
}

// Decodes a Shift-JIS string into character words from cell c on and hands
// each to put(cell, lo, hi): a double-byte character is two cells (the
// second with bit 7 of its high byte set), or one for the half-width rows;
// a lone lead byte skips its cell.
template <class Put>
void string_cells(int c, const char* s, Put put) {
    pending_flag = 0;
    for (const uint8_t* q = (const uint8_t*)s; *q && c < CELLS; q++) {
        uint8_t b = *q;
        if (pending_flag) {
            pending_flag = 0;
            if (sjis_trail(b)) {
                uint8_t j1, j2;
                sjis_to_jis(pending_lead, b, &j1, &j2);
                put(c, (uint8_t)(j1 - 0x20), j2);
                if (halfwidth_row(j1)) {
                    c += 1;
                } else {
                    put(c + 1, (uint8_t)(j1 - 0x20), (uint8_t)(j2 | 0x80));
                    c += 2;
                }
                continue;
            }
            c++;  // the lone lead byte leaves its cell as it was
        }
        if (sjis_lead(b)) {
            pending_lead = b;
            pending_flag = 1;
        } else {
            put(c, b, 0);
            c++;
        }
    }
    pending_flag = 0;
}

}  // namespace

int sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }

void sjis_to_jis(uint8_t s1, uint8_t s2, uint8_t* j1, uint8_t* j2) {
    int a = s1, b = s2;
    if (a >= 0xE0) a -= 0x40;
    int r1 = (a - 0x81) * 2 + 0x21;
    int r2;
    if (b >= 0x9F) {
        r1++;
        r2 = b - 0x7E;
    } else {
        r2 = b - 0x1F;
        if (b >= 0x80) r2--;
    }
    *j1 = (uint8_t)r1;
    *j2 = (uint8_t)r2;
}

void jis_to_sjis(uint8_t j1, uint8_t j2, uint8_t* s1, uint8_t* s2) {
    int a = ((j1 - 0x21) >> 1) + 0x81;
    if (a > 0x9F) a += 0x40;
    int b;
    if (j1 & 1) {
        b = j2 + 0x1F;
        if (b >= 0x7F) b++;
    } else {
        b = j2 + 0x7E;
    }
    *s1 = (uint8_t)a;
    *s2 = (uint8_t)b;
}

void text_write(int x, int y, const char* s) {
    if (x < 1) x = 1;
    if (y < 1) y = 1;
    int c = cell_of(x, y);
    // The same text again changes nothing on the screen: it is not written.
    bool differs = false;
    string_cells(c, s, [&](int cell, uint8_t lo, uint8_t hi) {
        if (!differs && cell < CELLS && peekw(SEG_CHARS, (uint16_t)(cell * 2)) != (uint16_t)(lo | (hi << 8)))
            differs = true;
    });
    if (!differs) return;
    uint8_t* p = far_ptr(SEG_CHARS, 0, CELLS * 2);
    string_cells(c, s, [&](int cell, uint8_t lo, uint8_t hi) {
        if (cell >= CELLS) return;
        if (p) {
            p[cell * 2] = lo;
            p[cell * 2 + 1] = hi;
        } else {
            pokew(SEG_CHARS, (uint16_t)(cell * 2), (uint16_t)(lo | (hi << 8)));
        }
    });
}

void text_putc(int x, int y, uint8_t code) {
    if (x < 1) x = 1;
    if (y < 1) y = 1;
    int c = cell_of(x, y);
    if (c < CELLS) pokew(SEG_CHARS, (uint16_t)(c * 2), code);
}

void text_put(int x, int y, int colour, int mode, const char* s) {
    size_t n = strlen(s);
    if (n == 0) return;
    if (colour > 10) {
        colour -= 10;
        mode = 4;
    }
    if (x < 1) x = 1;
    long end = (long)x + (long)n - 1;
    if (end > 80) end = 80;
    text_write(x, y, s);
    if (end >= x) text_attr_fill(x, y, (int)end, y, colour, mode);
}

void text_printf(int x, int y, int colour, int mode, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text_fmt_buf, sizeof text_fmt_buf, fmt, ap);
    va_end(ap);
    text_put(x, y, colour, mode, text_fmt_buf);
}

void text_attr_fill(int x1, int y1, int x2, int y2, int colour, int mode) {
    order_rect(x1, y1, x2, y2);
    plane_fill(SEG_ATTRS, x1, y1, x2, y2, attr_byte(colour, mode), 0);
}

void text_clear(int x1, int y1, int x2, int y2) {
    order_rect(x1, y1, x2, y2);
    plane_fill(SEG_CHARS, x1, y1, x2, y2, 0x20, 0x00);
    plane_fill(SEG_ATTRS, x1, y1, x2, y2, 0xE1, 0x00);
}

void text_attr_get(int x, int y, int* colour, int* mode) {
    if (x < 1) x = 1;
    if (y < 1) y = 1;
    int c = cell_of(x, y);
    uint8_t a = c < CELLS ? peekb(SEG_ATTRS, (uint16_t)(c * 2)) : 0;
    *colour = (a >> 5) & 7;
    *mode = a & 0x1E;
}

void text_cells_get(int x, int y, int n, uint16_t* chars, uint16_t* attrs) {
    if (x < 1) x = 1;
    if (y < 1) y = 1;
    int c = cell_of(x, y);
    // The cells inside the plane in two block moves (the words lie in memory
    // low byte first, as the caller's words do); those past it read as 0.
    int inside = n < 0 ? 0 : c >= CELLS ? 0 : n < CELLS - c ? n : CELLS - c;
    if (inside > 0) {
        far_read(SEG_CHARS, (uint16_t)(c * 2), chars, (size_t)inside * 2);
        far_read(SEG_ATTRS, (uint16_t)(c * 2), attrs, (size_t)inside * 2);
    }
    for (int i = inside; i < n; i++) chars[i] = attrs[i] = 0;
}

void text_read(int x, int y, int length, char* buf) {
    if (x < 1) x = 1;
    if (y < 1) y = 1;
    int c = cell_of(x, y);
    int budget = length;
    char* out = buf;
    while (budget > 0 && c < CELLS) {
        uint16_t w = peekw(SEG_CHARS, (uint16_t)(c * 2));
        uint8_t lo = (uint8_t)w, hi = (uint8_t)(w >> 8);
        if (lo == 0) break;
        if (hi == 0) {
            *out++ = (char)lo;
            budget--;
            c++;
            continue;
        }
        if (budget < 2) break;
        uint8_t s1, s2;
        jis_to_sjis((uint8_t)(lo + 0x20), (uint8_t)(hi & 0x7F), &s1, &s2);
        *out++ = (char)s1;
        *out++ = (char)s2;
        budget -= 2;
        // A character of the half-width rows takes one cell; others two.
        c += halfwidth_row((uint8_t)(lo + 0x20)) ? 1 : 2;
    }
    *out = 0;
}

void title_put(int x, int y, const char* s) {
    if (x < 1 || x > 80 || y < 1 || y > lib.rows) return;
    if (lib.graphics) {
        int h = lib.line_height;
        gtext_put(s, 8 * (x - 1) + 6, h * (y - 1) + 2, lib.c_shadow + 16);
        gtext_put(s, 8 * (x - 1) + 3, h * (y - 1), lib.title_face + 16);
    } else {
        text_put(x, y, lib.title_color, 4, s);
    }
}

void gtext_put(const char* s, int x, int y, int colour_flags) {
    for (const char* p = s; p[0] && p[1]; p += 2, x += 16) gchar_put(p, x, y, colour_flags);
}

void gchar_put(const char* pair, int x, int y, int colour_flags) {
    int colour = colour_flags & 15;
    bool bold = colour_flags & 16;
    uint8_t j1, j2;
    sjis_to_jis((uint8_t)pair[0], (uint8_t)pair[1], &j1, &j2);

    outp(0x68, 0x0B);  // font ROM dot access
    outp(0xA1, j2);
    outp(0xA3, (uint8_t)(j1 - 0x20));
    uint8_t pat[32];
    if (peekb(BIOS_SEG, BIOS_GRAPH_HW2) & GRAPH_HW2_CHARGER_LINES) {
        far_read(0xA400, 0, pat, 32);
    } else {
        for (int l = 0; l < 16; l++) {
            outp(0xA5, (uint8_t)(l | 0x20));
            pat[l * 2] = inp(0xA9);
            outp(0xA5, (uint8_t)l);
            pat[l * 2 + 1] = inp(0xA9);
        }
    }
    outp(0x68, 0x0A);  // back to code access

    if (bold) {
        for (int l = 0; l < 16; l++) {
            uint16_t w = (uint16_t)(pat[l * 2] | (pat[l * 2 + 1] << 8));
            w = (uint16_t)(w | (uint16_t)((w << 1) | (w >> 15)));
            pat[l * 2] = (uint8_t)w;
            pat[l * 2 + 1] = (uint8_t)(w >> 8);
        }
    }

    // Read-modify-write on all planes, mirrored into the BIOS work bytes.
    outp(0x7C, 0xC0);
    pokeb(BIOS_SEG, BIOS_CHARGER_MODE, 0xC0);
    for (int p = 0; p < 4; p++) {
        uint8_t t = (colour >> p) & 1 ? 0xFF : 0x00;
        outp(0x7E, t);
        pokeb(BIOS_SEG, (uint16_t)(BIOS_CHARGER_TILE + p), t);
    }

    int shift = x & 7;
    for (int l = 0; l < 16; l++) {
        int yy = y + l;
        if (yy < 0 || yy > 399 || x < 0 || x > 639) continue;
        uint16_t off = (uint16_t)(yy * 80 + x / 8);
        uint8_t a = pat[l * 2], b = pat[l * 2 + 1];
        int room = 80 - x / 8;  // bytes left in this pixel row
        if (shift == 0) {
            if (room >= 2) pokew(0xA800, off, (uint16_t)(a | (b << 8)));
            else pokeb(0xA800, off, a);
        } else {
            uint32_t bits = ((uint32_t)a << 16 | (uint32_t)b << 8) >> shift;
            pokeb(0xA800, off, (uint8_t)(bits >> 16));
            if (room >= 2) pokeb(0xA800, (uint16_t)(off + 1), (uint8_t)(bits >> 8));
            if (room >= 3) pokeb(0xA800, (uint16_t)(off + 2), (uint8_t)bits);
        }
    }

    outp(0x7C, 0x00);
    pokeb(BIOS_SEG, BIOS_CHARGER_MODE, 0x00);
}

void dos_print(const char* s) {
    // The string ends at its NUL, which becomes the "$" that AH=09h stops at.
    FarBuf b = farbuf_string(s, '$');
    if (!b) return;
    Regs r;
    r.ah = 0x09;
    r.ds = b.seg;
    r.dx = b.off;
    dos_call(r);
    farbuf_free(b);
}
