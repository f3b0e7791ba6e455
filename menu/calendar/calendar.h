// PELMO's calendar: the rules of the calendar (calendar_rules.cpp), the
// calendar and memo screens (calendar_screen.cpp), and the date and time
// setting (datetime_dialog.cpp).
#pragma once

// How the main loop uses these:
//   every pass:  memo_extract_build() first, then test last_key (KEY_D → memo_table_reopen();
//                KEY_SPACE / KEY_R / KEY_X → calendar_draw(6, 5) etc.).
//   L:  memo_table(); it returns with last_key KEY_D (D: date changed, start a pass),
//       KEY_SPACE (closed: start a pass) or CMD_RESTART (P printed: restart through the
//       exit dispatcher). memo_table_reopen() returns the same way.
//   W:  memo_edit() runs the editor; then the main loop restarts.
//   X:  month_next(); pass (last_key still KEY_X).   Y: month_prev(); pass (sets KEY_X).
//   R:  date_setting(); pass.
//   T:  time_setting() (dialog, calendar_draw, clock_face_draw, clock_tick); selection.
extern int cur_year, cur_month, cur_day, cur_weekday;   // today (the system date)
extern int edit_v1, edit_v2, edit_v3;                   // edit values
int leap_year(int year);
int weekday_of(int clock_year, int month, int day);
int clock_year_of(int year);
void memo_extract_build();
void calendar_draw(int col, int row);
void memo_page_draw();
void memo_row_draw(int y);
void memo_table();
void memo_table_reopen();
void memo_edit();
void month_next();
void month_prev();
void date_setting();
void time_setting();
void datetime_dialog();
int field_select(int* field, int nfields, int col1, int col2, int row1, int step);
void set_date(int year, int month, int day);
void set_time(int hour, int minute, int second);

// ---- the area's own helpers ----------------------------------------------------------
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
