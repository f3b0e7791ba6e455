// PELMO's main screen (mainscreen.cpp): the palette, the frame, the arrows,
// the analog clock and the DOS version text.
#pragma once
#include <cstdint>

void main_palette_set();
void main_screen_draw();
void arrow_right_draw(int x, int y, int length, int half, int fill, int outline);
void arrow_left_draw(int x, int y, int length, int half, int fill, int outline);
void arrow_down_draw(int x, int y, int half, int length, int fill, int outline);
void clock_face_draw();
void clock_tick();
void clock_tips_get(int16_t out[6]);      // tip offsets last drawn: second, minute, hour (dx, dy)
const char* dos_version_text(unsigned v); // "5.00A" ... "?????"
