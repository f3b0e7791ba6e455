// Date, time and timing: the clock fields in the character plane, the hand
// table and vectors, the break hooks, the retrace waits.
#include <cmath>
#include <cstring>

#include "lib_fixture.h"
#include "screen/datetime.h"
#include "screen/text.h"

using libtest::LibMachine;

namespace {

class DateTimeTest : public LibMachine {
protected:
    // Reads n cells of the character plane from column x, counted from 1, and keeps the low byte
    // of each word. That is enough for one-byte characters such as digits, slashes and colons, but
    // not for two-cell ones.
    std::string cells(int x, int y, int n) {
        std::string s;
        for (int i = 0; i < n; i++) s += (char)(char_word(x + i, y) & 0xFF);
        return s;
    }
};

TEST_F(DateTimeTest, DateAndTimeAsNumbers) {
    set_time(1996, 5, 1, 21, 4, 59);
    int y, mo, d, wd, h, mi, s;
    date_get(&y, &mo, &d, &wd);
    time_get(&h, &mi, &s);
    EXPECT_EQ(y, 1996);
    EXPECT_EQ(mo, 5);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(wd, 3);  // a Wednesday
    EXPECT_EQ(h, 21);
    EXPECT_EQ(mi, 4);
    EXPECT_EQ(s, 59);
    EXPECT_STREQ(digits2(7), "07");
    EXPECT_STREQ(digits2(42), "42");
}

TEST_F(DateTimeTest, ClockFieldsWriteCharactersOnly) {
    text_clear(1, 1, 80, 25);
    // The time takes 8 cells, columns 73 to 80, so it ends exactly at the edge of the screen.
    // Colour 5 gives the attribute 5 << 5 | 1 = A1h, which must still be there after the digits
    // are written.
    text_attr_fill(73, 2, 80, 2, 5, 0);
    set_time(1996, 5, 1, 9, 5, 7);
    clock_time_put(73, 2);
    EXPECT_EQ(cells(73, 2, 8), "09:05:07");
    EXPECT_EQ(attr_word(73, 2), 0x00A1) << "the caller's colour stays";
    clock_date_put(62, 2);
    EXPECT_EQ(cells(62, 2, 10), "1996/05/01");
    set_time(2026, 12, 20, 23, 59, 0);
    clock_date_put(1, 3);
    clock_time_put(1, 4);
    EXPECT_EQ(cells(1, 3, 10), "2026/12/20");
    EXPECT_EQ(cells(1, 4, 8), "23:59:00");
}

// Entry k is -10000 times the cosine of k * 3 degrees. A full turn is 120 entries; the other 30, a
// quarter turn, let entry k + 30 be read without wrapping. The fractions are dropped in places
// (4999 at k = 40), hence the tolerance of just over 1.
TEST(HandTable, HasTheClocksValues) {
    struct Case { int k, v; } cases[] = {
        {0, -10000}, {30, 0}, {60, 10000}, {90, 0}, {120, -10000}, {149, -523},
        {20, -5000}, {40, 4999}, {80, 5000}, {100, -4999}, {140, -5000}, {45, 7071},
    };
    for (const Case& c : cases) EXPECT_EQ(hand_table[c.k], c.v) << c.k;
    for (int k = 0; k < 150; k++) EXPECT_NEAR(hand_table[k], -10000 * std::cos(k * 3 * M_PI / 180), 1.001) << k;
}

// A position from 0 to 59 gives one hand: with k = 2 * position, rec[0] is entry k, the vertical
// part with up negative, and rec[1] is entry k + 30, the horizontal part. Position 15 gives k =
// 30, so 0 and 10000. Positions 60 and 99 both take the current time and fill three pairs:
// seconds, minutes, hours.
TEST_F(DateTimeTest, HandVectorsForAPositionAndForNow) {
    int16_t rec[6] = {};
    hand_vectors(rec, 15);
    EXPECT_EQ(rec[0], 0);
    EXPECT_EQ(rec[1], 10000) << "three o'clock";
    hand_vectors(rec, 0);
    EXPECT_EQ(rec[0], -10000);
    EXPECT_EQ(rec[1], 0);
    set_time(1996, 5, 1, 3, 30, 45);
    hand_vectors(rec, 60);
    // For 3:30:45 the seconds give 45 * 2 = 90, the minutes 30 * 2 + 1 = 61 as half a minute has
    // passed, and the hours 3 * 10 + 30 / 6 = 35.
    const int k[3] = {90, 61, 35};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(rec[2 * i], hand_table[k[i]]) << i;
        EXPECT_EQ(rec[2 * i + 1], hand_table[k[i] + 30]) << i;
    }
    set_time(1996, 5, 1, 23, 59, 59);
    hand_vectors(rec, 99);
    EXPECT_EQ(rec[0], hand_table[118]);
    EXPECT_EQ(rec[2], hand_table[119]);
    EXPECT_EQ(rec[4], hand_table[119]);
}

TEST_F(DateTimeTest, BreakHooksSaveTheFirstVectorsOnly) {
    pc98::machine().dos.break_check = 1;
    FarAddr v23 = getvect(0x23), v06 = getvect(0x06);
    break_hooks_install();
    EXPECT_EQ(pc98::machine().dos.break_check, 0);
    FarAddr hook = getvect(0x23);
    EXPECT_NE(hook, v23);
    EXPECT_EQ(getvect(0x06), hook);
    Regs r;
    int86(0x23, r);  // the hook does nothing and returns
    // The second install must not save the hook itself as the old vector, or the remove below
    // would put the hook back instead of v23 and v06.
    break_hooks_install();
    break_hooks_remove();
    EXPECT_EQ(getvect(0x23), v23);
    EXPECT_EQ(getvect(0x06), v06);
    setvect(0x23, make_far(0x1234, 0x5678));
    break_hooks_remove();
    EXPECT_EQ(getvect(0x23), make_far(0x1234, 0x5678)) << "a second remove restores nothing";
    EXPECT_EQ(pc98::machine().dos.break_check, 0) << "break checking stays off";
}

TEST_F(DateTimeTest, VsyncWaitReturnsAtTheStartOfARetrace) {
    set_time(1996, 5, 1, 0, 0, 0);
    for (int i = 0; i < 3; i++) {
        int64_t t0 = pc98::clock_now_us();
        vsync_wait();
        EXPECT_NE(inp(0xA0) & 0x20, 0);
        // At most one frame, 1000000 / 56 = 17857 microseconds, plus 1 ms of slack.
        EXPECT_LE(pc98::clock_now_us() - t0, 1000000 / 56 + 1000);
        EXPECT_TRUE(irq_enabled());
    }
    int64_t t0 = pc98::clock_now_us();
    // A wait that returned at once while a retrace was still running would pass the loop above; 56
    // waits in a row would then take far less than the second expected here.
    for (int i = 0; i < 56; i++) vsync_wait();
    int64_t dt = pc98::clock_now_us() - t0;
    EXPECT_GT(dt, 900000);
    EXPECT_LT(dt, 1100000) << "one retrace per frame";
    cli();
    vsync_wait();
    EXPECT_FALSE(irq_enabled()) << "the caller's interrupt flag comes back";
    sti();
}

TEST_F(DateTimeTest, HblankWaitLastsAboutOneLine) {
    set_time(1996, 5, 1, 0, 0, 0);
    int64_t t0 = pc98::clock_now_us();
    // A thousand waits are timed together, so the limits of 30 and 60 microseconds hold for the
    // average and not for a single wait.
    for (int i = 0; i < 1000; i++) hblank_wait();
    int64_t dt = pc98::clock_now_us() - t0;
    EXPECT_GT(dt, 1000 * 30);   // a line is about 40 microseconds
    EXPECT_LT(dt, 1000 * 60);
}

}  // namespace
