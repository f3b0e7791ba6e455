// GPAGES.EXE [FILL]: with FILL, sets every byte of the four graphics planes
// of both pages, shows page 1 and turns the graphics display on (what a
// program that drew on the screen leaves behind). Without, prints how many
// bytes of each page are not zero, which page is shown (from the machine:
// the port is write-only) and whether the graphics display is on.
#include <cstring>

#include "machine/machine.h"
#include "platform/crt.h"
#include "platform/hw.h"

static const uint16_t PLANES[4] = {0xA800, 0xB000, 0xB800, 0xE000};

int dos_main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "FILL") == 0) {
        outp(0x6A, 0x01);  // 16 colours: the fourth plane too
        for (int page = 0; page < 2; page++) {
            outp(0xA6, (uint8_t)page);
            for (uint16_t s : PLANES)
                for (uint16_t off = 0; off < 32000; off++) pokeb(s, off, 0xFF);
        }
        outp(0xA4, 1);
        Regs r;
        r.ah = 0x40;  // graphics display on
        int86(0x18, r);
        return 0;
    }
    long set[2] = {0, 0};
    for (int page = 0; page < 2; page++) {
        outp(0xA6, (uint8_t)page);
        for (uint16_t s : PLANES)
            for (uint16_t off = 0; off < 32000; off++)
                if (peekb(s, off)) set[page]++;
    }
    outp(0xA6, 0);
    const pc98::Video& v = pc98::machine().video;
    crt::printf("page0=%ld page1=%ld shown=%d on=%d\n", set[0], set[1], v.page_show, v.graphics_on);
    return 0;
}
