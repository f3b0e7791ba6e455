// The screen saver's clock: its palette, the random place of each clock,
// and one clock from its opening to its closing.
#include "shutter.h"

#include "platform/crt.h"
#include "screen/datetime.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "screen/settings.h"
#include "screen/state.h"
#include "screen/text.h"

static const uint8_t saver_palette[16][3] = {
    {0, 0, 0},   {0, 6, 4},   {0, 6, 6},    {0, 0, 15},  {15, 0, 0},    {2, 5, 7},
    {15, 15, 0}, {0, 6, 7},   {7, 7, 7},    {3, 3, 3},   {11, 11, 11},  {0, 14, 14},
    {15, 8, 8},  {0, 15, 0},  {0, 0, 0},    {15, 15, 15},
};

void saver_palette_set()
{
    for (int n = 0; n < 16; n++)
        palette_set(n, saver_palette[n][0], saver_palette[n][1], saver_palette[n][2]);
}

static const char CAPTION[] = "\x8e\x9e\x8d\x8f\x20"; // 時刻 (and a blank)

// The reference time is read before each wait; between clock positions its
// second carries the target second.
HMS ref_time, latest_time;

void saver_time_read(HMS* t)
{
    int h, m, s;
    time_get(&h, &m, &s);
    t->hour = (int16_t)h;
    t->minute = (int16_t)m;
    t->second = (int16_t)s;
}

static int scale(int16_t factor, int len) { return (int32_t)factor * len / 10000; }

struct Hands {
    int sx, sy, mx, my, hx, hy;
};

static void hands_draw(int x, int y, const Hands& h, int second_colour, int hand_colour)
{
    gline(x, y, x + h.sx, y + h.sy, second_colour);
    for (int d = -1; d <= 1; d++) {
        gline(x, y + d, x + h.mx, y + h.my, hand_colour);
        gline(x + d, y, x + h.mx, y + h.my, hand_colour);
    }
    for (int d = -1; d <= 1; d++) {
        gline(x, y + d, x + h.hx, y + h.hy, hand_colour);
        gline(x + d, y, x + h.hx, y + h.hy, hand_colour);
    }
}

// Removes the clock: text cleared, caption box blanked, the face shrunk to
// its centre one frame per step (key) or quickly (time).
static void clock_close(int x, int y, int r, int by_key)
{
    int left = x - r - 20, right = x + r + 20, bottom = y + r + 20;
    text_clear(1, 1, 80, 25);
    gbox_fill(left, bottom + 1, right, bottom + 21, 0);
    for (int j = r + 20; j >= 0; j--) {
        if (by_key)
            vsync_wait();
        else
            for (int i = 0; i < 100; i++)
                hblank_wait();
        gframe(x - j, y - j, x + j, y + j, 0, 0, 0, 0);
    }
}

// One clock at (x, y) until the target second (0) or a key (1).
int clock_show(int x, int y, int r, int target)
{
    int left = x - r - 20, right = x + r + 20, top = y - r - 20, bottom = y + r + 20;
    int cx = (x - 44) / 8, cy = (y + r + 24) / 16 + 1;

    text_attr_fill(1, 1, 80, 25, 5, 0);
    for (int j = 0; j <= r + 20; j++) {
        for (int i = 0; i < 200; i++)
            hblank_wait();
        gframe(x - j, y - j, x + j, y + j, 2, 2, 2, 2);
    }
    gbox_fill(left, bottom + 1, right, bottom + 21, 8);
    gframe(left, top, right, bottom, 10, 10, 9, 9);
    gframe(left + 5, top + 5, right - 5, bottom - 5, 9, 9, 10, 10);
    gframe(left + 10, top + 10, right - 10, bottom - 10, 10, 10, 9, 9);
    gframe(left, bottom + 1, right, bottom + 21, 10, 10, 9, 9);

    for (int p = 0; p < 60; p += 5) {
        int16_t v[2];
        hand_vectors(v, p);
        int len = p % 15 == 0 ? r + 8 : r + 6;
        gline(x + scale(v[1], r + 2), y + scale(v[0], r + 2), x + scale(v[1], len),
              y + scale(v[0], len), 6);
    }

    Hands prev = {};
    for (int turn = 0;; turn++) {
        if (turn > 0) {
            saver_time_read(&ref_time);
            do {
                if (key_poll()) {
                    clock_close(x, y, r, 1);
                    return 1;
                }
                saver_time_read(&latest_time);
            } while (latest_time.second == ref_time.second);
        }
        int16_t v[6];
        hand_vectors(v, 60);
        Hands h = {scale(v[1], r),      scale(v[0], r),      scale(v[3], r - 10),
                   scale(v[2], r - 10), scale(v[5], r - 20), scale(v[4], r - 20)};
        if (turn > 0)
            hands_draw(x, y, prev, 2, 2);
        hands_draw(x, y, h, 12, 11);
        text_write(cx, cy, CAPTION);
        clock_time_put(cx + 5, cy);
        prev = h;
        if (latest_time.second == target) {
            clock_close(x, y, r, 0);
            return 0;
        }
    }
}

// Column 11-70 and row 11-23 keep the face (70 pixels around the centre)
// and the caption box (down to 91 below it) on the 640 x 400 screen.
void saver_place(int r, int* x, int* y)
{
    int col_lo = (r + 24) / 8 + 1, col_hi = (640 - r - 24) / 8;
    int row_lo = ((r + 20) * 2 + 4) / 16 + 1, row_hi = 23;
    int col = crt::rand() % (col_hi - col_lo) + col_lo + 1;
    *x = 8 * col - 4;
    int row = crt::rand() % (row_hi - row_lo) + row_lo + 1;
    *y = 16 * row - r - 24;
}

// The next target second: ten after the reference second.
int saver_target()
{
    int target = ref_time.second + 10;
    if (target > 59)
        target -= 60;
    ref_time.second = (int16_t)target;
    return target;
}
