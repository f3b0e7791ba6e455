// What the device modules of the machine offer one another and the BIOS:
// port registration of each unit, the display timing, the text row count.
#pragma once
#include <cstdint>

#include "machine/machine.h"

namespace pc98 {

// Port tables of the units (called from video_ports, once per process).
void cg_ports();
void sys_ports();

// The character generator window at A400h shows the glyph that ports
// A1h/A3h select while dot access is on; refreshed after every change.
void cg_refresh();

// Display timing: the two status bits of port A0h at the machine time t
// (µs), vertical retrace 56.4 Hz, horizontal blanking 24.83 kHz.
constexpr int64_t HSYNC_HZ = 24830;
constexpr int64_t VSYNC_MILLIHZ = 56400;
bool vretrace_at(int64_t t_us);
bool hblank_at(int64_t t_us);
// One read of the display status: moves the raster on (simulated time to
// the next blanking edge; real time by half a line, sleeping when the
// virtual raster runs ahead) and gives bit 5 and bit 6 of port A0h.
uint8_t display_status_read();

// The row count the display shows, from the CRT mode and the 30-line
// driver's state; sets Video::rows and the line height byte 053Bh.
void video_update_rows(Machine& m);

// Colour of entry n (0-7) of the 8-colour digital palette as G R B bits
// (bit 2 green, bit 1 red, bit 0 blue).
uint8_t digital_entry(const Video& v, int n);

// Interrupt lock held for a scope; leaves the flag as the caller had it.
struct IrqLock {
    bool was;
    IrqLock() : was(irq_enabled()) { cli(); }
    ~IrqLock() { if (was) sti(); }
    IrqLock(const IrqLock&) = delete;
    IrqLock& operator=(const IrqLock&) = delete;
};

}  // namespace pc98
