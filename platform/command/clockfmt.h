// Dates and times as DATE, TIME and DIR show and read them, in the country
// format the DOS reports (INT 21h 38h). Pure functions, for tests.
#pragma once
#include <string>

#include "command/doscall.h"

namespace pc98 {

// "1993-04-05" (year-month-day), "04-05-1993", "05-04-1993"; two-digit
// years when short ("93-04-05", for DIR).
std::string format_date(const doscall::Country& c, int year, int month, int day, bool short_year = false);
// "15:04:05.12" on the 24-hour clock, " 3:04:05.12p" on the 12-hour one;
// without seconds "15:04" / " 3:04p" (for DIR).
std::string format_time(const doscall::Country& c, int hour, int minute, int second, int hundredths,
                        bool with_seconds = true);
// The date's order as DATE asks for it: "yy-mm-dd", "mm-dd-yy", "dd-mm-yy".
std::string date_order(const doscall::Country& c);
// A typed date in the country's order; the fields are separated by "-", "/"
// or "."; a year below 100 is 19xx from 80 on, else 20xx. False when it is
// not three numbers (the DOS decides whether the date exists).
bool parse_date(const doscall::Country& c, const std::string& text, int& year, int& month, int& day);
// A typed time: hours[:minutes[:seconds[.hundredths]]] ("." also between
// the fields), an "a" or "p" after it on either clock. Fields not given are
// 0. False when it is malformed or out of range.
bool parse_time(const std::string& text, int& hour, int& minute, int& second, int& hundredths);

// The session's date and time as DATE and TIME show them ("Mon 1993-04-05",
// "15:04:06.00"); the prompt's $D and $T.
std::string date_now();
std::string time_now();

}  // namespace pc98
