// Display mode control: cursor, function-key row, line modes with and
// without the 30-line drivers, cursor-key definitions.
#include <cstring>

#include "lib_fixture.h"
#include "platform/kit.h"
#include "screen/display.h"
#include "screen/state.h"

using libtest::LibMachine;

namespace {

// Runs the display routines on an emulated machine and reads back what they did: the work-area
// bytes at segments 0 and 60h, the emulated video state and the escape sequences sent through DOS.
// The machine is built from cfg during SetUp, so a driver kind is chosen before SetUp or followed
// by restart(). A test that checks printed sequences calls spy_prints() before the routine under
// test.
class DisplayTest : public LibMachine {
protected:
    pc98::Video& v() { return pc98::machine().video; }
    void set_crt_mode(uint8_t mode) {
        Regs r;
        r.ah = 0x0A;
        r.al = mode;
        int86(0x18, r);
    }
};

TEST_F(DisplayTest, CursorLocateSetsDosBytesAndCrtCursor) {
    // the CRT cursor's byte offset in text VRAM: 160 bytes a row, 2 a cell
    struct Case { int x, y, col, row, offset; } cases[] = {
        {1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, {10, 5, 9, 4, 658}, {80, 25, 79, 24, 3998}};
    // Coordinates count from 1, and 0 lands on the first cell as well. For (10, 5) the DOS bytes
    // are 9 and 4, and the offset is 4 * 160 + 9 * 2 = 658.
    for (const Case& c : cases) {
        cursor_locate(c.x, c.y);
        EXPECT_EQ(peekb(0x60, 0x11C), c.col);
        EXPECT_EQ(peekb(0x60, 0x110), c.row);
        EXPECT_EQ(v().cursor_offset, c.offset);
    }
}

TEST_F(DisplayTest, CursorShowAndHide) {
    EXPECT_EQ(cursor_show(1), 0);
    EXPECT_EQ(v().cursor_shown, 1);
    cursor_show(0);
    EXPECT_EQ(v().cursor_shown, 0);
}

TEST_F(DisplayTest, CursorFormFollowsTheEditorMode) {
    // The raster numbers below hold only for a 16-line cell, so any other height stops the test
    // here.
    ASSERT_EQ(peekb(0, 0x053B), 15);   // 25-line mode: 16 raster lines a row
    ASSERT_EQ(line_height(), 16);
    lib.edit_overwrite = 1;
    cursor_form();
    EXPECT_EQ(v().tgdc.cursor_top, 13);   // the three lowest lines
    EXPECT_EQ(v().tgdc.cursor_bottom, 15);
    EXPECT_EQ(v().tgdc.cursor_blink, 1);
    lib.edit_overwrite = 0;
    cursor_form();
    EXPECT_EQ(v().tgdc.cursor_top, 0);
    EXPECT_EQ(v().tgdc.cursor_bottom, 15);
    EXPECT_TRUE(irq_enabled());
}

TEST_F(DisplayTest, FunctionKeyRowPrintsExactlyItsSequences) {
    spy_prints();
    fkey_row(0);
    EXPECT_EQ(pc98::machine().dos.con_fkey_row, 0);
    fkey_row(1);
    EXPECT_EQ(printed, "\x1b[>1h\x1b[>1l");
    EXPECT_EQ(pc98::machine().dos.con_fkey_row, 1);
}

TEST_F(DisplayTest, LinesWithoutDriverFollowCrtModeBitZero) {
    set_crt_mode(0x01);
    EXPECT_EQ(lines_count(), 20);
    set_crt_mode(0x00);
    EXPECT_EQ(lines_count(), 25);
}

TEST_F(DisplayTest, LinesNormalFromTwentyLinesPrintsBothWays) {
    spy_prints();
    set_crt_mode(0x01);
    lines_normal();
    EXPECT_EQ(printed, "\x1b[>3l");
    EXPECT_EQ(lib.crt_mode_saved & 1, 1);
    // Emptied so that the sequence of lines_restore() is compared alone.
    printed.clear();
    lines_restore();
    EXPECT_EQ(printed, "\x1b[>3h");
}

TEST_F(DisplayTest, LinesNormalInTwentyFiveLinesPrintsNothing) {
    spy_prints();
    set_crt_mode(0x00);
    lines_normal();
    lines_restore();
    EXPECT_EQ(printed, "");
}

class DriverTest : public DisplayTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which copies cfg into the machine it starts.
        cfg.lines30 = (uint8_t)GetParam();
        DisplayTest::SetUp();
    }
};

TEST_P(DriverTest, ThirtyLinesAreCountedForcedToTwentyFiveAndGivenBack) {
    // Each driver kind answers with its own bit: 80h for kind 1, 02h for kind 2.
    ASSERT_NE(kit_30line_detect() & (GetParam() == 1 ? 0x80 : 0x02), 0);
    kit_30line_set_rows(30);
    EXPECT_EQ(lines_count(), 30);
    lines_normal();
    EXPECT_EQ(lines_count(), 25);
    lines_restore();
    EXPECT_EQ(lines_count(), 30);
}

TEST_P(DriverTest, TwentyFiveLinesStayWithTheDriver) {
    kit_30line_set_rows(25);
    EXPECT_EQ(lines_count(), 25);
    lines_normal();
    EXPECT_EQ(lines_count(), 25);
    // A start in 25 lines must not turn into 30 on the way back.
    lines_restore();
    EXPECT_EQ(lines_count(), 25);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, DriverTest, ::testing::Values(1, 2));

TEST_F(DisplayTest, FirstKindDriverCountsByTheDosLineMode) {
    cfg.lines30 = 1;
    // SetUp has already started a machine without the driver, so the new setting needs a second
    // start.
    restart();
    kit_30line_set_rows(30);
    pokeb(0x60, 0x113, 1);
    EXPECT_EQ(lines_count(), 30);
    pokeb(0x60, 0x113, 0);  // DOS in its 20-line mode: the second count
    EXPECT_EQ(lines_count(), 24);
}

TEST_F(DisplayTest, CursorKeysAreRedefinedAndTheUsersComeBack) {
    // the user's own definitions: ESC [ A and friends
    const uint8_t user[4][6] = {{0x1B, 'A'}, {0x1B, 'D'}, {0x1B, 'C'}, {0x1B, 'B'}};
    for (int k = 0; k < 4; k++) memcpy(pc98::machine().dos.keydef[k], user[k], 6);
    ckeys_set();
    const uint8_t lib_codes[4] = {0x0B, 0x08, 0x0C, 0x0A};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(pc98::machine().dos.keydef[k][0], lib_codes[k]);
        EXPECT_EQ(pc98::machine().dos.keydef[k][1], 0);
    }
    // The second call must not save the library's own codes as the user's, or ckeys_restore()
    // would give back 0Bh, 08h, 0Ch and 0Ah.
    ckeys_set();  // the menu starts the library twice
    ckeys_restore();
    for (int k = 0; k < 4; k++) EXPECT_EQ(memcmp(pc98::machine().dos.keydef[k], user[k], 6), 0) << k;
}

}  // namespace
