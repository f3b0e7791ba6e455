// PROBE.EXE: prints what the machine's input devices hold now: the shift
// byte (0000:053Ah) and the bus mouse (position, buttons).
#include "machine/machine.h"
#include "platform/crt.h"
#include "platform/hw.h"

int dos_main(int, char**) {
    const pc98::Mouse& ms = pc98::machine().input.mouse;
    crt::printf("shift=%02X mouse=%d,%d,%d\n", peekb(0, 0x53A), ms.x, ms.y, ms.buttons);
    return 0;
}
