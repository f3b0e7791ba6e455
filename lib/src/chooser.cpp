// The list chooser: a window with a title and one row per entry, a highlight
// moved with the cursor keys, entries chosen with RETURN or a hot key, and
// entries that open a further table.
#include "screen/chooser.h"

#include <cstring>

#include "screen/keys.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/window.h"

// Shows a table of entries in a window and turns a key press into a result. list_choose adjusts
// the position, then calls list_choose_level, which draws the rows, runs the key loop and closes
// its window before returning. A nested table is opened by calling list_choose again, and a cancel
// there brings the parent list back. The result is an entry's id, a function-key code, 27 for a
// cancel or -1 when the list can't be shown, so ids must keep clear of 27 and the function-key
// codes.
static constexpr int CANCELLED = 27;

static bool empty(const char* s) { return !s || !*s; }

// Entry 0 is not tested, so the title may be empty; counting stops at the first later entry with
// null or empty text. A title, "A Open", "B Save" and a nullptr text give 2. A separator needs
// some text too, or it would end the table.
static int row_count(const ChooserEntry* t) {
    int n = 0;
    while (!empty(t[n + 1].text)) n++;
    return n;
}

// A text whose second character is a blank or "." carries a hot key.
static bool has_hot(const char* s) { return !empty(s) && (s[1] == ' ' || s[1] == '.'); }

static int shown_len(const char* s) {
    if (empty(s)) return 0;
    int n = (int)strlen(s);
    return has_hot(s) ? n - 2 : n;
}

// The title counts as well. "A Open" measures 4, because its key sits in the 4 extra columns: key,
// bar, a blank and the ">" mark.
static int list_width(const ChooserEntry* t, int count) {
    int longest = 0;
    for (int i = 0; i <= count; i++) {
        int n = shown_len(t[i].text);
        if (n > longest) longest = n;
    }
    return 4 + longest;
}

static uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? (uint8_t)(c - 0x20) : c; }

static bool is_fkey(KeyCode k) { return k >= KEY_F1 && k <= 0x6B00 && (k & 0xFF) == 0; }

// Turning a separator's negative id into a cancel keeps it apart from the -1 that reports failure.
static int identifier(const ChooserEntry* t, int p) { return t[p].id < 0 ? CANCELLED : t[p].id; }

static void draw_rows(int x, int y, int r, const ChooserEntry* t, int count) {
    for (int i = 1; i <= count; i++) {
        int row = y + i + 1;
        const char* s = t[i].text;
        if (t[i].id < 0) {
            // a separator: the one-cell line character in every column
            for (int c = x + 1; c <= r - 1; c++) text_write(c, row, "\x86\x47");
            text_attr_fill(x + 1, row, r - 1, row, lib.ch_item, 0);
            continue;
        }
        if (has_hot(s)) {
            char hot[2] = {s[0], 0};
            text_put(x + 1, row, lib.ch_frame, 0, hot);
            s += 2;
        }
        text_put(x + 2, row, lib.ch_frame, 0, "|");
        text_put(x + 3, row, lib.ch_item, 0, s);
        // An entry whose nested table is its own table gets no mark: list_choose treats it as a
        // cancel, not as a further list.
        if (t[i].nested && t[i].nested != t) text_write(r, row, ">");
    }
}

int list_choose_level(int* row, int x, int y, const ChooserEntry* table) {
    if (!table || !row) return -1;
    int count = row_count(table);
    if (lib.rows - 4 < count) return -1;
    int w = list_width(table, count), r = x + w;
    if (r + 1 > 80) return -1;  // wider than the screen: the rows would wrap

    int16_t ih = lib.inset_h, iv = lib.inset_v;
    // The insets are shared state, changed only after the size checks, so the early returns have
    // nothing to restore.
    lib.inset_h = 7;
    lib.inset_v = 0;
    win_open(x, y, r + 1, y + count + 2, 2);

    const char* title = empty(table[0].text) ? "" : table[0].text;
    text_write(x + 1 + (w - (int)strlen(title)) / 2, y + 1, title);
    if (!lib.graphics) text_attr_fill(x + 1, y + 1, r, y + 1, lib.ch_frame, 4);
    draw_rows(x, y, r, table, count);

    int p = *row;
    if (p < 1 || p > count) p = 1;
    int result;
    for (;;) {
        int line = y + p + 1;
        text_attr_fill(x + 1, line, r, line, lib.ch_high, 4);
        KeyCode k = key_wait(0);
        if (is_fkey(k)) { result = k; break; }
        text_attr_fill(x + 1, line, x + 2, line, lib.ch_frame, 0);
        text_attr_fill(x + 3, line, r, line, lib.ch_item, 0);

        if (k == KEY_UP || k == KEY_DOWN) {
            int step = k == KEY_UP ? -1 : 1;
            for (int i = 0; i < 2; i++) {  // a separator is skipped by one more step
                if (step < 0) p = p <= 1 ? count : p - 1;
                else p = p >= count ? 1 : p + 1;
                // With no rows p may be 0, the title's index, so count is tested first; the clamp
                // below then gives 1.
                if (count < 1 || table[p].id >= 0) break;
            }
            if (p < 1) p = 1;
            continue;
        }
        uint8_t c = upper((uint8_t)k);
        int hit = 0;
        // Codes with a zero low byte carry no character and can't match. Case is ignored, and the
        // first matching row wins.
        if (c)
            for (int i = 1; i <= count && !hit; i++)
                if (has_hot(table[i].text) && upper((uint8_t)table[i].text[0]) == c) hit = i;
        if (hit) { p = hit; result = identifier(table, p); break; }
        if (k == KEY_ESC) { result = CANCELLED; break; }
        if (k == KEY_RETURN) { result = identifier(table, p); break; }
    }
    win_close();
    lib.inset_h = ih;
    lib.inset_v = iv;
    *row = p;
    return result;
}

int list_choose(int initial, int x, int y, const ChooserEntry* table) {
    if (!table) return -1;
    int count = row_count(table);
    int a = initial < 1 || initial > count ? 1 : initial;
    if (x <= 1) x = 2;
    if (y <= 2) y = 3;
    // Moves a long list up so that its bottom frame lands on row 24: 18 rows at y = 6 give 25, so
    // y becomes 4.
    if (y + count + 1 >= 24) y = 22 - count;
    int w = list_width(table, count);
    int nx = x;  // column of nested lists
    for (;;) {
        int p = a;
        int rc = list_choose_level(&p, x, y, table);
        if (rc == -1 || is_fkey((KeyCode)rc) || rc == CANCELLED) return rc;
        const ChooserEntry* sub = table[p].nested;
        if (!sub) return rc;
        if (sub == table) return CANCELLED;
        // A parent far to the right sends its nested list left: x = 70 and w = 8 give column 58.
        if (nx > 65) nx = x - w - 4;
        int sr = list_choose(a, nx, y, sub);
        if (sr != CANCELLED) return sr;
    }
}
