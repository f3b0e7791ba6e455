// The keyboard: the BIOS key buffer at 0000:0502h-0521h (16 KeyCodes) with
// its head (0524h), tail (0526h) and count (0528h), the key-down table
// (052Ah-0539h, one bit per scan code), the shift byte (053Ah), the last
// scan code at port 41h, and the PC-9801 keyboard's scan codes.
#include "bios/keyboard.h"

#include <cctype>
#include <cstring>
#include <cerrno>
#include <pthread.h>

#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

namespace {

constexpr uint16_t KB_BUF = 0x502, KB_BUF_END = 0x522;
constexpr uint16_t KB_HEAD = 0x524, KB_TAIL = 0x526, KB_COUNT = 0x528;
constexpr uint16_t KB_DOWN = 0x52A, KB_SHIFT = 0x53A;
constexpr int KB_SLOTS = (KB_BUF_END - KB_BUF) / 2;

uint16_t low_word(uint16_t a) { uint8_t* p = machine().low; return (uint16_t)(p[a] | (p[a + 1] << 8)); }
void set_low_word(uint16_t a, uint16_t v) { uint8_t* p = machine().low; p[a] = (uint8_t)v; p[a + 1] = (uint8_t)(v >> 8); }

// Two sides touch the buffer. The program side (INT 18h, the DOS console)
// runs on the program's thread and takes the interrupt lock as the program's
// own cli/sti do, so a caller that has disabled interrupts keeps them so.
// The feeding side runs on other threads or in other processes (front
// ends, scripts, test drivers): it holds the machine's lock itself, which
// waits while the program has interrupts disabled, and never touches the
// program's interrupt flag.
using ProgramLock = IrqLock;

struct FeedLock {
    pthread_mutex_t* mu = &machine().hdr.irq_lock;
    FeedLock() {
        if (pthread_mutex_lock(mu) == EOWNERDEAD) pthread_mutex_consistent(mu);
    }
    ~FeedLock() { pthread_mutex_unlock(mu); }
    FeedLock(const FeedLock&) = delete;
    FeedLock& operator=(const FeedLock&) = delete;
};

// A pointer that a program has damaged starts the buffer afresh.
bool pointer_ok(uint16_t p) { return p >= KB_BUF && p < KB_BUF_END && !(p & 1); }

void buffer_check() {
    uint16_t h = low_word(KB_HEAD), t = low_word(KB_TAIL);
    uint8_t n = machine().low[KB_COUNT];
    if (!pointer_ok(h) || !pointer_ok(t) || n > KB_SLOTS) {
        set_low_word(KB_HEAD, KB_BUF);
        set_low_word(KB_TAIL, KB_BUF);
        machine().low[KB_COUNT] = 0;
    }
}

uint16_t next_slot(uint16_t p) { p = (uint16_t)(p + 2); return p >= KB_BUF_END ? KB_BUF : p; }

// The key that the keyboard itself sends for a BIOS code: SHIFT and CTRL
// with a function key are the function key's own scan code.
uint8_t physical_scan(uint8_t scan) {
    if (scan >= 0x82 && scan <= 0x8B) return (uint8_t)(scan - 0x20);
    if (scan >= 0x92 && scan <= 0x9B) return (uint8_t)(scan - 0x30);
    return scan;
}

void key_down_bit(uint8_t scan, bool down) {
    if (scan >= 0x80) return;
    uint8_t& b = machine().low[KB_DOWN + scan / 8];
    uint8_t bit = (uint8_t)(1 << (scan & 7));
    b = down ? (uint8_t)(b | bit) : (uint8_t)(b & ~bit);
}

// Characters of the keys 00h-34h: plain, with SHIFT, with カナ, with カナ
// and SHIFT (0 = none).
struct KeyChars { uint8_t plain, shift, kana, kana_shift; };
const KeyChars g_keys[0x35] = {
    {0x1B, 0x1B, 0x1B, 0x1B},                                             // 00 ESC
    {'1', '!', 0xC7, 0}, {'2', '"', 0xCC, 0}, {'3', '#', 0xB1, 0xA7},     // 01-03
    {'4', '$', 0xB3, 0xA9}, {'5', '%', 0xB4, 0xAA}, {'6', '&', 0xB5, 0xAB},
    {'7', '\'', 0xD4, 0xAC}, {'8', '(', 0xD5, 0xAD}, {'9', ')', 0xD6, 0xAE},
    {'0', 0, 0xDC, 0xA6},                                                 // 0A
    {'-', '=', 0xCE, 0}, {'^', '`', 0xCD, 0}, {'\\', '|', 0xB0, 0},       // 0B-0D
    {0x08, 0x08, 0x08, 0x08}, {0x09, 0x09, 0x09, 0x09},                   // 0E BS, 0F TAB
    {'q', 'Q', 0xC0, 0}, {'w', 'W', 0xC3, 0}, {'e', 'E', 0xB2, 0xA8},     // 10-12
    {'r', 'R', 0xBD, 0}, {'t', 'T', 0xB6, 0}, {'y', 'Y', 0xDD, 0},
    {'u', 'U', 0xC5, 0}, {'i', 'I', 0xC6, 0}, {'o', 'O', 0xD7, 0},
    {'p', 'P', 0xBE, 0}, {'@', '~', 0xDE, 0}, {'[', '{', 0xDF, 0xA2},     // 19-1B
    {0x0D, 0x0D, 0x0D, 0x0D},                                             // 1C RETURN
    {'a', 'A', 0xC1, 0}, {'s', 'S', 0xC4, 0}, {'d', 'D', 0xBC, 0},        // 1D-1F
    {'f', 'F', 0xCA, 0}, {'g', 'G', 0xB7, 0}, {'h', 'H', 0xB8, 0},
    {'j', 'J', 0xCF, 0}, {'k', 'K', 0xC9, 0}, {'l', 'L', 0xD8, 0},
    {';', '+', 0xDA, 0}, {':', '*', 0xB9, 0}, {']', '}', 0xD1, 0xA3},     // 26-28
    {'z', 'Z', 0xC2, 0xAF}, {'x', 'X', 0xBB, 0}, {'c', 'C', 0xBF, 0},     // 29-2B
    {'v', 'V', 0xCB, 0}, {'b', 'B', 0xBA, 0}, {'n', 'N', 0xD0, 0},
    {'m', 'M', 0xD3, 0}, {',', '<', 0xC8, 0xA4}, {'.', '>', 0xD9, 0xA1},  // 2F-31
    {'/', '?', 0xD2, 0xA5}, {0, '_', 0xDB, 0},                            // 32-33
    {' ', ' ', ' ', ' '},                                                 // 34 SPACE
};

struct NamedKey { const char* name; uint16_t code; };
const NamedKey g_named[] = {
    {"ESC", 0x001B}, {"RETURN", 0x1C0D}, {"ENTER", 0x1C0D}, {"TAB", 0x0F09},
    {"SPACE", 0x3420}, {"BS", 0x0E08}, {"INS", 0x3800}, {"DEL", 0x397F},
    {"UP", 0x3A00}, {"LEFT", 0x3B00}, {"RIGHT", 0x3C00}, {"DOWN", 0x3D00},
    {"HOME", 0x3E00}, {"CLR", 0x3E00}, {"HELP", 0x3F00},
    {"ROLLUP", 0x3600}, {"ROLLDOWN", 0x3700}, {"XFER", 0x3500}, {"NFER", 0x5100},
    {"STOP", 0x6000}, {"COPY", 0x6100},
};

}  // namespace

// ---- the BIOS side ---------------------------------------------------------------------
bool kbd_buffer_get(uint16_t* keycode, bool remove) {
    ProgramLock lk;
    buffer_check();
    uint8_t& n = machine().low[KB_COUNT];
    if (n == 0) return false;
    uint16_t h = low_word(KB_HEAD);
    *keycode = low_word(h);
    if (remove) {
        set_low_word(KB_HEAD, next_slot(h));
        n--;
        // Port 41h follows the key taken: keys typed ahead (a script, a paste)
        // then read as they would at typing speed, each with its own scan code.
        machine().input.last_scan = physical_scan((uint8_t)(*keycode >> 8));
    }
    return true;
}

void kbd_buffer_reset() {
    ProgramLock lk;
    set_low_word(KB_HEAD, KB_BUF);
    set_low_word(KB_TAIL, KB_BUF);
    machine().low[KB_COUNT] = 0;
}

int kbd_buffer_count() {                     // one byte: read without the lock
    uint8_t n = __atomic_load_n(&machine().low[KB_COUNT], __ATOMIC_ACQUIRE);
    return n > KB_SLOTS ? 0 : n;
}

// ---- feeding ------------------------------------------------------------------------------
void kbd_press(uint16_t keycode) {
    {
        FeedLock lk;
        buffer_check();
        Machine& m = machine();
        uint8_t scan = physical_scan((uint8_t)(keycode >> 8));
        m.input.last_scan = scan;
        key_down_bit(scan, true);
        uint8_t& n = m.low[KB_COUNT];
        if (n < KB_SLOTS) {
            uint16_t t = low_word(KB_TAIL);
            set_low_word(t, keycode);
            set_low_word(KB_TAIL, next_slot(t));
            n++;
        }
    }
    input_notify();
}

bool kbd_text(uint8_t lead, uint8_t trail) {
    {
        FeedLock lk;
        buffer_check();
        Machine& m = machine();
        uint8_t& n = m.low[KB_COUNT];
        if (n + 2 > KB_SLOTS) return false;
        m.input.last_scan = (uint8_t)(SCAN_XFER | 0x80);
        for (uint8_t ch : {lead, trail}) {
            uint16_t t = low_word(KB_TAIL);
            set_low_word(t, (uint16_t)(SCAN_XFER << 8 | ch));
            set_low_word(KB_TAIL, next_slot(t));
            n++;
        }
    }
    input_notify();
    return true;
}

void kbd_release(uint8_t scan) {
    {
        FeedLock lk;
        scan = physical_scan(scan);
        machine().input.last_scan = (uint8_t)(scan | 0x80);
        key_down_bit(scan & 0x7F, false);
    }
    input_notify();
}

void kbd_shift_set(uint8_t bits) {
    {
        FeedLock lk;
        machine().low[KB_SHIFT] = bits & 0x1F;
    }
    input_notify();
}

uint8_t kbd_shift_get() { return __atomic_load_n(&machine().low[KB_SHIFT], __ATOMIC_ACQUIRE); }

void mouse_set(int x, int y, uint8_t buttons) {
    {
        FeedLock lk;
        Mouse& ms = machine().input.mouse;
        ms.x = (int16_t)(x < 0 ? 0 : x > 639 ? 639 : x);
        ms.y = (int16_t)(y < 0 ? 0 : y > 399 ? 399 : y);
        ms.buttons = buttons & 3;
    }
    input_notify();
}

// ---- key codes ------------------------------------------------------------------------------
bool kbd_code_for_char(uint8_t ch, uint16_t* keycode) {
    switch (ch) {                          // keys of their own before CTRL + letter
    case 0x1B: *keycode = 0x001B; return true;
    case 0x08: *keycode = 0x0E08; return true;
    case 0x09: *keycode = 0x0F09; return true;
    case 0x0D: *keycode = 0x1C0D; return true;
    case 0x1C: *keycode = 0x0D1C; return true;   // CTRL + ¥
    case 0x1D: *keycode = 0x281D; return true;   // CTRL + ]
    case 0x1E: *keycode = 0x0C1E; return true;   // CTRL + ^
    case 0x1F: *keycode = 0x331F; return true;   // CTRL + _
    case 0x7F: *keycode = 0x397F; return true;   // DEL
    default: break;
    }
    if (ch >= 0x01 && ch <= 0x1A) {           // CTRL + letter: the letter's key
        for (int s = 0; s < 0x35; s++)
            if (g_keys[s].plain == ch + 0x60) { *keycode = (uint16_t)(s << 8 | ch); return true; }
        return false;
    }
    if (ch == 0) return false;
    for (int col = 0; col < 4; col++)
        for (int s = 0; s < 0x35; s++) {
            const KeyChars& k = g_keys[s];
            uint8_t c = col == 0 ? k.plain : col == 1 ? k.shift : col == 2 ? k.kana : k.kana_shift;
            if (c == ch) { *keycode = (uint16_t)(s << 8 | ch); return true; }
        }
    return false;
}

bool kbd_code_by_name(const char* name, uint16_t* keycode) {
    if (!name) return false;
    char up[16];
    size_t n = strlen(name);
    if (n == 0 || n >= sizeof up) return false;
    for (size_t i = 0; i <= n; i++) up[i] = (char)toupper((unsigned char)name[i]);
    for (const NamedKey& k : g_named)
        if (strcmp(up, k.name) == 0) { *keycode = k.code; return true; }
    // F1..F10, S-F1..S-F10, C-F1..C-F10
    const char* p = up;
    uint8_t base = 0x62;
    if (p[0] == 'S' && p[1] == '-') { base = 0x82; p += 2; }
    else if (p[0] == 'C' && p[1] == '-') { base = 0x92; p += 2; }
    if (p[0] != 'F' || !p[1]) return false;
    int num = 0;
    for (const char* q = p + 1; *q; q++) {
        if (*q < '0' || *q > '9') return false;
        num = num * 10 + (*q - '0');
        if (num > 10) return false;
    }
    if (num < 1) return false;
    *keycode = (uint16_t)((base + num - 1) << 8);
    return true;
}

}  // namespace pc98
