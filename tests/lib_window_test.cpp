// Windows, frames, panels and lamps: refusals, exact restoration of text
// cells and pixels, the separators, the text frame's codes and colours, and
// the panels' edges and shadows.
#include <random>

#include "lib_ui_fixture.h"
#include "screen/graphics.h"
#include "screen/window.h"

using namespace uitest;

namespace {

// Drives the window and frame calls on the simulated machine and reads the results straight from
// text and graphics memory. The base fixture starts each test in text mode on a cleared screen, so
// a test that looks at pixels calls graphics_on() first. The restoration tests fill the screen
// with a pattern or noise, copy it, open and close a window, then compare with the copy. One
// window can be open at a time, so a loop must close its window before the next win_open. Changes
// to lib last for one test, because SetUp resets it.
class LibWindow : public UiMachine {
protected:
    // Sets the video fields directly instead of calling graph_start(). The page chosen here is
    // also the one pixel() reads back.
    void graphics_on() {
        lib.graphics = 1;
        pc98::Video& v = pc98::machine().video;
        v.mode16 = 1;
        v.page_draw = 1;
        pokeb(0, 0x54C, peekb(0, 0x54C) | 0x04);  // 16-colour hardware
    }
    // Random bytes in all four planes of both pages.
    void planes_noise() {
        // The fixed seed gives the same noise in each run, so a failing pixel can be reproduced.
        std::mt19937 rng(7);
        pc98::Video& v = pc98::machine().video;
        for (auto& page : v.planes)
            for (auto& plane : page)
                for (auto& b : plane) b = (uint8_t)rng();
    }
};

TEST_F(LibWindow, OpenRefusesRectanglesOutsideTheLimits) {
    // The first case is the largest window allowed. The next four each pass one limit by one, and
    // the last three have no width, no height, or swapped columns.
    const struct { int x1, y1, x2, y2, rc; } cases[] = {
        {2, 2, 79, 24, 0},  {1, 2, 79, 24, -1}, {2, 2, 80, 24, -1}, {2, 1, 79, 24, -1},
        {2, 2, 79, 25, -1}, {10, 5, 10, 9, -1}, {10, 5, 20, 5, -1}, {20, 5, 10, 9, -1},
    };
    for (auto c : cases) {
        auto before = text_copy();
        int rc = win_open(c.x1, c.y1, c.x2, c.y2, 0);
        EXPECT_EQ(rc, c.rc) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        if (rc == 0) win_close();
        // Holds for both outcomes: a refused open must draw nothing, and an accepted one has just
        // been closed.
        EXPECT_EQ(text_copy(), before);
    }
}

TEST_F(LibWindow, GraphicsModeRefusesRowsBelowThePicture) {
    graphics_on();
    // With more text rows the limit of the text screen no longer refuses row 27, so the height of
    // the picture decides. Row 26 just fits, as (26 - 1) * 16 = 400.
    lib.rows = 30;
    EXPECT_EQ(win_open(2, 2, 20, 27, 0), -1);  // (27 - 1) * 16 > 400
    EXPECT_EQ(win_open(2, 2, 20, 26, 0), 0);
    win_close();
}

TEST_F(LibWindow, SecondOpenIsRefusedAndLeavesTheFirst) {
    text_pattern();
    auto before = text_copy();
    ASSERT_EQ(win_open(10, 5, 40, 12, 1), 0);
    auto open1 = text_copy();
    EXPECT_EQ(win_open(20, 8, 60, 20, 0), -1);
    // The refusal must come before anything is saved or drawn, or the close below would bring back
    // the wrong cells.
    EXPECT_EQ(text_copy(), open1);
    win_close();
    EXPECT_EQ(text_copy(), before);
    win_close();  // nothing open: nothing happens
    EXPECT_EQ(text_copy(), before);
}

TEST_F(LibWindow, TextModeOpenCloseRestoresEveryCellAndFreesMemory) {
    text_pattern();
    auto before = text_copy();
    uint16_t free_before = dos_largest();
    ASSERT_EQ(win_open(2, 2, 79, 24, 1), 0);
    // The saved cells lie in a DOS memory block, so the largest free block shrinks while the
    // window is open and must be back to its old size after the close.
    EXPECT_LT(dos_largest(), free_before);
    // The pattern had put 0x21 + 80 % 90 = 0x71 in this cell, so a blank shows that the window
    // cleared it.
    EXPECT_EQ(cell(1, 2), 0x20);   // the save covers one column more on each side
    EXPECT_EQ(attr(80, 24), 0xE1);
    EXPECT_NE(cell(1, 1), 0x20);   // row 1 untouched
    win_close();
    EXPECT_EQ(text_copy(), before);
    EXPECT_EQ(dos_largest(), free_before);
}

TEST_F(LibWindow, GraphicsModeOpenCloseRestoresEveryPixel) {
    graphics_on();
    text_pattern();
    planes_noise();
    auto text_before = text_copy();
    auto planes_before = planes_copy();
    uint16_t free_before = dos_largest();
    const struct { int x1, y1, x2, y2, style; } cases[] = {
        {2, 2, 79, 24, 0}, {5, 3, 30, 10, 1}, {2, 2, 79, 24, 2}, {33, 7, 46, 12, 1}, {60, 20, 79, 24, 2},
    };
    for (auto c : cases) {
        ASSERT_EQ(win_open(c.x1, c.y1, c.x2, c.y2, c.style), 0);
        // Shows that the window did draw; without this the comparison after the close would pass
        // for a win_open that does nothing.
        EXPECT_NE(planes_copy(), planes_before);
        win_close();
        EXPECT_EQ(planes_copy(), planes_before) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(text_copy(), text_before);
        EXPECT_EQ(dos_largest(), free_before);
    }
}

TEST_F(LibWindow, GraphicsWindowIsAFilledPanelWithShadowAndSunkenOutline) {
    graphics_on();
    planes_noise();
    ASSERT_EQ(win_open(10, 5, 30, 12, 0), 0);
    // the panel of frame_draw style 6 with insets 6: (74, 74)-(238, 182)
    EXPECT_EQ(pixel(100, 100), 0);                    // filled with the background
    // The edges follow from the cells: left 10 * 8 - 6 = 74, right (30 - 1) * 8 + 6 = 238, top 5 *
    // 16 - 6 = 74, bottom (12 - 1) * 16 + 6 = 182.
    EXPECT_EQ(pixel(74, 100), lib.c_light);           // raised: left edge light
    EXPECT_EQ(pixel(238, 100), lib.c_dark);           // right edge dark
    EXPECT_EQ(pixel(240, 100), lib.c_shadow);         // shadow to the right
    EXPECT_EQ(pixel(100, 184), lib.c_shadow);         // and below
    // the outline of style 1 with insets 4: (76, 76)-(236, 180), sunken
    EXPECT_EQ(pixel(76, 100), lib.c_dark);
    EXPECT_EQ(pixel(236, 100), lib.c_light);
    EXPECT_EQ(pixel(100, 76), lib.c_dark);
    EXPECT_EQ(pixel(100, 180), lib.c_light);
    win_close();
}

TEST_F(LibWindow, TextSeparatorNeedsFiveRows) {
    ASSERT_EQ(win_open(10, 5, 30, 8, 1), 0);  // y2 - y1 = 3
    // Row 7 holds only the plain side of the frame here; one row more turns it into the separator,
    // with its own codes at both ends.
    EXPECT_EQ(cell(10, 7), 0x96);
    EXPECT_EQ(cell(11, 7), 0x20);
    win_close();
    ASSERT_EQ(win_open(10, 5, 30, 9, 1), 0);  // y2 - y1 = 4
    EXPECT_EQ(cell(10, 7), 0x93);
    for (int x = 11; x <= 29; x++) EXPECT_EQ(cell(x, 7), 0x95) << x;
    EXPECT_EQ(cell(30, 7), 0x92);
    EXPECT_EQ(attr(20, 7), 0x81);
    win_close();
}

TEST_F(LibWindow, GraphicsSeparators) {
    graphics_on();
    ASSERT_EQ(win_open(10, 5, 30, 10, 1), 0);
    // style 1: dark at 16 * 6 + 4, light one below, from 78 to 234
    EXPECT_EQ(pixel(78, 100), lib.c_dark);
    EXPECT_EQ(pixel(234, 101), lib.c_light);
    EXPECT_EQ(pixel(150, 100), lib.c_dark);
    win_close();
    ASSERT_EQ(win_open(10, 5, 30, 10, 2), 0);
    EXPECT_EQ(pixel(150, 95), lib.c_dark);
    EXPECT_EQ(pixel(150, 96), lib.c_light);
    win_close();
}

TEST_F(LibWindow, TextFrameCodesAndLineColour) {
    frame_draw(5, 3, 15, 8, 1);
    EXPECT_EQ(cell(5, 3), 0x9C);
    EXPECT_EQ(cell(15, 3), 0x9D);
    EXPECT_EQ(cell(5, 8), 0x9E);
    EXPECT_EQ(cell(15, 8), 0x9F);
    EXPECT_EQ(cell(10, 3), 0x95);
    EXPECT_EQ(cell(10, 8), 0x95);
    EXPECT_EQ(cell(5, 5), 0x96);
    EXPECT_EQ(cell(15, 5), 0x96);
    EXPECT_EQ(cell(10, 5), 0x20);
    // The colour sits in the top three bits: 4 << 5 | 1 = 0x81. Reversing adds 0x04, which gives
    // the 0x85 of style 2 below.
    EXPECT_EQ(attr(5, 5), 0x81);   // LINE_COLOR 4, mode 0
    EXPECT_EQ(attr(10, 5), 0xE1);        // inside untouched

    frame_draw(20, 3, 30, 8, 0);
    EXPECT_EQ(cell(20, 3), 0x98);
    EXPECT_EQ(cell(30, 8), 0x9B);

    frame_draw(40, 3, 50, 8, 2);         // style 2: square and reversed
    EXPECT_EQ(cell(40, 3), 0x98);
    EXPECT_EQ(attr(40, 5), 0x85);

    lib.line_color = 13;                 // 10 and more: colour 3 reversed
    frame_draw(55, 3, 65, 8, 1);
    // 13 - 10 = 3, so 3 << 5 | 0x04 | 1 = 0x65.
    EXPECT_EQ(attr(55, 3), 0x65);
}

TEST_F(LibWindow, OneRowFrameOnlyColours) {
    auto before = text_copy();
    // Unlike win_open, frame_draw accepts equal rows; it then leaves the characters alone and sets
    // reversed attributes from x1 to x2 inclusive.
    frame_draw(5, 4, 20, 4, 0);
    for (int x = 5; x <= 20; x++) {
        EXPECT_EQ(cell(x, 4), 0x20) << x;
        EXPECT_EQ(attr(x, 4), 0x85) << x;
    }
    EXPECT_EQ(attr(21, 4), 0xE1);
}

TEST_F(LibWindow, FrameOutsideTheScreenDrawsNothing) {
    auto before = text_copy();
    // Each call breaks one rule: column 0, column 81, row 26, then swapped columns. The frame is
    // dropped whole, not clipped.
    frame_draw(0, 3, 10, 8, 1);
    frame_draw(5, 3, 81, 8, 1);
    frame_draw(5, 3, 10, 26, 1);
    frame_draw(10, 3, 5, 8, 1);
    EXPECT_EQ(text_copy(), before);
}

TEST_F(LibWindow, PanelEdgesShadowAndDoubleFrame) {
    graphics_on();
    gpanel(100, 100, 200, 150, 0, 0);  // raised
    EXPECT_EQ(pixel(100, 120), lib.c_light);
    EXPECT_EQ(pixel(150, 100), lib.c_light);
    EXPECT_EQ(pixel(200, 120), lib.c_dark);
    EXPECT_EQ(pixel(150, 150), lib.c_dark);
    EXPECT_EQ(pixel(150, 120), 0);

    gpanel(300, 100, 400, 150, 1, 2);  // sunken, one-pixel shadow outline
    EXPECT_EQ(pixel(300, 120), lib.c_dark);
    EXPECT_EQ(pixel(400, 120), lib.c_light);
    EXPECT_EQ(pixel(299, 120), lib.c_shadow);
    EXPECT_EQ(pixel(401, 151), lib.c_shadow);

    lib.double_frame = 1;
    // A background in colour 5 tells the panel's fill (0) and its shadow apart from pixels that
    // were not touched.
    gbox_fill(0, 200, 639, 399, 5);
    gpanel(100, 250, 200, 300, 3, 1);  // filled, sunken, drop shadow, twice outlined
    EXPECT_EQ(pixel(150, 275), 0);
    // The second outline lies one pixel inside the first, at 101 and 199, so the fill shows from
    // 102 on.
    EXPECT_EQ(pixel(101, 275), lib.c_dark);
    EXPECT_EQ(pixel(199, 275), lib.c_light);
    EXPECT_EQ(pixel(102, 275), 0);
    EXPECT_EQ(pixel(204, 304), lib.c_shadow);
    EXPECT_EQ(pixel(103, 303), 5);     // the shadow starts 4 pixels in
    EXPECT_EQ(pixel(104, 303), lib.c_shadow);
}

TEST_F(LibWindow, PanelBelowThePictureDrawsNothing) {
    graphics_on();
    auto before = planes_copy();
    // Only the bottom edge is too low, yet no part of the panel is drawn.
    gpanel(10, 300, 100, 401, 2, 1);
    EXPECT_EQ(planes_copy(), before);
}

TEST_F(LibWindow, LampsOnAndOffAndTheirOutlines) {
    graphics_on();
    glamp_put(100, 100, 1, 0);  // (108, 105)-(120, 110), outline on it
    // With style 0 the outline covers the lamp's own edge pixels, so the lamp colour is read well
    // inside. It is sunken: dark at the top and left, light at the bottom and right.
    EXPECT_EQ(pixel(114, 107), lib.c_lamp_on);
    EXPECT_EQ(pixel(108, 107), lib.c_dark);
    EXPECT_EQ(pixel(114, 105), lib.c_dark);
    EXPECT_EQ(pixel(120, 107), lib.c_light);
    EXPECT_EQ(pixel(114, 110), lib.c_light);

    glamp_put(200, 100, 0, 3);  // (208, 102)-(224, 106), outline one pixel out
    EXPECT_EQ(pixel(209, 104), lib.c_lamp_off);
    EXPECT_EQ(pixel(208, 104), 0);              // the inside is one pixel in
    EXPECT_EQ(pixel(207, 104), lib.c_dark);
    EXPECT_EQ(pixel(225, 104), lib.c_light);
    EXPECT_EQ(pixel(216, 101), lib.c_dark);
    EXPECT_EQ(pixel(216, 107), lib.c_light);
}

TEST_F(LibWindow, FrameDefaults) {
    // Values other than the defaults, since the fixture already sets the insets to 4 and 6 and the
    // checks would otherwise prove nothing.
    lib.inset_h = 7; lib.inset_v = 0; lib.double_frame = 1;
    frame_defaults();
    EXPECT_EQ(lib.inset_h, 4);
    EXPECT_EQ(lib.inset_v, 6);
    EXPECT_EQ(lib.double_frame, 0);
    ASSERT_EQ(win_open(10, 5, 30, 12, 0), 0);  // win_open puts the insets back
    EXPECT_EQ(lib.inset_h, 4);
    EXPECT_EQ(lib.inset_v, 6);
    win_close();
}

}  // namespace
