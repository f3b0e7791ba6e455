// Windows, frames, panels, lamps and the yes/no dialog.
#pragma once

int win_open(int x1, int y1, int x2, int y2, int style);
void win_close();
void frame_draw(int x1, int y1, int x2, int y2, int style);
void gpanel(int x1, int y1, int x2, int y2, int style, int outline);
void glamp_put(int x, int y, int on, int kind);
void frame_defaults();
int ask_yes_no(int x, int y, int width, const char* title, const char* message, int kind);
