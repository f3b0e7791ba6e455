// Display timing: vertical retrace at 56.4 Hz and horizontal blanking at
// 24.83 kHz, derived from the machine clock, as the status ports of the two
// GDCs show them. No ports of its own.
#include <ctime>

#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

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


}  // namespace pc98
