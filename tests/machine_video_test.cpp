// The display devices: the graphic charger, the graphics GDC's line
// drawing, palettes and modes, the display timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "bios/keyboard.h"
#include "machine/devices.h"
#include "machine/machine.h"
#include "platform/hw.h"

using namespace pc98;

namespace {

class Video : public ::testing::Test {
protected:
    void SetUp() override { boot(Config{}); }
    void boot(const Config& cfg) {
        machine_create_local(cfg);
        machine().clock.mode = CLOCK_SIM;
        machine().clock.sim_us = 1000000000LL;
        outp(0x6A, 0x01);                       // 16-colour mode
    }
    static uint16_t plane_seg(int p) {
        static const uint16_t seg[4] = {0xA800, 0xB000, 0xB800, 0xE000};
        return seg[p];
    }
    static int pixel(int x, int y) {            // colour of a pixel of the draw page
        int c = 0;
        for (int p = 0; p < 4; p++)
            if (peekb(plane_seg(p), (uint16_t)(y * 80 + x / 8)) & (0x80 >> (x % 8))) c |= 1 << p;
        return c;
    }
    static void charger(uint8_t mode, int colour) {
        outp(0x7C, mode);
        for (int p = 0; p < 4; p++) outp(0x7E, (colour >> p) & 1 ? 0xFF : 0x00);
    }
    // Status wait before every byte, as a program does it.
    static void gdc_cmd(uint8_t c) { while (inp(0xA0) & 0x02) {} outp(0xA2, c); }
    static void gdc_par(uint8_t p) { while (inp(0xA0) & 0x02) {} outp(0xA0, p); }
    static void gdc_par16(int v) { gdc_par((uint8_t)v); gdc_par((uint8_t)(v >> 8)); }

    // A line drawn by the GDC from the command bytes a program sends:
    // through the charger in one pass, or one pass per plane.
    static void gdc_line(int x1, int y1, int x2, int y2, int colour, bool through_charger) {
        int dx = x2 - x1, dy = abs(y2 - y1);
        int dir = y1 < y2 ? (dx >= dy ? 1 : 0) : (dx > dy ? 2 : 3);
        int major = dx > dy ? dx : dy, minor = dx > dy ? dy : dx;
        int wad = y1 * 40 + x1 / 16, dad = x1 % 16;
        gdc_cmd(0x78); gdc_par(0xFF); gdc_par(0xFF);
        gdc_cmd(0x20);
        static const int plane_addr[4] = {0x4000, 0x8000, 0xC000, 0x0000};
        int passes = through_charger ? 1 : 4;
        if (through_charger) charger(0xC0, colour);
        for (int p = 0; p < passes; p++) {
            if (!through_charger) gdc_cmd((uint8_t)(0x22 | ((colour >> p) & 1)));
            gdc_cmd(0x49);
            gdc_par16(wad + plane_addr[p]);
            gdc_par((uint8_t)(dad * 16));
            gdc_cmd(0x4C);
            gdc_par((uint8_t)(dir | 0x08));
            gdc_par16(major);
            gdc_par16(2 * minor - major);
            gdc_par16(2 * (minor - major));
            gdc_par16(2 * minor);
            gdc_cmd(0x6C);
        }
        for (int i = 0; i < 255 && (inp(0xA0) & 0x0C) != 0x0C; i++) {}
        while (inp(0xA0) & 0x08) {}
        if (through_charger) outp(0x7C, 0x00);
    }
};

// ---- graphic charger ----------------------------------------------------------------------
struct ChargerCase {
    const char* name;
    uint8_t mode;
    int colour;
    uint8_t before;      // every plane's byte before the write
    uint8_t written;
    uint8_t after[4];    // blue, red, green, intensity
};

TEST_F(Video, ChargerWritesReachEveryPlane) {
    const ChargerCase cases[] = {
        {"rmw sets only the written bits", 0xC0, 5, 0xAA, 0x0F, {0xAF, 0xA0, 0xAF, 0xA0}},
        {"rmw with all bits", 0xC0, 0x0F, 0x00, 0xFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"rmw with no bits changes nothing", 0xC0, 6, 0x3C, 0x00, {0x3C, 0x3C, 0x3C, 0x3C}},
        {"tile write ignores the data", 0x80, 6, 0x55, 0x00, {0x00, 0xFF, 0xFF, 0x00}},
        {"tile write colour 9", 0x80, 9, 0x55, 0x81, {0xFF, 0x00, 0x00, 0xFF}},
        {"blue plane left out", 0xC1, 0x0F, 0x00, 0xF0, {0x00, 0xF0, 0xF0, 0xF0}},
        {"off writes the blue plane only", 0x00, 0x0F, 0x11, 0x42, {0x42, 0x11, 0x11, 0x11}},
    };
    for (const ChargerCase& c : cases) {
        SCOPED_TRACE(c.name);
        outp(0x7C, 0x00);
        for (int p = 0; p < 4; p++) pokeb(plane_seg(p), 100, c.before);
        charger(c.mode, c.colour);
        pokeb(0xA800, 100, c.written);
        outp(0x7C, 0x00);
        for (int p = 0; p < 4; p++) EXPECT_EQ(peekb(plane_seg(p), 100), c.after[p]) << "plane " << p;
    }
}

TEST_F(Video, ChargerWordFillsAWholeRow) {
    charger(0xC0, 12);
    for (int off = 0; off < 80; off += 2) pokew(0xA800, (uint16_t)(80 * 7 + off), 0xFFFF);
    outp(0x7C, 0x00);
    for (int x = 0; x < 640; x++) ASSERT_EQ(pixel(x, 7), 12) << x;
    EXPECT_EQ(pixel(0, 6), 0);
    EXPECT_EQ(pixel(0, 8), 0);
}

TEST_F(Video, IntensityPlaneNeeds16ColourMode) {
    outp(0x6A, 0x00);
    pokeb(0xE000, 0, 0xFF);
    outp(0x6A, 0x01);
    EXPECT_EQ(peekb(0xE000, 0), 0x00);
    pokeb(0xE000, 0, 0xFF);
    EXPECT_EQ(peekb(0xE000, 0), 0xFF);

    Config cfg;
    cfg.colors16 = 0;
    boot(cfg);                                   // 6Ah 01h has no effect on 8-colour hardware
    EXPECT_EQ(machine().video.mode16, 0);
}

// ---- graphics GDC ---------------------------------------------------------------------------
struct LineCase { int x1, y1, x2, y2; };

TEST_F(Video, GdcLineSetsOnePixelPerMajorStep) {
    const LineCase cases[] = {
        {10, 10, 20, 15},    // direction 1: mostly right, downwards
        {10, 10, 13, 20},    // direction 0: mostly down
        {10, 20, 20, 15},    // direction 2: mostly right, upwards
        {10, 20, 13, 10},    // direction 3: mostly up
        {30, 40, 40, 40 + 10},  // the diagonal
        {14, 3, 47, 4},      // across three GDC words
    };
    for (bool through_charger : {true, false}) {
        for (const LineCase& c : cases) {
            SCOPED_TRACE(testing::Message() << (through_charger ? "charger " : "planes ") << c.x1 << "," << c.y1
                                            << " - " << c.x2 << "," << c.y2);
            SetUp();
            gdc_line(c.x1, c.y1, c.x2, c.y2, 6, through_charger);
            int dx = c.x2 - c.x1, dy = abs(c.y2 - c.y1);
            int major = dx > dy ? dx : dy;
            int count = 0;
            for (int y = 0; y < 64; y++)
                for (int x = 0; x < 64; x++) {
                    int col = pixel(x, y);
                    if (col == 0) continue;
                    count++;
                    EXPECT_EQ(col, 6) << x << "," << y;
                    // within half a pixel of the ideal line, along the minor axis
                    double t = dx >= dy ? (double)(x - c.x1) / dx : (double)(y - c.y1) / (c.y2 - c.y1);
                    double ix = c.x1 + t * dx, iy = c.y1 + t * (c.y2 - c.y1);
                    EXPECT_LE(dx >= dy ? std::abs(y - iy) : std::abs(x - ix), 0.5 + 1e-9) << x << "," << y;
                }
            EXPECT_EQ(count, major + 1);
            EXPECT_EQ(pixel(c.x1, c.y1), 6);
            EXPECT_EQ(pixel(c.x2, c.y2), 6);
        }
    }
}

TEST_F(Video, GdcLineFromTheLineSequenceSetsElevenPixels) {
    gdc_line(10, 10, 20, 15, 15, true);
    int count = 0;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++) count += pixel(x, y) != 0;
    EXPECT_EQ(count, 11);
    for (int x = 10; x <= 20; x++) {
        int in_column = 0;
        for (int y = 10; y <= 15; y++) in_column += pixel(x, y) != 0;
        EXPECT_EQ(in_column, 1) << "x " << x;
    }
}

TEST_F(Video, GdcClearModeClearsPixelsOfItsPlane) {
    for (int p = 0; p < 4; p++)
        for (int off = 0; off < 80 * 20; off++) pokeb(plane_seg(p), (uint16_t)off, 0xFF);
    gdc_line(0, 0, 15, 3, 0, false);             // colour 0: every pass clears
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(15, 3), 0);
    EXPECT_EQ(pixel(1, 3), 15);
}

TEST_F(Video, GdcStatusShowsDrawingAfterVecte) {
    EXPECT_EQ(inp(0xA0) & 0x0E, 0x04);          // idle: FIFO empty, not drawing
    outp(0xA2, 0x4C);
    outp(0xA0, 0x08);
    outp(0xA2, 0x6C);
    EXPECT_EQ(inp(0xA0) & 0x0C, 0x0C);
    int reads = 1;
    while (inp(0xA0) & 0x08) ASSERT_LT(++reads, 16);
    EXPECT_EQ(inp(0xA0) & 0x0E, 0x04);
}

// ---- palettes, pages, text GDC ----------------------------------------------------------------
TEST_F(Video, AnalogPaletteTakesEntryThenRedGreenBlue) {
    outp(0xA8, 3); outp(0xAC, 15); outp(0xAA, 0); outp(0xAE, 7);
    outp(0xA8, 9); outp(0xAC, 0x1F); outp(0xAA, 4); outp(0xAE, 0);
    const uint8_t* e3 = machine().video.palette[3];
    const uint8_t* e9 = machine().video.palette[9];
    EXPECT_EQ(e3[0], 15); EXPECT_EQ(e3[1], 0); EXPECT_EQ(e3[2], 7);
    EXPECT_EQ(e9[0], 15); EXPECT_EQ(e9[1], 4); EXPECT_EQ(e9[2], 0);
    outp(0xA8, 3);
    EXPECT_EQ(inp(0xAC), 15);
    EXPECT_EQ(inp(0xAE), 7);
}

TEST_F(Video, DigitalPaletteHoldsTwoEntriesPerPort) {
    outp(0x6A, 0x00);
    outp(0xA8, 0x37); outp(0xAA, 0x15); outp(0xAC, 0x26); outp(0xAE, 0x04);
    for (int n = 0; n < 8; n++) EXPECT_EQ(digital_entry(machine().video, n), n) << n;
    outp(0xAE, 0x70);                            // entry 0 white, entry 4 black
    EXPECT_EQ(digital_entry(machine().video, 0), 7);
    EXPECT_EQ(digital_entry(machine().video, 4), 0);
    EXPECT_EQ(machine().video.palette[0][0], 0);  // the analog palette is untouched
}

TEST_F(Video, PagesSelectShownAndDrawnPlanes) {
    outp(0xA6, 1);
    pokeb(0xB000, 5, 0x81);
    outp(0xA6, 0);
    EXPECT_EQ(peekb(0xB000, 5), 0x00);
    EXPECT_EQ(machine().video.planes[1][PLANE_RED][5], 0x81);
    outp(0xA4, 1);
    EXPECT_EQ(machine().video.page_show, 1);
}

TEST_F(Video, TextGdcCursorForm) {
    uint8_t l = 15;
    struct { uint8_t p2; uint8_t top; } cases[] = {{(uint8_t)(0xC0 + l - 2), 13}, {0xC0, 0}};
    for (auto& c : cases) {
        outp(0x62, 0x4B);
        outp(0x60, (uint8_t)(l + 0x80));
        outp(0x60, c.p2);
        outp(0x60, (uint8_t)(l * 8 + 3));
        const TextGdc& t = machine().video.tgdc;
        EXPECT_EQ(t.cursor_top, c.top);
        EXPECT_EQ(t.cursor_bottom, 15);
        EXPECT_EQ(t.lines_per_row, 16);
    }
}

// ---- display timing -------------------------------------------------------------------------
TEST_F(Video, RetraceAndBlankingToggleAtTheirRatesInSimulatedTime) {
    int64_t start = clock_now_us();
    int vrise = 0, hrise = 0;
    uint8_t last = inp(0xA0);
    while (clock_now_us() - start < 2000000) {
        uint8_t s = inp(0xA0);
        vrise += (s & 0x20) && !(last & 0x20);
        hrise += (s & 0x40) && !(last & 0x40);
        last = s;
    }
    EXPECT_NEAR(vrise, 2 * 56.4, 1.0);
    EXPECT_NEAR(hrise, 2 * 24830, 2.0);
}

TEST_F(Video, VsyncWaitTakesAtMostOneFrame) {
    for (int i = 0; i < 5; i++) {
        while (inp(0xA0) & 0x20) {}
        int64_t t0 = clock_now_us();
        while (!(inp(0xA0) & 0x20)) {}
        int64_t t1 = clock_now_us();
        EXPECT_LE(t1 - t0, 17731);
        // the next one a whole frame later
        while (inp(0xA0) & 0x20) {}
        while (!(inp(0xA0) & 0x20)) {}
        EXPECT_NEAR((double)(clock_now_us() - t1), 1e6 / 56.4, 41.0);
    }
}

// A status read that follows another port access is the program looking
// once (the FIFO check before each byte it sends the GDC): it costs about
// the time of a port read. Only a loop reading the status and nothing else
// waits for the raster, and it sees each edge at its time.
TEST_F(Video, StatusReadsBetweenPortWritesCostAPortReadNotTheRaster) {
    struct Case {
        const char* name;
        bool charger;
        int lines;
        int64_t most_us;    // machine time the lines may take at most
    };
    const Case cases[] = {
        // 4 passes: 68 looks between writes, and the reads that wait for
        // the end of the drawing, which are looks too (the drawing bit
        // goes, not the raster)
        {"one line, a pass per plane", false, 1, 80},
        {"ten lines, a pass per plane", false, 10, 800},
        {"ten lines through the charger", true, 10, 250},
    };
    for (const Case& c : cases) {
        int64_t t0 = clock_now_us();
        for (int i = 0; i < c.lines; i++) gdc_line(0, 2 * i, 40, 2 * i + 9, 5, c.charger);
        int64_t dt = clock_now_us() - t0;
        EXPECT_LE(dt, c.most_us) << c.name;
        EXPECT_GT(dt, 0) << c.name << ": a read takes some time";
        EXPECT_EQ(pixel(40, 2 * (c.lines - 1) + 9), 5) << c.name;
    }
}

// On the host clock a look takes the host's own time: a program that draws
// many lines is not held back until the raster it was lent comes round (it
// slept about 1 ms for every 15 lines the menu's first screen draws).
TEST_F(Video, LooksOnTheRealClockDoNotWaitForTheRaster) {
    machine().clock.mode = CLOCK_REAL;
    auto now_us = [](clockid_t id) {
        struct timespec ts;
        clock_gettime(id, &ts);
        return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
    };
    int64_t wall = now_us(CLOCK_MONOTONIC), cpu = now_us(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < 1000; i++) gdc_line(0, i % 390, 40, i % 390 + 9, 5, i % 2 == 0);
    int64_t slept = (now_us(CLOCK_MONOTONIC) - wall) - (now_us(CLOCK_THREAD_CPUTIME_ID) - cpu);
    // 1000 lines lent the raster about 85 ms before; a busy host may take
    // some ms from the test, not that many.
    EXPECT_LT(slept, 40000) << "the lines waited for the raster";
    EXPECT_EQ(pixel(40, 999 % 390 + 9), 5);
}

// The same raster against the host clock: the waits last what they last on
// the machine (never less; a loaded host may make them longer).
TEST_F(Video, RetraceAndBlankingWaitsKeepTimeOnTheRealClock) {
    machine().clock.mode = CLOCK_REAL;
    // The clock is read before the first wait: a host that stops the test
    // between a wait and a reading can only make the span longer.
    int64_t t0 = clock_now_us();
    while (inp(0xA0) & 0x20) {}
    while (!(inp(0xA0) & 0x20)) {}
    for (int i = 0; i < 6; i++) {
        while (inp(0xA0) & 0x20) {}
        while (!(inp(0xA0) & 0x20)) {}
    }
    int64_t frames = clock_now_us() - t0;
    EXPECT_GE(frames, 6 * 17730 - 1000);
    EXPECT_LT(frames, 6 * 17730 + 500000);
    t0 = clock_now_us();
    for (int i = 0; i < 500; i++) {
        while (!(inp(0xA0) & 0x40)) {}
        while (inp(0xA0) & 0x40) {}
    }
    int64_t lines = clock_now_us() - t0;
    EXPECT_GE(lines, 499 * 40 - 1000);   // a line is 40.3 µs
    EXPECT_LT(lines, 500 * 40 + 500000);
}

// Output on demand on the real clock: a program that drew since its last
// idle wait, in its first moments, is building its first screen; its idle
// waits show what it drew and let it go on at once (a real machine has no
// wait there; its own retrace waits pace it). A program that drew nothing
// sleeps until the idle tick, and so does one that goes on drawing after
// those moments or after a key.
TEST_F(Video, IdleWaitsHoldAProgramOnlyWhenItIsNotAtWork) {
    machine().clock.mode = CLOCK_REAL;
    int64_t t0 = clock_now_us();
    for (int i = 0; i < 20; i++) {
        pokeb(0xA000, (uint16_t)(2 * i), 'A');
        machine_idle();
        EXPECT_EQ(machine().session.present_frame.load(), machine().video.frame) << "shown at each wait";
    }
    EXPECT_LT(clock_now_us() - t0, 150000) << "twenty waits of a program drawing its first screen";

    // Early in a second, so that the second still wait, which sleeps until
    // the next second, cannot end the two at once.
    clock_set_us((clock_now_us() / 1000000 + 1) * 1000000 + 100000);
    t0 = clock_now_us();
    machine_idle();                              // nothing drawn: the idle tick
    machine_idle();
    EXPECT_GE(clock_now_us() - t0, 100000);

    process().idle_first_us -= 1000000;          // a second later it still draws
    t0 = clock_now_us();
    pokeb(0xA000, 0, 'B');
    machine_idle();
    pokeb(0xA000, 0, 'C');
    machine_idle();
    EXPECT_GE(clock_now_us() - t0, 100000);

    // After a key it draws in its loop at the idle tick again (the key woke
    // it from its wait at once).
    process().idle_first_us = clock_now_us();
    kbd_press(0x1C0D);
    Regs r;
    r.ah = 0x05;
    int86(0x18, r);
    ASSERT_EQ(r.bh, 1);
    t0 = clock_now_us();
    pokeb(0xA000, 0, 'D');
    machine_idle();
    pokeb(0xA000, 0, 'E');
    machine_idle();
    EXPECT_GE(clock_now_us() - t0, 100000);
}

// A program with nothing to do on the real clock: after two idle waits in a
// row that found nothing drawn and no input, the next one sleeps until just
// after the next whole second of the machine clock (what it shows can only
// change with the time then), or until input comes.
namespace {
constexpr int64_t SECOND = 1000000;
int64_t next_second(int64_t t) { return (t / SECOND + 1) * SECOND; }
}  // namespace

TEST_F(Video, AStillProgramSleepsUntilTheNextSecond) {
    machine().clock.mode = CLOCK_REAL;
    int64_t s = next_second(clock_now_us());
    clock_set_us(s + 100000);                    // a tenth of a second into a second
    machine_idle();
    machine_idle();
    EXPECT_LT(clock_now_us(), s + SECOND) << "the first two still waits are idle ticks";
    machine_idle();
    EXPECT_GE(clock_now_us(), s + SECOND) << "the third one waits for the next second";

    // Drawing brings the idle ticks back; two still waits later it sleeps again.
    s = next_second(clock_now_us());
    clock_set_us(s + 100000);
    pokeb(0xA000, 0, 'X');
    machine_idle();
    machine_idle();
    EXPECT_LT(clock_now_us(), s + SECOND) << "a wait after drawing is an idle tick";
    machine_idle();
    EXPECT_GE(clock_now_us(), s + SECOND);
}

TEST_F(Video, AKeyEndsTheWaitForTheNextSecondAtOnce) {
    machine().clock.mode = CLOCK_REAL;
    int64_t s = next_second(clock_now_us());
    clock_set_us(s + 50000);
    machine_idle();
    machine_idle();
    std::thread typist([] {
        struct timespec ts = {0, 100 * 1000 * 1000};
        nanosleep(&ts, nullptr);
        kbd_press(0x1C0D);
    });
    machine_idle();
    int64_t woke = clock_now_us();
    typist.join();
    EXPECT_LT(woke, s + 700000) << "the key, not the second, ended the wait";
    EXPECT_EQ(machine().low[0x528], 1);
}

// The menu's digital clock reads the time, makes the DOS idle call, then
// writes what it read, and its loop polls the keyboard once a pass. With the
// waits for the second, the time shown still follows the second turning
// within a few idle ticks, and the pass runs a few times a second instead of
// at the idle tick (about 16 waits a second).
TEST_F(Video, AClockThatReadsBeforeItsWaitFollowsTheSecond) {
    machine().clock.mode = CLOCK_REAL;
    int64_t shown = -1, waits = 0, worst = 0;
    int changes = 0;
    clock_set_us(next_second(clock_now_us()) + 900000);
    int64_t t0 = clock_now_us();
    while (changes < 4) {
        machine_idle();                          // the key poll
        Regs r;
        r.ah = 0x2C;                             // the time call
        int86(0x21, r);
        int64_t read = r.dh;
        machine_idle();                          // the DOS idle call
        waits += 2;
        if (read != shown) {
            pokeb(0xA000, 0, (uint8_t)('0' + read % 10));
            if (shown >= 0) worst = std::max(worst, clock_now_us() % (60 * SECOND) - read * SECOND);
            shown = read;
            changes++;
        }
    }
    double secs = (clock_now_us() - t0) / 1e6;
    EXPECT_LT(worst, 400000) << "the time shown after the second turned";
    EXPECT_LT(waits / secs, 8) << waits << " waits in " << secs << " s";
}

TEST_F(Video, HblankWaitIsAboutOneLine) {
    int64_t t0 = clock_now_us();
    for (int i = 0; i < 200; i++) {
        while (!(inp(0xA0) & 0x40)) {}
        while (inp(0xA0) & 0x40) {}
    }
    EXPECT_NEAR((double)(clock_now_us() - t0), 200 * 1e6 / 24830, 41.0);
}

}  // namespace
