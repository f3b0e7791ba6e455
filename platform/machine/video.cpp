// The display side of the machine: palettes (A8h-AEh), the mode register
// (6Ah), the pages (A4h, A6h), the graphic charger's registers (7Ch, 7Eh),
// the graphics GDC (A0h, A2h) with its line drawing, the text GDC's cursor
// form (60h, 62h), and the display timing behind the status bits.
//
// Plane writes by the processor go through the charger in memory.cpp; the
// GDC draws here, into the draw page, through the charger when it is on.
#include <ctime>

#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

// ---- display timing ----------------------------------------------------------------
// Vertical retrace: the last 40 of about 440 lines of each frame.
// Horizontal blanking: the last quarter of each line.
constexpr int64_t VRETRACE_PERMILLE = 91;   // 40/440 of a frame
constexpr int64_t HBLANK_FROM = 750000;     // phase (in millionths of a line)

bool vretrace_at(int64_t t) {
    __int128 q = ((__int128)t * VSYNC_MILLIHZ) % 1000000000;   // phase in 1e-9 frames
    return q >= (__int128)(1000 - VRETRACE_PERMILLE) * 1000000;
}

bool hblank_at(int64_t t) {
    __int128 p = ((__int128)t * HSYNC_HZ) % 1000000;            // phase in 1e-6 lines
    return p >= HBLANK_FROM;
}

int64_t next_vretrace_us(int64_t t) {
    // Frame f starts at f / rate; its retrace at (f + (1000 - permille)/1000) / rate.
    __int128 x = (__int128)t * VSYNC_MILLIHZ;                  // in 1e-9 frames
    __int128 f = x / 1000000000;
    __int128 start = f * 1000000000 + (__int128)(1000 - VRETRACE_PERMILLE) * 1000000;
    if (start <= x) start += 1000000000;
    return (int64_t)((start + VSYNC_MILLIHZ - 1) / VSYNC_MILLIHZ);
}

// First whole microsecond after t at which the blanking signal changes.
static int64_t next_hblank_edge(int64_t t) {
    __int128 x = (__int128)t * HSYNC_HZ;                        // in 1e-6 lines
    __int128 line = x / 1000000, p = x % 1000000;
    __int128 target = p < HBLANK_FROM ? line * 1000000 + HBLANK_FROM : (line + 1) * 1000000;
    int64_t e = (int64_t)((target + HSYNC_HZ - 1) / HSYNC_HZ);
    return e > t ? e : t + 1;
}

namespace {
// Real clock: each process keeps its own raster, half a line per status read.
int64_t g_raster_half = 0;     // half lines since the epoch
constexpr int64_t HALF_LINES_PER_S = 2 * HSYNC_HZ;

int64_t half_to_us(int64_t h) { return (int64_t)((__int128)h * 1000000 / HALF_LINES_PER_S); }
int64_t us_to_half(int64_t t) { return (int64_t)((__int128)t * HALF_LINES_PER_S / 1000000); }

void sleep_us(int64_t d) {
    struct timespec ts = {(time_t)(d / 1000000), (long)(d % 1000000) * 1000};
    nanosleep(&ts, nullptr);
}
}  // namespace

uint8_t display_status_read() {
    Machine& m = machine();
    if (m.clock.mode == CLOCK_SIM) {
        int64_t t = clock_now_us();
        int64_t e = next_hblank_edge(t);
        clock_advance_us(e - t);
        t = clock_now_us();
        return (uint8_t)((vretrace_at(t) ? 0x20 : 0) | (hblank_at(t) ? 0x40 : 0));
    }
    int64_t now = clock_now_us();
    int64_t v = half_to_us(g_raster_half);
    if (v < now - 1000 || v > now + 1000000) {   // the program was away: catch up
        g_raster_half = us_to_half(now);
    }
    g_raster_half++;
    v = half_to_us(g_raster_half);
    if (v > now + 1000) {                        // ran ahead: let real time catch up
        sleep_us(v - now);
        now = clock_now_us();
    }
    int64_t t = v > now ? v : now;
    return (uint8_t)((vretrace_at(t) ? 0x20 : 0) | ((g_raster_half & 1) ? 0x40 : 0));
}

// ---- palettes and modes ------------------------------------------------------------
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

static void page_out(uint16_t port, uint8_t val) {
    Video& v = machine().video;
    if (port == 0xA4) v.page_show = val & 1;
    else v.page_draw = val & 1;
    v.frame++;
}

// ---- graphic charger registers --------------------------------------------------------
static void charger_out(uint16_t port, uint8_t val) {
    Machine& m = machine();
    if (!m.cfg.charger) return;
    Video& v = m.video;
    if (port == 0x7C) {
        glyph_charger_mode(val);
        v.charger_mode = val;
        v.charger_tile_index = 0;        // a mode write restarts the tile sequence
    } else {
        v.charger_tile[v.charger_tile_index & 3] = val;
        v.charger_tile_index = (uint8_t)((v.charger_tile_index + 1) & 3);
    }
}

// ---- graphics GDC ------------------------------------------------------------------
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
    uint8_t s = display_status_read() | 0x04;
    if (g.busy_reads) { s |= 0x08; g.busy_reads--; }
    return s;
}

static uint8_t gdc_data(uint16_t) { return 0; }

// ---- text GDC: the cursor form ---------------------------------------------------------
static void tgdc_command(uint16_t, uint8_t c) {
    TextGdc& t = machine().video.tgdc;
    t.cmd = c;
    t.nparams = 0;
}

static void tgdc_param(uint16_t, uint8_t p) {
    Video& v = machine().video;
    TextGdc& t = v.tgdc;
    if (t.cmd != 0x4B) return;
    uint8_t i = t.nparams;
    if (i < sizeof t.params) t.params[i] = p;
    if (i < 255) t.nparams++;
    // CSRFORM: P1 bit 7 cursor shown, bits 0-4 lines per row - 1;
    // P2 bits 0-4 top line, bit 5 blink off; P3 bits 3-7 bottom line.
    if (i == 0) t.lines_per_row = (uint8_t)((p & 0x1F) + 1);
    else if (i == 1) { t.cursor_top = p & 0x1F; t.cursor_blink = (p & 0x20) ? 0 : 1; }
    else if (i == 2) t.cursor_bottom = p >> 3;
    v.frame++;
}

static uint8_t tgdc_status(uint16_t) { return display_status_read() | 0x04; }

// ---- rows -----------------------------------------------------------------------------
void video_update_rows(Machine& m) {
    Video& v = m.video;
    bool lines20 = v.crt_mode & 1;
    uint8_t rows = lines20 ? 20 : 25;
    if (m.cfg.lines30 == 1 && (v.crt_mode & 0x10))
        rows = lines20 ? (uint8_t)(v.lines30_rows * 16 / 20) : v.lines30_rows;
    else if (m.cfg.lines30 == 2 && v.lines30_extended)
        rows = v.lines30_rows;
    v.rows = rows;
    m.low[0x53B] = lines20 ? 19 : 15;
    uint8_t lpr = lines20 ? 20 : 16;
    if (v.tgdc.lines_per_row != lpr) {        // the BIOS sets the text GDC up for the new rows
        v.tgdc.lines_per_row = lpr;
        v.tgdc.cursor_top = 0;
        v.tgdc.cursor_bottom = (uint8_t)(lpr - 1);
    }
    v.frame++;
}

// ---- set-up -----------------------------------------------------------------------------
void video_reset(Machine& m) {
    Video& v = m.video;
    // Analog palette at power-on: each entry shows its planes' colours
    // (bit 0 blue, bit 1 red, bit 2 green) at full level; 8-15 as 0-7.
    for (int n = 0; n < 16; n++) {
        v.palette[n][0] = (n & 2) ? 15 : 0;
        v.palette[n][1] = (n & 4) ? 15 : 0;
        v.palette[n][2] = (n & 1) ? 15 : 0;
    }
    v.crt_mode = 0;
    v.lines30_rows = 25;
    if (m.cfg.lines30 == 1) { v.crt_mode = 0x10; v.lines30_rows = 30; }      // driver in 30-line mode
    if (m.cfg.lines30 == 2) { v.lines30_extended = 1; v.lines30_rows = 30; }
    v.cursor_shown = 1;
    v.text_on = 1;
    v.graphics_on = 0;
    video_update_rows(m);
    v.tgdc.lines_per_row = 16;
    v.tgdc.cursor_top = 0;
    v.tgdc.cursor_bottom = 15;
}

void video_ports() {
    for (uint16_t p = 0xA8; p <= 0xAE; p += 2) port_register(p, palette_in, palette_out);
    port_register(0x6A, nullptr, mode2_out);
    port_register(0xA4, nullptr, page_out);
    port_register(0xA6, nullptr, page_out);
    port_register(0x7C, nullptr, charger_out);
    port_register(0x7E, nullptr, charger_out);
    port_register(0xA0, gdc_status, gdc_param);
    port_register(0xA2, gdc_data, gdc_command);
    port_register(0x60, tgdc_status, tgdc_param);
    port_register(0x62, nullptr, tgdc_command);
    cg_ports();
    sys_ports();
}

}  // namespace pc98
