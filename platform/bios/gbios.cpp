// The graphics BIOS in its two forms: the graphics ROM behind vectors
// A0h-AFh (with its entry table at F990:0006h) and the INT 1Dh BIOS. Both
// take their parameters from DS:BX and act on the graphics hardware: the
// 640 x 400 mode, the pages, 8- or 16-colour mode, the palette and the
// pixels of the draw page. See dos.h for the calls and their parameters.
#include <utility>

#include "dos/dos_internal.h"
#include "machine/devices.h"

namespace pc98 {

namespace {

constexpr uint16_t GROM_SEG = 0xF990;
constexpr uint8_t GB_DONE = 0, GB_UNSUPPORTED = 1, GB_BAD = 5;

struct GraphState {
    uint8_t fg = 7, bg = 0, border = 0;
    uint8_t palette_mode = 0;   // 0 8 colours, 2 16 colours
    uint16_t height = 400;
    bool open = false;
};
GraphState g_gs;

uint8_t pb(const Regs& r, int i) { return peekb(r.ds, (uint16_t)(r.bx + i)); }
uint16_t pw(const Regs& r, int i) { return peekw(r.ds, (uint16_t)(r.bx + i)); }

void display(bool on) {
    Regs r;
    r.ah = on ? 0x40 : 0x41;
    int86(0x18, r);
}

void lines400(bool full) {
    Regs r;
    r.ah = 0x42;
    r.ch = full ? 0xC0 : 0x80;   // 640 x 400, or the upper 200 lines
    int86(0x18, r);
    g_gs.height = full ? 400 : 200;
}

void colours16(bool on) {
    if (on && !machine().cfg.colors16) on = false;
    outp(0x6A, on ? 1 : 0);
    g_gs.palette_mode = on ? 2 : 0;
}

void init() {
    g_gs = GraphState();
    g_gs.open = true;
    lines400(true);
    outp(0xA4, 0);
    outp(0xA6, 0);
    colours16(false);
}

// mode: 640 x 400 or 640 x 200; draw page; shown pages (bit 0 page 0, bit 1
// page 1, none: display off).
uint8_t screen(bool full, uint8_t draw, uint8_t shown) {
    if (draw > 1 || shown > 3) return GB_BAD;
    lines400(full);
    outp(0xA6, draw);
    if (shown == 0) {
        display(false);
    } else {
        outp(0xA4, (shown & 1) ? 0 : 1);
        display(true);
    }
    return GB_DONE;
}

uint8_t palette(uint8_t entry, uint16_t grb) {
    if (entry > 15) return GB_BAD;
    Video& v = machine().video;
    v.palette[entry][0] = (uint8_t)((grb >> 4) & 15);  // red
    v.palette[entry][1] = (uint8_t)((grb >> 8) & 15);  // green
    v.palette[entry][2] = (uint8_t)(grb & 15);         // blue
    v.frame++;
    return GB_DONE;
}

int planes() { return machine().video.mode16 ? 4 : 3; }

uint8_t pset(uint16_t x, uint16_t y, uint8_t colour) {
    if (x >= 640 || y >= g_gs.height) return GB_BAD;
    Video& v = machine().video;
    uint32_t off = y * 80u + x / 8u;
    uint8_t bit = (uint8_t)(0x80 >> (x & 7));
    auto& pg = v.planes[v.page_draw & 1];
    for (int p = 0; p < planes(); p++) {
        if (colour & (1 << p)) pg[p][off] |= bit;
        else pg[p][off] &= (uint8_t)~bit;
    }
    v.frame++;
    return GB_DONE;
}

uint8_t point(uint16_t x, uint16_t y) {
    if (x >= 640 || y >= g_gs.height) return 0xFF;
    Video& v = machine().video;
    uint32_t off = y * 80u + x / 8u;
    uint8_t bit = (uint8_t)(0x80 >> (x & 7));
    auto& pg = v.planes[v.page_draw & 1];
    uint8_t c = 0;
    for (int p = 0; p < planes(); p++)
        if (pg[p][off] & bit) c |= (uint8_t)(1 << p);
    return c;
}

void clear_draw_page() {
    Video& v = machine().video;
    auto& pg = v.planes[v.page_draw & 1];
    for (int p = 0; p < 4; p++)
        for (uint32_t i = 0; i < 80u * g_gs.height; i++) pg[p][i] = g_gs.bg & (1 << p) ? 0xFF : 0x00;
    v.frame++;
}

// ---- the ROM's calls (vectors A0h-AFh) ---------------------------------------------------
void rom_call(uint8_t n, Regs& r) {
    uint8_t res = GB_DONE;
    switch (n) {
    case 0xA0: init(); break;
    case 0xA1: res = screen(pb(r, 0) >= 3, pb(r, 2), pb(r, 3)); break;
    case 0xA3:
        g_gs.border = pb(r, 1);
        g_gs.bg = pb(r, 2);
        g_gs.fg = pb(r, 3);
        if (pb(r, 4) != 0 && pb(r, 4) != 2) { res = GB_BAD; break; }
        colours16(pb(r, 4) == 2);
        break;
    case 0xA4: res = palette(pb(r, 0), pw(r, 1)); break;
    case 0xA5: clear_draw_page(); break;
    case 0xA6: res = pset(pw(r, 0), pw(r, 2), pb(r, 4)); break;
    case 0xAF: r.al = point(pw(r, 0), pw(r, 2)); break;
    default: res = GB_UNSUPPORTED; break;
    }
    r.ah = res;
}

template <uint8_t N>
void rom_entry(Regs& r) { rom_call(N, r); }

void rom_ce(Regs&) {}  // the ROM's internal hook: the calls above never need it

// ---- INT 1Dh ------------------------------------------------------------------------------
void int_1dh(Regs& r) {
    uint8_t res = GB_DONE;
    switch (r.ah) {
    case 0x00: init(); break;
    case 0x01: res = screen(pb(r, 0) == 0, pb(r, 2), pb(r, 3)); break;
    case 0x03: g_gs.bg = pb(r, 0); g_gs.fg = pb(r, 1); break;
    case 0x04:
        // Palette entries are the analog palette's: 16-colour hardware.
        if (!machine().cfg.colors16) { res = GB_UNSUPPORTED; break; }
        res = palette(pb(r, 0), pw(r, 1));
        break;
    case 0x13: g_gs.open = false; break;
    default: res = GB_UNSUPPORTED; break;
    }
    r.ah = res;
}

template <uint8_t... I>
void install_rom(std::integer_sequence<uint8_t, I...>) {
    (rom_routine((uint8_t)(0xA0 + I), rom_entry<(uint8_t)(0xA0 + I)>), ...);
}

// Offset in segment F990h that reaches the platform routine of vector n.
uint16_t grom_offset(uint8_t n) {
    FarAddr a = rom_address(n);
    return (uint16_t)(linear(far_seg(a), far_off(a)) - ((uint32_t)GROM_SEG << 4));
}

}  // namespace

void gbios_routines() {
    install_rom(std::make_integer_sequence<uint8_t, 16>{});
    rom_routine(0xCE, rom_ce);
    rom_routine(0x1D, int_1dh);
}

// The ROM's entry table: 16 far pointers (offset, segment F990h) at
// F990:0006h, and at F990:0046h the offset of vector CEh's routine. Only
// machines with the graphics ROM have it.
void gbios_reset(Machine& m) {
    g_gs = GraphState();
    if (m.cfg.gbios != 0) return;
    uint8_t* rom = m.rom;
    uint32_t base = ((uint32_t)GROM_SEG << 4) - LIN_ROM;
    auto put = [&](uint32_t off, uint16_t v) {
        rom[base + off] = (uint8_t)v;
        rom[base + off + 1] = (uint8_t)(v >> 8);
    };
    for (int i = 0; i < 16; i++) {
        put(6 + 4 * i, grom_offset((uint8_t)(0xA0 + i)));
        put(8 + 4 * i, GROM_SEG);
    }
    put(0x46, grom_offset(0xCE));
}

}  // namespace pc98
