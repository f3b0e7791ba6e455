// The screen saver's parts, shared by its main routine and its tests.
#pragma once
#include <cstdint>

constexpr int SAVER_RADIUS = 50;

struct HMS {
    int16_t hour, minute, second;
};
// Reference time (read before each wait; between clocks its second carries
// the target) and the latest time read while waiting.
extern HMS ref_time, latest_time;

void saver_palette_set();
void saver_time_read(HMS* t);
// A random centre for a clock of radius r.
void saver_place(int r, int* x, int* y);
// Ten seconds after the reference second, kept there as the target.
int saver_target();
// One clock at (x, y) until the target second (0) or a key (1).
int clock_show(int x, int y, int r, int target);
