// The palettes: the 8-colour digital palette and the 16-colour analog
// palette behind ports A8h, AAh, ACh and AEh, and the mode flip-flop port
// 6Ah that switches between them (16-colour hardware only).
#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

// The digital palette registers in port order A8h, AAh, ACh, AEh hold the
// entries 3/7, 1/5, 2/6, 0/4 (entry n in the high nibble, n + 4 in the low).
static int digital_reg(int n) {
    static const int reg_of[4] = {3, 1, 2, 0};   // entry n mod 4 -> register index
    return reg_of[n & 3];
}

uint8_t digital_entry(const Video& v, int n) {
    uint8_t b = v.digital[digital_reg(n)];
    return (uint8_t)((n & 4) ? (b & 7) : ((b >> 4) & 7));
}

static int palette_reg(uint16_t port) { return (port - 0xA8) / 2; }   // 0 A8h .. 3 AEh

static uint8_t palette_in(uint16_t port) {
    Video& v = machine().video;
    int r = palette_reg(port);
    if (!v.mode16) return v.digital[r];
    if (r == 0) return v.palette_index;
    int c = r == 1 ? 1 : r == 2 ? 0 : 2;         // AAh green, ACh red, AEh blue
    return v.palette[v.palette_index][c];
}

static void palette_out(uint16_t port, uint8_t val) {
    Video& v = machine().video;
    int r = palette_reg(port);
    if (!v.mode16) {
        v.digital[r] = val;
    } else if (r == 0) {
        v.palette_index = val & 15;
    } else {
        int c = r == 1 ? 1 : r == 2 ? 0 : 2;     // palette[][] is r, g, b
        v.palette[v.palette_index][c] = val & 15;
    }
    v.frame++;
}

// Port 6Ah: mode flip-flops, (register << 1) | value. Register 0 is the
// 16-colour (analog) mode, present only on 16-colour hardware.
static void mode2_out(uint16_t, uint8_t val) {
    Machine& m = machine();
    if ((val >> 1) == 0 && m.cfg.colors16) {
        m.video.mode16 = val & 1;
        m.video.frame++;
    }
}

// Analog palette at power-on: each entry shows its planes' colours (bit 0
// blue, bit 1 red, bit 2 green) at full level; 8-15 as 0-7.
void palette_reset(Machine& m) {
    Video& v = m.video;
    for (int n = 0; n < 16; n++) {
        v.palette[n][0] = (n & 2) ? 15 : 0;
        v.palette[n][1] = (n & 4) ? 15 : 0;
        v.palette[n][2] = (n & 1) ? 15 : 0;
    }
}

static const PortHandler PALETTE_PORTS[] = {
    {0xA8, palette_in, palette_out},
    {0xAA, palette_in, palette_out},
    {0xAC, palette_in, palette_out},
    {0xAE, palette_in, palette_out},
    {0x6A, nullptr, mode2_out},
};

void palette_bind() { ports_bind(PALETTE_PORTS); }

}  // namespace pc98
