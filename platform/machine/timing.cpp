// Display timing: vertical retrace at 56.4 Hz and horizontal blanking at
// 24.83 kHz, derived from the machine clock, as the status ports of the two
// GDCs show them. No ports of its own.
#include <algorithm>
#include <ctime>

#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

// Vertical retrace: the last 40 of about 440 lines of each frame.
// Horizontal blanking: the last quarter of each line.
constexpr int64_t VRETRACE_PERMILLE = 91;   // 40/440 of a frame
constexpr int64_t HBLANK_FROM = 750000;     // phase (in millionths of a line)

// Both signals repeat exactly every 10 s (564 frames, 248,300 lines): the
// phase arithmetic works on the time within that period, in 64 bits.
constexpr int64_t PERIOD_US = 10000000;
static_assert(PERIOD_US * VSYNC_MILLIHZ % 1000000000 == 0 && PERIOD_US * HSYNC_HZ % 1000000 == 0,
              "whole frames and lines in the period");

struct InPeriod {
    int64_t base, r;   // t = base + r, 0 <= r < PERIOD_US
};
static InPeriod in_period(int64_t t) {
    int64_t r = t % PERIOD_US;
    if (r < 0) r += PERIOD_US;
    return {t - r, r};
}

bool vretrace_at(int64_t t) {
    int64_t q = in_period(t).r * VSYNC_MILLIHZ % 1000000000;   // phase in 1e-9 frames
    return q >= (1000 - VRETRACE_PERMILLE) * 1000000;
}

bool hblank_at(int64_t t) {
    int64_t p = in_period(t).r * HSYNC_HZ % 1000000;            // phase in 1e-6 lines
    return p >= HBLANK_FROM;
}

int64_t next_vretrace_us(int64_t t) {
    // Frame f starts at f / rate; its retrace at (f + (1000 - permille)/1000) / rate.
    InPeriod ip = in_period(t);
    int64_t x = ip.r * VSYNC_MILLIHZ;                          // in 1e-9 frames
    int64_t start = x / 1000000000 * 1000000000 + (1000 - VRETRACE_PERMILLE) * 1000000;
    if (start <= x) start += 1000000000;
    return ip.base + (start + VSYNC_MILLIHZ - 1) / VSYNC_MILLIHZ;
}

// First whole microsecond after t at which the blanking signal changes.
static int64_t next_hblank_edge(int64_t t) {
    InPeriod ip = in_period(t);
    int64_t x = ip.r * HSYNC_HZ;                                // in 1e-6 lines
    int64_t line = x / 1000000, p = x % 1000000;
    int64_t target = p < HBLANK_FROM ? line * 1000000 + HBLANK_FROM : (line + 1) * 1000000;
    int64_t e = ip.base + (target + HSYNC_HZ - 1) / HSYNC_HZ;
    return e > t ? e : t + 1;
}

// First whole microsecond after t at which the retrace signal changes.
static int64_t next_vretrace_edge(int64_t t) {
    InPeriod ip = in_period(t);
    int64_t x = ip.r * VSYNC_MILLIHZ;                           // in 1e-9 frames
    int64_t f = x / 1000000000, p = x % 1000000000;
    int64_t from = (1000 - VRETRACE_PERMILLE) * 1000000;
    int64_t target = p < from ? f * 1000000000 + from : (f + 1) * 1000000000;
    int64_t e = ip.base + (target + VSYNC_MILLIHZ - 1) / VSYNC_MILLIHZ;
    return e > t ? e : t + 1;
}

namespace {
// A read of an I/O port on the machine's bus: about a microsecond.
constexpr int64_t PORT_READ_US = 1;

// port_accesses() at this process's last status read.
uint64_t g_last_status_read = 0;
// Real clock: the raster this process has read up to (machine µs).
int64_t g_raster_us = 0;

void sleep_us(int64_t d) {
    struct timespec ts = {(time_t)(d / 1000000), (long)(d % 1000000) * 1000};
    nanosleep(&ts, nullptr);
}

uint8_t status_at(int64_t t) { return (uint8_t)((vretrace_at(t) ? 0x20 : 0) | (hblank_at(t) ? 0x40 : 0)); }

// True when this read goes on from the last status read with no other port
// access between (a loop that reads the status and nothing else, waiting
// for it to change). A look makes the read after it a first look as well.
bool status_loop(bool look) {
    uint64_t n = port_accesses();
    bool waiting = !look && n == g_last_status_read + 1;
    g_last_status_read = look ? n - 1 : n;
    return waiting;
}

int64_t next_edge(int64_t t) { return std::min(next_hblank_edge(t), next_vretrace_edge(t)); }
}  // namespace

uint8_t display_status_read(bool look) {
    Machine& m = machine();
    bool waiting = status_loop(look);
    if (m.clock.mode == CLOCK_SIM) {
        int64_t t = clock_now_us();
        clock_advance_us((waiting ? next_edge(t) : t + PORT_READ_US) - t);
        return status_at(clock_now_us());
    }
    int64_t now = clock_now_us();
    // Never behind the host clock; far ahead only when the clock was set back.
    if (g_raster_us < now || g_raster_us > now + 1000000) g_raster_us = now;
    // A look takes the host's own time; a wait goes on to the next edge and
    // sleeps when it runs ahead of the host clock.
    if (waiting) {
        g_raster_us = next_edge(g_raster_us);
        if (g_raster_us > now + 1000) sleep_us(g_raster_us - now);
    }
    return status_at(g_raster_us);
}

}  // namespace pc98
