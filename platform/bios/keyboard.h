// Feeding the keyboard: what the front ends and the script engine (in the
// launcher process, attached to the session's machine) call to type keys,
// hold shift keys and move the mouse; and the BIOS side of the key buffer.
// The feeding calls may come from any thread but the program's own (they
// wait while the program has interrupts disabled); the BIOS side runs on
// the program's thread.
#pragma once
#include <cstdint>

namespace pc98 {

// Shift byte bits (0000:053Ah).
constexpr uint8_t SHIFT_SHIFT = 0x01, SHIFT_CAPS = 0x02, SHIFT_KANA = 0x04,
                  SHIFT_GRPH = 0x08, SHIFT_CTRL = 0x10;

// A key was pressed: its KeyCode (scan code high, character low) goes into
// the BIOS key buffer (a full buffer drops it), port 41h shows the scan
// code, and waiting programs wake up.
void kbd_press(uint16_t keycode);
// The key with this scan code was let go: port 41h shows scan | 80h.
void kbd_release(uint8_t scan);
// A two-byte Shift-JIS character no key gives, handed over as an input
// method does: both bytes go into the key buffer, each with the scan code
// of XFER (the key that ends a conversion), and port 41h shows XFER let go.
// Both or neither: false, with nothing put, when the buffer lacks room for
// the two.
constexpr uint8_t SCAN_XFER = 0x35;
bool kbd_text(uint8_t lead, uint8_t trail);
// The shift keys held or locked now (SHIFT_* bits).
void kbd_shift_set(uint8_t bits);
uint8_t kbd_shift_get();

// The KeyCode of a character typed on the PC-9801 keyboard: ASCII
// (control codes as CTRL with a letter, ESC, TAB, RETURN, BS) and
// half-width katakana. False for a character no key gives.
bool kbd_code_for_char(uint8_t ch, uint16_t* keycode);
// The KeyCode of a named key: ESC RETURN TAB SPACE BS INS DEL UP DOWN LEFT
// RIGHT HOME HELP ROLLUP ROLLDOWN F1..F10 S-F1..S-F10 C-F1..C-F10 (case
// does not matter). False for an unknown name.
bool kbd_code_by_name(const char* name, uint16_t* keycode);

// The bus mouse: position in pixels and buttons (bit 0 left, bit 1 right).
void mouse_set(int x, int y, uint8_t buttons);

// ---- BIOS side (INT 18h) ------------------------------------------------------------
// Takes (remove) or looks at the oldest key; false when the buffer is empty.
bool kbd_buffer_get(uint16_t* keycode, bool remove);
// Empties the buffer.
void kbd_buffer_reset();
// Number of keys waiting.
int kbd_buffer_count();

}  // namespace pc98
