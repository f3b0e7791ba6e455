// Date, time and timing services.
#pragma once
#include <cstdint>

void date_get(int* year, int* month, int* day, int* weekday);
void time_get(int* hour, int* minute, int* second);
const char* digits2(int n);  // two ASCII digits (static, 3 bytes)
void clock_time_put(int x, int y);
void clock_date_put(int x, int y);
extern const int16_t hand_table[150];
void hand_vectors(int16_t* rec, int position);  // rec: 2 or 6 values (y, x pairs)
void break_hooks_install();
void break_hooks_remove();
void vsync_wait();
void hblank_wait();
