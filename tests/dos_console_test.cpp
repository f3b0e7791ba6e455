// The console device: text into VRAM at the DOS cursor, escape sequences,
// the function-key row, scrolling; console input through the BIOS key
// buffer and the cursor keys' definitions; INT DCh and INT 2Fh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "bios/keyboard.h"
#include "machine/machine.h"
#include "platform/hw.h"
#include "support/temp_drive.h"

using namespace pc98;
using testsupport::TempDrive;
using testsupport::TempDriveOptions;

namespace {

uint16_t cell(int row, int col) { return peekw(0xA000, (uint16_t)(row * 160 + col * 2)); }
uint8_t attr(int row, int col) { return peekb(0xA200, (uint16_t)(row * 160 + col * 2)); }
int cur_row() { return peekb(0x60, 0x110); }
int cur_col() { return peekb(0x60, 0x11C); }

std::string row_text(int row, int from = 0, int n = 80) {
    std::string s;
    for (int c = from; c < from + n; c++) s += (char)(cell(row, c) & 0xFF);
    return s;
}

// Prints through INT 21h AH=09h, the way the system sends its sequences.
void print(const std::string& s) {
    uint16_t off = near_alloc((uint16_t)(s.size() + 1));
    far_write(data_seg(), off, s.c_str(), s.size());
    pokeb(data_seg(), (uint16_t)(off + s.size()), '$');
    Regs r;
    r.ah = 0x09;
    r.ds = data_seg();
    r.dx = off;
    int86(0x21, r);
    near_free(off);
}

class DosConsole : public ::testing::Test {
protected:
    TempDrive d;
    void SetUp() override { print("\x1b[2J"); }
};

}  // namespace

TEST_F(DosConsole, TextGoesToTheCursorInTheConsoleAttribute) {
    print("AB\r\nC");
    EXPECT_EQ(cell(0, 0), 'A');
    EXPECT_EQ(cell(0, 1), 'B');
    EXPECT_EQ(cell(1, 0), 'C');
    EXPECT_EQ(attr(1, 0), 0xE1);
    EXPECT_EQ(cur_row(), 1);
    EXPECT_EQ(cur_col(), 1);
    EXPECT_EQ(machine().video.cursor_offset, 1 * 160 + 1 * 2) << "the CRT cursor follows";
    // Handle 1 and INT 29h write to the same place.
    Regs r;
    r.al = 'D';
    int86(0x29, r);
    EXPECT_EQ(cell(1, 1), 'D');
    EXPECT_EQ(dos_write(1, "E\bF", 3), 3);
    EXPECT_EQ(cell(1, 2), 'F') << "BS moves back";
}

TEST_F(DosConsole, EscapeSequencesChangeVramAndTheCursor) {
    struct Case {
        const char* text;
        int row, col;            // a cell to look at
        uint16_t code;
        uint8_t attribute;
        int cur_row, cur_col;    // cursor after
    } cases[] = {
        {"\x1b[31mR", 0, 0, 'R', 0x41, 0, 1},            // red
        {"\x1b[32mG", 0, 0, 'G', 0x81, 0, 1},            // green
        {"\x1b[33mY", 0, 0, 'Y', 0xC1, 0, 1},            // yellow: red and green
        {"\x1b[34mB", 0, 0, 'B', 0x21, 0, 1},            // blue
        {"\x1b[35mM", 0, 0, 'M', 0x61, 0, 1},            // magenta
        {"\x1b[36mC", 0, 0, 'C', 0xA1, 0, 1},            // cyan
        {"\x1b[30mK", 0, 0, 'K', 0x01, 0, 1},            // black
        {"\x1b[7;34mX", 0, 0, 'X', 0x25, 0, 1},          // reverse blue
        {"\x1b[4mU\x1b[m", 0, 0, 'U', 0xE9, 0, 1},       // underline
        {"\x1b[5mL\x1b[0m", 0, 0, 'L', 0xE3, 0, 1},      // blink
        {"\x1b[8mS", 0, 0, 'S', 0xE0, 0, 1},             // secret
        {"\x1b[35m\x1b[mN", 0, 0, 'N', 0xE1, 0, 1},      // reset
        {"\x1b[5;10HZ", 4, 9, 'Z', 0xE1, 4, 10},
        {"\x1b[3;4fQ", 2, 3, 'Q', 0xE1, 2, 4},
        {"\x1b[HH", 0, 0, 'H', 0xE1, 0, 1},
        {"\x1b=%(P", 5, 8, 'P', 0xE1, 5, 9},             // ESC = row col, +20h each
        {"\x1b[10;10H\x1b[2A\x1b[3D*", 7, 6, '*', 0xE1, 7, 7},
        {"ABC\x1b[2D\x1b[K", 0, 1, ' ', 0xE1, 0, 1},     // erased to the end of the line
        {"ABC\x1b[2J", 0, 0, ' ', 0xE1, 0, 0},           // cleared, cursor home
        {"\x88\x9f", 0, 0, 0x2110, 0xE1, 0, 2},          // a kanji: JIS 3021h over two cells
        {"\x88\x9f", 0, 1, 0xA110, 0xE1, 0, 2},
        {"\x85\x40", 0, 0, 0x2109, 0xE1, 0, 1},          // the half-width rows take one cell
        {"\x1b[80C\x88\x9f", 1, 0, 0x2110, 0xE1, 1, 2},  // no split at the last column
        {"\x1b[s\x1b[9;9H\x1b[u!", 0, 0, '!', 0xE1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        print("\x1b[2J\x1b[m");
        print(c.text);
        EXPECT_EQ(cell(c.row, c.col), c.code);
        EXPECT_EQ(attr(c.row, c.col), c.attribute);
        EXPECT_EQ(cur_row(), c.cur_row);
        EXPECT_EQ(cur_col(), c.cur_col);
    }
    // A sequence split over two calls still works.
    print("\x1b[2J\x1b[1");
    print("2;5HW");
    EXPECT_EQ(cell(11, 4), 'W');
}

TEST_F(DosConsole, FunctionKeyRowShowsOnTheLastRowWhileOn) {
    EXPECT_EQ(row_text(24, 4, 2), "C1");
    EXPECT_EQ(attr(24, 4) & 0x04, 0x04) << "labels in reverse";
    EXPECT_EQ(row_text(24, 42, 4), "VOID");
    EXPECT_EQ(peekb(0x60, 0x111), 1);
    print("\x1b[>1h");
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    EXPECT_EQ(attr(24, 4), 0xE1);
    EXPECT_EQ(peekb(0x60, 0x111), 0);
    EXPECT_EQ(machine().dos.con_fkey_row, 0);
    // Without the row, text reaches the last row; showing it again scrolls.
    print("\x1b[25;1HBOTTOM");
    EXPECT_EQ(row_text(24, 0, 6), "BOTTOM");
    print("\x1b[>1l");
    EXPECT_EQ(row_text(24, 4, 2), "C1");
    EXPECT_EQ(row_text(23, 0, 6), "BOTTOM");
    EXPECT_EQ(cur_row(), 23);
}

TEST_F(DosConsole, ScrollingKeepsTheFunctionKeyRow) {
    print("FIRST\r\n\x1b[24;1HLAST");
    EXPECT_EQ(cur_row(), 23);
    print("\r\nNEXT");
    EXPECT_EQ(row_text(22, 0, 4), "LAST");
    EXPECT_EQ(row_text(23, 0, 4), "NEXT");
    EXPECT_EQ(row_text(0, 0, 5), std::string(5, ' ')) << "FIRST was on row 1 and went up";
    EXPECT_EQ(row_text(24, 4, 2), "C1");
    // A long line wraps at column 80.
    print("\x1b[2J");
    print(std::string(85, 'x'));
    EXPECT_EQ(cur_row(), 1);
    EXPECT_EQ(cur_col(), 5);
}

TEST_F(DosConsole, LineModesTwentyAndTwentyFive) {
    print("\x1b[>3h");
    EXPECT_EQ(machine().video.rows, 20);
    EXPECT_EQ(peekb(0x60, 0x113), 0);
    EXPECT_EQ(row_text(19, 4, 2), "C1") << "the label row is the last of 20";
    print("\x1b[30;1HX");
    EXPECT_EQ(cur_row(), 18) << "the cursor stays above the label row";
    print("\x1b[>3l");
    EXPECT_EQ(machine().video.rows, 25);
    EXPECT_EQ(peekb(0x60, 0x113), 1);
    EXPECT_EQ(row_text(24, 4, 2), "C1");
}

TEST_F(DosConsole, RedefinedCursorKeysReachConsoleInput) {
    // The definition of the up key becomes "UP", of down the empty one.
    uint16_t area = near_alloc(6);
    const uint8_t up[6] = {'U', 'P', 0, 0, 0, 0}, none[6] = {0};
    auto set = [&](uint16_t key, const uint8_t* def) {
        far_write(data_seg(), area, def, 6);
        Regs r;
        r.cl = 0x0D;
        r.ax = key;
        r.ds = data_seg();
        r.dx = area;
        int86(0xDC, r);
    };
    set(0x19, up);
    set(0x1C, none);
    Regs g;
    g.cl = 0x0C;
    g.ax = 0x1A;  // left: the DOS default
    g.ds = data_seg();
    g.dx = area;
    int86(0xDC, g);
    EXPECT_EQ(peekb(data_seg(), area), 0x08);
    near_free(area);

    for (uint16_t k : {0x3A00, 0x3D00, 0x1E61, 0x3B00, 0x3C00}) kbd_press(k);  // up, down, a, left, right
    std::string got;
    for (int i = 0; i < 5; i++) {
        Regs r;
        r.ah = 0x07;
        int86(0x21, r);
        got += (char)r.al;
    }
    EXPECT_EQ(got, std::string("UPa\x08\x0C"));
    Regs poll;
    poll.ah = 0x06;
    poll.dl = 0xFF;
    int86(0x21, poll);
    EXPECT_TRUE(poll.flags & FLAG_ZERO) << "nothing waiting";
    kbd_press(0x1E61);
    Regs st;
    st.ah = 0x0B;
    int86(0x21, st);
    EXPECT_EQ(st.al, 0xFF);
    poll.ah = 0x06;
    poll.dl = 0xFF;
    int86(0x21, poll);
    EXPECT_FALSE(poll.flags & FLAG_ZERO);
    EXPECT_EQ(poll.al, 'a');
}

TEST_F(DosConsole, BufferedLineInputEchoesAndEdits) {
    for (uint16_t k : {0x1E61, 0x3062, 0x0E08, 0x2E63, 0x1C0D}) kbd_press(k);  // a b BS c RETURN
    uint16_t buf = near_alloc(16);
    pokeb(data_seg(), buf, 10);
    Regs r;
    r.ah = 0x0A;
    r.ds = data_seg();
    r.dx = buf;
    int86(0x21, r);
    EXPECT_EQ(peekb(data_seg(), (uint16_t)(buf + 1)), 2);
    EXPECT_EQ(peekb(data_seg(), (uint16_t)(buf + 2)), 'a');
    EXPECT_EQ(peekb(data_seg(), (uint16_t)(buf + 3)), 'c');
    EXPECT_EQ(peekb(data_seg(), (uint16_t)(buf + 4)), 0x0D);
    EXPECT_EQ(row_text(0, 0, 3), "ac ");
    near_free(buf);
}

// One look at the console's input that finds nothing (a program taking
// what was typed ahead before it ends) is answered at once; a program that
// looks again and again is idle there and sleeps to the idle tick.
TEST_F(DosConsole, OneEmptyLookIsAnsweredAtOnceLookingAgainSleeps) {
    machine().clock.mode = CLOCK_REAL;
    auto look = [](uint8_t ah) {
        Regs r;
        r.ah = ah;
        r.dl = 0xFF;
        int86(0x21, r);
        return r;
    };
    const struct { const char* name; uint8_t ah; } cases[] = {{"06h", 0x06}, {"0Bh", 0x0B}};
    for (const auto& c : cases) {
        // (A busy host may hold the process up once: the quick answer
        // counts when one of three tries gets it.)
        int64_t took = 0;
        Regs r;
        for (int tries = 0; tries < 3; tries++) {
            machine_idle();                          // the program waited elsewhere before,
            process().idle_first_us -= 1000000;      // and its first moments are over
            print("x");
            int64_t t0 = clock_now_us();
            r = look(c.ah);
            took = clock_now_us() - t0;
            if (took < 40000) break;
        }
        EXPECT_LT(took, 40000) << c.name;
        EXPECT_EQ(r.al, 0) << c.name;
        EXPECT_EQ(machine().session.present_frame.load(), machine().video.frame) << c.name << ": shown";
        int64_t t0 = clock_now_us();
        look(c.ah);
        look(c.ah);
        EXPECT_GE(clock_now_us() - t0, 100000) << c.name << ": looking again and again";
    }
    EXPECT_NE(look(0x06).flags & FLAG_ZERO, 0);
}

// Simulated time held by a script just short of a poll's idle step (as a
// program that ran before leaves it): line input that finds no key must
// still take the keys typed after, more of them than the key buffer holds,
// without time being given. A poll never waits for time itself.
TEST_F(DosConsole, LineInputTakesALongLineTypedWhileTimeIsHeld) {
    const std::string typed = "PALETTE >C:\\PAL.TXT";
    Clock& clk = machine().clock;
    clk.mode = CLOCK_SIM;
    __atomic_store_n(&clk.sim_limit_us, clock_now_us() + 825, __ATOMIC_SEQ_CST);
    std::atomic<bool> stuck{false};
    std::thread typist([&] {
        std::string keys = typed + "\r";
        for (char ch : keys) {
            uint16_t k = 0;
            ASSERT_TRUE(kbd_code_for_char((uint8_t)ch, &k));
            // One key at a time, waiting for room, as the script engine does.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (kbd_buffer_count() >= 15) {
                if (std::chrono::steady_clock::now() > until) {
                    stuck = true;
                    __atomic_store_n(&clk.sim_limit_us, 0, __ATOMIC_SEQ_CST);  // let the reader go
                    input_notify();
                    until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            kbd_press(k);
            kbd_release((uint8_t)(k >> 8));
        }
    });
    uint16_t buf = near_alloc(64);
    pokeb(data_seg(), buf, 60);
    Regs r;
    r.ah = 0x0A;
    r.ds = data_seg();
    r.dx = buf;
    int86(0x21, r);
    typist.join();
    __atomic_store_n(&clk.sim_limit_us, 0, __ATOMIC_SEQ_CST);
    EXPECT_FALSE(stuck) << "the typist found no room: input stopped while time was held";
    std::string got;
    for (int i = 0; i < peekb(data_seg(), (uint16_t)(buf + 1)); i++) got += (char)peekb(data_seg(), (uint16_t)(buf + 2 + i));
    EXPECT_EQ(got, typed);
    near_free(buf);
}

TEST(DosExtensions, VersionValueAndCdRomCheck) {
    TempDriveOptions o;
    o.cfg.dos_version = 0x1234;
    o.cfg.cdrom_drives = 1u << 16;  // Q:
    TempDrive d(o);
    Regs v;
    v.cl = 0x12;
    int86(0xDC, v);
    EXPECT_EQ(v.ax, 0x1234);
    struct Case { uint16_t drive; bool cd; } cases[] = {{16, true}, {2, false}, {25, false}};
    for (const Case& c : cases) {
        Regs r;
        r.ax = 0x150B;
        r.cx = c.drive;
        int86(0x2F, r);
        EXPECT_EQ(r.bx, 0xADAD);
        EXPECT_EQ(r.ax != 0, c.cd) << c.drive;
    }
}

TEST(DosExtensions, NoCdRomExtensionWithoutCdRomDrives) {
    TempDrive e;
    Regs r;
    r.ax = 0x150B;
    r.cx = 2;
    int86(0x2F, r);
    EXPECT_NE(r.bx, 0xADAD);
}
