// The pointer sprite (see pointer.h). No ports: the kit sets the sprite up
// through its calls, and the bus mouse's state is the front end's, read
// under the interrupt lock.
#include "machine/pointer.h"

#include "machine/devices.h"

namespace pc98 {

Pointer& pointer_sprite() { return machine().input.pointer; }

void pointer_sprite_moved() { machine().video.frame++; }

Mouse bus_mouse_read() {
    IrqLock lock;
    return machine().input.mouse;
}

void pointer_reset(Machine& m) { m.input.pointer = Pointer(); }

}  // namespace pc98
