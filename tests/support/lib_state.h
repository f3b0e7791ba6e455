// Test support for the system's library: the machine clock's instants as
// civil dates, and the library's state made fresh between tests.
#pragma once
#include <cstdint>
#include <cstring>

#include "screen/state.h"

namespace testsupport {

// Microseconds since 1970-01-01 00:00 of a civil date and time (the machine
// clock counts local time with no zone). Days from the civil date by the
// proleptic Gregorian calendar's 400-year eras.
inline int64_t civil_us(int y, int mo, int d, int h, int mi, int s) {
    y -= mo <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = era * 146097 + doe - 719468;
    return ((days * 24 + h) * 60 + mi) * 60 * 1000000LL + s * 1000000LL;
}

// The library's state as a test starts it: everything cleared, the start-up
// options at their defaults, a 25-row screen of 16-line rows, and the title
// face and shadow colour the library's settings default to. A fixture sets
// what else it draws with after this.
inline void lib_state_reset() {
    memset(&lib, 0, sizeof lib);
    lib_options = LibOptions();
    lib.rows = 25;
    lib.line_height = 16;
    lib.title_face = 11;
    lib.c_shadow = 14;
}

}  // namespace testsupport
