// DATE and TIME: the session's clock, through the DOS date and time calls,
// in the country format the DOS reports.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "command/clockfmt.h"
#include "command/commands.h"
#include "command/shell.h"

namespace pc98 {

// Works in two passes: the first builds a printf format holding the country's separator and field
// order, the second prints the numbers through it. Format 2 puts the year first, 1 the day, and
// other values the month.
std::string format_date(const doscall::Country& c, int year, int month, int day, bool short_year) {
    char b[32];
    int y = short_year ? year % 100 : year;
    const char* yf = short_year ? "%02d" : "%04d";
    char s = c.date_sep;
    char fmt[32];
    // "%%" comes out of this pass as a single "%", while yf is copied in unchanged. With "-" and a
    // long year the result is "%04d-%02d-%02d".
    if (c.date_format == 2) snprintf(fmt, sizeof fmt, "%s%c%%02d%c%%02d", yf, s, s);
    else snprintf(fmt, sizeof fmt, "%%02d%c%%02d%c%s", s, s, yf);
    if (c.date_format == 2) snprintf(b, sizeof b, fmt, y, month, day);
    else if (c.date_format == 1) snprintf(b, sizeof b, fmt, day, month, y);
    else snprintf(b, sizeof b, fmt, month, day, y);
    return b;
}

std::string format_time(const doscall::Country& c, int hour, int minute, int second, int hundredths,
                        bool with_seconds) {
    char b[32];
    int h = hour;
    const char* ap = "";
    if (!c.clock24) {
        ap = hour < 12 ? "a" : "p";
        // Hours 0 and 12 both show as 12, told apart by the suffix: 0 gives "12" with "a", 12
        // gives "12" with "p", and 15 gives 3 with "p".
        h = hour % 12 == 0 ? 12 : hour % 12;
    }
    char s = c.time_sep;
    if (with_seconds)
        snprintf(b, sizeof b, "%2d%c%02d%c%02d%c%02d%s", h, s, minute, s, second, c.decimal, hundredths, ap);
    else
        snprintf(b, sizeof b, "%2d%c%02d%s", h, s, minute, ap);
    return b;
}

std::string date_order(const doscall::Country& c) {
    std::string s(1, c.date_sep);
    if (c.date_format == 2) return "yy" + s + "mm" + s + "dd";
    if (c.date_format == 1) return "dd" + s + "mm" + s + "yy";
    return "mm" + s + "dd" + s + "yy";
}

namespace {

// Numbers separated by any of seps; false on anything else.
bool numbers(const std::string& t, const char* seps, std::vector<int>& v, std::vector<int>& widths) {
    v.clear();
    widths.clear();
    size_t i = 0;
    while (i < t.size()) {
        size_t j = i;
        while (j < t.size() && isdigit((unsigned char)t[j])) j++;
        // A field has one to four digits, which rejects "12::30" and signs, and keeps atoi well
        // within int.
        if (j == i || j - i > 4) return false;
        v.push_back(atoi(t.substr(i, j - i).c_str()));
        widths.push_back((int)(j - i));
        if (j == t.size()) break;
        // A separator must be followed by more text, so "12:" is refused.
        if (!strchr(seps, t[j]) || j + 1 == t.size()) return false;
        i = j + 1;
    }
    // Empty text fails here, so after success a caller may read v[0].
    return !v.empty();
}

const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

bool parse_date(const doscall::Country& c, const std::string& text, int& year, int& month, int& day) {
    std::vector<int> v, w;
    if (!numbers(trim(text), "-/.", v, w) || v.size() != 3) return false;
    // Positions of year, month and day among the typed fields: 0,1,2 for format 2; 2,1,0 for
    // format 1; 2,0,1 otherwise.
    int yi = c.date_format == 2 ? 0 : 2;
    int mi = c.date_format == 1 ? 1 : (c.date_format == 2 ? 1 : 0);
    int di = c.date_format == 1 ? 0 : (c.date_format == 2 ? 2 : 1);
    year = v[(size_t)yi];
    // The number of digits typed decides, not the value: "93" becomes 1993 and "05" becomes 2005,
    // but "0093" stays 93.
    if (w[(size_t)yi] <= 2) year += year >= 80 ? 1900 : 2000;
    month = v[(size_t)mi];
    day = v[(size_t)di];
    return true;
}

bool parse_time(const std::string& text, int& hour, int& minute, int& second, int& hundredths) {
    std::string t = upper(trim(text));
    int shift = -1;  // -1 none, 0 a.m., 12 p.m.
    if (!t.empty() && (t.back() == 'A' || t.back() == 'P')) {
        shift = t.back() == 'A' ? 0 : 12;
        t.pop_back();
        if (!t.empty() && t.back() == 'M') return false;
    }
    std::vector<int> v, w;
    if (!numbers(trim(t), ":.", v, w) || v.size() > 4) return false;
    hour = v[0];
    minute = v.size() > 1 ? v[1] : 0;
    second = v.size() > 2 ? v[2] : 0;
    hundredths = v.size() > 3 ? v[3] : 0;
    // With a suffix the hour must be 1 to 12. The remainder then maps 12a to 0, 12p to 12 and 3p
    // to 15.
    if (shift >= 0) {
        if (hour < 1 || hour > 12) return false;
        hour = hour % 12 + shift;
    }
    // Fields hold digits alone and can't be negative, so upper limits are enough.
    return hour <= 23 && minute <= 59 && second <= 59 && hundredths <= 99;
}

std::string date_now() {
    doscall::Date d = doscall::get_date();
    return std::string(DAYS[d.weekday % 7]) + " " + format_date(doscall::country(), d.year, d.month, d.day);
}

std::string time_now() {
    doscall::Time t = doscall::get_time();
    return format_time(doscall::country(), t.hour, t.minute, t.second, t.hundredths);
}

void cmd_date(const std::string& args) {
    doscall::Country c = doscall::country();
    std::string given = trim(args);
    if (given.empty()) out("Current date is " + date_now() + "\n");
    for (;;) {
        std::string a = given;
        if (a.empty()) {
            out("Enter new date (" + date_order(c) + "): ");
            bool eof;
            a = trim(ask_line(eof));
            if (!eof) out("\n");
            // An empty answer is the way out of the loop without setting anything.
            if (a.empty()) return;  // the date stays
        }
        // The argument is tried once. If it is refused, the next round finds it empty and prompts
        // instead of repeating the same error forever.
        given.clear();
        int y, m, d;
        // y, m and d are set only when parsing succeeds, so the && must keep this order. A
        // well-formed date that the DOS refuses also leads to another prompt.
        if (parse_date(c, a, y, m, d) && doscall::set_date(y, m, d)) return;
        errmsg("Invalid date");
    }
}

void cmd_time(const std::string& args) {
    std::string given = trim(args);
    if (given.empty()) out("Current time is " + time_now() + "\n");
    for (;;) {
        std::string a = given;
        if (a.empty()) {
            out("Enter new time: ");
            bool eof;
            a = trim(ask_line(eof));
            if (!eof) out("\n");
            if (a.empty()) return;  // the time stays
        }
        // As in cmd_date, a refused argument must not be tried again.
        given.clear();
        int h, m, s, hs;
        if (parse_time(a, h, m, s, hs) && doscall::set_time(h, m, s, hs)) return;
        errmsg("Invalid time");
    }
}

}  // namespace pc98
