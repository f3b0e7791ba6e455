// The selection loops of the main menu and of a submenu: highlight, keys,
// mouse areas, the shift-key label rows, the clock and the idle screen saver.
#include "platform/kit.h"
#include "core/state.h"
#include "core/mainscreen.h"
#include "menudata/menudata.h"
#include "screen/datetime.h"
#include "screen/dosutil.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/window.h"
#include "screen/workarea.h"

static const char QUIT_QUESTION[] = "\x83\x81\x83\x6a\x83\x85\x81\x5b\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48"; // メニューを終了しますか？

static const int IDLE_SECONDS = 120;
static const int MAX_BOXES = 10;

// Geometry of the loop's boxes, from its arguments.
struct BoxGeometry {
    int lcol, rcol, row1, step;
};

enum BoxKind { BOX_MAIN, BOX_SUB };

// Draws the box at position n highlighted or normal: fill, three frames, its
// text again and the lamp. The factor 16 is fixed, not the line height.
static void box_draw(const BoxGeometry& g, int n, int highlighted, BoxKind kind)
{
    int m = g.row1 + g.step * (n - 1);
    int x1 = 8 * (g.lcol - 2), x2 = 8 * (g.rcol + 2);
    int fill = highlighted ? 1 : kind == BOX_MAIN ? 2 : 7;
    gbox_fill(x1 + 1, 16 * (m - 1) + 14, x2 - 1, 16 * (m + 1) + 2, fill);
    for (int k = 0; k < 3; k++) {
        if (highlighted)
            gframe(x1 - k, 16 * (m - 1) + 13 - k, x2 + k, 16 * (m + 1) + 3 + k, 9, 9, 10, 10);
        else
            gframe(x1 - k, 16 * (m - 1) + 13 - k, x2 + k, 16 * (m + 1) + 3 + k, 10, 10, 9, 9);
    }
    if (kind == BOX_MAIN)
        item_redraw(g.lcol, m);
    else
        entry_redraw(g.lcol, m);
    glamp_put(x1, m * lib.line_height, highlighted ? 1 : 0, 1);
}

static int is_fkey(KeyCode k)
{
    int s = k >> 8;
    return (s >= 0x62 && s <= 0x6B) || (s >= 0x82 && s <= 0x8B) || (s >= 0x92 && s <= 0x9B);
}

// Place 1-10 of the function-key row under pixel x, or 0 between labels.
static int fkey_place_at(int x)
{
    for (int p = 1; p <= 5; p++) {
        if (x >= 56 * p - 24 && x <= 56 * p + 16)
            return p;
        if (x >= 56 * p + 280 && x <= 56 * p + 320)
            return p + 5;
    }
    return 0;
}

static int fkey_row_hit(int y) { return y >= 376 && y <= 400; }

// Box position under pixel row y on the item rows: p, 0 in a gap between
// two bands, -1 above band 1 or beyond band 10.
static int band_at(int y)
{
    for (int p = 1; p <= MAX_BOXES; p++) {
        if (y >= 32 * p + 16 && y <= 32 * p + 32)
            return p;
        if (p < MAX_BOXES && y > 32 * p + 32 && y < 32 * (p + 1) + 16)
            return 0;
    }
    return -1;
}

// SHIFT held alone, or CTRL held alone (CAPS may be locked beside either):
// the states that show the shifted label rows.
static bool shift_alone(int shift) { return (shift & ~SHIFT_STATE_CAPS) == SHIFT_STATE_SHIFT; }
static bool ctrl_alone(int shift) { return (shift & ~SHIFT_STATE_CAPS) == SHIFT_STATE_CTRL; }

// The marker and label row that follow the shift state.
static void shift_row_show(int shift)
{
    if (shift_alone(shift)) {
        text_put(1, 25, 5, 0, "+S");
        fkey_labels_show(11);
    } else if (ctrl_alone(shift)) {
        text_put(1, 25, 4, 0, "+C");
        fkey_labels_show(21);
    } else {
        text_put(1, 25, 5, 0, "  ");
        fkey_labels_show(0);
    }
}

static long now_seconds()
{
    int h, m, s;
    time_get(&h, &m, &s);
    return h * 3600L + m * 60L + s;
}

static long idle_since(long start)
{
    long d = now_seconds() - start;
    return d < 0 ? d + 86400 : d;
}

static int clamp_count(int n) { return n < 0 ? 0 : n > MAX_BOXES ? MAX_BOXES : n; }

// A steady press that a loop acted on (the click that chose an item and
// opened its submenu, the right button that left a submenu), still held
// when the next loop's screen has come up, counts there only after it has
// been released: until then the polls report no button down, so it neither
// chooses nor closes anything. A press that begins while the screen is
// being drawn counts at once.
static int press_acted;        // the last steady press seen was acted on
static int press_from_before;  // the loop ignores the buttons until released

static void mouse_press_forget()
{
    press_from_before = press_acted && (kit_mouse_poll() & 3) != 0;
    press_acted = 0;
}

static uint16_t mouse_poll()
{
    uint16_t st = kit_mouse_poll();
    if (press_from_before) {
        if (st & 3)
            return st & ~3;
        press_from_before = 0;
    }
    if (!(st & 3))
        press_acted = 0;
    else if (st == 9 || st == 10)
        press_acted = 1;
    return st;
}

// A key ends what a press began.
static KeyCode key_next()
{
    KeyCode k = key_poll();
    if (k)
        press_acted = 0;
    return k;
}

// ---- main menu ------------------------------------------------------------------------

// The steps of one pass of the main selection after the highlight is drawn.
enum Step {
    STEP_WAIT,          // polling the keys, the shift state, the idle time and the mouse
    STEP_KEY,           // a key (or a mouse place that stands for one) to handle
    STEP_AFTER_KEY,     // handled: RETURN ends, a function key ends, anything else starts a pass
    STEP_FKEY_TEST,     // a label of the function-key row clicked: ends if it names a key
    STEP_END,           // the selection ends with last_key
};

// A place of the main screen that the mouse's left button turns into a key.
struct MouseArea {
    int x1, y1, x2, y2;   // pixels, inclusive
    KeyCode key;          // 0: the place gives no key now
    Step step;            // where the pass goes on
};

// The first of n areas under the pointer gives its key and its step; none:
// 0, and the step stays.
static int mouse_area_walk(const MouseArea* areas, int n, int mx, int my, Step* step)
{
    for (int i = 0; i < n; i++) {
        const MouseArea& a = areas[i];
        if (mx >= a.x1 && mx <= a.x2 && my >= a.y1 && my <= a.y2) {
            *step = a.step;
            return a.key;
        }
    }
    return 0;
}

uint16_t main_select(int16_t* pos, int count, int lcol, int rcol, int row1, int step)
{
    const BoxGeometry g = {lcol, rcol, row1, step};
    if (*pos < 1 || *pos > count)
        *pos = 1;

    mouse_press_forget();
    if (head_retract() == 1)
        text_put(65, 24, 5, 0, "retract OK");
    else
        text_put(65, 24, 2, 0, "retract NO");

    for (;;) {
        // top of pass
        int tag_p2 = page_tag_has("page 2/2");
        int tag_p12 = page_tag_has("page 1/2");
        int tag_p11 = page_tag_has("page 1/1");
        count = clamp_count(tag_p2 ? item_count - page1_count : page1_count);
        long idle_start = now_seconds();
        int hl = *pos;
        if (count > 0)
            box_draw(g, hl, 1, BOX_MAIN);
        kit_mouse_show();

        // The places of the main screen outside the item boxes and the
        // function-key row, in the order they are tried: the page tag (it
        // turns to the other page, if there is one), the calendar's month
        // arrows, date and time, its days and memo line, and the corner.
        const MouseArea areas[] = {
            {296, 16, 392, 32, (KeyCode)(tag_p12 ? KEY_RIGHT : tag_p2 ? KEY_LEFT : 0), STEP_KEY},
            {40, 80, 56, 96, KEY_Y, STEP_END},       // month back
            {256, 80, 272, 96, KEY_X, STEP_END},     // month forward
            {65, 80, 143, 96, KEY_R, STEP_END},      // the date: date setting
            {185, 80, 247, 96, KEY_T, STEP_END},     // the time: time setting
            {40, 112, 272, 208, KEY_L, STEP_END},    // the days: memo table
            {40, 224, 272, 240, KEY_W, STEP_END},    // the memo line: memo edit
            {0, 0, 16, 16, KEY_M, STEP_END},         // the corner: cursor shape
        };
        Step go = STEP_WAIT;
        while (go == STEP_WAIT) {
            last_key = key_next();
            if (last_key) {
                go = STEP_KEY;
                break;
            }
            int shift = key_shift_state();
            shift_row_show(shift);
            if (!(shift_alone(shift) || ctrl_alone(shift)) &&
                idle_since(idle_start) >= IDLE_SECONDS) {
                last_key = KEY_S;
                go = STEP_END;
                break;
            }
            clock_refresh();
            clock_tick();

            // first poll: item rows, plain function-key row
            uint16_t st = mouse_poll();
            int mx = kit_mouse_x(), my = kit_mouse_y();
            if (st == 9 && mx >= 304 && mx <= 592 && my >= 48) {
                int p = band_at(my);
                if (p == 0)
                    continue;
                if (p > 0 && my <= 32 * count + 32) {
                    *pos = p;
                    last_key = KEY_RETURN;
                    go = STEP_KEY;
                    break;
                }
            }
            if (st == 9 && fkey_row_hit(my)) {
                int p = fkey_place_at(mx);
                if (p)
                    last_key = KEY_F1 + (p - 1) * 0x100;
                go = STEP_FKEY_TEST;
                break;
            }

            // second poll: shifted rows, page tag, calendar places, mouse button
            st = mouse_poll();
            mx = kit_mouse_x();
            my = kit_mouse_y();
            if (st != 9)
                continue;
            if (shift_alone(shift) && fkey_row_hit(my)) {
                int p = fkey_place_at(mx);
                if (p)
                    last_key = KEY_SF1 + (p - 1) * 0x100;
                go = STEP_FKEY_TEST;
            } else if (ctrl_alone(shift) && fkey_row_hit(my)) {
                int p = fkey_place_at(mx);
                if (p)
                    last_key = KEY_CF1 + (p - 1) * 0x100;
                go = STEP_FKEY_TEST;
            } else {
                last_key = mouse_area_walk(areas, (int)(sizeof areas / sizeof areas[0]), mx, my, &go);
            }
        }

        if (go == STEP_KEY) {
            kit_mouse_hide();
            if (count > 0)
                box_draw(g, hl, 0, BOX_MAIN);
            kit_mouse_show();
            switch (last_key) {
            case KEY_ESC:
                lib.win_title = 5;
                go = ask_yes_no(0, 0, 0, VERSION_LINE, QUIT_QUESTION, 1) == 1 ? STEP_END : STEP_AFTER_KEY;
                break;
            case KEY_TAB: case KEY_W: case KEY_R: case KEY_T: case KEY_Y: case KEY_S:
            case KEY_K: case KEY_L: case KEY_X: case KEY_M: case KEY_HELP:
                go = STEP_END;
                break;
            case KEY_SPACE:
            case KEY_DOWN:
                if (count > 0)
                    *pos = *pos >= count ? 1 : *pos + 1;
                break;
            case KEY_UP:
                if (count > 0)
                    *pos = *pos <= 1 ? count : *pos - 1;
                break;
            case KEY_LEFT:
                kit_mouse_hide();
                if (tag_p2) {
                    main_page_draw(1);
                    *pos = 1;
                }
                kit_mouse_show();
                break;
            case KEY_RIGHT:
                kit_mouse_hide();
                if (tag_p12) {
                    main_page_draw(2);
                    *pos = 1;
                }
                kit_mouse_show();
                break;
            default: {
                int ch = last_key & 0xFF;
                int d = ch == '0' ? 10 : ch - 0x30;
                if (d >= 1 && d <= page1_count && d <= MAX_BOXES) {
                    *pos = d;
                    if (!tag_p12 && !tag_p11) {
                        kit_mouse_hide();
                        main_page_draw(1);
                        kit_mouse_show();
                    }
                }
                if (!tag_p11) {
                    int e = ch - 0x40;
                    if (e >= 1 && e <= item_count - page1_count && e <= MAX_BOXES) {
                        *pos = e;
                        if (!tag_p2) {
                            kit_mouse_hide();
                            main_page_draw(2);
                            kit_mouse_show();
                        }
                    }
                }
                break;
            }
            }
            if (go == STEP_KEY)
                go = STEP_AFTER_KEY;
        }
        if (go == STEP_AFTER_KEY && last_key == KEY_RETURN)
            go = STEP_END;
        if (go == STEP_AFTER_KEY || go == STEP_FKEY_TEST) {
            if (is_fkey(last_key)) {
                fkey_pressed = last_key;
                last_key = KEY_F1;
                go = STEP_END;
            } else {
                kit_mouse_hide();
                continue;
            }
        }

        // end
        if (page_tag_has("page 2/2"))
            *pos += page1_count;
        remembered_item = *pos;
        if (last_key != KEY_RETURN)
            *pos = (int16_t)last_key;
        kit_mouse_hide();
        return last_key;
    }
}

// ---- submenu ----------------------------------------------------------------------------

static uint16_t submenu_leave(int16_t* pos)
{
    fkey_pressed = page_tag_has("page 2/2") ? KEY_RIGHT : 0;
    *pos = (int16_t)last_key;
    return last_key;
}

uint16_t submenu_select(int16_t* pos, int count, int lcol, int rcol, int row1, int step)
{
    const BoxGeometry g = {lcol, rcol, row1, step};
    if (*pos < 1 || *pos > count)
        *pos = 1;
    count = clamp_count(entry_count);
    mouse_press_forget();

    for (;;) {
        long idle_start = now_seconds();
        int hl = *pos;
        // a submenu without entries has no box to highlight
        if (count > 0)
            box_draw(g, hl, 1, BOX_SUB);
        kit_mouse_show();

        int mouse_fkey = 0;
        for (;;) {
            last_key = key_next();
            if (last_key)
                break;
            int shift = key_shift_state();
            shift_row_show(shift);
            if (!(shift_alone(shift) || ctrl_alone(shift)) &&
                idle_since(idle_start) >= IDLE_SECONDS) {
                kit_mouse_hide();
                last_key = KEY_S;
                *pos = (int16_t)KEY_S;
                return last_key;
            }
            clock_refresh();
            clock_tick();

            uint16_t st = mouse_poll();
            int mx = kit_mouse_x(), my = kit_mouse_y();
            if (st == 10) {
                last_key = KEY_ESC;
                break;
            }
            if (st == 9 && mx >= 304 && mx <= 592 && my >= 48) {
                int p = band_at(my);
                if (p == 0)
                    continue;
                if (p > 0 && my <= 32 * count + 32) {
                    *pos = p;
                    last_key = KEY_RETURN;
                    break;
                }
            }
            // a steady press on the row between two labels starts a new
            // pass (and the idle time again), as on the main menu
            if (st == 9 && fkey_row_hit(my)) {
                int p = fkey_place_at(mx);
                if (p)
                    last_key = KEY_F1 + (p - 1) * 0x100;
                mouse_fkey = 1;
                break;
            }

            st = mouse_poll();
            mx = kit_mouse_x();
            my = kit_mouse_y();
            if (st == 9 && fkey_row_hit(my) && (shift_alone(shift) || ctrl_alone(shift))) {
                int p = fkey_place_at(mx);
                if (p)
                    last_key = (shift_alone(shift) ? KEY_SF1 : KEY_CF1) + (p - 1) * 0x100;
                mouse_fkey = 1;
                break;
            }
        }

        if (mouse_fkey) {
            // the function-key row was pressed: the highlight stays drawn
            kit_mouse_hide();
            if (!last_key)
                continue;   // between two labels: a new pass
            fkey_pressed = last_key;
            last_key = KEY_F1;
            *pos = (int16_t)KEY_F1;
            return last_key;
        }

        // key handling: the box goes back to normal; the pointer stays hidden
        // until the next top of pass
        kit_mouse_hide();
        if (count > 0)
            box_draw(g, hl, 0, BOX_SUB);
        switch (last_key) {
        case KEY_ESC:
            return submenu_leave(pos);
        case KEY_TAB:
            cursor_entry = *pos;
            return submenu_leave(pos);
        case KEY_LEFT:
        case KEY_RIGHT:
            last_key = KEY_ESC;
            return submenu_leave(pos);
        case KEY_SPACE:
        case KEY_DOWN:
            if (count > 0)
                *pos = *pos >= count ? 1 : *pos + 1;
            break;
        case KEY_UP:
            if (count > 0)
                *pos = *pos <= 1 ? count : *pos - 1;
            break;
        default: {
            int ch = last_key & 0xFF;
            int d = ch == '0' ? 10 : ch - 0x30;
            if (d >= 1 && d <= count)
                *pos = d;
            break;
        }
        }
        // RETURN chooses the entry; in a submenu without entries it does nothing
        if (last_key == KEY_RETURN && count > 0)
            return last_key;
        if (is_fkey(last_key)) {
            fkey_pressed = last_key;
            last_key = KEY_F1;
            *pos = (int16_t)KEY_F1;
            return last_key;
        }
    }
}
