// Graphics primitives: plane bits after fills, lines and frames through the
// charger, GDC lines, clipping, palette and page ports, clearing.
#include <cstring>

#include "lib_fixture.h"
#include "screen/display.h"
#include "screen/graphics.h"

using libtest::LibMachine;

namespace {

// Draws with the graphics routines and then counts bits or reads colours straight from the
// emulated planes. SetUp starts graphics and zeroes both pages, so every count begins at nothing.
// Counts cover a whole page, which is why tests that draw several figures zero the planes between
// them. pixel() joins the four planes into a colour number, while plane_ones() looks at one plane
// of the draw page.
class GraphicsTest : public LibMachine {
protected:
    pc98::Video& v() { return pc98::machine().video; }
    void SetUp() override {
        // The base builds the machine that graph_start() and v() work on, so it goes first.
        LibMachine::SetUp();
        graph_start();
        memset(v().planes, 0, sizeof v().planes);
    }
    int plane_ones(int plane) {
        int n = 0;
        // A plane is 80 bytes by 400 lines, 32000 bytes, with one bit to a pixel.
        for (uint32_t i = 0; i < 32000; i++) n += __builtin_popcount(v().planes[v().page_draw & 1][plane][i]);
        return n;
    }
};

TEST_F(GraphicsTest, WholeScreenFillSetsExactlyTheColoursPlanes) {
    // Colour 5 is 0101 in binary, so planes 0 and 2 fill up and planes 1 and 3 stay empty.
    gbox_fill(0, 0, 639, 399, 5);
    EXPECT_EQ(plane_ones(0), 640 * 400);
    EXPECT_EQ(plane_ones(1), 0);
    EXPECT_EQ(plane_ones(2), 640 * 400);
    EXPECT_EQ(plane_ones(3), 0);
    // Left on, the charger would also act on later plain writes to the planes.
    EXPECT_EQ(v().charger_mode, 0) << "charger off when done";
}

TEST_F(GraphicsTest, FillInsideOneWordChangesOnlyItsPixels) {
    // Both ends lie in the first 16-pixel word, so the left and right masks must be combined.
    gbox_fill(3, 0, 5, 0, 15);
    EXPECT_EQ(count_pixels(), 3);
    for (int x = 3; x <= 5; x++) EXPECT_EQ(pixel(x, 0), 15);
    // over existing colour: read-modify-write leaves the neighbours
    gbox_fill(0, 1, 639, 1, 2);
    // 14 to 33 covers the end of one word, a whole word and the start of a third. Going from
    // colour 2 to 4 also needs plane 1 cleared, not just plane 2 set.
    gbox_fill(14, 1, 33, 1, 4);
    for (int x = 0; x < 640; x++) ASSERT_EQ(pixel(x, 1), x >= 14 && x <= 33 ? 4 : 2) << x;
}

TEST_F(GraphicsTest, FillRefusesBadColoursAndOffScreenBoxes) {
    // Colours outside 0 to 15 and boxes wholly beyond each of the four edges draw nothing; one
    // count at the end covers all six calls.
    gbox_fill(0, 0, 10, 10, 16);
    gbox_fill(0, 0, 10, 10, -1);
    gbox_fill(640, 0, 700, 10, 3);
    gbox_fill(0, 400, 10, 410, 3);
    gbox_fill(-20, 0, -1, 10, 3);
    gbox_fill(0, -20, 10, -1, 3);
    EXPECT_EQ(count_pixels(), 0);
}

TEST_F(GraphicsTest, FillIsClippedAndOrdered) {
    // Both ends are inclusive, so clipping to 0..10 leaves 11 pixels each way.
    gbox_fill(-10, -10, 10, 10, 1);
    EXPECT_EQ(count_pixels(), 11 * 11);
    EXPECT_EQ(pixel(0, 0), 1);
    EXPECT_EQ(pixel(10, 10), 1);
    memset(v().planes, 0, sizeof v().planes);
    gbox_fill(630, 390, 700, 500, 1);
    EXPECT_EQ(count_pixels(), 10 * 10);
    memset(v().planes, 0, sizeof v().planes);
    gbox_fill(20, 30, 10, 20, 1);  // corners exchanged
    EXPECT_EQ(count_pixels(), 11 * 11);
    EXPECT_EQ(pixel(10, 20), 1);
    EXPECT_EQ(pixel(20, 30), 1);
}

TEST_F(GraphicsTest, FrameEdgesAndCorners) {
    // The colours are left, top, right, bottom, drawn in that order, so a later edge owns the
    // shared corner. Four edges of 10 pixels less 4 shared corners make 36.
    gframe(0, 0, 9, 9, 1, 2, 3, 4);
    EXPECT_EQ(pixel(0, 0), 2) << "top covers left";
    EXPECT_EQ(pixel(9, 0), 3) << "right covers top";
    EXPECT_EQ(pixel(0, 9), 4);
    EXPECT_EQ(pixel(9, 9), 4);
    EXPECT_EQ(pixel(0, 5), 1);
    EXPECT_EQ(pixel(5, 0), 2);
    EXPECT_EQ(pixel(9, 5), 3);
    EXPECT_EQ(pixel(5, 9), 4);
    EXPECT_EQ(pixel(5, 5), 0);
    EXPECT_EQ(count_pixels(), 36);
    memset(v().planes, 0, sizeof v().planes);
    gframe(0, 0, 9, 9, 16, 2, 3, 4);
    EXPECT_EQ(count_pixels(), 0) << "only the left colour is checked";
    gframe(0, 0, 9, 9, 1, 2, 3, 99);
    EXPECT_EQ(pixel(5, 9), 15) << "the others are clamped";
}

TEST_F(GraphicsTest, StraightLinesByTheCharger) {
    gline(5, 7, 300, 7, 6);
    EXPECT_EQ(count_pixels(), 296);
    EXPECT_EQ(pixel(5, 7), 6);
    EXPECT_EQ(pixel(300, 7), 6);
    memset(v().planes, 0, sizeof v().planes);
    gline(17, 399, 17, 300, 9);  // y order exchanged
    EXPECT_EQ(count_pixels(), 100);
    EXPECT_EQ(pixel(17, 300), 9);
    EXPECT_EQ(pixel(17, 399), 9);
    memset(v().planes, 0, sizeof v().planes);
    // Clipped to 0..639, the whole row.
    gline(-5, 3, 700, 3, 1);
    EXPECT_EQ(count_pixels(), 640);
}

TEST_F(GraphicsTest, SlopedLineByTheGdc) {
    gline(10, 10, 20, 15, 7);
    EXPECT_EQ(count_pixels(), 11);
    // Counting each column rules out a gap in one place made up for by a double pixel in another.
    for (int x = 10; x <= 20; x++) {
        int n = 0;
        for (int y = 0; y < 400; y++) n += pixel(x, y) != 0;
        EXPECT_EQ(n, 1) << "one pixel per x, at " << x;
    }
    EXPECT_EQ(pixel(10, 10), 7);
    EXPECT_EQ(pixel(20, 15), 7);
    EXPECT_TRUE(irq_enabled());
}

TEST_F(GraphicsTest, SlopedLinesInEveryDirection) {
    // A sloped line has one pixel for each step of its longer axis plus the first: the first case
    // spans 10 by 50, so 51.
    struct Case { int x1, y1, x2, y2, n; } cases[] = {
        {100, 100, 110, 150, 51},   // steep down
        {100, 100, 150, 90, 51},    // flat up
        {100, 100, 105, 50, 51},    // steep up
        {150, 90, 100, 100, 51},    // given right to left
    };
    for (const Case& c : cases) {
        memset(v().planes, 0, sizeof v().planes);
        gline(c.x1, c.y1, c.x2, c.y2, 3);
        EXPECT_EQ(count_pixels(), c.n) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(pixel(c.x1, c.y1), 3);
        EXPECT_EQ(pixel(c.x2, c.y2), 3);
    }
}

TEST_F(GraphicsTest, GdcLineWithoutChargerDrawsPlaneByPlane) {
    // Clearing this bit makes the machine look like one without the charger; graphics is then
    // started again under that setting.
    pokeb(0, 0x054D, (uint8_t)(peekb(0, 0x054D) & ~0x40));
    graph_start();
    gbox_fill(0, 0, 639, 20, 12);
    // Colour 3 over 12 must clear planes 2 and 3 as well as set 0 and 1. If bits were only set,
    // the result would be 15.
    gline(10, 10, 20, 15, 3);
    EXPECT_EQ(pixel(10, 10), 3) << "the colour's bits set, the others cleared";
    EXPECT_EQ(pixel(20, 15), 3);
    EXPECT_EQ(pixel(11, 10), 12);
}

TEST_F(GraphicsTest, PaletteSetWritesTheFourPorts) {
    palette_set(3, 15, 0, 7);
    EXPECT_EQ(v().palette[3][0], 15);
    EXPECT_EQ(v().palette[3][1], 0);
    EXPECT_EQ(v().palette[3][2], 7);
    // the default palette follows the planes: entry 2 (red plane) red,
    // entry 4 (green plane) green; 8-15 as 0-7
    static const uint8_t want[8][3] = {
        {0, 0, 0}, {0, 0, 15}, {15, 0, 0}, {15, 0, 15}, {0, 15, 0}, {0, 15, 15}, {15, 15, 0}, {15, 15, 15},
    };
    palette_default();
    // n & 7 repeats the table for the upper half: entry 12 is compared with entry 4, green.
    for (int n = 0; n < 16; n++)
        for (int i = 0; i < 3; i++) EXPECT_EQ(v().palette[n][i], want[n & 7][i]) << "entry " << n << " level " << i;
}

TEST_F(GraphicsTest, PaletteInitTables) {
    struct Case { uint8_t graphics, alt; uint8_t e0[3]; uint8_t e9[3], e14[3]; } cases[] = {
        {1, 0, {1, 2, 3}, {3, 3, 3}, {0, 0, 0}},   // settings' background
        {2, 0, {9, 9, 9}, {3, 3, 3}, {0, 0, 0}},   // background left as it was
        {1, 1, {0, 8, 0}, {8, 8, 0}, {8, 8, 8}},
    };
    for (const Case& c : cases) {
        // A marker in entry 0, so that the case with graphics at 2 can show the background was not
        // written. The alternative palette ignores the settings' background and brings its own.
        palette_set(0, 9, 9, 9);
        lib.graphics = c.graphics;
        lib.alt_palette = c.alt;
        lib.back_r = 1;
        lib.back_g = 2;
        lib.back_b = 3;
        palette_init();
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(v().palette[0][i], c.e0[i]);
            EXPECT_EQ(v().palette[9][i], c.e9[i]);
            EXPECT_EQ(v().palette[14][i], c.e14[i]);
        }
    }
    // The last case left the alternative palette selected.
    lib.alt_palette = 0;
    palette_init();
    EXPECT_EQ(v().palette[12][0], 15);
    EXPECT_EQ(v().palette[12][1], 8);
    EXPECT_EQ(v().palette[13][1], 15);
    EXPECT_EQ(v().palette[11][2], 14);
}

TEST_F(GraphicsTest, DigitalPaletteLeavesSixteenColourMode) {
    palette_digital();
    // SetUp switched the 16-colour mode on through graph_start(), so this 0 comes from
    // palette_digital().
    EXPECT_EQ(v().mode16, 0);
    EXPECT_EQ(v().digital[0], 0x37);
    EXPECT_EQ(v().digital[1], 0x15);
    EXPECT_EQ(v().digital[2], 0x26);
    EXPECT_EQ(v().digital[3], 0x04);
}

TEST_F(GraphicsTest, PagesAndClear) {
    gpage_draw(1);
    gbox_fill(0, 0, 639, 399, 15);
    gpage_draw(0);
    gbox_fill(0, 0, 639, 399, 15);
    EXPECT_EQ(count_pixels(1), 640 * 400);
    // Page 1 is shown while page 0 is drawn on, so a clear that followed the shown page would be
    // caught.
    gpage_show(1);
    EXPECT_EQ(v().page_show, 1);
    gclear(1);
    // Argument 1 clears just the upper 200 lines; argument 0 below clears the full page.
    for (int y = 0; y < 400; y++) ASSERT_EQ(pixel(100, y, 0), y < 200 ? 0 : 15) << y;
    EXPECT_EQ(count_pixels(1), 640 * 400) << "only the draw page";
    gclear(0);
    EXPECT_EQ(count_pixels(0), 0);
    EXPECT_EQ(v().charger_mode, 0);
}

TEST_F(GraphicsTest, ClearWithoutChargerLeavesTheIntensityPlane) {
    pokeb(0, 0x054C, (uint8_t)(peekb(0, 0x054C) & ~0x02));
    gbox_fill(0, 0, 639, 399, 15);
    // Without this flag the clear reaches planes 0 to 2, so pixels of colour 15 are left as colour
    // 8.
    gclear(0);
    EXPECT_EQ(plane_ones(0) + plane_ones(1) + plane_ones(2), 0);
    EXPECT_EQ(plane_ones(3), 640 * 400);
}

TEST_F(GraphicsTest, StartAndStopSwitchTheDisplay) {
    graph_stop();
    EXPECT_EQ(v().graphics_on, 0);
    graph_start();
    EXPECT_EQ(v().graphics_on, 1);
    EXPECT_EQ(v().mode16, 1);
    EXPECT_EQ(v().gdc.drawing_mode, 0x20);
    // All ones is a solid line; a zero bit would leave gaps in GDC lines.
    EXPECT_EQ(v().gdc.pattern, 0xFFFF);
}

TEST_F(GraphicsTest, ResetClearsBothPagesAndShowsPageZero) {
    // Both pages, the shown page and palette entries 0 and 8 are first set to something other than
    // the reset state, so each check below needs graph_reset() to have acted.
    gpage_draw(1);
    gbox_fill(0, 0, 639, 399, 15);
    gpage_draw(0);
    gbox_fill(0, 0, 639, 399, 15);
    gpage_show(1);
    palette_set(0, 5, 5, 5);
    palette_set(8, 5, 5, 5);
    graph_reset();
    EXPECT_EQ(count_pixels(0), 0);
    EXPECT_EQ(count_pixels(1), 0);
    EXPECT_EQ(v().page_show, 0);
    EXPECT_EQ(v().page_draw, 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(v().palette[0][i], 0);
        EXPECT_EQ(v().palette[8][i], 0);
    }
    EXPECT_EQ(v().graphics_on, 1);
    EXPECT_EQ(v().text_on, 1);
}

}  // namespace
