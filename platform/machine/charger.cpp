// The graphic charger's registers: the mode (port 7Ch: bit 7 on, bit 6
// read-modify-write, bits 0-3 planes left out) and the tile sequence (port
// 7Eh, one byte a plane in turn). The processor's plane writes go through it
// in the address map (memory.cpp), the graphic GDC's in gdc.cpp.
#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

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

void charger_reset(Machine& m) {
    Video& v = m.video;
    v.charger_mode = 0;
    for (uint8_t& t : v.charger_tile) t = 0;
    v.charger_tile_index = 0;
}

static const PortHandler CHARGER_PORTS[] = {
    {0x7C, nullptr, charger_out},
    {0x7E, nullptr, charger_out},
};

void charger_bind() { ports_bind(CHARGER_PORTS); }

}  // namespace pc98
