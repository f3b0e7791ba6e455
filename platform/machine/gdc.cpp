// The graphic GDC (ports A0h, A2h): its status bits, the commands the
// programs send (CSRW 49h, VECTW 4Ch, VECTE 6Ch, WDAT 20h-23h, TEXTW 78h)
// and its line drawing into the draw page, through the charger when it is
// on; and the page registers (A4h the page shown, A6h the page drawn).
#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

static void page_out(uint16_t port, uint8_t val) {
    Video& v = machine().video;
    if (port == 0xA4) v.page_show = val & 1;
    else v.page_draw = val & 1;
    v.frame++;
}

namespace {

// Plane of a GDC word address: bits 14-15, 4000h blue, 8000h red,
// C000h green, 0000h intensity.
int gdc_plane(uint32_t ead) {
    static const int plane_of[4] = {PLANE_INTENSITY, PLANE_BLUE, PLANE_RED, PLANE_GREEN};
    return plane_of[(ead >> 14) & 3];
}

void gdc_pixel(Video& v, uint32_t ead, uint8_t dad, bool pat) {
    uint32_t off = ((ead & 0x3FFF) * 2 + ((dad & 15) >> 3)) & (PLANE_SIZE - 1);
    uint8_t bit = (uint8_t)(0x80 >> (dad & 7));
    if (v.glyph_cover[v.page_draw & 1][off]) glyph_plane_write(v, off);
    auto& pg = v.planes[v.page_draw & 1];
    if (v.charger_mode & 0x80) {
        // The charger answers the GDC's write: every plane not left out
        // takes the tile colour in the figure's pixels.
        if (!pat) return;
        for (int p = 0; p < 4; p++) {
            if (v.charger_mode & (1 << p)) continue;
            if (p == PLANE_INTENSITY && !v.mode16) continue;
            pg[p][off] = (uint8_t)((pg[p][off] & ~bit) | (v.charger_tile[p] & bit));
        }
        return;
    }
    int p = gdc_plane(ead);
    if (p == PLANE_INTENSITY && !v.mode16) return;
    uint8_t& b = pg[p][off];
    switch (v.gdc.drawing_mode & 3) {
    case 0: b = (uint8_t)(pat ? (b | bit) : (b & ~bit)); break;   // replace
    case 1: if (pat) b ^= bit; break;                              // complement
    case 2: if (pat) b &= (uint8_t)~bit; break;                    // clear
    case 3: if (pat) b |= bit; break;                              // set
    }
}

int sext14(uint16_t x) { x &= 0x3FFF; return (x & 0x2000) ? (int)x - 0x4000 : (int)x; }

// One step of the drawing cursor: dx -1/0/+1 pixels, dy -1/0/+1 rows.
void gdc_step(Gdc& g, int dx, int dy) {
    uint32_t plane = g.ead & 0x3C000;
    int32_t w = (int32_t)(g.ead & 0x3FFF);
    int d = g.dad + dx;
    if (d < 0) { d = 15; w--; }
    if (d > 15) { d = 0; w++; }
    w += dy * 40;
    g.ead = plane | ((uint32_t)w & 0x3FFF);
    g.dad = (uint8_t)d;
}

// VECTE: draw the figure set up by VECTW at the cursor. Lines (figure bit
// 3) by the GDC's own Bresenham steps; any other figure as one dot.
void gdc_draw(Video& v) {
    Gdc& g = v.gdc;
    static const int major[8][2] = {{0, 1}, {1, 0}, {1, 0}, {0, -1}, {0, -1}, {-1, 0}, {-1, 0}, {0, 1}};
    static const int minor[8][2] = {{1, 0}, {0, 1}, {0, -1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}, {-1, 0}};
    uint8_t fig = g.vec[0];
    int dir = fig & 7;
    int dc = (g.vec[1] | (g.vec[2] << 8)) & 0x3FFF;
    int d = sext14((uint16_t)(g.vec[3] | (g.vec[4] << 8)));
    int d2 = sext14((uint16_t)(g.vec[5] | (g.vec[6] << 8)));
    int d1 = sext14((uint16_t)(g.vec[7] | (g.vec[8] << 8)));
    if (!(fig & 0x08)) dc = 0;
    int bitn = 0;
    for (int i = 0;; i++) {
        gdc_pixel(v, g.ead, g.dad, (g.pattern >> (bitn & 15)) & 1);
        bitn++;
        if (i >= dc) break;
        if (d >= 0) {
            gdc_step(g, major[dir][0] + minor[dir][0], major[dir][1] + minor[dir][1]);
            d += d2;
        } else {
            gdc_step(g, major[dir][0], major[dir][1]);
            d += d1;
        }
    }
    g.busy_reads = 2;
    v.frame++;
}

}  // namespace

static void gdc_command(uint16_t, uint8_t c) {
    Video& v = machine().video;
    Gdc& g = v.gdc;
    g.cmd = c;
    g.nparams = 0;
    if ((c & 0xE4) == 0x20) g.drawing_mode = (uint8_t)(0x20 | (c & 3));  // WDAT: the drawing mode
    else if (c == 0x6C) gdc_draw(v);
}

static void gdc_param(uint16_t, uint8_t p) {
    Gdc& g = machine().video.gdc;
    uint8_t i = g.nparams;
    if (i < sizeof g.params) g.params[i] = p;
    g.nparams = (uint8_t)(i < 255 ? i + 1 : i);
    switch (g.cmd) {
    case 0x49:                              // CSRW: EAD low, EAD high, dAD << 4 | EAD bits 16-17
        if (i == 0) g.ead = (g.ead & ~0xFFu) | p;
        else if (i == 1) g.ead = (g.ead & ~0xFF00u) | ((uint32_t)p << 8);
        else if (i == 2) { g.ead = (g.ead & 0xFFFF) | ((uint32_t)(p & 3) << 16); g.dad = p >> 4; }
        break;
    case 0x4C:                              // VECTW: figure type and parameters
        if (i < sizeof g.vec) g.vec[i] = p;
        break;
    case 0x78:                              // TEXTW: the first two bytes are the line pattern
        if (i == 0) g.pattern = (uint16_t)((g.pattern & 0xFF00) | p);
        else if (i == 1) g.pattern = (uint16_t)((g.pattern & 0x00FF) | (p << 8));
        break;
    default:
        break;                              // other commands keep their bytes only
    }
}

// Status: bit 1 FIFO full (never: commands take effect at once), bit 2
// FIFO empty (idle), bit 3 drawing (a few reads after VECTE), bit 5
// vertical retrace, bit 6 horizontal blanking.
static uint8_t gdc_status(uint16_t) {
    Gdc& g = machine().video.gdc;
    // A loop waiting for the end of a drawing looks, up to the read that
    // finds it ended: it waits for the drawing bit, not for the raster.
    bool drawing = g.busy_reads > 0;
    uint8_t s = display_status_read(drawing) | 0x04;
    if (drawing) { s |= 0x08; g.busy_reads--; }
    return s;
}

static uint8_t gdc_data(uint16_t) { return 0; }

void gdc_reset(Machine& m) {
    Video& v = m.video;
    v.graphics_on = 0;
    v.page_show = v.page_draw = 0;
    v.gdc = Gdc();
}

static const PortHandler GDC_PORTS[] = {
    {0xA0, gdc_status, gdc_param},
    {0xA2, gdc_data, gdc_command},
    {0xA4, nullptr, page_out},
    {0xA6, nullptr, page_out},
};

void gdc_bind() { ports_bind(GDC_PORTS); }

}  // namespace pc98
