// Calendar arithmetic: leap years, month lengths, the weekday of a date (asked
// of the machine's calendar clock and DOS, as the real program does), the week
// grid, and what the day marks mean.
#include "calendar/calendar.h"

#include "platform/hw.h"

// Entry 0 is padding, so the month number 1 to 12 is the index.
int month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char* const weekday_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The 400 test must come before the 100 test: 2000 is a leap year, 1900 is not.
int leap_year(int year) {
    if (year % 400 == 0) return 1;
    if (year % 100 == 0) return 0;
    return year % 4 == 0 ? 1 : 0;
}

// Two digits for the clock record: 1999 gives 99, 2024 gives 24.
int clock_year_of(int year) { return year < 2000 ? year - 1900 : year - 2000; }

// One decimal digit per nibble, so 45 becomes 0x45; hundreds are dropped.
static uint8_t bcd(int v) { return (uint8_t)(((v / 10) % 10) << 4 | (v % 10)); }
static int unbcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }

// The calendar clock record, unpacked.
struct ClockRecord { int year, month, weekday, day, hour, minute, second; };

static void clock_read(uint16_t buf, ClockRecord* c) {
    uint8_t b[6];
    Regs r;
    r.ah = 0x00;
    r.es = data_seg();
    r.bx = buf;
    int86(0x1C, r);
    far_read(data_seg(), buf, b, 6);
    c->year = unbcd(b[0]);
    // The month is plain binary in the high nibble, not BCD: December is 0xC.
    c->month = b[1] >> 4;
    c->weekday = b[1] & 15;
    c->day = unbcd(b[2]);
    c->hour = unbcd(b[3]);
    c->minute = unbcd(b[4]);
    c->second = unbcd(b[5]);
}

static void clock_write(uint16_t buf, const ClockRecord* c) {
    uint8_t b[6] = {bcd(c->year), (uint8_t)(c->month << 4 | (c->weekday & 15)), bcd(c->day),
                    bcd(c->hour), bcd(c->minute), bcd(c->second)};
    far_write(data_seg(), buf, b, 6);
    Regs r;
    r.ah = 0x01;
    r.es = data_seg();
    r.bx = buf;
    int86(0x1C, r);
}

// Sets the machine's clock to the wanted date for a moment, lets DOS work out the weekday (0 is
// Sunday), then writes the saved date back. The time fields go back as first read.
int weekday_of(int clock_year, int month, int day) {
    uint16_t buf = near_alloc(6);  // the clock service's record, in DS
    ClockRecord c;
    clock_read(buf, &c);
    int y0 = c.year, m0 = c.month, d0 = c.day;
    c.year = clock_year;
    c.month = month;
    c.day = day;
    clock_write(buf, &c);
    // DOS must be asked between the two clock writes, while the wanted date is in place.
    Regs r;
    r.ah = 0x2A;
    int86(0x21, r);
    int weekday = r.al;
    c.year = y0;
    c.month = m0;
    c.day = d0;
    clock_write(buf, &c);
    near_free(buf);
    return weekday;
}

int week_row_of(int day, int w1) {
    // Days in the first row: with w1 = 3 it is 4, so day 4 is in row 0, days 5 to 11 in row 1 and
    // day 12 in row 2.
    int first = 7 - w1;
    return day <= first ? 0 : (day - first - 1) / 7 + 1;
}

int weekday_colour(int weekday) { return weekday == 0 ? 2 : weekday == 6 ? 5 : 7; }

int mark_calendar_colour(char mark, int weekday, int previous) {
    switch (mark) {
    case '&': case '!': return weekday_colour(weekday);
    case '%': return 6;
    case '$': return 3;
    case ')': return 7;
    case '(': return 2;
    default: return previous;
    }
}

// Unlike in the calendar, '&' and '!' have fixed colours here, whatever the weekday.
int mark_memo_colour(char mark, int previous) {
    switch (mark) {
    case '&': return 5;
    case '!': return 4;
    case '%': return 6;
    case '$': return 3;
    case ')': return 7;
    case '(': return 2;
    default: return previous;
    }
}
