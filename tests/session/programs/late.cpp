// LATE.EXE S1 S2 TEXT: does nothing visible for S1 seconds, then puts TEXT
// on the text screen (row 12, column 10), then goes on for S2 seconds and
// ends. It never waits for input meanwhile (it watches the DOS time), so
// the front end has no finished frame to tell it of the change: it has to
// find it by itself, after the still stretch. The cursor is hidden
// meanwhile, so that nothing on the screen blinks.
#include "platform/crt.h"
#include "platform/hw.h"

#include <cstdlib>

static long now_cs() {
    Regs r;
    r.ah = 0x2C;  // DOS time: CH hour, CL minute, DH second, DL hundredths
    int86(0x21, r);
    return ((r.ch * 60L + r.cl) * 60L + r.dh) * 100L + r.dl;
}

static void busy(long seconds) {
    long start = now_cs();
    for (;;) {
        long d = now_cs() - start;
        if (d < 0) d += 24L * 3600 * 100;  // past midnight
        if (d >= seconds * 100) return;
    }
}

int dos_main(int argc, char** argv) {
    if (argc < 4) return 2;
    Regs c;
    c.ah = 0x12;  // cursor off
    int86(0x18, c);
    busy(atol(argv[1]));
    const char* t = argv[3];
    for (int i = 0; t[i] && i < 60; i++) {
        pokew(0xA000, (uint16_t)((12 * 80 + 10 + i) * 2), (uint8_t)t[i]);
        pokew(0xA200, (uint16_t)((12 * 80 + 10 + i) * 2), 0xE1);
    }
    busy(atol(argv[2]));
    c.ah = 0x11;  // cursor on
    int86(0x18, c);
    return 0;
}
