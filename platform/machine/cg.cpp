// The character generator: code and dot access (port 68h), the code
// (A1h second byte, A3h first byte - 20h), the line and half (A5h: bits
// 0-3 line, bit 5 set for the left half), the pattern byte (A9h), and the
// window at A400h that shows the selected glyph, 32 bytes, per row the
// left byte and then the right byte.
#include "machine/devices.h"
#include "machine/font.h"
#include "machine/machine.h"

namespace pc98 {

namespace {

// The glyph the code registers select: A3h = 0 the 8 × 16 ANK set (left
// half only), otherwise the 16 × 16 set.
void selected_glyph(const Video& v, uint8_t out[32]) {
    if (v.cg_j1 == 0) {
        const uint8_t* a = font_ank(v.cg_j2);
        for (int r = 0; r < 16; r++) { out[r * 2] = a[r]; out[r * 2 + 1] = 0; }
        return;
    }
    const uint8_t* k = font_kanji((uint8_t)((v.cg_j1 + 0x20) & 0x7F), v.cg_j2 & 0x7F);
    for (int i = 0; i < 32; i++) out[i] = k[i];
}

void kac_out(uint16_t, uint8_t val) {
    Video& v = machine().video;
    if ((val >> 1) == 5) {                 // flip-flop 5: 0Ah code access, 0Bh dot access
        if (!(val & 1) && !v.cg_code_access && v.cg_j1)
            glyph_cg_read((uint8_t)((v.cg_j1 + 0x20) & 0x7F), v.cg_j2);  // a glyph was read out
        v.cg_code_access = (val & 1) ? 0 : 1;
        cg_refresh();
    }
}

void code_out(uint16_t port, uint8_t val) {
    Video& v = machine().video;
    if (port == 0xA1) v.cg_j2 = val;
    else v.cg_j1 = val;
    cg_refresh();
}

void line_out(uint16_t, uint8_t val) { machine().video.cg_line = val; }

uint8_t pattern_in(uint16_t) {
    const Video& v = machine().video;
    uint8_t g[32];
    selected_glyph(v, g);
    int l = v.cg_line & 15;
    return (v.cg_line & 0x20) ? g[l * 2] : g[l * 2 + 1];
}

}  // namespace

void cg_refresh() {
    Video& v = machine().video;
    uint8_t g[32];
    selected_glyph(v, g);
    for (int i = 0; i < 32; i++) v.cgwin[i] = g[i];
}

static const PortHandler CG_PORTS[] = {
    {0x68, nullptr, kac_out},
    {0xA1, nullptr, code_out},
    {0xA3, nullptr, code_out},
    {0xA5, nullptr, line_out},
    {0xA9, pattern_in, nullptr},
};

void cg_bind() { ports_bind(CG_PORTS); }

}  // namespace pc98
