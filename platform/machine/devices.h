// The machine's devices, one a file, and what they offer one another and
// the BIOS. Each device has a table of its ports, a reset that gives its
// registers their power-on state in the machine (once per machine), and a
// bind that attaches its port table in this process; machine.cpp lists
// every device, with the BIOS and DOS, in one table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

namespace pc98 {

// One row of a device's port table.
struct PortHandler {
    uint16_t port;
    PortIn in;                     // nullptr: reads give FFh
    PortOut out;                   // nullptr: writes are ignored
};
template <size_t N>
void ports_bind(const PortHandler (&table)[N]) {
    for (const PortHandler& p : table) port_register(p.port, p.in, p.out);
}

// A unit of the machine as the table in machine.cpp lists it. Either hook
// may be missing.
struct Device {
    const char* name;
    void (*reset)(Machine& m);     // power-on state (machine creation)
    void (*bind)();                // ports and routines (every process)
};

// The devices (machine/), then the firmware and DOS (bios/, dos/).
void palette_reset(Machine& m);    void palette_bind();    // palette.cpp: A8h-AEh, 6Ah
void gdc_reset(Machine& m);        void gdc_bind();        // gdc.cpp: A0h, A2h, A4h, A6h
void text_gdc_reset(Machine& m);   void text_gdc_bind();   // text_gdc.cpp: 60h, 62h
void charger_reset(Machine& m);    void charger_bind();    // charger.cpp: 7Ch, 7Eh
void cg_bind();                                            // cg.cpp: 68h, A1h-A9h, A400h
void sysport_reset(Machine& m);    void sysport_bind();    // sysport.cpp: 37h (buzzer)
void keyport_reset(Machine& m);    void keyport_bind();    // keyport.cpp: 41h
void pointer_reset(Machine& m);                            // pointer.cpp: the kit's pointer sprite
void bios_reset(Machine& m);       void bios_routines();   // INT 18h, 1Bh, 1Ch
void gbios_reset(Machine& m);      void gbios_routines();  // the graphics BIOS
void dos_reset(Machine& m);        void dos_routines();    // INT 21h and friends

// The character generator window at A400h shows the glyph that ports
// A1h/A3h select while dot access is on; refreshed after every change.
void cg_refresh();

// Display timing: the two status bits of port A0h at the machine time t
// (µs), vertical retrace 56.4 Hz, horizontal blanking 24.83 kHz.
constexpr int64_t HSYNC_HZ = 24830;
constexpr int64_t VSYNC_MILLIHZ = 56400;
bool vretrace_at(int64_t t_us);
bool hblank_at(int64_t t_us);
// One read of the display status: moves the raster on and gives bit 5 and
// bit 6 of port A0h. A read right after another port access is one look; a
// read right after the last status read (a loop waiting on the status) goes
// on to the next edge of either bit, unless the caller says it is a look
// (the loop waits for something else, the drawing bit). In simulated time a
// look takes the time of a port read; in real time it takes the host's own
// time, and each process keeps its own raster, which sleeps when a wait runs
// ahead of the host clock.
uint8_t display_status_read(bool look = false);
// Port accesses (reads and writes) this process has made.
uint64_t port_accesses();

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
