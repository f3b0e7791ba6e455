// Date, time and timing services: the DOS date and time as numbers and as
// text written into the character plane, the clock-hand table, the hooks
// that make Ctrl-C and STOP do nothing, and the display retrace waits.
#include "screen/datetime.h"

#include <cstring>

#include "dosbuf.h"
#include "platform/hw.h"
#include "screen/text.h"

// T[k] = -10000 cos(3 k degrees) cut toward zero, as the clock's arithmetic
// has always had it (the entries at 100 and 140 included).
const int16_t hand_table[150] = {
    -10000, -9986, -9945, -9876, -9781, -9659, -9510, -9335, -9135, -8910,
    -8660, -8386, -8090, -7771, -7431, -7071, -6691, -6293, -5877, -5446,
    -5000, -4539, -4067, -3583, -3090, -2588, -2079, -1564, -1045, -523,
    0, 523, 1045, 1564, 2079, 2588, 3090, 3583, 4067, 4539,
    4999, 5446, 5877, 6293, 6691, 7071, 7431, 7771, 8090, 8386,
    8660, 8910, 9135, 9335, 9510, 9659, 9781, 9876, 9945, 9986,
    10000, 9986, 9945, 9876, 9781, 9659, 9510, 9335, 9135, 8910,
    8660, 8386, 8090, 7771, 7431, 7071, 6691, 6293, 5877, 5446,
    5000, 4539, 4067, 3583, 3090, 2588, 2079, 1564, 1045, 523,
    0, -523, -1045, -1564, -2079, -2588, -3090, -3583, -4067, -4539,
    -4999, -5446, -5877, -6293, -6691, -7071, -7431, -7771, -8090, -8386,
    -8660, -8910, -9135, -9335, -9510, -9659, -9781, -9876, -9945, -9986,
    -10000, -9986, -9945, -9876, -9781, -9659, -9510, -9335, -9135, -8910,
    -8660, -8386, -8090, -7771, -7431, -7071, -6691, -6293, -5877, -5446,
    -5000, -4539, -4067, -3583, -3090, -2588, -2079, -1564, -1045, -523,
};

namespace {

// The separators stay in place for good; the clock functions overwrite only the digit positions.
char time_tpl[9] = "00:00:00";
char date_tpl[11] = "0000/00/00";
char work[64];

// Zero means no vector is held; both hook functions test this along with hooks_held.
FarAddr saved_23, saved_06;
uint8_t hooks_held;

void ignore_break(Regs&) {}

FarAddr dos_getvect(uint8_t n) {
    Regs r;
    r.ah = 0x35;
    r.al = n;
    dos_call(r);
    return make_far(r.es, r.bx);
}

void dos_setvect(uint8_t n, FarAddr a) {
    Regs r;
    r.ah = 0x25;
    r.al = n;
    r.ds = far_seg(a);
    r.dx = far_off(a);
    dos_call(r);
}

// Copies the digits at once, since the next digits2 call reuses the same static buffer, and writes
// no terminator, so the template's separators survive.
void put_pair(char* at, int n) {
    const char* d = digits2(n);
    at[0] = d[0];
    at[1] = d[1];
}

}  // namespace

void date_get(int* year, int* month, int* day, int* weekday) {
    Regs r;
    r.ah = 0x2A;
    dos_call(r);
    *year = r.cx;
    *month = r.dh;
    *day = r.dl;
    *weekday = r.al;
}

void time_get(int* hour, int* minute, int* second) {
    Regs r;
    r.ah = 0x2C;
    dos_call(r);
    *hour = r.ch;
    *minute = r.cl;
    *second = r.dh;
}

// Negative input gives "00" and larger numbers keep their last two digits: 107 gives "07". The
// next call overwrites the result.
const char* digits2(int n) {
    static char d[3];
    if (n < 0) n = 0;
    n %= 100;
    d[0] = (char)('0' + n / 10);
    d[1] = (char)('0' + n % 10);
    d[2] = 0;
    return d;
}

void clock_time_put(int x, int y) {
    int h, m, s;
    time_get(&h, &m, &s);
    put_pair(&time_tpl[0], h);
    put_pair(&time_tpl[3], m);
    put_pair(&time_tpl[6], s);
    Regs idle;
    // Interrupt 28h is the DOS idle call, which gives resident programs a chance to run.
    int86(0x28, idle);
    text_write(x, y, time_tpl);
}

void clock_date_put(int x, int y) {
    memset(work, 0, sizeof work);
    int yr, mo, dy, wd;
    date_get(&yr, &mo, &dy, &wd);
    num_9digits((uint32_t)yr, work);
    const char* p = work;
    while (*p == ' ') p++;
    // The buffer was zeroed and its leading blanks skipped, so this takes at most four digits and
    // stops early at the terminator.
    for (int i = 0; i < 4 && p[i]; i++) date_tpl[i] = p[i];
    put_pair(&date_tpl[5], mo);
    put_pair(&date_tpl[8], dy);
    text_write(x, y, date_tpl);
}

// Positions 0 to 59 give one hand in 6-degree steps, negative ones count as 0, and 60 or more
// gives the second, minute and hour hands of the current time, in that order. Adding 30 entries,
// or 90 degrees, turns the y table into x: position 15 reads entries 30 and 60, giving y = 0, x =
// 10000, pointing right.
void hand_vectors(int16_t* rec, int position) {
    if (position < 0) position = 0;
    if (position < 60) {
        rec[0] = hand_table[2 * position];
        rec[1] = hand_table[2 * position + 30];
        return;
    }
    int h, m, s;
    time_get(&h, &m, &s);
    // Each unit is 3 degrees. At 3:30 the hour hand is 10 * 3 + 30 / 6 = 35, or 105 degrees,
    // halfway between 3 and 4; the minute hand moves a half step at 30 seconds.
    int k[3] = {2 * s, 2 * m + (s >= 30 ? 1 : 0), 10 * (h % 12) + m / 6};
    for (int i = 0; i < 3; i++) {
        int kk = k[i] % 120;  // keeps k + 30 inside the table for any time DOS gives
        rec[2 * i] = hand_table[kk];
        rec[2 * i + 1] = hand_table[kk + 30];
    }
}

void break_hooks_install() {
    // A second install must do nothing: it would save ignore_break as the old handler, and the
    // real vectors could no longer be put back.
    if (hooks_held || saved_23 || saved_06) return;
    Regs r;
    r.ax = 0x3301;
    r.dl = 0;
    dos_call(r);
    saved_23 = dos_getvect(0x23);
    saved_06 = dos_getvect(0x06);
    FarAddr h = handler_address(ignore_break);
    dos_setvect(0x23, h);
    dos_setvect(0x06, h);
    hooks_held = 1;
}

void break_hooks_remove() {
    if (!hooks_held && !saved_23 && !saved_06) return;
    dos_setvect(0x23, saved_23);
    dos_setvect(0x06, saved_06);
    saved_23 = saved_06 = 0;
    hooks_held = 0;
}

void vsync_wait() {
    bool was_enabled = irq_enabled();
    // Lets a retrace already under way end first, so the next loop catches the start of a fresh
    // one. Both loops are bounded, so a status bit that never changes can't hang the program.
    for (long i = 0; i < 10000000L && (inp(0xA0) & 0x20); i++) {}
    for (long i = 0; i < 10000000L; i++) {
        // Interrupts are off only around each port read and come on again between reads, even if
        // the caller had them off; the last line restores that state.
        cli();
        uint8_t st = inp(0xA0);
        sti();
        if (st & 0x20) break;
    }
    if (!was_enabled) cli();
}

// Waits for the blank to begin and then to end, so it returns just after a blank, unlike
// vsync_wait, which returns as the retrace starts. Both loops give up after a million reads.
void hblank_wait() {
    for (long i = 0; i < 1000000L && !(inp(0xA0) & 0x40); i++) {}
    for (long i = 0; i < 1000000L && (inp(0xA0) & 0x40); i++) {}
}
