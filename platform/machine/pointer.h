// The pointer sprite: the mouse pointer that the kit keeps in the machine and
// the display draws over the graphics like a sprite (its shape, colours,
// position, range and show counter), and the bus mouse it follows. The
// kit's mouse reaches the machine here and nowhere else.
#pragma once
#include "machine/machine.h"

namespace pc98 {

Pointer& pointer_sprite();     // the sprite's state, in the machine file
void pointer_sprite_moved();   // shape, place or show counter changed: the display composes again
Mouse bus_mouse_read();        // the device's place and buttons, as the front end last set them

}  // namespace pc98
