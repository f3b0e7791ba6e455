// The main screen: its palette, the fixed frame and panels, the three arrows,
// the analog clock with its announcements, and the system panel.
#include <cstring>

#include "core/state.h"
#include "core/mainscreen.h"
#include "calendar/calendar.h"
#include "screen/datetime.h"
#include "screen/dosutil.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/window.h"

// ---- palette ---------------------------------------------------------------------

static const uint8_t main_palette[16][3] = {
    {6, 6, 5},   {0, 6, 4},   {0, 6, 6},    {0, 0, 15},  {15, 0, 0},    {2, 5, 7},
    {15, 15, 0}, {0, 6, 7},   {7, 7, 7},    {3, 3, 3},   {11, 11, 11},  {0, 14, 14},
    {15, 8, 8},  {0, 15, 0},  {0, 0, 0},    {15, 15, 15},
};

void main_palette_set()
{
    for (int n = 0; n < 16; n++)
        palette_set(n, main_palette[n][0], main_palette[n][1], main_palette[n][2]);
}

// ---- arrows ------------------------------------------------------------------------
// Filled triangles: fill lines from the tip to the base points at distance p
// either side of the axis, then the two edges and the base in the outline colour.

void arrow_right_draw(int x, int y, int length, int half, int fill, int outline)
{
    int tx = x + length;
    for (int p = 0; p < half; p++) {
        gline(tx, y, x + 1, y + p, fill);
        gline(tx, y, x + 1, y - p, fill);
    }
    gline(tx, y, x + 1, y + half, outline);
    gline(tx, y, x + 1, y - half, outline);
    gline(x, y + half, x, y - half, outline);
}

void arrow_left_draw(int x, int y, int length, int half, int fill, int outline)
{
    int tx = x - length;
    for (int p = 0; p < half; p++) {
        gline(tx, y, x, y + p, fill);
        gline(tx, y, x, y - p, fill);
    }
    gline(tx, y, x - 1, y + half, outline);
    gline(tx, y, x - 1, y - half, outline);
    gline(x, y + half, x, y - half, outline);
}

void arrow_down_draw(int x, int y, int half, int length, int fill, int outline)
{
    int ty = y + length;
    for (int p = 0; p < half; p++) {
        gline(x, ty, x + p, y, fill);
        gline(x, ty, x - p, y, fill);
    }
    gline(x, ty, x + half, y, outline);
    gline(x, ty, x - half, y, outline);
    gline(x - half, y, x + half, y, outline);
}

// ---- clock -------------------------------------------------------------------------

static const int CLOCK_X = 104, CLOCK_Y = 307;
static const int SEC_LEN = 34, MIN_LEN = 29, HOUR_LEN = 24;

// Tip offsets last drawn: second, minute, hour (dx, dy each).
static int16_t tip_sec[2], tip_min[2], tip_hour[2];
// The hands are on the face as the tips say: cleared by a new face.
static bool hands_shown;

// Offset of a point at length L along a (y factor, x factor) pair; 32-bit
// products, quotients cut toward zero.
static int16_t scale(int16_t factor, int len) { return (int16_t)((int32_t)factor * len / 10000); }

static void thick_hand(const int16_t* tip, int colour)
{
    int x = CLOCK_X + tip[0], y = CLOCK_Y + tip[1];
    for (int d = -1; d <= 1; d++) {
        gline(CLOCK_X, CLOCK_Y + d, x, y, colour);
        gline(CLOCK_X + d, CLOCK_Y, x, y, colour);
    }
}

void clock_face_draw()
{
    hands_shown = false;
    gpanel(51, 254, 157, 360, 0, 2);
    gpanel(53, 256, 155, 358, 1, 0);
    gbox_fill(55, 258, 153, 356, 2);
    gframe(59, 262, 149, 352, 10, 10, 9, 9);
    for (int m = 0; m < 60; m += 5) {
        int16_t v[2];
        hand_vectors(v, m);
        int r = (m % 15 == 0) ? 42 : 40;
        gline(CLOCK_X + scale(v[1], 36), CLOCK_Y + scale(v[0], 36),
              CLOCK_X + scale(v[1], r), CLOCK_Y + scale(v[0], r), 6);
    }
}

// Texts of the half-hour and hour announcements.
static const char MSG_HALF[] = "\x91\xfc\x8d\xa1\x20\x25\x64\x8e\x9e\x20\x25\x64\x95\xaa\x82\xc5\x82\xb7\x81\x49"; // 只今 %d時 %d分です！
static const char MSG_HOUR[] = "\x91\xfc\x8d\xa1\x20\x25\x64\x8e\x9e\x82\xc5\x82\xb7\x81\x49"; // 只今 %d時です！

// The three tips for the time now: second, minute, hour (dx, dy each).
static void tips_now(int16_t sec[2], int16_t min[2], int16_t hour[2])
{
    int16_t v[6];
    hand_vectors(v, 60);
    sec[0] = scale(v[1], SEC_LEN);
    sec[1] = scale(v[0], SEC_LEN);
    min[0] = scale(v[3], MIN_LEN);
    min[1] = scale(v[2], MIN_LEN);
    hour[0] = scale(v[5], HOUR_LEN);
    hour[1] = scale(v[4], HOUR_LEN);
}

static bool same_tip(const int16_t a[2], const int16_t b[2]) { return a[0] == b[0] && a[1] == b[1]; }

// Erases the hands that moved and draws all three at the time now.
static void hands_draw()
{
    int16_t sec[2], min[2], hour[2];
    tips_now(sec, min, hour);
    if (!same_tip(sec, tip_sec)) {
        gline(CLOCK_X, CLOCK_Y, CLOCK_X + tip_sec[0], CLOCK_Y + tip_sec[1], 2);
        tip_sec[0] = sec[0];
        tip_sec[1] = sec[1];
    }
    // The hour hand moves with the minute hand, or alone when the time was
    // set to another hour in the same minute.
    if (!same_tip(min, tip_min) || !same_tip(hour, tip_hour)) {
        thick_hand(tip_min, 2);
        thick_hand(tip_hour, 2);
        tip_min[0] = min[0];
        tip_min[1] = min[1];
        tip_hour[0] = hour[0];
        tip_hour[1] = hour[1];
    }
    gline(CLOCK_X, CLOCK_Y, CLOCK_X + tip_sec[0], CLOCK_Y + tip_sec[1], 12);
    thick_hand(tip_min, 11);
    thick_hand(tip_hour, 11);
    hands_shown = true;
}

// The hands are drawn when one of them has moved (after the wait for the
// retrace) or the face is new (at once); on the calls in between (the loops call this
// many times a second) they are on the screen already, and neither the wait
// nor the drawing would change what it shows. A key waiting in the buffer
// goes first: the hands move at the next call, and the key is not held up
// by the wait. The announcements are given on every call made during their
// second.
void clock_tick()
{
    int16_t sec[2], min[2], hour[2];
    tips_now(sec, min, hour);
    bool moved = !hands_shown || !same_tip(sec, tip_sec) || !same_tip(min, tip_min) || !same_tip(hour, tip_hour);
    if (moved && !key_waiting()) {
        // Hands that move are erased and drawn again in the retrace, so no
        // frame shows them half done; on a face just drawn there is nothing
        // to erase, and the first screen need not wait for a retrace.
        if (hands_shown) vsync_wait();
        hands_draw();
    }

    int h, m, s;
    time_get(&h, &m, &s);
    if (m == 29 && s == 59) {
        beep_long();
        text_clear(6, 15, 34, 15);
        text_printf(6, 15, 6, 0, MSG_HALF, h, m + 1);
    } else if (m == 59 && (s == 55 || s == 57)) {
        beep_once();
    } else if (m == 59 && s == 59) {
        beep_long();
        text_clear(6, 15, 34, 15);
        text_printf(6, 15, 6, 0, MSG_HOUR, h + 1);
    }
}

void clock_tips_get(int16_t out[6])
{
    out[0] = tip_sec[0];
    out[1] = tip_sec[1];
    out[2] = tip_min[0];
    out[3] = tip_min[1];
    out[4] = tip_hour[0];
    out[5] = tip_hour[1];
}

// ---- system panel ------------------------------------------------------------------

const char* dos_version_text(unsigned v)
{
    switch (v) {
    case 0x104: return "5.00A";
    case 0x102: return "5.00A-H";
    case 0x101: return "5.00";
    case 4: return "3.30D";
    case 3: return "3.30C";
    default: return "?????";
    }
}

// ---- the whole screen ----------------------------------------------------------------

// A raised panel and its fill in colour 2 (the outer frame's parts).
static void frame_part(int x1, int y1, int x2, int y2, int fx1, int fy1, int fx2, int fy2)
{
    gpanel(x1, y1, x2, y2, 0, 0);
    gbox_fill(fx1, fy1, fx2, fy2, 2);
}

void main_screen_draw()
{
    frame_defaults();
    lib.inset_h = 7;
    lib.inset_v = -7;

    gbox_fill(0, 0, 639, 399, 0);

    // outer frame
    frame_part(17, 0, 622, 16, 18, 1, 621, 15);                // title bar
    gpanel(0, 0, 16, 16, 0, 0);                                // mouse button
    gpanel(1, 1, 15, 15, 1, 0);
    gbox_fill(2, 2, 14, 14, 2);
    arrow_down_draw(8, 3, 6, 10, 6, 14);
    frame_part(623, 0, 639, 16, 624, 1, 638, 15);              // top-right corner
    frame_part(0, 17, 16, 382, 1, 18, 15, 381);                // left bar
    frame_part(0, 383, 16, 399, 1, 384, 15, 398);              // bottom-left corner
    frame_part(623, 17, 639, 382, 624, 18, 638, 381);          // right bar
    frame_part(623, 383, 639, 399, 624, 384, 638, 398);        // bottom-right corner

    // function-key panels: f1-f5 on the left, f6-f10 on the right
    lib.double_frame = 2;
    for (int p = 1; p <= 5; p++) {
        frame_part(56 * p - 26, 384, 56 * p + 26, 399, 56 * p - 24, 386, 56 * p + 24, 397);
        frame_part(56 * p + 278, 384, 56 * p + 330, 399, 56 * p + 280, 386, 56 * p + 328, 397);
    }

    // calendar panel with its two month buttons and separators
    gpanel(40, 78, 272, 212, 0, 2);
    gbox_fill(42, 80, 270, 210, 8);
    gframe(42, 80, 56, 95, 9, 9, 10, 10);
    gframe(256, 80, 270, 95, 9, 9, 10, 10);
    arrow_left_draw(53, 87, 10, 5, 6, 14);
    arrow_right_draw(258, 87, 10, 5, 6, 14);
    gline(40, 96, 272, 96, 9);
    gline(40, 97, 272, 97, 10);
    gline(40, 111, 272, 111, 9);
    gline(40, 112, 272, 112, 10);

    // name panel, system panel
    gpanel(40, 222, 272, 242, 0, 2);
    gbox_fill(42, 224, 270, 240, 8);
    gpanel(176, 254, 264, 360, 0, 2);
    gbox_fill(178, 256, 262, 358, 2);

    // page-tag box
    gframe(296, 18, 392, 32, 10, 10, 9, 9);
    gbox_fill(297, 19, 391, 31, 8);

    // menu title box
    gpanel(40, 43, 273, 69, 0, 2);
    gpanel(42, 45, 271, 67, 1, 0);

    // bottom box behind the disk-parking message
    gframe(504, 369, 600, 382, 10, 10, 9, 9);
    gbox_fill(505, 370, 599, 381, 8);

    // value boxes of the system panel
    lib.double_frame = 0;
    for (int y = 272; y <= 336; y += 32) {
        gpanel(192, y, 248, y + 16, 1, 0);
        gbox_fill(193, y + 1, 247, y + 15, 8);
    }
    lib.double_frame = 2;

    lib.title_face = 6;
    title_put(5, 1, TITLE_TEXT);
    int vcol = 78 - (int)strlen(VERSION_LINE);
    text_put(vcol < 1 ? 1 : vcol, 1, 5, 0, VERSION_LINE);

    text_put(27, 17, 6, 0, "FREE");
    text_put(27, 19, 6, 0, "DOS");
    text_put(27, 21, 6, 0, "CPU");
    text_printf(26, 18, 5, 0, "%dKB", free_kb());
    text_printf(26, 20, 5, 0, "%s", dos_version_text(dos_version()));
    text_printf(26, 22, 5, 0, "80%x6", cpu_type());

    calendar_draw(6, 5);
    clock_face_draw();
}
