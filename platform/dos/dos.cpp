// The DOS module's place in the machine: its reset at machine creation and
// the routines it puts behind the interrupt vectors.
#include "dos/dos_internal.h"
#include "machine/devices.h"

namespace pc98 {

void dos_reset(Machine& m) {
    for (int64_t& d : m.dos.disk_left) d = -1;
    con_reset(m);
}

void dos_routines() {
    dos_int_routines();
}

}  // namespace pc98
