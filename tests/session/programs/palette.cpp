// PALETTE.EXE: prints the analog palette the machine holds now, one entry a
// line as "n=red,green,blue" (levels 0-15): what a program that shows
// graphics in 16 colours without setting the palette would get.
#include "machine/machine.h"
#include "platform/crt.h"

int dos_main(int, char**) {
    const pc98::Video& v = pc98::machine().video;
    for (int n = 0; n < 16; n++) crt::printf("%d=%d,%d,%d\n", n, v.palette[n][0], v.palette[n][1], v.palette[n][2]);
    return 0;
}
