// DOS date and time over the machine clock: reading, setting, and refusing
// an impossible date or time without changing anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "dos/dos_internal.h"
#include "platform/hw.h"
#include "support/temp_drive.h"

using namespace pc98;
using testsupport::TempDrive;
using testsupport::TempDriveOptions;

namespace {

// Gives microseconds since 1970-01-01 00:00:00 with no time zone applied. For 1996-05-01: yy 1996,
// era 4, yoe 396, doy 61, so days is 9617.
int64_t at(int y, int mo, int d, int h, int mi, int s) {
    // Years start in March here, so January and February belong to the year before and a leap day
    // comes last, where it shifts no later month.
    int yy = y - (mo <= 2);
    // Division truncates toward zero, so a negative year is moved down first to land in the right
    // 400-year era.
    int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    int64_t yoe = yy - era * 400;
    int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    return ((days * 24 + h) * 60 + mi) * 60000000LL + s * 1000000LL;
}

class DosClock : public ::testing::Test {
protected:
    TempDrive d{[] {
        TempDriveOptions o;
        o.cfg = Config();
        return o;
    }()};
    void SetUp() override {
        machine().clock.mode = CLOCK_SIM;
        // The extra 250000 us is a quarter of a second, which the time call must report as 25
        // hundredths.
        clock_set_us(at(1996, 5, 1, 9, 5, 7) + 250000);
    }
    Regs get_date() { Regs r; r.ah = 0x2A; int86(0x21, r); return r; }
    Regs get_time() { Regs r; r.ah = 0x2C; int86(0x21, r); return r; }
};

}  // namespace

TEST_F(DosClock, ReadsTheMachineClock) {
    Regs r = get_date();
    EXPECT_EQ(r.cx, 1996);
    EXPECT_EQ(r.dh, 5);
    EXPECT_EQ(r.dl, 1);
    // The weekday counts from Sunday as 0.
    EXPECT_EQ(r.al, 3) << "a Wednesday";
    Regs t = get_time();
    EXPECT_EQ(t.ch, 9);
    EXPECT_EQ(t.cl, 5);
    EXPECT_EQ(t.dh, 7);
    EXPECT_EQ(t.dl, 25);
}

// The clock is not reset between cases, so each case starts from the last accepted date:
// 1995-02-29 must leave 2000-02-29 standing. 2100-01-01 is a real date but lies past the accepted
// range, whose ends 1980-01-01 and 2099-12-31 are both tried.
TEST_F(DosClock, SetDateRefusesImpossibleDates) {
    struct Case { int y, m, d; bool ok; } cases[] = {
        {1996, 2, 29, true}, {2000, 2, 29, true}, {1995, 2, 29, false}, {2100, 1, 1, false},
        {1979, 12, 31, false}, {1980, 1, 1, true}, {2099, 12, 31, true}, {1996, 13, 1, false},
        {1996, 0, 1, false}, {1996, 4, 31, false}, {1996, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        Regs before = get_date();
        Regs r;
        r.ah = 0x2B;
        r.cx = (uint16_t)c.y;
        r.dh = (uint8_t)c.m;
        r.dl = (uint8_t)c.d;
        int86(0x21, r);
        EXPECT_EQ(r.al, c.ok ? 0 : 0xFF);
        Regs after = get_date();
        if (c.ok) {
            EXPECT_EQ(after.cx, c.y);
            EXPECT_EQ(after.dh, c.m);
            EXPECT_EQ(after.dl, c.d);
        } else {
            EXPECT_EQ(after.cx, before.cx);
            // DX holds month and day together, so one comparison covers both.
            EXPECT_EQ(after.dx, before.dx);
        }
        Regs t = get_time();
        EXPECT_EQ(t.ch, 9) << "the time of day stays";
        EXPECT_EQ(t.cl, 5);
    }
}

TEST_F(DosClock, SetTimeRefusesImpossibleTimes) {
    struct Case { int h, m, s, hs; bool ok; } cases[] = {
        {23, 59, 59, 99, true}, {0, 0, 0, 0, true}, {24, 0, 0, 0, false},
        {12, 60, 0, 0, false}, {12, 0, 60, 0, false}, {12, 0, 0, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.hs);
        // Starting each case from 9:05:07 gives the refused ones a known time to be checked
        // against; otherwise the accepted 0:00 would still be set when 24:00 is tried.
        clock_set_us(at(1996, 5, 1, 9, 5, 7));
        Regs r;
        r.ah = 0x2D;
        r.ch = (uint8_t)c.h;
        r.cl = (uint8_t)c.m;
        r.dh = (uint8_t)c.s;
        r.dl = (uint8_t)c.hs;
        int86(0x21, r);
        EXPECT_EQ(r.al, c.ok ? 0 : 0xFF);
        Regs t = get_time();
        EXPECT_EQ(t.ch, c.ok ? c.h : 9);
        EXPECT_EQ(t.cl, c.ok ? c.m : 5);
        // This matters most for 23:59:59.99, where a step of one hundredth would already reach the
        // 2nd.
        EXPECT_EQ(get_date().dl, 1) << "the date stays";
    }
}

TEST(DosClockReal, SettingMovesTheOffsetNotTheHostClock) {
    TempDrive d;
    machine().clock.mode = CLOCK_REAL;
    Regs r;
    r.ah = 0x2B;
    r.cx = 1990;
    r.dh = 1;
    r.dl = 2;
    int86(0x21, r);
    ASSERT_EQ(r.al, 0);
    // The host's present is later than 1990, so reaching the set date takes a negative offset.
    EXPECT_LT(machine().clock.offset_us, 0);
    Regs g;
    g.ah = 0x2A;
    int86(0x21, g);
    EXPECT_EQ(g.cx, 1990);
}

// File stamps: a DOS date and time packed and unpacked give the host time
// that mktime gives for that local time, in zones with and without summer
// time, over every hour of a year (the hours that a change of offset skips
// or passes twice excepted: they have two readings), and fields out of
// range carry over as mktime carries them.
TEST(DosFileTime, UnpackedTimesAreTheLocalTimesOfTheZone) {
    const char* old_tz = getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; after this old_tz only tells
    // whether TZ was set at all.
    std::string saved = old_tz ? old_tz : "";
    for (const char* tz : {"UTC", "Asia/Tokyo", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe"}) {
        SCOPED_TRACE(tz);
        setenv("TZ", tz, 1);
        // localtime_r need not look at TZ by itself, so the new zone is loaded explicitly.
        tzset();
        int checked = 0;
        for (int day = 0; day < 366; day++) {
            for (int hour = 0; hour < 24; hour++) {
                struct tm lt = {};
                lt.tm_year = 2024 - 1900;
                lt.tm_mon = 0;
                // Runs past 31 on purpose: day 59 gives 60 January, which mktime turns into 29
                // February.
                lt.tm_mday = 1 + day;
                lt.tm_hour = hour;
                lt.tm_min = 30;
                lt.tm_sec = 10;
                // A negative value lets mktime work out whether summer time applies.
                lt.tm_isdst = -1;
                time_t expect = mktime(&lt);  // normalises lt to the date it is
                struct tm back;
                localtime_r(&expect, &back);
                if (back.tm_hour != hour) continue;  // skipped by a change of offset
                time_t before = expect - 3600, after = expect + 3600;
                struct tm b1, a1;
                localtime_r(&before, &b1);
                localtime_r(&after, &a1);
                // Differing offsets an hour either side mean a change is close, so the local time
                // could stand for two instants.
                if (b1.tm_gmtoff != a1.tm_gmtoff) continue;  // next to a change: maybe twice
                // Seconds are stored in units of two, so 5 stands for the 10 seconds set above.
                uint16_t t = (uint16_t)((hour << 11) | (30 << 5) | 5);
                // Month and day come from lt after mktime has normalised it; 2024-02-29 packs to
                // 22528 + 64 + 29 = 22621.
                uint16_t d = (uint16_t)(((2024 - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
                ASSERT_EQ(dos_unpack_time(t, d), (int64_t)expect) << lt.tm_mon + 1 << "-" << lt.tm_mday << " " << hour;
                checked++;
            }
        }
        // The year has 8784 hours; this floor catches a loop that skips too many of them to prove
        // anything.
        EXPECT_GT(checked, 8000);
        // Out of range: day 0, month 13, 31 February, hour 24 (fields DOS can hold).
        struct { uint16_t time, date; int y, mon, mday, h, min, s; } carry[] = {
            {(uint16_t)(10 << 11), (uint16_t)((44 << 9) | (3 << 5) | 0), 2024, 2, 0, 10, 0, 0},
            {(uint16_t)(10 << 11), (uint16_t)((44 << 9) | (13 << 5) | 5), 2024, 12, 5, 10, 0, 0},
            {(uint16_t)(10 << 11), (uint16_t)((44 << 9) | (2 << 5) | 31), 2024, 1, 31, 10, 0, 0},
            {(uint16_t)((24 << 11) | (61 << 5) | 30), (uint16_t)((44 << 9) | (6 << 5) | 1), 2024, 5, 1, 24, 61, 60},
        };
        // The table's mon counts from 0 as in struct tm, so packed month 13 is 12 here and becomes
        // January 2025. In the last row 24:61:60 on 1 June carries to 01:02:00 on 2 June.
        for (auto& c : carry) {
            struct tm lt = {};
            lt.tm_year = c.y - 1900;
            lt.tm_mon = c.mon;
            lt.tm_mday = c.mday;
            lt.tm_hour = c.h;
            lt.tm_min = c.min;
            lt.tm_sec = c.s;
            lt.tm_isdst = -1;
            EXPECT_EQ(dos_unpack_time(c.time, c.date), (int64_t)mktime(&lt)) << c.date;
        }
    }
    // An unset TZ and an empty one are different settings, so the choice rests on the pointer, not
    // on the saved text.
    if (old_tz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}
