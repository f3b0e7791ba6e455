// The menu pages: the two main pages (one box per item) and the submenu of
// one item (one box per entry), single-box redraws, and the two entry points
// the main loop calls. Every text comes from the work files.
#include <cstdlib>
#include <cstring>

#include "core/state.h"
#include "menudata/menudata.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/tfile.h"
#include "screen/window.h"

int sub_title_line, sub_next_line, entry_count, entry_offset;

// A page holds at most this many boxes: the panel of ten ends inside the
// menu area, and the mouse rows and digit keys reach ten positions.
static const int MAX_BOXES = 10;

static const char TITLE_P1_OF_2[] = "\x83\x81\x83\x43\x83\x93\x83\x81\x83\x6a\x83\x85\x81\x5b\x81\x69\x82\x50\x81\x5e\x82\x51\x81\x6a"; // メインメニュー（１／２）
static const char TITLE_P2_OF_2[] = "\x83\x81\x83\x43\x83\x93\x83\x81\x83\x6a\x83\x85\x81\x5b\x81\x69\x82\x51\x81\x5e\x82\x51\x81\x6a"; // メインメニュー（２／２）
static const char TITLE_ONE_PAGE[] = "\x83\x81\x83\x43\x83\x93\x83\x81\x83\x6a\x83\x85\x81\x5b"; // メインメニュー

int page_tag_has(const char* tag)
{
    char buf[49];
    text_read(40, 2, 48, buf);
    return strstr(buf, tag) != nullptr;
}

// Characters of a Shift-JIS string, a double-byte character counting once.
static int sjis_chars(const char* s)
{
    int n = 0;
    for (; *s; s++, n++)
        if (sjis_lead((uint8_t)*s) && s[1])
            s++;
    return n;
}

// Opens a work file in slot 1 for reading; 1 when it opened.
static int work_open(const char* name) { return tfile_open(name, 1, 1) == 0; }

// Next line of the work file in slot 1; an empty string past the end.
static void work_next(int open, char* line)
{
    line[0] = 0;
    if (open && tfile_read(line, 1, 128) != 0)
        line[0] = 0;
}

// Line n (1-based) of a work file; empty when missing.
static void work_line(const char* name, int n, char* line)
{
    int open = work_open(name);
    line[0] = 0;
    for (int i = 1; i <= n; i++)
        work_next(open, line);
    if (n < 1)
        line[0] = 0;
    tfile_close_all(0);
}

// Sets the title face colour from the colour name at `name` (two bytes).
static void face_from(const char* line, int at)
{
    if ((int)strlen(line) > at)
        colour_by_name(line + at);
}

// Draws the bytes [start, start + len) of a line as a title.
static void title_part(int col, int row, const char* line, int start, int len)
{
    char part[128];
    mid_copy(part, line, start, len);
    title_put(col, row, part);
}

static int clamp_boxes(int n) { return n < 0 ? 0 : n > MAX_BOXES ? MAX_BOXES : n; }

void menu_boxes_draw(int n, int colour)
{
    n = clamp_boxes(n);
    gbox_fill(297, 37, 599, 363, 0);
    lib.double_frame = 0;
    gpanel(298, 38, 598, 32 * n + 42, 0, 2);
    lib.double_frame = 2;
    for (int b = 1; b <= n; b++) {
        for (int k = 0; k < 3; k++)
            gpanel(304 - k, 32 * b + 13 - k, 592 + k, 32 * b + 35 + k, 0, 2);
        gbox_fill(305, 32 * b + 14, 591, 32 * b + 34, colour);
    }
}

// The page title in the title box, centred at column `centre` − characters.
static void page_title(const char* title, const char* face, int centre)
{
    gbox_fill(44, 47, 269, 65, 2);
    colour_by_name(face);
    title_put(centre - sjis_chars(title), 4, title);
}

void main_page_draw(int page)
{
    char line[128];
    int lh = lib.line_height;
    if (page == 2) {
        text_put(40, 2, 5, 0, "page 2/2");
        int n = clamp_boxes(item_count - page1_count);
        menu_boxes_draw(n, 2);
        int open = work_open("name1.dat");
        for (int i = 0; i < page1_count; i++)
            work_next(open, line);
        for (int p = 1; p <= n; p++) {
            work_next(open, line);
            face_from(line, 0);
            title_part(40, 2 * p + 2, line, 3, 34);
            glamp_put(304, (2 * p + 1) * lh, 0, 1);
        }
        tfile_close_all(0);
        page_title(TITLE_P2_OF_2, "GR", 21);
        return;
    }

    const char* title;
    if (item_count > page1_count) {
        text_put(40, 2, 5, 0, "page 1/2");
        title = TITLE_P1_OF_2;
    } else {
        text_put(40, 2, 5, 0, "page 1/1");
        title = TITLE_ONE_PAGE;
    }
    int n = clamp_boxes(page1_count);
    menu_boxes_draw(n, 2);
    int open = work_open("name1.dat");
    for (int p = 0; p < n; p++) {
        work_next(open, line);
        face_from(line, 0);
        title_part(40, 2 * p + 4, line, 3, 34);
        glamp_put(304, (2 * p + 3) * lh, 0, 1);
    }
    tfile_close_all(0);
    page_title(title, "CN", 21);
}

void item_redraw(int col, int row)
{
    char line[128];
    int n = (row - 1) / 2;
    if (page_tag_has("page 2/2"))
        n += page1_count;
    work_line("name1.dat", n, line);
    face_from(line, 0);
    title_part(col, row + 1, line, 3, 36);
}

uint16_t main_menu_show()
{
    // → left by a submenu over page 2 asks for page 2 once; kept longer it
    // would bring page 2 back after HELP or a key prompt on page 1
    int hint = fkey_pressed == KEY_RIGHT;
    if (hint)
        fkey_pressed = 0;
    // a remembered item the menu no longer has (it was shortened) starts on
    // item 1 of page 1, not on an empty page 2
    if (remembered_item < 1 || remembered_item > item_count)
        remembered_item = 1;
    if (hint || remembered_item > page1_count)
        main_page_draw(2);
    else
        main_page_draw(1);
    if (remembered_item > page1_count)
        remembered_item -= page1_count;

    int16_t pos = (int16_t)remembered_item;
    int count = (item_count > page1_count && page_tag_has("page 2/2")) ? item_count - page1_count
                                                                       : page1_count;
    main_select(&pos, count, 40, 72, 3, 2);
    main_result = (uint16_t)pos;
    return (uint16_t)pos;
}

uint16_t submenu_show()
{
    int i = main_result;
    char line[128];

    // extent of the item's entries from the outline file's TITLE lines
    int open = work_open("name4.dat");
    int li = 0, lnext = 0;
    for (int n = 1; n <= i + 1; n++) {
        work_next(open, line);
        if (n == i)
            li = atoi(line);
        if (n == i + 1)
            lnext = atoi(line);
    }
    tfile_close_all(0);
    if (i == 1)
        li = 1;
    sub_title_line = li;
    sub_next_line = lnext;
    entry_count = clamp_boxes(lnext - li - 1);
    entry_offset = li - i;

    gbox_fill(44, 47, 269, 65, 2);
    work_line("name1.dat", i, line);
    face_from(line, 0);
    char part[128];
    mid_copy(part, line, 9, 28);
    title_put(20 - sjis_chars(part), 4, part);

    entry_page_draw();

    int16_t pos = 1;
    submenu_select(&pos, entry_count, 40, 72, 3, 2);
    return (uint16_t)pos;
}

void entry_page_draw()
{
    char line[128];
    int lh = lib.line_height;
    menu_boxes_draw(entry_count, 7);
    int open = work_open("name3.dat");
    for (int n = 1; n <= sub_title_line; n++)
        work_next(open, line);
    for (int k = 1; k <= entry_count; k++) {
        work_next(open, line);
        face_from(line, 8);
        title_part(40, 2 * k + 2, line, 11, 36);
        glamp_put(304, (2 * k + 1) * lh, 0, 1);
    }
    tfile_close_all(0);
}

void entry_redraw(int col, int row)
{
    char line[128];
    int n = (row - 1) / 2;
    work_line("pointer.dat", n + entry_offset, line);
    long off = atol(line);
    line[0] = 0;
    if (entry_image != 0 && off >= 0 && off < 0x10000)
        line_copy(entry_image, (uint16_t)off, line);
    face_from(line, 8);
    title_part(col, row + 1, line, 11, 36);
}
