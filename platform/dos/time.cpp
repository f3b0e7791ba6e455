// DOS date and time over the machine clock (microseconds since 1970-01-01
// 00:00 local time) and the packed date/time of directory entries.
#include <ctime>

#include "dos/dos_internal.h"

namespace pc98 {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468;
}

void civil_from_days(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = (unsigned)(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = (int64_t)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = (int)(doy - (153 * mp + 2) / 5 + 1);
    m = (int)(mp < 10 ? mp + 3 : mp - 9);
    y = (int)(yy + (m <= 2));
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The zone's offset from UTC at host time t, in seconds.
int64_t zone_offset(int64_t t) {
    time_t tt = (time_t)t;
    struct tm lt;
    if (!localtime_r(&tt, &lt)) return 0;
    return (int64_t)lt.tm_gmtoff;
}

// The host time (UTC seconds) of a local date and time, as mktime gives it,
// through localtime_r alone: mktime looks at the zone file again on every
// call (a stat of /etc/localtime each time a written file is closed),
// localtime_r reads it once. A local time that a change of the zone's
// offset skips or passes twice gets one of its two readings.
int64_t host_sec_of_local(int year, int month, int day, int hour, int minute, int second) {
    int64_t days = days_from_civil(year, (unsigned)month, 1) + day - 1;  // day 0, day 31 of a short month: carried
    int64_t local = days * 86400 + hour * 3600 + minute * 60 + second;
    int64_t t = local - zone_offset(local);
    int64_t off = zone_offset(t);
    if (local - off != t && zone_offset(local - off) == off) t = local - off;
    return t;
}

}  // namespace

DosTime dos_time_from_us(int64_t us) {
    DosTime t{};
    int64_t days = floor_div(us, 86400LL * 1000000);
    int64_t rem = us - days * 86400LL * 1000000;
    civil_from_days(days, t.year, t.month, t.day);
    t.weekday = (int)(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    t.hour = (int)(rem / 3600000000LL);
    t.minute = (int)(rem / 60000000LL % 60);
    t.second = (int)(rem / 1000000 % 60);
    t.hundredths = (int)(rem / 10000 % 100);
    return t;
}

int64_t dos_us_from(int year, int month, int day, int hour, int minute, int second, int hundredths) {
    int64_t days = days_from_civil(year, (unsigned)month, (unsigned)day);
    return ((days * 86400 + hour * 3600 + minute * 60 + second) * 1000000LL) + hundredths * 10000LL;
}

bool dos_date_valid(int year, int month, int day) {
    static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    int n = len[month - 1];
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) n = 29;
    return day <= n;
}

// Host stamps are UTC seconds; DOS shows local time.
void dos_pack_time(int64_t host_sec, uint16_t& time, uint16_t& date) {
    time_t t = (time_t)host_sec;
    struct tm lt;
    localtime_r(&t, &lt);
    int y = lt.tm_year + 1900;
    if (y < 1980) { time = 0; date = (1 << 5) | 1; return; }
    if (y > 2107) y = 2107;
    date = (uint16_t)(((y - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
    time = (uint16_t)((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
}

int64_t dos_unpack_time(uint16_t time, uint16_t date) {
    // Fields out of range carry over as mktime carries them.
    int month = (date >> 5) & 0x0F, year = ((date >> 9) & 0x7F) + 1980;
    year += (month - 1 + 120) / 12 - 10;
    month = (month - 1 + 120) % 12 + 1;
    return host_sec_of_local(year, month, date & 0x1F, (time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
}

int64_t dos_now_host_sec() {
    DosTime t = dos_time_from_us(clock_now_us());
    return host_sec_of_local(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace pc98
