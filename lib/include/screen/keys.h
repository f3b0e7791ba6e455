// Key input, key codes and the buzzer.
#pragma once
#include <cstdint>

using KeyCode = uint16_t;

constexpr KeyCode KEY_ESC = 0x001B, KEY_TAB = 0x0F09, KEY_RETURN = 0x1C0D, KEY_SPACE = 0x3420,
                  KEY_BS = 0x0E08, KEY_INS = 0x3800, KEY_UP = 0x3A00, KEY_LEFT = 0x3B00,
                  KEY_RIGHT = 0x3C00, KEY_DOWN = 0x3D00, KEY_HOME = 0x3E00, KEY_HELP = 0x3F00,
                  KEY_F1 = 0x6200, KEY_SF1 = 0x8200, KEY_CF1 = 0x9200, KEY_CTRL_LBRACKET = 0x1B1B;

KeyCode key_poll();
int key_shift_state();
void key_flush();
KeyCode key_wait(int mode);
void clock_refresh();
void beep_once();
void beep_click();
void beep_long();
