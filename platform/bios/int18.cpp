// INT 18h: the keyboard BIOS, the CRT BIOS and the graphics display calls,
// with the two resident 30-line drivers the machine can be set to carry
// (Config::lines30: 1 the first kind, reached with BX=C0A3h and AH=FFh; 2
// the second kind, reached with BX=5454h and AH=18h/B1h).
#include "bios/bios.h"
#include "bios/keyboard.h"
#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

namespace {

constexpr uint16_t FIRST_KIND_ID = 0xC0A3;
constexpr uint16_t SECOND_KIND_ID = 0x5454;

// ---- keyboard -------------------------------------------------------------------
void empty_poll() {
    machine().input.empty_polls.fetch_add(1);
    machine_idle();
}

void key_read(Regs& r) {                         // AH=00h: wait for a key
    uint16_t k;
    while (!kbd_buffer_get(&k, true)) empty_poll();
    r.ax = k;
}

void key_sense(Regs& r, bool take) {             // AH=01h look, AH=05h take
    uint16_t k;
    if (kbd_buffer_get(&k, take)) { r.ax = k; r.bh = 1; return; }
    // An empty buffer lets the machine wait a little; a key that comes
    // meanwhile is the answer (not the next call's, after whatever the
    // program does between two looks).
    empty_poll();
    if (kbd_buffer_get(&k, take)) { r.ax = k; r.bh = 1; return; }
    r.bh = 0;
}

// ---- CRT ------------------------------------------------------------------------
void crt_mode_set(Machine& m, uint8_t mode, bool driver_bits) {
    Video& v = m.video;
    if (driver_bits) v.crt_mode = mode & 0xBF;                       // bit 6 is the driver's mark
    else v.crt_mode = (uint8_t)((v.crt_mode & 0x30) | (mode & 0x8F));   // the driver's bits 4-5 stay
    video_update_rows(m);
}

// First-kind driver: the CRT mode's bit 4 is its 30-line mode, FF03h gives
// the row counts (minus one while bit 5 is clear) or sets the count, FF01h
// saves its state and FF02h puts it back.
bool first_kind(Machine& m, Regs& r) {
    Video& v = m.video;
    if (r.ah == 0x0B && r.bx == FIRST_KIND_ID) { r.al = v.crt_mode | 0x40; return true; }
    if (r.ah == 0x0A && r.bx == FIRST_KIND_ID) { crt_mode_set(m, r.al, true); return true; }
    if (r.ax == 0xFF01) {
        v.lines30_saved = 1;
        v.lines30_saved_mode = v.crt_mode;
        v.lines30_saved_rows = v.lines30_rows;
        return true;
    }
    if (r.ax == 0xFF02) {
        if (v.lines30_saved) {
            v.crt_mode = v.lines30_saved_mode;
            v.lines30_rows = v.lines30_saved_rows;
            v.lines30_saved = 0;
            video_update_rows(m);
        }
        return true;
    }
    if (r.ax == 0xFF03) {
        if (r.bl == 0) {
            int adj = (v.crt_mode & 0x20) ? 0 : 1;
            r.al = (uint8_t)(v.lines30_rows - adj);
            r.ah = (uint8_t)(v.lines30_rows * 16 / 20 - adj);
            return true;
        }
        uint8_t rows = r.bl < 20 ? 20 : r.bl > 30 ? 30 : r.bl;
        v.lines30_rows = rows;
        v.crt_mode = (uint8_t)(rows == 25 ? (v.crt_mode & ~0x10) : (v.crt_mode | 0x10));
        video_update_rows(m);
        return true;
    }
    return false;
}

// Second-kind driver: 1800h (BX=5454h) answers 5454h, 180Ah/180Bh save
// and restore its state, 1802h leaves the extended mode, 1804h sets the
// line count back to 25, 1806h gives the rows shown (AL) and the extended
// mode (AH), AH=18h AL=rows (20-30, BX=5454h) sets the line count, and
// AH=B1h (BX=5454h) is the mode call that shows it: B190h with 30 rows,
// B100h with 25. AL bit 7 also enters the extended mode when 1802h left
// it; without it the mode stays as it is: the extended mode is the driver
// being at work, whatever count of rows it shows, and only 1802h ends it.
bool second_kind(Machine& m, Regs& r) {
    Video& v = m.video;
    if (r.ah == 0xB1 && r.bx == SECOND_KIND_ID) {
        if (r.al & 0x80) v.lines30_extended = 1;
        video_update_rows(m);
        return true;
    }
    if (r.ah != 0x18) return false;
    switch (r.al) {
    case 0x00:
        if (r.bx != SECOND_KIND_ID) return false;
        r.ax = SECOND_KIND_ID;
        return true;
    case 0x02:
        v.lines30_extended = 0;
        video_update_rows(m);
        return true;
    case 0x04:
        v.lines30_rows = 25;
        video_update_rows(m);
        return true;
    case 0x06:
        r.al = v.rows;
        r.ah = v.lines30_extended;
        return true;
    case 0x0A:
        if (r.bx != SECOND_KIND_ID) return false;
        v.lines30_saved = 1;
        v.lines30_saved_ext = v.lines30_extended;
        v.lines30_saved_rows = v.lines30_rows;
        v.lines30_saved_mode = v.crt_mode;
        return true;
    case 0x0B:
        if (r.bx != SECOND_KIND_ID) return false;
        if (v.lines30_saved) {
            v.lines30_extended = v.lines30_saved_ext;
            v.lines30_rows = v.lines30_saved_rows;
            v.crt_mode = v.lines30_saved_mode;
            v.lines30_saved = 0;
            video_update_rows(m);
        }
        return true;
    default:
        if (r.al < 20 || r.bx != SECOND_KIND_ID) return false;
        v.lines30_rows = r.al > 30 ? 30 : r.al;
        video_update_rows(m);
        return true;
    }
}

void buzzer(Machine& m, bool on) {
    Input& in = m.input;
    if (on && !in.buzzer) in.buzzer_count++;
    in.buzzer = on ? 1 : 0;
}

}  // namespace

void int18(Regs& r) {
    Machine& m = machine();
    Video& v = m.video;
    if (m.cfg.lines30 == 1 && first_kind(m, r)) return;
    if (m.cfg.lines30 == 2 && second_kind(m, r)) return;
    switch (r.ah) {
    case 0x00: key_read(r); break;
    case 0x01: key_sense(r, false); break;
    case 0x02: r.al = kbd_shift_get(); break;
    case 0x03: kbd_buffer_reset(); break;                    // keyboard interface initialise
    case 0x04: r.ah = m.low[0x52A + (r.al & 15)]; break;     // key-down bits of group AL
    case 0x05: key_sense(r, true); break;
    case 0x0A: crt_mode_set(m, r.al, false); break;
    case 0x0B: r.al = v.crt_mode; break;
    case 0x0C: v.text_on = 1; v.frame++; break;
    case 0x0D: v.text_on = 0; v.frame++; break;
    case 0x10: v.tgdc.cursor_blink = (r.al & 1) ? 0 : 1; v.frame++; break;
    case 0x11: v.cursor_shown = 1; v.frame++; break;
    case 0x12: v.cursor_shown = 0; v.frame++; break;
    case 0x13: v.cursor_offset = r.dx; v.frame++; break;
    case 0x16:                                               // fill the text screen: DL code, DH attribute
        for (int i = 0; i < 0x2000; i += 2) {
            v.text[i] = r.dl; v.text[i + 1] = 0;
            v.text[0x2000 + i] = r.dh; v.text[0x2000 + i + 1] = 0;
        }
        v.frame++;
        break;
    case 0x17: buzzer(m, true); break;
    case 0x18: buzzer(m, false); break;
    case 0x1B:                                               // KCG access: AL 0 code, 1 dot
        outp(0x68, (r.al & 1) ? 0x0B : 0x0A);
        break;
    case 0x40: v.graphics_on = 1; v.frame++; break;
    case 0x41: v.graphics_on = 0; v.frame++; break;
    case 0x42: v.gmode_lines = r.ch; v.frame++; break;
    default: break;                                          // not wired: registers as they were
    }
}

}  // namespace pc98
