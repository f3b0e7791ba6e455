// Key input through the keyboard BIOS, the type-ahead buffer, the waiting key
// reader with its clock fields and yes/no mode, and the buzzer signals.
#include "screen/keys.h"

#include "platform/hw.h"
#include "screen/datetime.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/workarea.h"


// Buzzer through the system port's bit set/reset register.
static constexpr uint16_t PORT_BUZZER = 0x37;
static constexpr uint8_t BUZZER_ON = 0x06, BUZZER_OFF = 0x07;

// The signals' lengths in horizontal blanking intervals (24.83 kHz, one
// raster line each), so that they last the same on any processor and in
// simulated time: a beep of about 60 ms, a click of about 8 ms and a long
// tone of about 0.7 s. These are the lengths the busy-loop counts 0A000h,
// 1500h and the 848-step nested loop give at one line per 28 iterations.
static constexpr unsigned LINES_BEEP = 0xA000 / 28;   // 1462 lines, 59 ms
static constexpr unsigned LINES_CLICK = 0x1500 / 28;  // 192 lines, 7.7 ms
static constexpr unsigned LINES_LONG = 17400;         // 0.70 s

KeyCode key_poll() {
    Regs r;
    r.ah = 0x05;
    int86(0x18, r);
    return r.bh ? r.ax : 0;
}

// The keyboard BIOS's count of keys in its buffer, read from its work area:
// unlike a key-sense call it lets no time pass when the buffer is empty.
int key_waiting() { return peekb(BIOS_SEG, BIOS_KEY_COUNT); }

int key_shift_state() {
    Regs r;
    r.ah = 0x02;
    int86(0x18, r);
    return r.al;
}

void key_flush() {
    cli();
    pokew(BIOS_SEG, BIOS_KEY_HEAD, BIOS_KEY_BUFFER);
    pokew(BIOS_SEG, BIOS_KEY_TAIL, BIOS_KEY_BUFFER);
    pokeb(BIOS_SEG, BIOS_KEY_COUNT, 0);
    sti();
}

void clock_refresh() {
    if (lib.date_on) {
        clock_date_put(lib.date_x, lib.date_y);
        text_attr_fill(lib.date_x, lib.date_y, lib.date_x + 9, lib.date_y, lib.clock_colour, lib.clock_mode);
    }
    if (lib.time_on) {
        clock_time_put(lib.time_x, lib.time_y);
        text_attr_fill(lib.time_x, lib.time_y, lib.time_x + 7, lib.time_y, lib.clock_colour, lib.clock_mode);
    }
}

static int yes_no(KeyCode k) {
    switch (k) {
    case KEY_RETURN: case 0x1559: case 0x1579: case 0x15DD: return 1;  // RETURN Y y ﾝ
    case KEY_ESC: case 0x2E4E: case 0x2E6E: case KEY_SPACE: return 0;  // ESC N n SPACE
    default: return -1;
    }
}

KeyCode key_wait(int mode) {
    for (;;) {
        KeyCode k;
        do {
            clock_refresh();
            k = key_poll();
        } while (k == 0);
        key_flush();  // drop what was typed ahead or repeated meanwhile
        if (lib.key_click) beep_once();
        if (!(mode & 1)) return k;
        int a = yes_no(k);
        if (a >= 0) return (KeyCode)a;
    }
}

static void buzz(unsigned lines) {
    outp(PORT_BUZZER, BUZZER_ON);
    for (unsigned i = 0; i < lines; i++) hblank_wait();
    outp(PORT_BUZZER, BUZZER_OFF);
}

void beep_once() { buzz(LINES_BEEP); }
void beep_click() { buzz(LINES_CLICK); }
void beep_long() { buzz(LINES_LONG); }
