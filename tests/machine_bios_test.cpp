// The BIOS: the key buffer and INT 18h's keyboard calls, the key codes,
// the CRT and graphics calls, the 30-line drivers, the calendar clock,
// head retraction, the work-area bytes and the processor probes.
#include <gtest/gtest.h>

#include <vector>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "bios/keyboard.h"
#include "machine/machine.h"
#include "platform/hw.h"

using namespace pc98;

namespace {

class Bios : public ::testing::Test {
protected:
    void SetUp() override { boot(Config{}); }
    void boot(const Config& cfg) {
        machine_create_local(cfg);
        machine().clock.mode = CLOCK_SIM;
        machine().clock.sim_us = 0;
    }
    static Regs int18(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        Regs r;
        r.ax = ax; r.bx = bx; r.cx = cx; r.dx = dx;
        int86(0x18, r);
        return r;
    }
    static uint16_t poll() {
        Regs r = int18(0x0500);
        return r.bh ? r.ax : 0;
    }
};

// ---- key buffer ---------------------------------------------------------------------------
TEST_F(Bios, KeyBufferKeepsOrderAcrossTheWrap) {
    for (int i = 0; i < 10; i++) kbd_press((uint16_t)(0x1000 + i));
    for (int i = 0; i < 10; i++) EXPECT_EQ(poll(), 0x1000 + i);
    EXPECT_EQ(peekw(0, 0x524), 0x502 + 20);
    for (int i = 0; i < 17; i++) kbd_press((uint16_t)(0x2000 + i));   // the 17th is dropped
    EXPECT_EQ(peekb(0, 0x528), 16);
    EXPECT_EQ(peekw(0, 0x526), 0x502 + 20);                           // tail went round
    for (int i = 0; i < 16; i++) EXPECT_EQ(poll(), 0x2000 + i);
    EXPECT_EQ(poll(), 0);
    EXPECT_EQ(peekw(0, 0x524), peekw(0, 0x526));
}

// An input method's character goes in whole or not at all: its two bytes
// with XFER's scan code, never one of them alone in a nearly full buffer.
TEST_F(Bios, ATwoByteCharacterGoesInWholeOrNotAtAll) {
    for (int i = 0; i < 14; i++) kbd_press((uint16_t)(0x1000 + i));
    EXPECT_TRUE(kbd_text(0x93, 0xFA));
    EXPECT_FALSE(kbd_text(0x8B, 0x4C));  // one slot would be left, not two
    EXPECT_EQ(peekb(0, 0x528), 16);
    for (int i = 0; i < 14; i++) poll();
    EXPECT_EQ(poll(), 0x3593);
    EXPECT_EQ(poll(), 0x35FA);
    EXPECT_EQ(poll(), 0);
}

TEST_F(Bios, KeyBufferResetByAProgramEmptiesIt) {
    kbd_press(0x1157);
    kbd_press(0x1352);
    cli();
    pokew(0, 0x524, 0x502);
    pokew(0, 0x526, 0x502);
    pokeb(0, 0x528, 0);
    sti();
    EXPECT_EQ(poll(), 0);
    kbd_press(0x1454);
    EXPECT_EQ(poll(), 0x1454);
}

TEST_F(Bios, DamagedPointersStartAfresh) {
    pokew(0, 0x524, 0x1234);
    kbd_press(0x1559);
    EXPECT_EQ(poll(), 0x1559);
}

TEST_F(Bios, SenseLooksReadTakesAndEmptyPollsCount) {
    uint32_t idle = machine().input.empty_polls.load();
    EXPECT_EQ(int18(0x0100).bh, 0);
    EXPECT_EQ(int18(0x0500).bh, 0);
    EXPECT_EQ(machine().input.empty_polls.load(), idle + 2);
    kbd_press(0x1C0D);
    Regs s = int18(0x0100);
    EXPECT_EQ(s.bh, 1);
    EXPECT_EQ(s.ax, 0x1C0D);
    EXPECT_EQ(int18(0x0000).ax, 0x1C0D);
    EXPECT_EQ(int18(0x0100).bh, 0);
}

TEST_F(Bios, ShiftStateAndScanPort) {
    kbd_shift_set(SHIFT_SHIFT | SHIFT_CAPS);
    EXPECT_EQ(int18(0x0200).al, 3);
    EXPECT_EQ(peekb(0, 0x53A), 3);
    kbd_press(0x3A00);
    EXPECT_EQ(inp(0x41), 0x3A);
    kbd_release(0x3A);
    EXPECT_EQ(inp(0x41), 0xBA);
    kbd_press(0x8200);                           // SHIFT + f·1 comes from the f·1 key
    EXPECT_EQ(inp(0x41), 0x62);
}

TEST(KeyCodes, CharactersGiveThePc98Codes) {
    const struct { uint8_t ch; uint16_t code; } cases[] = {
        {'W', 0x1157}, {'w', 0x1177}, {'R', 0x1352}, {'T', 0x1454}, {'Y', 0x1559}, {'y', 0x1579},
        {0xDD, 0x15DD}, {'P', 0x1950}, {'S', 0x1E53}, {'D', 0x1F44}, {'K', 0x244B}, {'L', 0x254C},
        {'X', 0x2A58}, {'N', 0x2E4E}, {'n', 0x2E6E}, {'M', 0x2F4D}, {0x01, 0x1D01}, {0x05, 0x1205},
        {0x0E, 0x2E0E}, {0x19, 0x1519}, {0x1B, 0x001B}, {0x0D, 0x1C0D}, {0x09, 0x0F09},
        {0x08, 0x0E08}, {' ', 0x3420}, {'1', 0x0131}, {'0', 0x0A30}, {'!', 0x0121}, {'[', 0x1B5B},
        {'@', 0x1A40}, {'/', 0x322F}, {0xB1, 0x03B1}, {0xA1, 0x31A1},
    };
    for (auto& c : cases) {
        uint16_t k = 0;
        EXPECT_TRUE(kbd_code_for_char(c.ch, &k)) << std::hex << (int)c.ch;
        EXPECT_EQ(k, c.code) << std::hex << (int)c.ch;
    }
    uint16_t k;
    EXPECT_FALSE(kbd_code_for_char(0x00, &k));
    EXPECT_FALSE(kbd_code_for_char(0xE5, &k));
}

TEST(KeyCodes, NamedKeys) {
    const struct { const char* name; uint16_t code; } cases[] = {
        {"ESC", 0x001B}, {"RETURN", 0x1C0D}, {"TAB", 0x0F09}, {"SPACE", 0x3420}, {"BS", 0x0E08},
        {"INS", 0x3800}, {"UP", 0x3A00}, {"LEFT", 0x3B00}, {"RIGHT", 0x3C00}, {"DOWN", 0x3D00},
        {"HOME", 0x3E00}, {"HELP", 0x3F00}, {"ROLLUP", 0x3600}, {"ROLLDOWN", 0x3700},
        {"F1", 0x6200}, {"F10", 0x6B00}, {"S-F1", 0x8200}, {"S-F10", 0x8B00}, {"C-F3", 0x9400},
        {"c-f10", 0x9B00}, {"esc", 0x001B},
    };
    for (auto& c : cases) {
        uint16_t k = 0;
        EXPECT_TRUE(kbd_code_by_name(c.name, &k)) << c.name;
        EXPECT_EQ(k, c.code) << c.name;
    }
    uint16_t k;
    for (const char* bad : {"F0", "F11", "X-F1", "", "F", "RETURNRETURNRETURN"})
        EXPECT_FALSE(kbd_code_by_name(bad, &k)) << bad;
    uint16_t del;
    ASSERT_TRUE(kbd_code_by_name("DEL", &del));
    EXPECT_EQ(del >> 8, 0x39);
}

TEST_F(Bios, MouseSetIsClampedToTheScreen) {
    mouse_set(700, -3, 0x7);
    EXPECT_EQ(machine().input.mouse.x, 639);
    EXPECT_EQ(machine().input.mouse.y, 0);
    EXPECT_EQ(machine().input.mouse.buttons, 3);
}

// The buzzer (port 37h, bit 3 through the bit set/reset register: 06h on,
// 07h off) wakes the front end when it switches, so that it sounds while
// the program waits for input and the front end sleeps; a write that
// changes nothing wakes nobody.
TEST_F(Bios, BuzzerSwitchingWakesTheFrontEnd) {
    struct Step {
        uint8_t out;
        uint8_t buzzer;       // on afterwards
        uint32_t counted;     // switch-ons so far
        bool wakes;
    };
    const Step steps[] = {
        {0x06, 1, 1, true},   // on
        {0x06, 1, 1, false},  // on again: no change
        {0x07, 0, 1, true},   // off (its end is heard at once too)
        {0x07, 0, 1, false},  // off again
        {0x04, 0, 1, false},  // another bit (not wired)
        {0x86, 0, 1, false},  // a mode word
        {0x06, 1, 2, true},   // on once more
    };
    uint32_t count0 = machine().input.buzzer_count;
    for (const Step& st : steps) {
        uint32_t seq = machine().session.display_seq.load();
        outp(0x37, st.out);
        EXPECT_EQ(machine().input.buzzer, st.buzzer) << std::hex << (int)st.out;
        EXPECT_EQ(machine().input.buzzer_count - count0, st.counted) << std::hex << (int)st.out;
        EXPECT_EQ(machine().session.display_seq.load() != seq, st.wakes) << std::hex << (int)st.out;
    }
}

// What a program drew is a finished frame for the front end when it polls
// an empty keyboard, not when it makes the DOS idle call: the menu's clock
// makes that one between reading the time and writing it, in the middle of
// its first screen.
TEST_F(Bios, KeyPollsFinishFramesTheIdleCallDoesNot) {
    Machine& m = machine();
    m.video.text[0] = 'A';
    m.video.frame++;
    Regs r;
    int86(0x28, r);
    EXPECT_NE(m.session.present_frame.load(), m.video.frame) << "the idle call";
    uint32_t seq = m.session.display_seq.load();
    EXPECT_EQ(poll(), 0);
    EXPECT_EQ(m.session.present_frame.load(), m.video.frame) << "the key poll";
    EXPECT_NE(m.session.display_seq.load(), seq) << "the front end woken";
    m.video.text[2] = 'B';
    m.video.frame++;
    EXPECT_EQ(int18(0x0100).bh, 0);  // a look at the buffer
    EXPECT_EQ(m.session.present_frame.load(), m.video.frame) << "the look";
}

// A front end asleep in its own loop is signalled by a finished frame (one
// step, where the futex needs a thread between); awake, or gone, it is not.
TEST_F(Bios, AFinishedFrameSignalsAFrontEndThatSleeps) {
    Machine& m = machine();
    sigset_t urg, old;
    sigemptyset(&urg);
    sigaddset(&urg, SIGURG);
    pthread_sigmask(SIG_BLOCK, &urg, &old);
    auto signalled = [&] {
        sigset_t pending;
        sigpending(&pending);
        bool got = sigismember(&pending, SIGURG);
        struct timespec none = {0, 0};
        if (got) sigtimedwait(&urg, nullptr, &none);
        return got;
    };
    struct Case { int32_t pid; uint32_t asleep; bool signalled; } cases[] = {
        {getpid(), 1, true}, {getpid(), 0, false}, {0, 1, false},
    };
    for (const Case& c : cases) {
        m.session.front_pid = c.pid;
        m.session.front_asleep = c.asleep;
        m.video.text[0] ^= 1;
        m.video.frame++;
        EXPECT_EQ(poll(), 0);
        EXPECT_EQ(signalled(), c.signalled) << "pid " << c.pid << " asleep " << c.asleep;
    }
    m.session.front_pid = 0;
    m.session.front_asleep = 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// ---- CRT and graphics calls ---------------------------------------------------------------
TEST_F(Bios, CursorAndDisplayCalls) {
    Video& v = machine().video;
    int18(0x1200);
    EXPECT_EQ(v.cursor_shown, 0);
    int18(0x1100);
    EXPECT_EQ(v.cursor_shown, 1);
    int18(0x1300, 0, 0, 4 * 160 + 9 * 2);
    EXPECT_EQ(v.cursor_offset, 4 * 160 + 18);
    int18(0x0D00);
    EXPECT_EQ(v.text_on, 0);
    int18(0x0C00);
    EXPECT_EQ(v.text_on, 1);
    int18(0x4000);
    EXPECT_EQ(v.graphics_on, 1);
    int18(0x4100);
    EXPECT_EQ(v.graphics_on, 0);
    int18(0x4200, 0, 0xC000);
    EXPECT_EQ(v.gmode_lines, 0xC0);
}

TEST_F(Bios, CrtModeSelectsTwentyOrTwentyFiveLines) {
    EXPECT_EQ(int18(0x0B00).al & 1, 0);
    EXPECT_EQ(machine().video.rows, 25);
    int18(0x0A01);
    EXPECT_EQ(int18(0x0B00).al & 1, 1);
    EXPECT_EQ(machine().video.rows, 20);
    EXPECT_EQ(peekb(0, 0x53B), 19);
    EXPECT_EQ(machine().video.tgdc.lines_per_row, 20);
    EXPECT_EQ(machine().video.tgdc.cursor_bottom, 19);
    int18(0x0A00);
    EXPECT_EQ(machine().video.rows, 25);
    EXPECT_EQ(peekb(0, 0x53B), 15);
    // without a driver the drivers' calls get no answer
    EXPECT_EQ(int18(0x0B00, 0xC0A3).al & 0x40, 0);
    EXPECT_NE(int18(0x1800, 0x5454).ax, 0x5454);
}

TEST_F(Bios, KcgAccessCall) {
    int18(0x1B01);
    EXPECT_EQ(machine().video.cg_code_access, 0);
    int18(0x1B00);
    EXPECT_EQ(machine().video.cg_code_access, 1);
}

// ---- 30-line drivers ------------------------------------------------------------------------
// The row count as a program measures it (first kind): mode bit 4 clear
// gives 25/20, else the driver's counts, and the DOS byte 0060:0113h picks.
int first_kind_rows() {
    Regs m;
    m.ah = 0x0B;
    int86(0x18, m);
    int first = 25, second = 20;
    if (m.al & 0x10) {
        Regs c;
        c.ax = 0xFF03;
        c.bl = 0;
        int86(0x18, c);
        first = c.al; second = c.ah;
        if (!(m.al & 0x20)) { first++; second++; }
    }
    return peekb(0x60, 0x113) == 0 ? second : first;
}

TEST_F(Bios, FirstKindDriver) {
    Config cfg;
    cfg.lines30 = 1;
    boot(cfg);
    EXPECT_NE(int18(0x0B00, 0xC0A3).al & 0x40, 0);
    EXPECT_EQ(first_kind_rows(), 30);
    EXPECT_EQ(machine().video.rows, 30);
    // forcing 25 lines: save, then the mode without bits 0, 4, 5
    uint8_t mode = int18(0x0B00).al;
    int18(0xFF01);
    int18((uint16_t)(0x0A00 | (mode & 0xCE)), 0xC0A3);
    EXPECT_EQ(first_kind_rows(), 25);
    EXPECT_EQ(machine().video.rows, 25);
    int18(0xFF02);                               // library stop puts the driver's state back
    EXPECT_EQ(machine().video.rows, 30);
    int18(0xFF02);                               // a second restore changes nothing
    EXPECT_EQ(machine().video.rows, 30);
    Regs set;
    set.ax = 0xFF03; set.bl = 25;
    int86(0x18, set);
    EXPECT_EQ(machine().video.rows, 25);
    set.bl = 30;
    int86(0x18, set);
    EXPECT_EQ(machine().video.rows, 30);
    pokeb(0x60, 0x113, 0);                       // console in 20-line mode: the second count
    EXPECT_EQ(first_kind_rows(), 24);
}

TEST_F(Bios, SecondKindDriver) {
    Config cfg;
    cfg.lines30 = 2;
    boot(cfg);
    EXPECT_EQ(int18(0x1800, 0x5454).ax, 0x5454);
    EXPECT_EQ(int18(0x1806).al, 30);
    EXPECT_EQ(int18(0x1806).ah, 1);              // extended mode
    // to 25 lines: the line count, then the mode call; the driver stays in
    // its extended mode, showing 25 rows
    int18(0x1800 | 25, 0x5454);
    int18(0xB100, 0x5454);
    EXPECT_EQ(machine().video.rows, 25);
    EXPECT_EQ(int18(0x1806).al, 25);
    EXPECT_EQ(int18(0x1806).ah, 1);
    // back to 30
    int18(0x1800 | 30, 0x5454);
    int18(0xB190, 0x5454);
    EXPECT_EQ(machine().video.rows, 30);
    // forcing 25 lines (leaving the extended mode) and giving back
    int18(0x180A, 0x5454);
    int18(0x1802);
    int18(0x1804);
    EXPECT_EQ(int18(0x1806).al, 25);
    EXPECT_EQ(int18(0x1806).ah, 0);
    int18(0x180B, 0x5454);
    EXPECT_EQ(int18(0x1806).al, 30);
    EXPECT_EQ(int18(0x1806).ah, 1);
    // left with 1802h, the extended mode comes back with B190h
    int18(0x1802);
    EXPECT_EQ(machine().video.rows, 25);
    int18(0xB190, 0x5454);
    EXPECT_EQ(int18(0x1806).ah, 1);
    EXPECT_EQ(machine().video.rows, 30);
    // the first kind does not answer
    EXPECT_EQ(int18(0x0B00, 0xC0A3).al & 0x40, 0);
}

// ---- calendar clock -------------------------------------------------------------------------
struct ClockCase { uint8_t rec[6]; int weekday; };

TEST_F(Bios, CalendarClockRoundTripsBcd) {
    const ClockCase cases[] = {
        {{0x96, 0x50, 0x01, 0x12, 0x34, 0x56}, 3},    // 1996-05-01 Wednesday
        {{0x00, 0x10, 0x01, 0x00, 0x00, 0x00}, 6},    // 2000-01-01 Saturday
        {{0x00, 0x20, 0x29, 0x23, 0x59, 0x59}, 2},    // 2000-02-29 Tuesday
        {{0x79, 0xC0, 0x31, 0x08, 0x05, 0x07}, 0},    // 2079-12-31 Sunday
        {{0x80, 0x10, 0x01, 0x00, 0x00, 0x00}, 2},    // 1980-01-01 Tuesday
    };
    for (const ClockCase& c : cases) {
        uint8_t in[6];
        memcpy(in, c.rec, 6);
        in[1] = (uint8_t)((in[1] & 0xF0) | 5);     // a wrong weekday is put right
        far_write(0x0050, 0, in, 6);
        Regs w;
        w.ah = 0x01; w.es = 0x0050; w.bx = 0;
        int86(0x1C, w);
        Regs r;
        r.ah = 0x00; r.es = 0x0050; r.bx = 0x10;
        int86(0x1C, r);
        uint8_t out[6];
        far_read(0x0050, 0x10, out, 6);
        EXPECT_EQ(out[0], c.rec[0]);
        EXPECT_EQ(out[1] >> 4, c.rec[1] >> 4);
        EXPECT_EQ(out[1] & 15, c.weekday);
        for (int i = 2; i < 6; i++) EXPECT_EQ(out[i], c.rec[i]) << i;
    }
}

TEST_F(Bios, CalendarClockRefusesImpossibleRecords) {
    const uint8_t good[6] = {0x96, 0x50, 0x01, 0x12, 0x00, 0x00};
    far_write(0x0050, 0, good, 6);
    Regs w;
    w.ah = 0x01; w.es = 0x0050;
    int86(0x1C, w);
    int64_t before = clock_now_us();
    const uint8_t bad[][6] = {
        {0x97, 0x20, 0x29, 0, 0, 0}, {0x96, 0xD0, 0x01, 0, 0, 0}, {0x96, 0x00, 0x01, 0, 0, 0},
        {0x96, 0x40, 0x31, 0, 0, 0}, {0x96, 0x50, 0x01, 0x24, 0, 0}, {0x96, 0x50, 0x1A, 0, 0, 0},
    };
    for (auto& b : bad) {
        far_write(0x0050, 0, b, 6);
        int86(0x1C, w);
        EXPECT_EQ(clock_now_us(), before);
    }
}

// ---- disk BIOS, work area, processor ----------------------------------------------------------
TEST_F(Bios, HeadRetraction) {
    Config cfg;
    cfg.sasi_units = 0x03;
    cfg.scsi_units = 0x04;
    boot(cfg);
    auto retract = [](uint8_t unit) { Regs r; r.ah = 0x0F; r.al = unit; int86(0x1B, r); return r.carry(); };
    EXPECT_FALSE(retract(0x80));
    EXPECT_FALSE(retract(0x81));
    EXPECT_TRUE(retract(0x82));                  // not installed
    EXPECT_FALSE(retract(0xA2));
    EXPECT_TRUE(retract(0xA0));
    EXPECT_EQ(peekb(0, 0x55D), 0x03);
    EXPECT_NE(peekw(0, 0x460 + 4 * 2), 0);
    EXPECT_EQ(peekw(0, 0x460), 0);
    cfg.retract_fail = 1;
    boot(cfg);
    EXPECT_TRUE(retract(0x80));
}

TEST_F(Bios, WorkAreaFollowsTheConfiguration) {
    const struct { uint8_t colors16, charger, gbios; uint8_t b54c, b54d, b53c; } cases[] = {
        {1, 1, 0, 0x06, 0x40, 0x80},
        {0, 1, 1, 0x02, 0x40, 0x00},
        {1, 0, 0, 0x04, 0x00, 0x80},
    };
    for (auto& c : cases) {
        Config cfg;
        cfg.colors16 = c.colors16; cfg.charger = c.charger; cfg.gbios = c.gbios;
        boot(cfg);
        EXPECT_EQ(peekb(0, 0x54C) & 0x06, c.b54c);
        EXPECT_EQ(peekb(0, 0x54D) & 0x44, c.b54d);
        EXPECT_EQ(peekb(0, 0x53C) & 0x80, c.b53c);
        EXPECT_EQ(peekb(0, 0x53B), 15);
        EXPECT_EQ(peekb(0x60, 0x113), 1);
        EXPECT_EQ(peekw(0, 0x524), 0x502);
        EXPECT_EQ(peekw(0, 0x526), 0x502);
        EXPECT_EQ(peekb(0, 0x528), 0);
    }
}

// A session's machine lives in a new memory file (or file), whose zero
// pages are written only where the machine starts with something else: it
// must start byte for byte as one made in the process's own memory, which
// is cleared whole first.
TEST(MachineStart, InAMemoryFileAsInProcessMemory) {
    Config cfg;
    cfg.colors16 = 1;
    cfg.charger = 1;
    machine_create_local(cfg);
    std::vector<uint8_t> local((const uint8_t*)&machine().cfg, (const uint8_t*)(&machine() + 1));
    char path[64];
    ASSERT_TRUE(machine_create_memory(cfg, path, sizeof path));
    const uint8_t* mapped = (const uint8_t*)&machine().cfg;
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < local.size(); i++)
        if (mapped[i] != local[i] && !differ++) first = i;
    EXPECT_EQ(differ, 0u) << "first at byte " << first << " after the header";
    // its pages all made afterwards: still the same machine
    machine_populate();
    differ = 0;
    for (size_t i = 0; i < local.size(); i++) differ += mapped[i] != local[i];
    EXPECT_EQ(differ, 0u);
    machine_detach();
    machine_create_local(Config{});
}

TEST_F(Bios, BuzzerCountsSwitchOns) {
    outp(0x37, 0x06);
    outp(0x37, 0x06);
    EXPECT_EQ(machine().input.buzzer, 1);
    outp(0x37, 0x07);
    EXPECT_EQ(machine().input.buzzer, 0);
    outp(0x37, 0x06);
    outp(0x37, 0x07);
    EXPECT_EQ(machine().input.buzzer_count, 2u);
}

// The processor test a program makes, step by step.
uint8_t probe_cpu() {
    if (cpu_flags_read() & 0x8000) {
        if (cpu_shr(1, 32) != 0) return 0x18;
        if ((cpu_aad(0x0100, 0) & 0xFF) != 0) return 0x30;
        return cpu_push_sp_same() ? 0x33 : 0x86;
    }
    if (!(cpu_flags_write_read(0x4000) & 0x4000)) return 0x28;
    return (cpu_eflags_write_read(0x40000) & 0x40000) ? 0x48 : 0x38;
}

TEST_F(Bios, ProcessorProbesTellTheConfiguredKind) {
    for (uint8_t kind : {0x86, 0x18, 0x30, 0x33, 0x28, 0x38, 0x48}) {
        Config cfg;
        cfg.cpu = kind;
        boot(cfg);
        EXPECT_EQ(probe_cpu(), kind) << std::hex << (int)kind;
    }
}

}  // namespace
