// Setting the date (R, and D in the memo table) and the time (T) through one
// dialog of three numeric fields.
#include <cstring>

#include "core/state.h"
#include "core/mainscreen.h"
#include "calendar/calendar.h"
#include "platform/hw.h"
#include "screen/datetime.h"
#include "screen/display.h"
#include "screen/graphics.h"
#include "screen/lineedit.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/window.h"

// Sets the DOS date or time through a window of three numeric fields. date_setting and
// time_setting load edit_v1 to edit_v3 and last_key, and datetime_dialog picks its labels and mode
// from last_key. field_select then runs the editing, and the finished values are read back from
// the screen and passed to set_date or set_time through int 21h.
static const char* const DATE_LABELS[3] = {"\x94N", "\x8c\x8e", "\x93\xfa"};            // 年 月 日
// The literal is split before "b" because b is a hex digit and would otherwise be taken into the
// \x95 escape.
static const char* const TIME_LABELS[3] = {"\x8e\x9e", "\x95\xaa", "\x95" "b"};          // 時 分 秒
static const char DATE_TITLE[] = "<<\x94N\x8c\x8e\x93\xfa\x95\xcf\x8dX>>";               // <<年月日変更>>
static const char TIME_TITLE[] = "<<\x8e\x9e\x95\xaa\x95" "b\x95\xcf\x8dX>>";            // <<時分秒変更>>

static int date_mode;  // 1 while the dialog sets the date

// Rows count from 1 and are 16 pixels high: row 9 fills y 129 to 143, one pixel inside the panel
// drawn at 128 to 144.
static void field_box_fill(int row, int colour) {
    gbox_fill(521, (row - 1) * 16 + 1, 551, row * 16 - 1, colour);
}

// The three values in white at column 66 of rows 9, 11, 13.
static void fields_show(int v1, int v2, int v3) {
    if (date_mode) text_printf(66, 9, 7, 0, "%d", v1);
    else text_printf(66, 9, 7, 0, "%2d", v1);
    text_printf(66, 11, 7, 0, "%2d", v2);
    text_printf(66, 13, 7, 0, "%2d", v3);
}

// Decimal value of a field: leading blanks skipped, stops at the first non-digit.
static int field_number(const char* s) {
    while (*s == ' ') s++;
    // A blank field gives 0, and " 7" gives 7.
    int n = 0;
    while (*s >= '0' && *s <= '9') n = n * 10 + (*s++ - '0');
    return n;
}

// Returns only the last value parsed, so the dialog takes its three values from the screen. Up and
// down wrap around, and only a line_edit result of 1 ends the loop.
int field_select(int* field, int nfields, int col1, int col2, int row1, int step) {
    (void)col2;
    if (*field < 1 || *field > nfields) *field = 1;
    int result = 0;
    for (;;) {
        int y = row1 + step * (*field - 1);
        field_box_fill(y, 1);
        char buf[5] = {0};
        uint16_t r = line_edit(col1, y, buf, 5, 0, 0);
        field_box_fill(y, 8);
        // A result of 0 repaints all three fields from edit_v1 to edit_v3, dropping what was
        // typed.
        if (r == 0) {
            fields_show(edit_v1, edit_v2, edit_v3);
        } else if (r == KEY_UP) {
            *field = *field == 1 ? nfields : *field - 1;
        } else if (r == KEY_DOWN) {
            *field = *field == nfields ? 1 : *field + 1;
        } else {
            result = field_number(buf);
        }
        if (r == 1) break;
    }
    field_box_fill(row1 + step * (*field - 1), 1);
    cursor_show(0);
    return result;
}

void datetime_dialog() {
    // last_key must be set before the call; a key other than R or D means time.
    date_mode = last_key == KEY_R || last_key == KEY_D;
    const char* const* labels = date_mode ? DATE_LABELS : TIME_LABELS;
    win_open(40, 6, 72, 15, 1);
    text_put(51, 7, 4, 0, date_mode ? DATE_TITLE : TIME_TITLE);
    text_put(46, 9, 6, 0, "<\x81\xab\x81\xaa> \x95\xcf\x8dX");  // <↓↑> 変更
    text_put(46, 10, 5, 0, "<ESC>  \x8f\x89\x8a\xfa");         // <ESC>  初期
    text_put(46, 11, 2, 0, "<RET>  \x90\xdd\x92\xe8");         // <RET>  設定
    for (int i = 0; i < 3; i++) text_put(63, 9 + 2 * i, 5, 0, labels[i]);

    lib.double_frame = 0;
    for (int i = 0; i < 3; i++) {
        gpanel(520, 128 + 32 * i, 552, 144 + 32 * i, 1, 0);
        gbox_fill(521, 129 + 32 * i, 551, 143 + 32 * i, 8);
    }
    lib.double_frame = 2;

    if (date_mode) fields_show(cur_year, cur_month, cur_day);
    else fields_show(edit_v1, edit_v2, edit_v3);

    int field = 1;
    field_select(&field, 3, 66, 69, 9, 2);

    char a[5], b[3], c[3];
    // Four columns hold a year; a two-digit hour leaves blanks, where field_number stops.
    text_read(66, 9, 4, a);
    text_read(66, 11, 2, b);
    text_read(66, 13, 2, c);
    if (date_mode) set_date(field_number(a), field_number(b), field_number(c));
    else set_time(field_number(a), field_number(b), field_number(c));
    win_close();
}

void date_setting() {
    int weekday;
    date_get(&edit_v1, &edit_v2, &edit_v3, &weekday);
    last_key = KEY_R;
    datetime_dialog();
}

void time_setting() {
    time_get(&edit_v1, &edit_v2, &edit_v3);
    last_key = KEY_T;
    datetime_dialog();
    // The main loop makes no new pass after T, so the redraw happens here; after R its next pass
    // redraws the calendar.
    calendar_draw(6, 5);
    clock_face_draw();
    clock_tick();
}

void set_date(int year, int month, int day) {
    Regs r;
    r.ah = 0x2B;
    r.cx = (uint16_t)year;
    r.dh = (uint8_t)month;
    r.dl = (uint8_t)day;
    int86(0x21, r);
}

void set_time(int hour, int minute, int second) {
    Regs r;
    r.ah = 0x2D;
    r.ch = (uint8_t)hour;
    r.cl = (uint8_t)minute;
    r.dh = (uint8_t)second;
    // DL holds the hundredths of a second.
    r.dl = 0;
    int86(0x21, r);
}
