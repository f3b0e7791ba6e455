// Key input: the poll, the flush, key_wait in both modes with the key click,
// the clock fields, and the buzzer signals' lengths.
#include "lib_ui_fixture.h"
#include "screen/keys.h"

using namespace uitest;

namespace {

// Feeds key codes to the emulated keyboard and checks what the key routines return, draw and
// sound. A code holds the scan code in its high byte and the character in its low byte.
// kbd_press() puts keys into the buffer before the call, while type_codes() hands the fixture keys
// for a wait. Buzzer counts are running totals, so tests compare them with a value taken
// beforehand.
class LibKeys : public UiMachine {};

TEST_F(LibKeys, PollTakesKeysInOrderAndIsZeroWhenEmpty) {
    EXPECT_EQ(key_poll(), 0);
    pc98::kbd_press(0x1D61);  // a
    pc98::kbd_press(0x1C0D);
    EXPECT_EQ(key_poll(), 0x1D61);
    EXPECT_EQ(key_poll(), 0x1C0D);
    EXPECT_EQ(key_poll(), 0);
}

TEST_F(LibKeys, ShiftStateIsTheBiosByte) {
    pc98::kbd_shift_set(pc98::SHIFT_SHIFT | pc98::SHIFT_CAPS);
    EXPECT_EQ(key_shift_state(), 3);
    pc98::kbd_shift_set(pc98::SHIFT_CTRL);
    EXPECT_EQ(key_shift_state(), 16);
}

TEST_F(LibKeys, FlushEmptiesTheBufferAndResetsItsPointers) {
    pc98::kbd_press(0x1D61);
    pc98::kbd_press(0x1E73);  // s
    key_flush();
    // Both buffer pointers return to the start at 502h and the count to zero; pointers that
    // disagreed with the count would bring back old keys.
    EXPECT_EQ(peekw(0, 0x524), 0x502);
    EXPECT_EQ(peekw(0, 0x526), 0x502);
    EXPECT_EQ(peekb(0, 0x528), 0);
    EXPECT_EQ(key_poll(), 0);
    EXPECT_TRUE(irq_enabled());
    pc98::kbd_press(0x1C0D);  // the buffer works on from its start
    EXPECT_EQ(key_poll(), 0x1C0D);
}

TEST_F(LibKeys, TheSecondOfTwoKeysTypedAheadIsDropped) {
    pc98::kbd_press(0x1177);  // w (CAPS unlocked)
    pc98::kbd_press(0x1352);  // R
    // The wait returns the first key and empties the buffer, so R is lost.
    EXPECT_EQ(key_wait(0), 0x1177);
    EXPECT_EQ(pc98::kbd_buffer_count(), 0);
    type_codes({0x1D61});
    EXPECT_EQ(key_wait(0), 0x1D61);  // the R never comes
}

TEST_F(LibKeys, YesNoModeIgnoresOtherKeysAndClicksForEach) {
    lib.key_click = 1;
    uint32_t before = pc98::machine().input.buzzer_count;
    // Six keys that are no answer and then n: each one clicks, which makes 7.
    type_codes({0x1D41 /* A */, 0x6200 /* f1 */, 0x3A00, 0x3D00, 0x3B00, 0x3C00, 0x2E6E /* n */});
    EXPECT_EQ(key_wait(1), 0);
    EXPECT_EQ(keys_typed, 7);
    EXPECT_EQ(pc98::machine().input.buzzer_count - before, 7u);
    EXPECT_EQ(pc98::machine().input.buzzer, 0);
}

TEST_F(LibKeys, YesNoAnswers) {
    // DDh shares scan code 15h with Y and y, so that key also means yes. Return is yes; ESC and
    // space are no.
    const struct { uint16_t key; int answer; } cases[] = {
        {0x1C0D, 1}, {0x1559, 1}, {0x1579, 1}, {0x15DD, 1},
        {0x001B, 0}, {0x2E4E, 0}, {0x2E6E, 0}, {0x3420, 0},
    };
    for (auto c : cases) {
        type_codes({0x1E73 /* s: ignored */, c.key});
        EXPECT_EQ(key_wait(1), c.answer) << std::hex << c.key;
    }
}

TEST_F(LibKeys, NoClickWithoutTheFlag) {
    uint32_t before = pc98::machine().input.buzzer_count;
    type_codes({0x1D61});
    key_wait(0);
    EXPECT_EQ(pc98::machine().input.buzzer_count, before);
}

TEST_F(LibKeys, ClockFieldsOnlyTheTimeWhenTheDateIsOff) {
    pc98::clock_set_us((946684800LL + 9 * 3600 + 5 * 60 + 7) * 1000000);
    // Fills row 2 so that any cell the clock does not write still shows an x.
    text_put(1, 2, 2, 0, std::string(80, 'x').c_str());
    lib.time_on = 1;
    lib.clock_colour = 5;
    lib.clock_mode = 4;
    clock_refresh();
    EXPECT_EQ(text_at(73, 2, 8), "09:05:07");
    EXPECT_EQ(text_at(62, 2, 11), "xxxxxxxxxxx");
    // The colour sits in the top three bits: 5 * 32 + mode 4 + 1 = A5h. The filler's colour 2
    // gives 41h in the same way.
    for (int x = 73; x <= 80; x++) EXPECT_EQ(attr(x, 2), 0xA5) << x;
    EXPECT_EQ(attr(72, 2), 0x41);

    lib.date_on = 1;
    clock_refresh();
    EXPECT_EQ(text_at(62, 2, 10), "2000/01/01");
    for (int x = 62; x <= 71; x++) EXPECT_EQ(attr(x, 2), 0xA5) << x;
}

TEST_F(LibKeys, KeyWaitKeepsTheClockGoing) {
    lib.time_on = 1;
    pc98::clock_set_us((946684800LL + 23 * 3600 + 59 * 60 + 59) * 1000000);
    // Moves the clock past midnight once key_wait() is already waiting, so the new time can only
    // come from a redraw inside the wait.
    on_first_wait = [this] {
        pc98::clock_set_us((946684800LL + 86400 + 1) * 1000000);
        skip_waits = 2;  // the time field's idle call and the next poll find no key
    };
    type_codes({0x1D61});
    key_wait(0);
    EXPECT_EQ(text_at(73, 2, 8), "00:00:01");
}

// The signals last a fixed time on the machine's clock, whatever the host.
TEST_F(LibKeys, BuzzerSignalsLastRealTimes) {
    // The limits are in microseconds, so a click lasts 4 to 15 ms.
    struct { void (*fn)(); int64_t lo_us, hi_us; } cases[] = {
        {beep_click, 4000, 15000}, {beep_once, 40000, 90000}, {beep_long, 500000, 1000000},
    };
    for (auto& c : cases) {
        uint32_t n = pc98::machine().input.buzzer_count;
        int64_t t0 = pc98::clock_now_us();
        c.fn();
        int64_t d = pc98::clock_now_us() - t0;
        EXPECT_GE(d, c.lo_us);
        EXPECT_LE(d, c.hi_us);
        EXPECT_EQ(pc98::machine().input.buzzer_count, n + 1);
        EXPECT_EQ(pc98::machine().input.buzzer, 0);
    }
}

}  // namespace
