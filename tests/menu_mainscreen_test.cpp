// The main screen: palette, frame geometry, the clock hands and their
// announcements, the system panel.
#include "menu_fixture.h"
#include "core/state.h"
#include "core/mainscreen.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "bios/keyboard.h"

using namespace menutest;

namespace {

class MenuMainScreen : public MenuMachine {};

TEST_F(MenuMainScreen, PaletteHasTheSixteenEntries)
{
    main_palette_set();
    const uint8_t want[16][3] = {{6, 6, 5},   {0, 6, 4},   {0, 6, 6},   {0, 0, 15},
                                 {15, 0, 0},  {2, 5, 7},   {15, 15, 0}, {0, 6, 7},
                                 {7, 7, 7},   {3, 3, 3},   {11, 11, 11}, {0, 14, 14},
                                 {15, 8, 8},  {0, 15, 0},  {0, 0, 0},   {15, 15, 15}};
    for (int n = 0; n < 16; n++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(pc98::machine().video.palette[n][c], want[n][c]) << "entry " << n;
}

TEST_F(MenuMainScreen, ArrowsPointTheirWay)
{
    arrow_right_draw(100, 100, 10, 5, 6, 14);
    EXPECT_EQ(pixel(110, 100), 14);   // tip (outline drawn last)
    EXPECT_EQ(pixel(105, 100), 6);    // axis
    EXPECT_EQ(pixel(100, 103), 14);   // base line
    EXPECT_EQ(pixel(111, 100), 0);    // nothing beyond the tip
    arrow_left_draw(200, 100, 10, 5, 6, 14);
    EXPECT_EQ(pixel(190, 100), 14);
    EXPECT_EQ(pixel(195, 100), 6);
    EXPECT_EQ(pixel(189, 100), 0);
    arrow_down_draw(300, 100, 6, 10, 6, 14);
    EXPECT_EQ(pixel(300, 110), 14);
    EXPECT_EQ(pixel(300, 105), 6);
    EXPECT_EQ(pixel(306, 100), 14);   // base line end
    EXPECT_EQ(pixel(300, 111), 0);
}

// The tips the clock draws at a given time, as (dx, dy) per hand.
struct HandCase {
    int h, m, s;
    int16_t tips[6];   // second dx dy, minute dx dy, hour dx dy
};

TEST_F(MenuMainScreen, ClockHandsPointAtTheTime)
{
    const HandCase cases[] = {
        // 3:00:00: hour hand right (index 30), minute and second up
        {3, 0, 0, {0, -34, 0, -29, 24, 0}},
        // 12:30:45: minute index 61 just past six, hour index 5 (15 degrees), second left
        {12, 30, 45, {-34, 0, -1, 28, 6, -23}},
        // 9:15:30: minute index 31 (half a step past a quarter), hour index 92
        {9, 15, 30, {0, 34, 28, 1, -23, -2}},
    };
    for (const HandCase& c : cases) {
        sim_time(2026, 12, 20, c.h, c.m, c.s);
        gbox_fill(0, 0, 639, 399, 0);
        clock_face_draw();
        clock_tick();
        int16_t t[6];
        clock_tips_get(t);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(t[i], c.tips[i]) << c.h << ":" << c.m << ":" << c.s << " value " << i;
        // the hands are on the planes: second in 12, minute and hour in 11
        EXPECT_EQ(pixel(104 + t[0], 307 + t[1]), 12);
        EXPECT_EQ(pixel(104 + t[2], 307 + t[3]), 11);
        EXPECT_EQ(pixel(104 + t[4], 307 + t[5]), 11);
    }
}

TEST_F(MenuMainScreen, ClockErasesTheOldHands)
{
    sim_time(2026, 12, 20, 3, 0, 0);
    clock_face_draw();
    clock_tick();
    EXPECT_EQ(pixel(104 + 24, 307), 11);
    sim_time(2026, 12, 20, 6, 30, 45);
    clock_tick();
    // the old hour hand (right) and second hand (up) are gone
    EXPECT_EQ(pixel(104 + 24, 307), 2);
    EXPECT_EQ(pixel(104, 307 - 34), 2);
    EXPECT_EQ(pixel(104 - 34, 307), 12);   // second 45: left
    EXPECT_EQ(pixel(104 - 1, 307 + 28), 11);   // minute index 61: down
}

// The hands are drawn when one of them moves (in the retrace), or at once on
// a face just drawn; a tick within the same second draws nothing and does
// not wait for the retrace, so the loop that calls it many times a second
// takes a key at once and gives the display no new picture.
TEST_F(MenuMainScreen, ClockDrawsOnlyWhenAHandMovesOrTheFaceIsNew)
{
    struct Case {
        const char* why;
        int s, ms;          // the time is 3:00:s plus ms
        bool face;          // clock_face_draw first
        bool drawn;         // the hands were drawn (a new picture)
        bool waited;        // after a wait for the retrace
    } cases[] = {
        {"a fresh face", 0, 0, true, true, false},
        {"the same second again", 0, 0, false, false, false},
        {"later in the same second", 0, 600, false, false, false},
        {"the next second: the second hand moves", 1, 0, false, true, true},
        {"the face drawn again in that second", 1, 300, true, true, false},
        {"and the tick after it", 1, 400, false, false, false},
    };
    for (const Case& c : cases) {
        sim_time(2026, 12, 20, 3, 0, c.s);
        pc98::clock_set_us(pc98::clock_now_us() + c.ms * 1000);
        if (c.face)
            clock_face_draw();
        uint32_t frame = pc98::machine().video.frame;
        int64_t t = pc98::clock_now_us();
        clock_tick();
        EXPECT_EQ(pc98::machine().video.frame != frame, c.drawn) << c.why;
        // Drawing the hands takes some hundred microseconds of the machine's
        // time; a wait for the retrace, with these times, 10 ms or more.
        int64_t took = pc98::clock_now_us() - t;
        EXPECT_EQ(took > 2000, c.waited) << c.why << ": " << took << " us";
        // whatever was skipped, the hands are on the face at this second
        int16_t tip[6];
        clock_tips_get(tip);
        EXPECT_EQ(pixel(104 + tip[0], 307 + tip[1]), 12) << c.why;
        EXPECT_EQ(pixel(104 + tip[4], 307 + tip[5]), 11) << c.why;
    }
}

// A key already in the buffer goes first: the tick that would wait for the
// retrace to move the hands leaves them for the next tick, which finds the
// key taken and moves them.
TEST_F(MenuMainScreen, ClockLetsAWaitingKeyGoFirst)
{
    sim_time(2026, 12, 20, 3, 0, 0);
    clock_face_draw();
    clock_tick();
    sim_time(2026, 12, 20, 3, 0, 1);
    pc98::kbd_press(KEY_DOWN);
    uint32_t frame = pc98::machine().video.frame;
    int64_t t = pc98::clock_now_us();
    clock_tick();
    EXPECT_EQ(pc98::machine().video.frame, frame) << "nothing drawn while the key waits";
    EXPECT_EQ(pc98::clock_now_us(), t) << "no wait for the retrace while the key waits";
    EXPECT_EQ(key_poll(), KEY_DOWN);
    clock_tick();
    int16_t tip[6];
    clock_tips_get(tip);
    EXPECT_EQ(tip[0], 3) << "the second hand at one second: 34 x sin 6 deg";
    EXPECT_EQ(tip[1], -33);
    EXPECT_EQ(pixel(104 + 3, 307 - 33), 12);
    EXPECT_EQ(pixel(104, 307 - 34), 2) << "the hand at twelve is gone";
}

// Time set from 3:05:10 to 5:05:10 (the time dialog): only the hour hand
// has somewhere else to be, and it goes there at once.
TEST_F(MenuMainScreen, ClockHourHandFollowsATimeSetInTheSameMinute)
{
    sim_time(2026, 12, 20, 3, 5, 10);
    clock_face_draw();
    clock_tick();
    int16_t before[6];
    clock_tips_get(before);
    sim_time(2026, 12, 20, 5, 5, 10);
    clock_face_draw();
    clock_tick();
    int16_t after[6];
    clock_tips_get(after);
    // hour index 50 (five o'clock): 24 x sin 150 deg, -24 x cos 150 deg
    EXPECT_EQ(after[4], 12);
    EXPECT_EQ(after[5], 20);
    EXPECT_EQ(pixel(104 + 12, 307 + 20), 11);
    EXPECT_EQ(pixel(104 + before[4], 307 + before[5]), 2) << "the three o'clock hand is gone";
}

TEST_F(MenuMainScreen, ClockFaceTicks)
{
    gbox_fill(0, 0, 639, 399, 0);
    clock_face_draw();
    EXPECT_EQ(pixel(104, 307 - 42), 6);   // long tick at twelve
    EXPECT_EQ(pixel(104, 307 - 36), 6);
    EXPECT_EQ(pixel(104 + 42, 307), 6);   // three
    EXPECT_EQ(pixel(55, 258), 2);         // face
    EXPECT_EQ(pixel(104, 307), 2);
}

struct AnnounceCase {
    int h, m, s;
    const char* text;   // expected at column 6, row 15 ("" = none)
    int beeps;          // buzzer switched on at least this often (0 = never)
};

TEST_F(MenuMainScreen, HalfHourAndHourAnnouncements)
{
    const AnnounceCase cases[] = {
        {10, 29, 59, "\x91\xfc\x8d\xa1 10\x8e\x9e 30\x95\xaa\x82\xc5\x82\xb7\x81\x49", 1},  // 只今 10時 30分です！
        {10, 59, 59, "\x91\xfc\x8d\xa1 11\x8e\x9e\x82\xc5\x82\xb7\x81\x49", 1},             // 只今 11時です！
        {23, 59, 59, "\x91\xfc\x8d\xa1 24\x8e\x9e\x82\xc5\x82\xb7\x81\x49", 1},             // 只今 24時です！
        {10, 59, 55, "", 1},
        {10, 59, 57, "", 1},
        {10, 59, 56, "", 0},
        {10, 29, 58, "", 0},
        {10, 30, 0, "", 0},
    };
    for (const AnnounceCase& c : cases) {
        text_clear(1, 1, 80, 25);
        sim_time(2026, 12, 20, c.h, c.m, c.s);
        uint32_t before = pc98::machine().input.buzzer_count;
        clock_tick();
        uint32_t beeps = pc98::machine().input.buzzer_count - before;
        std::string shown = text_at(6, 15, (int)strlen(c.text) + 4);
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
        EXPECT_EQ(shown, c.text) << c.h << ":" << c.m << ":" << c.s;
        if (c.beeps) {
            EXPECT_GE(beeps, (uint32_t)c.beeps) << c.h << ":" << c.m << ":" << c.s;
        } else {
            EXPECT_EQ(beeps, 0u) << c.h << ":" << c.m << ":" << c.s;
        }
        if (*c.text) {
            EXPECT_EQ(attr_at(6, 15), 0xC1);   // yellow
        }
    }
}

TEST(DosVersionText, Table)
{
    const struct { unsigned v; const char* text; } cases[] = {
        {0x104, "5.00A"}, {0x102, "5.00A-H"}, {0x101, "5.00"}, {4, "3.30D"},
        {3, "3.30C"},     {5, "?????"},       {0, "?????"},    {0x103, "?????"},
    };
    for (auto& c : cases)
        EXPECT_STREQ(dos_version_text(c.v), c.text) << c.v;
}

class MenuMainPanel : public MenuMachine {
protected:
    void SetUp() override {}
    void start(uint8_t cpu, uint16_t dos)
    {
        cfg.cpu = cpu;
        cfg.dos_version = dos;
        machine_start();
        sim_time(2026, 12, 20, 9, 0, 0);
        main_palette_set();
        main_screen_draw();
    }
};

TEST_F(MenuMainPanel, ShowsProcessorAndDos)
{
    const struct { uint8_t cpu; uint16_t dos; const char* cpu_text; const char* dos_text; } cases[] = {
        {0x48, 0x104, "80486", "5.00A"},
        {0x38, 5, "80386", "?????"},
        {0x28, 3, "80286", "3.30C"},
    };
    for (auto& c : cases) {
        start(c.cpu, c.dos);
        EXPECT_EQ(text_at(27, 17, 4), "FREE");
        EXPECT_EQ(text_at(27, 19, 3), "DOS");
        EXPECT_EQ(text_at(27, 21, 3), "CPU");
        EXPECT_EQ(text_at(26, 22, 5), c.cpu_text);
        EXPECT_EQ(text_at(26, 20, (int)strlen(c.dos_text)), c.dos_text);
        std::string mem = text_at(26, 18, 6);
        EXPECT_NE(mem.find("KB"), std::string::npos) << mem;
        EXPECT_GT(atoi(mem.c_str()), 0) << mem;
        EXPECT_EQ(attr_at(26, 22), 0xA1);
        EXPECT_EQ(attr_at(27, 17), 0xC1);
        pc98::dos_process_end();
    }
}

TEST_F(MenuMainPanel, FrameGeometry)
{
    start(0x48, 0x104);
    // version line ends at column 77
    EXPECT_EQ(text_at(78 - (int)strlen(VERSION_LINE), 1, (int)strlen(VERSION_LINE)), VERSION_LINE);
    const struct { int x, y, colour; const char* what; } px[] = {
        {450, 2, 2, "title bar fill"},
        {8, 200, 2, "left bar fill"},
        {630, 200, 2, "right bar fill"},
        {8, 390, 2, "bottom-left corner fill"},
        {8, 8, 6, "mouse button arrow"},
        {8, 13, 14, "mouse button arrow tip"},
        {56 * 1, 391, 2, "f1 panel fill"},
        {56 * 5 + 304, 391, 2, "f10 panel fill"},
        {320, 391, 0, "between the two key groups"},
        {45, 87, 6, "previous-month arrow"},
        {265, 87, 6, "next-month arrow"},
        {150, 96, 9, "calendar separator dark"},
        {150, 97, 10, "calendar separator light"},
        {200, 300, 2, "system panel fill"},
        {220, 280, 8, "value box"},
        {300, 25, 8, "page-tag box"},
        {296, 25, 10, "page-tag box left edge"},
        {392, 25, 9, "page-tag box right edge"},
        {550, 375, 8, "bottom box"},
        {104, 307 - 42, 6, "clock tick"},
        {500, 200, 0, "menu area background"},
    };
    for (auto& p : px)
        EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
}

}  // namespace
