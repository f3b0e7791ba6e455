// The keyboard interface's data port (41h): the last scan code the keyboard
// sent, bit 7 set on a release. The front ends store it with each key.
#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

namespace {

uint8_t kbd_data_in(uint16_t) { return machine().input.last_scan; }

const PortHandler KEYPORT_PORTS[] = {
    {0x41, kbd_data_in, nullptr},
};

}  // namespace

void keyport_reset(Machine& m) { m.input.last_scan = 0; }
void keyport_bind() { ports_bind(KEYPORT_PORTS); }

}  // namespace pc98
