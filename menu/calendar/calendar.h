// The calendar area's own helpers (the operations the main loop calls are in
// pelmo.h).
#pragma once
#include "pelmo.h"

extern int month_days[13];                 // February set per calendar drawn
extern const char* const weekday_names[7];

int week_row_of(int day, int w1);          // grid row 0-5 of a day, w1 = weekday of the 1st
int weekday_colour(int weekday);           // Sunday red, Saturday cyan, others white
// Colour a day mark gives the day's number (calendar) and a memo row (memo
// table); an unknown mark keeps the previous colour.
int mark_calendar_colour(char mark, int weekday, int previous);
int mark_memo_colour(char mark, int previous);

// One dated line of the monthly extract: day, mark, text (at most 28 bytes).
struct MemoLine { int day; char mark; char text[29]; };
void memo_line_parse(const char* line, MemoLine* out);

extern const char CAL_BANNER[];
extern const char TEXT_SUBSTITUTE[];       // substitute holiday
extern const char TEXT_WORKDAY[];          // working day
