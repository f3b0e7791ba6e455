// Key input, key codes and the buzzer.
#pragma once
#include <cstdint>

using KeyCode = uint16_t;

constexpr KeyCode KEY_ESC = 0x001B, KEY_TAB = 0x0F09, KEY_RETURN = 0x1C0D, KEY_SPACE = 0x3420,
                  KEY_BS = 0x0E08, KEY_INS = 0x3800, KEY_UP = 0x3A00, KEY_LEFT = 0x3B00,
                  KEY_RIGHT = 0x3C00, KEY_DOWN = 0x3D00, KEY_HOME = 0x3E00, KEY_HELP = 0x3F00,
                  KEY_F1 = 0x6200, KEY_SF1 = 0x8200, KEY_CF1 = 0x9200, KEY_CTRL_LBRACKET = 0x1B1B;

// The letter keys as they come with SHIFT or CAPS: the key's scan code in
// the high byte, the upper-case letter in the low byte.
constexpr KeyCode KEY_Q = 0x1051, KEY_W = 0x1157, KEY_E = 0x1245, KEY_R = 0x1352, KEY_T = 0x1454,
                  KEY_Y = 0x1559, KEY_U = 0x1655, KEY_I = 0x1749, KEY_O = 0x184F, KEY_P = 0x1950,
                  KEY_A = 0x1D41, KEY_S = 0x1E53, KEY_D = 0x1F44, KEY_F = 0x2046, KEY_G = 0x2147,
                  KEY_H = 0x2248, KEY_J = 0x234A, KEY_K = 0x244B, KEY_L = 0x254C, KEY_Z = 0x295A,
                  KEY_X = 0x2A58, KEY_C = 0x2B43, KEY_V = 0x2C56, KEY_B = 0x2D42, KEY_N = 0x2E4E,
                  KEY_M = 0x2F4D;

KeyCode key_poll();
int key_waiting();   // keys in the type-ahead buffer: a look at its count, no wait
int key_shift_state();
void key_flush();
KeyCode key_wait(int mode);
void clock_refresh();
void beep_once();
void beep_click();
void beep_long();
