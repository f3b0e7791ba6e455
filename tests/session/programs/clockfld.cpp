// CLOCKFLD.EXE: keeps a clock field (HH:MM:SS at the top right of the text
// screen) up to date, the only change on the screen, until a key is
// pressed. It polls the keyboard BIOS like the menu's selection loop.
#include "platform/crt.h"
#include "platform/hw.h"

static void put(int col, char c) { pokew(0xA000, (uint16_t)(col * 2), (uint8_t)c); pokew(0xA200, (uint16_t)(col * 2), 0xE1); }

int dos_main(int, char**) {
    int last = -1;
    for (;;) {
        Regs r;
        r.ah = 0x2C;  // DOS time: CH hour, CL minute, DH second
        int86(0x21, r);
        if (r.dh != last) {
            last = r.dh;
            char b[9] = {(char)('0' + r.ch / 10), (char)('0' + r.ch % 10), ':', (char)('0' + r.cl / 10),
                         (char)('0' + r.cl % 10), ':', (char)('0' + r.dh / 10), (char)('0' + r.dh % 10), 0};
            for (int i = 0; i < 8; i++) put(71 + i, b[i]);
        }
        Regs k;
        k.ah = 0x01;  // key sense: BH = 1 when a key is waiting
        int86(0x18, k);
        if (k.bh) {
            k.ah = 0x00;
            int86(0x18, k);
            return 0;
        }
    }
}
