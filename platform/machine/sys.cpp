// The system ports: the keyboard interface's data port (41h, the last
// scan code, bit 7 set on release) and the buzzer (port 37h, the bit
// set/reset register of the system port: 06h sounds, 07h stops it).
#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

namespace {

uint8_t kbd_data_in(uint16_t) { return machine().input.last_scan; }

void sysport_bits_out(uint16_t, uint8_t val) {
    if (val & 0x80) return;                 // a mode word, not a bit operation
    if (((val >> 1) & 7) != 3) return;      // only bit 3 (buzzer, active low) is wired
    Input& in = machine().input;
    bool on = !(val & 1);
    if (on && !in.buzzer) in.buzzer_count++;
    in.buzzer = on ? 1 : 0;
}

}  // namespace

void sys_ports() {
    port_register(0x41, kbd_data_in, nullptr);
    port_register(0x37, nullptr, sysport_bits_out);
}

}  // namespace pc98
