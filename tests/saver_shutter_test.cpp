// The screen saver's clock: where clocks are placed, how long one stays, the
// face it draws and how a key ends it.
#include <atomic>
#include <chrono>
#include <thread>

#include "../saver/clock.cpp"
#include "menu_fixture.h"
#include "bios/keyboard.h"

using namespace menutest;

namespace {

class Saver : public MenuMachine {
protected:
    void SetUp() override
    {
        MenuMachine::SetUp();
        saver_palette_set();
        ref_time = HMS{0, 0, 0};
        latest_time = HMS{0, 0, 0};
    }
    static double now_s() { return pc98::clock_now_us() / 1e6; }
};

TEST_F(Saver, CentresStayOnTheScreen)
{
    int xmin = 9999, xmax = -1, ymin = 9999, ymax = -1;
    for (unsigned seed = 0; seed < 60; seed++) {
        crt::srand(seed);
        for (int i = 0; i < 2000; i++) {
            int x, y;
            saver_place(SAVER_RADIUS, &x, &y);
            ASSERT_GE(x, 84);
            ASSERT_LE(x, 556);
            ASSERT_GE(y, 102);
            ASSERT_LE(y, 294);
            ASSERT_EQ((x + 4) % 8, 0);
            ASSERT_EQ((y + 74) % 16, 0);
            xmin = std::min(xmin, x), xmax = std::max(xmax, x);
            ymin = std::min(ymin, y), ymax = std::max(ymax, y);
        }
    }
    // the whole range is used
    EXPECT_EQ(xmin, 84);
    EXPECT_EQ(xmax, 556);
    EXPECT_EQ(ymin, 102);
    EXPECT_EQ(ymax, 294);
}

TEST_F(Saver, TargetIsTenSecondsOn)
{
    const struct { int ref, target; } cases[] = {{50, 0}, {49, 59}, {0, 10}, {55, 5}, {59, 9}};
    for (auto& c : cases) {
        ref_time.second = (int16_t)c.ref;
        EXPECT_EQ(saver_target(), c.target);
        EXPECT_EQ(ref_time.second, c.target);
    }
}

TEST_F(Saver, StartedAtSecondFiftyTheFirstClockGoesAtOnce)
{
    sim_time(2026, 12, 20, 9, 0, 50);
    saver_time_read(&ref_time);
    double t0 = now_s();
    int target = saver_target();
    EXPECT_EQ(target, 0);
    EXPECT_EQ(clock_show(300, 200, SAVER_RADIUS, target), 0);
    EXPECT_LT(now_s() - t0, 2.0);   // opening and closing only, no ticking
    EXPECT_EQ(pixel(300, 200), 0);  // the face is gone again
    EXPECT_EQ(pixel(300 - 70, 200 - 70), 0);
    // the next clock aims ten seconds on from the kept target
    EXPECT_EQ(saver_target(), 10);
}

TEST_F(Saver, ClockStaysUntilItsTargetSecond)
{
    sim_time(2026, 12, 20, 9, 0, 20);
    saver_time_read(&ref_time);
    latest_time = ref_time;
    double t0 = now_s();
    int target = saver_target();   // 30
    EXPECT_EQ(clock_show(200, 150, SAVER_RADIUS, target), 0);
    double stayed = now_s() - t0;
    EXPECT_GT(stayed, 9.0);
    EXPECT_LT(stayed, 11.5);
    int h, m, s;
    time_get(&h, &m, &s);
    EXPECT_EQ(s, 30);
}

TEST_F(Saver, FaceWhileItTicksAndKeyEnding)
{
    sim_time(2026, 12, 20, 10, 10, 30);
    saver_time_read(&ref_time);
    latest_time = HMS{0, 0, 0};
    const int x = 300, y = 198;   // row 17: y = 16 * 17 - 74
    int target = saver_target();

    struct Seen {
        int face, frame_light, frame_dark, caption_box, mark12, mark3, mark1;
        int minute_hand, second_hand;
        std::string caption;
        uint8_t caption_attr;
    } seen{};
    // Time is held at 10:10:30.9, after the opening (about 0.6 s) and the
    // first hands, while the clock waits for the next second.
    pc98::Clock& clk = pc98::machine().clock;
    int64_t hold = clk.sim_us + 900000;
    __atomic_store_n(&clk.sim_limit_us, hold, __ATOMIC_SEQ_CST);
    std::thread helper([&] {
        while (__atomic_load_n(&clk.sim_us, __ATOMIC_SEQ_CST) < hold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen.face = pixel(x + 30, y + 20);
        seen.frame_light = pixel(x - 70, y);
        seen.frame_dark = pixel(x + 70, y);
        seen.caption_box = pixel(x, y + 80);
        seen.mark12 = pixel(x, y - 56);      // long mark at twelve: radius 52-58
        seen.mark3 = pixel(x + 56, y);
        seen.mark1 = pixel(x + 25, y - 45);  // one o'clock: from radius 52
        // 10:10:30: minute hand at index 21 (right and up), second hand down
        seen.minute_hand = pixel(x + 35, y - 18);
        seen.second_hand = pixel(x, y + 45);
        int cx = (x - 44) / 8, cy = (y + 74) / 16 + 1;
        seen.caption = text_at(cx, cy, 13);
        seen.caption_attr = attr_at(cx, cy);
        pc98::kbd_press(0x3420);
        __atomic_store_n(&clk.sim_limit_us, 0, __ATOMIC_SEQ_CST);
        pc98::input_notify();
    });
    EXPECT_EQ(clock_show(x, y, SAVER_RADIUS, target), 1);
    helper.join();

    EXPECT_EQ(seen.face, 2);
    EXPECT_EQ(seen.frame_light, 10);
    EXPECT_EQ(seen.frame_dark, 9);
    EXPECT_EQ(seen.caption_box, 8);
    EXPECT_EQ(seen.mark12, 6);
    EXPECT_EQ(seen.mark3, 6);
    EXPECT_EQ(seen.mark1, 6);
    EXPECT_EQ(seen.minute_hand, 11);
    EXPECT_EQ(seen.second_hand, 12);
    EXPECT_EQ(seen.caption.substr(0, 5), "\x8e\x9e\x8d\x8f ");   // 時刻
    EXPECT_EQ(seen.caption.substr(5, 6), "10:10:");
    EXPECT_EQ(seen.caption_attr, 0xA1);

    // the key ending: text cleared, face and caption box gone, key taken
    EXPECT_EQ(text_at(1, 1, 80).find_first_not_of(' '), std::string::npos);
    int cy = (y + 74) / 16 + 1;
    EXPECT_EQ(text_at(1, cy, 80).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(pixel(x + 30, y + 20), 0);
    EXPECT_EQ(pixel(x, y + 80), 0);
    EXPECT_EQ(pc98::kbd_buffer_count(), 0);
}

}  // namespace
