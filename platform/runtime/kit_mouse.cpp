// The kit's bus mouse: the pointer's position, range, shape and show counter
// are the machine's pointer sprite (machine/pointer.h), which the display
// draws over the picture, so the kit never touches the graphics planes. The
// kit's interrupt handler (hooked on INT 15h, the mouse interface's
// interrupt) takes the device's motion and buttons; the poll serves it and
// reports the state word.
#include <cstring>

#include "machine/pointer.h"
#include "platform/kit.h"

using pc98::Pointer;

// State word bits.
enum : uint16_t {
    MS_LEFT = 0x01, MS_RIGHT = 0x02, MS_MOVED = 0x04, MS_STILL = 0x08,
    MS_LEFT_PRESSED = 0x10, MS_LEFT_RELEASED = 0x20, MS_RIGHT_PRESSED = 0x40, MS_RIGHT_RELEASED = 0x80,
};

// The default pointer: an arrow, its outline in colour 1 and its inside in
// colour 2 (drawn over the first).
static const uint16_t ARROW[16] = {
    0x8000, 0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00,
    0xFF80, 0xFFC0, 0xFE00, 0xEF00, 0xC700, 0x0780, 0x0380, 0x0000,
};

static struct {
    bool started;
    FarAddr old_vector;          // INT 15h before mouse start
    int16_t dev_x, dev_y;        // device position last taken
    uint8_t dev_buttons;
} km;

static Pointer& ptr() { return pc98::pointer_sprite(); }

static int16_t clampi(int v, int lo, int hi) { return (int16_t)(v < lo ? lo : v > hi ? hi : v); }

static void keep_in_range() {
    Pointer& p = ptr();
    p.x = clampi(p.x, p.x1, p.x2);
    p.y = clampi(p.y, p.y1, p.y2);
}

// The interrupt handler: the pointer follows the device when it has moved
// since it was last looked at (so a position set by the program stays until
// the mouse moves), held inside the range.
static void mouse_interrupt(Regs&) {
    pc98::Mouse d = pc98::bus_mouse_read();
    int16_t x = d.x, y = d.y;
    uint8_t b = d.buttons;
    Pointer& p = ptr();
    if (x != km.dev_x || y != km.dev_y) {
        p.x = x;
        p.y = y;
        keep_in_range();
        km.dev_x = x;
        km.dev_y = y;
    }
    km.dev_buttons = b;
}

static void service() {
    if (!km.started) return;
    Regs r;
    int86(0x15, r);
}

static void default_shape(uint16_t pat[32]) {
    for (int i = 0; i < 16; i++) {
        uint16_t row = ARROW[i], up = i ? ARROW[i - 1] : 0, down = i < 15 ? ARROW[i + 1] : 0;
        pat[i] = row;
        pat[16 + i] = (uint16_t)(row & (row << 1) & (row >> 1) & up & down);  // the inside
    }
}

void kit_mouse_start(int colour1, int colour2) {
    if (!km.started) {
        km.old_vector = getvect(0x15);
        setvect(0x15, handler_address(mouse_interrupt));
    }
    km.started = true;
    Pointer& p = ptr();
    pc98::Mouse d = pc98::bus_mouse_read();
    km.dev_x = d.x;
    km.dev_y = d.y;
    km.dev_buttons = d.buttons;
    p.active = 1;
    p.show = -1;
    p.x1 = 0; p.y1 = 0; p.x2 = 639; p.y2 = 399;
    p.x = km.dev_x;
    p.y = km.dev_y;
    keep_in_range();
    p.hot_x = p.hot_y = 0;
    p.colour1 = (uint8_t)(colour1 & 15);
    p.colour2 = (uint8_t)(colour2 & 15);
    default_shape(p.pattern);
    p.last_x = p.x;
    p.last_y = p.y;
    p.last_buttons = km.dev_buttons;
    pc98::pointer_sprite_moved();
}

void kit_mouse_shape(int hot_x, int hot_y, int colour1, int colour2, const uint16_t pattern[32]) {
    Pointer& p = ptr();
    kit_mouse_hide();
    p.hot_x = clampi(hot_x, 0, 15);
    p.hot_y = clampi(hot_y, 0, 15);
    p.colour1 = (uint8_t)(colour1 & 15);
    p.colour2 = (uint8_t)(colour2 & 15);
    if (pattern) memcpy(p.pattern, pattern, sizeof p.pattern);
    kit_mouse_show();
}

void kit_mouse_range(int x1, int y1, int x2, int y2) {
    if (x1 > x2) { int t = x1; x1 = x2; x2 = t; }
    if (y1 > y2) { int t = y1; y1 = y2; y2 = t; }
    Pointer& p = ptr();
    p.x1 = clampi(x1, 0, 639);
    p.x2 = clampi(x2, 0, 639);
    p.y1 = clampi(y1, 0, 399);
    p.y2 = clampi(y2, 0, 399);
    keep_in_range();
    pc98::pointer_sprite_moved();
}

void kit_mouse_move(int x, int y) {
    service();  // take the device's motion first, so it does not override the move
    Pointer& p = ptr();
    p.x = (int16_t)x;
    p.y = (int16_t)y;
    keep_in_range();
    pc98::pointer_sprite_moved();
}

uint16_t kit_mouse_poll() {
    service();
    Pointer& p = ptr();
    uint8_t b = km.dev_buttons, lb = p.last_buttons;
    uint16_t st = 0;
    if (b & 1) st |= MS_LEFT;
    if (b & 2) st |= MS_RIGHT;
    bool moved = p.x != p.last_x || p.y != p.last_y;
    if (moved) st |= MS_MOVED;
    if (!moved && b == lb) st |= MS_STILL;
    if ((b & 1) && !(lb & 1)) st |= MS_LEFT_PRESSED;
    if (!(b & 1) && (lb & 1)) st |= MS_LEFT_RELEASED;
    if ((b & 2) && !(lb & 2)) st |= MS_RIGHT_PRESSED;
    if (!(b & 2) && (lb & 2)) st |= MS_RIGHT_RELEASED;
    p.last_x = p.x;
    p.last_y = p.y;
    p.last_buttons = b;
    if (moved) pc98::pointer_sprite_moved();
    return st;
}

int kit_mouse_x() { return ptr().x; }
int kit_mouse_y() { return ptr().y; }

void kit_mouse_show() {
    ptr().show++;
    pc98::pointer_sprite_moved();
}

void kit_mouse_hide() {
    ptr().show--;
    pc98::pointer_sprite_moved();
}

void kit_mouse_end() {
    Pointer& p = ptr();
    p.show = -1;
    p.active = 0;
    if (km.started) setvect(0x15, km.old_vector);
    km.started = false;
    pc98::pointer_sprite_moved();
}
