// The address map: private conventional memory and vector table, the shared
// work areas, text VRAM, CG window, graphics planes through the graphic
// charger, and the ROM area.
#include <cstring>

#include "machine/machine.h"

namespace pc98 {

namespace {

// Plane of a linear address in 0xA8000-0xBFFFF or 0xE0000-0xE7FFF, or -1.
inline int plane_of(uint32_t lin, uint32_t& off) {
    if (lin >= LIN_PLANE_B && lin < LIN_PLANE_B + 3 * PLANE_SIZE) {
        uint32_t rel = lin - LIN_PLANE_B;
        off = rel & (PLANE_SIZE - 1);
        return (int)(rel / PLANE_SIZE);  // 0 blue, 1 red, 2 green
    }
    if (lin >= LIN_PLANE_I && lin < LIN_PLANE_I + PLANE_SIZE) {
        off = lin - LIN_PLANE_I;
        return PLANE_INTENSITY;
    }
    return -1;
}

inline void plane_write(Machine& m, int plane, uint32_t off, uint8_t v) {
    Video& vd = m.video;
    // (A read-modify-write of a zero byte changes no pixel and wipes nothing.)
    if (vd.glyph_pending || (vd.glyph_cover[vd.page_draw & 1][off] && (v || (vd.charger_mode & 0xC0) != 0xC0)))
        glyph_plane_write(vd, off);
    auto& pg = vd.planes[vd.page_draw & 1];
    uint8_t mode = vd.charger_mode;
    if (mode & 0x80) {
        for (int p = 0; p < 4; p++) {
            if (mode & (1 << p)) continue;           // plane left out
            if (p == PLANE_INTENSITY && !vd.mode16) continue;
            uint8_t tile = vd.charger_tile[p];
            if (mode & 0x40)
                pg[p][off] = (uint8_t)((pg[p][off] & ~v) | (tile & v));  // read-modify-write
            else
                pg[p][off] = tile;                                         // tile write
        }
    } else {
        if (plane == PLANE_INTENSITY && !vd.mode16) return;  // fourth plane needs 16-colour mode
        pg[plane][off] = v;
    }
}

// A run of bytes written to one plane: what plane_write does byte by byte,
// with the charger's mode looked at once (fills write whole rows this way).
void plane_write_run(Machine& m, int plane, uint32_t off, const uint8_t* s, size_t n) {
    Video& vd = m.video;
    auto& pg = vd.planes[vd.page_draw & 1];
    if (vd.glyph_pending) glyph_plane_write(vd, off);
    if (vd.glyph_count[vd.page_draw & 1]) {
        const uint8_t* cov = &vd.glyph_cover[vd.page_draw & 1][off];
        bool rmw = (vd.charger_mode & 0xC0) == 0xC0;
        for (size_t i = 0; i < n; i++)
            if (cov[i] && (s[i] || !rmw)) glyph_plane_write(vd, off + (uint32_t)i);
    }
    uint8_t mode = vd.charger_mode;
    if (!(mode & 0x80)) {
        if (plane == PLANE_INTENSITY && !vd.mode16) return;
        memcpy(&pg[plane][off], s, n);
        return;
    }
    for (int p = 0; p < 4; p++) {
        if (mode & (1 << p)) continue;
        if (p == PLANE_INTENSITY && !vd.mode16) continue;
        uint8_t tile = vd.charger_tile[p];
        uint8_t* d = &pg[p][off];
        if (!(mode & 0x40)) {
            memset(d, tile, n);
            continue;
        }
        uint64_t t8 = tile * 0x0101010101010101ull;
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {              // eight bytes at a time
            uint64_t a, b;
            memcpy(&a, d + i, 8);
            memcpy(&b, s + i, 8);
            a = (a & ~b) | (t8 & b);
            memcpy(d + i, &a, 8);
        }
        for (; i < n; i++) d[i] = (uint8_t)((d[i] & ~s[i]) | (tile & s[i]));
    }
}

}  // namespace

uint8_t mem_read(uint32_t lin) {
    Machine& m = machine();
    if (lin < LIN_SHARED_LOW) return process().conv[lin];
    if (lin < LIN_SHARED_LOW_END) return m.low[lin];
    if (lin < LIN_CONV_END) return process().conv[lin];
    if (lin < LIN_TEXT_END) return m.video.text[lin - LIN_TEXT];
    if (lin < LIN_CGWIN_END) return m.video.cgwin[lin - LIN_CGWIN];
    uint32_t off;
    int p = plane_of(lin, off);
    if (p >= 0) {
        if (p == PLANE_INTENSITY && !m.video.mode16) return 0xFF;
        return m.video.planes[m.video.page_draw & 1][p][off];
    }
    if (lin >= LIN_ROM) return m.rom[lin - LIN_ROM];
    return 0xFF;
}

uint16_t mem_read16(uint32_t lin) {
    // The common cases straight: a word of the program's own memory or of
    // text VRAM (the text's cells are read a word at a time).
    const uint8_t* p = nullptr;
    if (lin + 1 < LIN_SHARED_LOW || (lin >= LIN_SHARED_LOW_END && lin + 1 < LIN_CONV_END)) p = &process().conv[lin];
    else if (lin >= LIN_TEXT && lin + 1 < LIN_TEXT_END) p = &machine().video.text[lin - LIN_TEXT];
    if (p) return (uint16_t)(p[0] | p[1] << 8);
    return (uint16_t)(mem_read(lin) | mem_read((lin + 1) & 0xFFFFF) << 8);  // (the address wraps at 1 MB)
}

void mem_write(uint32_t lin, uint8_t v) {
    Machine& m = machine();
    if (lin < LIN_SHARED_LOW) { process().conv[lin] = v; return; }
    if (lin < LIN_SHARED_LOW_END) { m.low[lin] = v; return; }
    if (lin < LIN_CONV_END) { process().conv[lin] = v; return; }
    if (lin < LIN_TEXT_END) {
        m.video.text[lin - LIN_TEXT] = v;
        m.video.frame++;
        return;
    }
    if (lin < LIN_CGWIN_END) { m.video.cgwin[lin - LIN_CGWIN] = v; return; }
    uint32_t off;
    int p = plane_of(lin, off);
    if (p >= 0) {
        plane_write(m, p, off, v);
        m.video.frame++;
        return;
    }
    // ROM and unmapped space ignore writes
}

uint8_t* mem_direct(uint32_t lin, size_t n) {
    uint32_t end = lin + (uint32_t)n;
    if (n == 0) n = 1;
    if (end > 0x100000) return nullptr;
    if (lin >= LIN_SHARED_LOW && lin < LIN_SHARED_LOW_END)
        return end <= LIN_SHARED_LOW_END ? &machine().low[lin] : nullptr;
    if (lin < LIN_CONV_END) {
        if (lin < LIN_SHARED_LOW && end > LIN_SHARED_LOW) return nullptr;
        if (lin >= LIN_SHARED_LOW_END && end > LIN_CONV_END) return nullptr;
        return &process().conv[lin];
    }
    if (lin >= LIN_TEXT && end <= LIN_TEXT_END) { machine().video.frame++; return &machine().video.text[lin - LIN_TEXT]; }
    if (lin >= LIN_CGWIN && end <= LIN_CGWIN_END) return &machine().video.cgwin[lin - LIN_CGWIN];
    if (lin >= LIN_ROM) return &machine().rom[lin - LIN_ROM];
    return nullptr;
}

bool mem_plane_read(uint32_t lin, uint8_t* d, size_t n) {
    uint32_t off;
    int plane = n ? plane_of(lin, off) : -1;
    if (plane < 0 || off + n > PLANE_SIZE) return false;
    const Video& v = machine().video;
    if (plane == PLANE_INTENSITY && !v.mode16) memset(d, 0xFF, n);
    else memcpy(d, &v.planes[v.page_draw & 1][plane][off], n);
    return true;
}

bool mem_plane_run(uint32_t lin, const uint8_t* s, size_t n) {
    uint32_t off;
    int plane = n ? plane_of(lin, off) : -1;
    if (plane < 0 || off + n > PLANE_SIZE) return false;
    plane_write_run(machine(), plane, off, s, n);
    machine().video.frame++;
    return true;
}

}  // namespace pc98
