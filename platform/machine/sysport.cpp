// The system port's bit set/reset register (port 37h): of its bits only the
// buzzer (bit 3, active low) is wired. 06h sounds the buzzer, 07h stops it.
#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

namespace {

void sysport_bits_out(uint16_t, uint8_t val) {
    if (val & 0x80) return;                 // a mode word, not a bit operation
    if (((val >> 1) & 7) != 3) return;      // only bit 3 (buzzer, active low) is wired
    Input& in = machine().input;
    bool on = !(val & 1);
    if (on == (in.buzzer != 0)) return;
    if (on) in.buzzer_count++;
    in.buzzer = on ? 1 : 0;
    display_wake();                         // the front end sounds it at once, waiting or not
}

const PortHandler SYSPORT_PORTS[] = {
    {0x37, nullptr, sysport_bits_out},
};

}  // namespace

void sysport_reset(Machine& m) { m.input.buzzer = 0; }
void sysport_bind() { ports_bind(SYSPORT_PORTS); }

}  // namespace pc98
