// The BIOS's routines and the calendar arithmetic the clock services share.
#pragma once
#include <cstdint>

#include "platform/hw.h"

namespace pc98 {

void int18(Regs& r);              // keyboard, CRT and graphics BIOS, the 30-line drivers

// Days since 1970-01-01 of a date, and back; weekday 0 = Sunday.
int64_t days_from_civil(int y, int m, int d);
void civil_from_days(int64_t days, int* y, int* m, int* d);
int weekday_from_days(int64_t days);
int month_days(int y, int m);

}  // namespace pc98
