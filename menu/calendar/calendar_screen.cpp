// The month calendar of the main screen, the monthly extract of the calendar
// data file, the memo table, memo editing and the month keys.
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "core/handoff.h"
#include "core/mainscreen.h"
#include "calendar/calendar.h"
#include "platform/crt.h"
#include "screen/datetime.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/tfile.h"
#include "screen/window.h"

const char CAL_BANNER[] = "\x8d\xa1\x93\xfa\x82\xe0\x97\xc7\x82\xa2\x88\xea\x93\xfa\x82\xf0\x81I";  // 今日も良い一日を！
const char TEXT_SUBSTITUTE[] = "\x90U\x91\xd6\x8bx\x93\xfa";  // 振替休日
const char TEXT_WORKDAY[] = "\x8fo\x8b\xce\x93\xfa";          // 出勤日
static const char MEMO_TITLE[] =
    "<<%d\x94N%d\x8c\x8e \x83\x81\x83\x82\x97\x9a\x97\xf0\x95\\>>";  // <<%d年%d月 メモ履歴表>>
static const char EXTRACT[] = "TMP.DAT";
static const char EXTRACT_TMP[] = "TMP.$$$";  // the rewrite's temporary file

int cur_year, cur_month, cur_day, cur_weekday;
int edit_v1, edit_v2, edit_v3;

static int memo_top;          // first extract line shown
static int memo_end_reached;  // the last page read hit the end of the extract
static int memo_colour;       // kept from row to row
static MemoLine memo_cur;     // the line memo_row_draw shows

void memo_line_parse(const char* line, MemoLine* out) {
    int d = 0, i = 0;
    while (i < 2 && line[i] == ' ') i++;
    for (; i < 2 && line[i] >= '0' && line[i] <= '9'; i++) d = d * 10 + (line[i] - '0');
    out->day = d;
    size_t n = strlen(line);
    out->mark = n > 2 ? line[2] : '\0';
    out->text[0] = '\0';
    if (n > 3) {
        size_t k = n - 3 < 28 ? n - 3 : 28;
        memcpy(out->text, line + 3, k);
        out->text[k] = '\0';
    }
}

void memo_extract_build() {
    date_get(&cur_year, &cur_month, &cur_day, &cur_weekday);
    char p1[16], p2[16];
    const char* p3 = "****/**/";
    snprintf(p1, sizeof p1, "%d/%02d/", cur_year, cur_month);
    snprintf(p2, sizeof p2, "****/%02d/", cur_month);
    tfile_open(cfg.cale_dat, 1, 1);
    bool ok = tfile_open(EXTRACT, 2, 2) == 0;
    int32_t bytes = 0;  // what the extract should hold on the disk
    while (tfile_read(line_buf, 1, sizeof line_buf) == 0) {
        if (!strstr(line_buf, p1) && !strstr(line_buf, p2) && !strstr(line_buf, p3)) continue;
        char out[37] = "";
        size_t n = strlen(line_buf);
        if (n > 8) {
            size_t k = n - 8 < 36 ? n - 8 : 36;
            memcpy(out, line_buf + 8, k);
            out[k] = '\0';
        }
        if (ok && tfile_write(out, 2) != 0) ok = false;
        bytes += (int32_t)strlen(out) + 2;  // CR LF on the disk
    }
    tfile_close(0, 1);
    // The size on the disk shows a write that the stream's buffer hid.
    if (ok && tfile_size(2) != bytes) ok = false;
    if (!ok) tfile_close(2, 2);
    if (!ok || tfile_close(0, 2) != 0) {
        // An extract that could not be written whole is none: the calendar
        // shows no marks rather than a part of them, or the marks of the
        // month an earlier extract was made for.
        crt::chmod(EXTRACT, crt::MODE_READ | crt::MODE_WRITE);
        crt::remove(EXTRACT);
        crt::chmod(EXTRACT_TMP, crt::MODE_READ | crt::MODE_WRITE);
        crt::remove(EXTRACT_TMP);
    }
}

void calendar_draw(int col, int row) {
    text_clear(col - 2, row + 1, col + 28, row + 10);
    text_printf(col + 3, row + 1, 5, 0, "%4d/%2d/%2d(%s)", cur_year, cur_month, cur_day,
                weekday_names[cur_weekday % 7]);
    lib.time_on = 1;
    lib.time_x = (uint8_t)(col + 18);
    lib.time_y = (uint8_t)(row + 1);
    lib.clock_colour = 5;
    clock_refresh();

    month_days[2] = leap_year(cur_year) ? 29 : 28;
    int clock_year = clock_year_of(cur_year);
    int w1 = weekday_of(clock_year, cur_month, 1);

    // Weekday names and day numbers go through the DOS console, in its colour.
    cursor_locate(col, row + 2);
    for (int w = 0; w < 7; w++) crt::printf(" %s", weekday_names[w]);
    cursor_locate(col - 1, row + 3);
    for (int i = 0; i < w1; i++) crt::printf("    ");
    int column = w1, week = 0;
    for (int d = 1; d <= month_days[cur_month]; d++) {
        crt::printf("%4d", d);
        if (++column == 7) {
            crt::printf("\n");
            column = 0;
            week++;
            cursor_locate(col - 1, row + 3 + week);
        }
    }

    text_attr_fill(col + 1, row + 3, col + 2, row + 8, 2, 0);
    text_attr_fill(col + 25, row + 3, col + 26, row + 7, 5, 0);

    // Day marks of the extract.
    char name[29] = "", bottom[29] = "";
    int colour = 7;
    tfile_open(EXTRACT, 1, 1);
    while (tfile_read(line_buf, 1, sizeof line_buf) == 0) {
        MemoLine m;
        memo_line_parse(line_buf, &m);
        if (m.day < 1 || m.day > month_days[cur_month]) continue;
        int w = weekday_of(clock_year, cur_month, m.day);
        int y = row + 3 + week_row_of(m.day, w1);
        colour = mark_calendar_colour(m.mark, w, colour);
        text_attr_fill(col + 4 * w + 1, y, col + 4 * w + 2, y, colour, 0);
        if (m.mark == '!') text_put(col + 4 * w + 3, y, 4, 0, "*");
        if (m.day == cur_day) {
            if (m.mark == '!') strcpy(bottom, m.text);
            if (m.mark == '$' || m.mark == '%') strcpy(name, m.text);
            if (m.mark == '(') strcpy(name, TEXT_SUBSTITUTE);
        }
    }
    tfile_close(0, 1);

    // Today blinks in reverse in its own colour.
    int w = cur_weekday, y = row + 3 + week_row_of(cur_day, w1);
    int today_colour, mode;
    text_attr_get(col + 4 * w + 2, y, &today_colour, &mode);
    text_attr_fill(col + 4 * w + 1, y, col + 4 * w + 2, y, today_colour, 6);
    text_printf(col + 9, row + 8, today_colour == 7 ? 6 : today_colour, 0, "%18s", name);

    int star_colour;
    text_attr_get(col + 4 * w + 3, y, &star_colour, &mode);
    if (star_colour == 4) text_printf(col + 1, row + 10, 4, 0, "%-28s", bottom);
    else text_printf(col + 1, row + 10, 6, 0, "%-28s", CAL_BANNER);
}

void memo_row_draw(int y) {
    memo_colour = mark_memo_colour(memo_cur.mark, memo_colour);
    const char* text = memo_cur.text;
    if (memo_cur.mark == ')') text = TEXT_WORKDAY;
    if (memo_cur.mark == '(') text = TEXT_SUBSTITUTE;
    text_clear(41, y, 72, y);
    if (memo_cur.day != 0) {
        int mode = memo_cur.day == cur_day ? 4 : 0;
        text_printf(41, y, memo_colour, mode, "%2d", memo_cur.day);
        text_printf(44, y, memo_colour, mode, "%s", text);
    }
}

void memo_page_draw() {
    tfile_open(EXTRACT, 1, 1);
    for (int i = 0; i < memo_top; i++) tfile_read(line_buf, 1, sizeof line_buf);
    for (int i = 1; i <= 17; i++) {
        memo_end_reached = tfile_read(line_buf, 1, sizeof line_buf);
        memo_line_parse(line_buf, &memo_cur);
        memo_row_draw(i + 4);
    }
    tfile_close(0, 1);
}

// The memo table's key loop; returns with last_key for the main loop.
static void memo_keys() {
    for (;;) {
        KeyCode k = key_wait(0);
        if (k == KEY_DOWN) {
            memo_top++;
            if (memo_end_reached) memo_top--;
            else memo_page_draw();
        } else if (k == KEY_UP) {
            memo_top--;
            if (memo_top < 0) memo_top = 0;
            else memo_page_draw();
        } else if (k == KEY_D) {  // D: browse another month through the date dialog
            win_close();
            last_key = KEY_D;
            datetime_dialog();
            return;
        } else if (k == KEY_P) {  // P: print the extract
            win_close();
            run_external("pcESC TMP.DAT");
            set_date(edit_v1, edit_v2, edit_v3);
            last_key = CMD_RESTART;
            return;
        } else {
            win_close();
            set_date(edit_v1, edit_v2, edit_v3);
            last_key = KEY_SPACE;
            return;
        }
    }
}

static void memo_window_open() {
    win_open(39, 2, 72, 23, 1);
    text_printf(44, 3, 5, 0, MEMO_TITLE, cur_year, cur_month);
}

void memo_table() {
    int weekday;
    date_get(&edit_v1, &edit_v2, &edit_v3, &weekday);
    memo_window_open();
    memo_top = 0;
    memo_page_draw();
    memo_keys();
}

void memo_table_reopen() {
    memo_window_open();
    calendar_draw(6, 5);
    memo_top = 0;
    memo_page_draw();
    memo_keys();
}

void memo_edit() {
    int count = 1;
    tfile_open(cfg.cale_dat, 1, 1);
    while (tfile_read(line_buf, 1, sizeof line_buf) == 0 && !strstr(line_buf, "calendar")) count++;
    tfile_close_all(0);
    char cmd[128];
    snprintf(cmd, sizeof cmd, "ELIS %s+%d", cfg.cale_dat, count);
    run_external(cmd);
}

void month_next() {
    arrow_right_draw(258, 87, 10, 5, 12, 14);
    int weekday;
    date_get(&edit_v1, &edit_v2, &edit_v3, &weekday);
    int year = edit_v1, month = edit_v2 + 1;
    if (month > 12) { month = 1; year++; }
    set_date(year, month, edit_v3);
}

void month_prev() {
    arrow_left_draw(53, 87, 10, 5, 12, 14);
    int weekday;
    date_get(&edit_v1, &edit_v2, &edit_v3, &weekday);
    int year = edit_v1, month = edit_v2 - 1;
    if (month < 1) { month = 12; year--; }
    set_date(year, month, edit_v3);
    last_key = KEY_X;
}
