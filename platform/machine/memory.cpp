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

// Whether a plane byte written with value v must be looked at by the glyph
// tracking: a glyph read from the CG waits for its first byte, and a write
// over a remembered glyph's bytes wipes it. In read-modify-write mode the
// rows of a glyph whose first byte came (pending 2) leave the tracking
// alone, and a zero byte changes no pixel and wipes nothing.
// (The cover count is looked at last: a glyph's own rows need no look at it.)
inline bool glyph_touched(const Video& vd, int page, uint32_t off, uint8_t v, bool rmw) {
    if (vd.glyph_pending) return !rmw || vd.glyph_pending == 1;
    return (v || !rmw) && vd.glyph_cover[page][off];
}

// The charger's planes that a write reaches: those its mode leaves in
// (bits 0-3 set leave a plane out), the fourth only in 16-colour mode.
inline unsigned charger_planes(const Video& vd) {
    return ~vd.charger_mode & (vd.mode16 ? 0x0Fu : 0x07u);
}

// One byte written in read-modify-write mode: in each plane it reaches, the
// bits set in v take the plane's tile and the others stay. Every plane is
// read before any is written: the planes lie 32 KB apart, and a read behind
// a pending write to the same low address bits waits for it.
inline void rmw_byte(const Video& vd, uint8_t (&pg)[4][PLANE_SIZE], unsigned planes, uint32_t off, uint8_t v) {
    if (!v) return;  // a zero byte: every plane stays
    const uint8_t* t = vd.charger_tile;
    uint8_t a0 = pg[0][off], a1 = pg[1][off], a2 = pg[2][off], a3 = pg[3][off];
    a0 = (uint8_t)((a0 & ~v) | (t[0] & v));
    a1 = (uint8_t)((a1 & ~v) | (t[1] & v));
    a2 = (uint8_t)((a2 & ~v) | (t[2] & v));
    a3 = (uint8_t)((a3 & ~v) | (t[3] & v));
    if (planes == 0x0F) {
        pg[0][off] = a0;
        pg[1][off] = a1;
        pg[2][off] = a2;
        pg[3][off] = a3;
        return;
    }
    if (planes & 1) pg[0][off] = a0;
    if (planes & 2) pg[1][off] = a1;
    if (planes & 4) pg[2][off] = a2;
    if (planes & 8) pg[3][off] = a3;
}

inline void plane_write(Machine& m, int plane, uint32_t off, uint8_t v) {
    Video& vd = m.video;
    int page = vd.page_draw & 1;
    uint8_t mode = vd.charger_mode;
    bool rmw = (mode & 0xC0) == 0xC0;
    if (glyph_touched(vd, page, off, v, rmw)) glyph_plane_write(vd, off);
    auto& pg = vd.planes[page];
    if (!(mode & 0x80)) {
        if (plane == PLANE_INTENSITY && !vd.mode16) return;  // fourth plane needs 16-colour mode
        pg[plane][off] = v;
        return;
    }
    unsigned planes = charger_planes(vd);
    if (!(mode & 0x40)) {                                    // tile write
        for (int p = 0; p < 4; p++)
            if (planes & (1u << p)) pg[p][off] = vd.charger_tile[p];
        return;
    }
    rmw_byte(vd, pg, planes, off, v);
}

// A run of bytes of one plane written in read-modify-write mode, sixteen
// bytes at a time (the source is never the plane itself).
void rmw_run(uint8_t* __restrict d, const uint8_t* __restrict s, uint8_t tile, size_t n) {
    typedef uint8_t v16 __attribute__((vector_size(16)));
    v16 t;
    for (int k = 0; k < 16; k++) t[k] = tile;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        v16 a, b;
        memcpy(&a, d + i, 16);
        memcpy(&b, s + i, 16);
        a = (a & ~b) | (t & b);
        memcpy(d + i, &a, 16);
    }
    for (; i < n; i++) d[i] = (uint8_t)((d[i] & ~s[i]) | (tile & s[i]));
}

// A run of bytes written to one plane: what plane_write does byte by byte,
// with the charger's mode looked at once (fills write whole rows this way).
void plane_write_run(Machine& m, int plane, uint32_t off, const uint8_t* s, size_t n) {
    Video& vd = m.video;
    int page = vd.page_draw & 1;
    auto& pg = vd.planes[page];
    uint8_t mode = vd.charger_mode;
    bool rmw = (mode & 0xC0) == 0xC0;
    if (vd.glyph_pending) glyph_plane_write(vd, off);
    // Bytes over remembered glyphs, looked for eight at a time (most runs
    // cross none). An armed glyph's rows in read-modify-write mode wipe none.
    if (vd.glyph_count[page] && !(rmw && vd.glyph_pending)) {
        const uint8_t* cov = &vd.glyph_cover[page][off];
        size_t i = 0;
        while (i < n) {
            if (i + 8 <= n) {
                uint64_t c;
                memcpy(&c, cov + i, 8);
                if (!c) { i += 8; continue; }
            }
            for (size_t e = i + 8 < n ? i + 8 : n; i < e; i++)
                if (cov[i] && (s[i] || !rmw)) glyph_plane_write(vd, off + (uint32_t)i);
        }
    }
    if (!(mode & 0x80)) {
        if (plane == PLANE_INTENSITY && !vd.mode16) return;
        memcpy(&pg[plane][off], s, n);
        return;
    }
    unsigned planes = charger_planes(vd);
    if (!(mode & 0x40) || n >= 16) {
        // Tile writes, and long runs (fills' rows), plane by plane.
        for (int p = 0; p < 4; p++) {
            if (!(planes & (1u << p))) continue;
            uint8_t tile = vd.charger_tile[p];
            uint8_t* d = &pg[p][off];
            if (!(mode & 0x40)) {
                memset(d, tile, n);
                continue;
            }
            rmw_run(d, s, tile, n);
        }
        return;
    }
    // Short read-modify-write runs (a frame's side, a glyph's row) byte by
    // byte through all planes (see rmw_byte).
    for (size_t i = 0; i < n; i++) rmw_byte(vd, pg, planes, off + (uint32_t)i, s[i]);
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
