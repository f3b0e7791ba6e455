// The terminal front end on a pseudo-terminal: keys and mouse from escape
// sequences, the screen as UTF-8 with only changed cells rewritten, the
// hand-over to host programs, the size check and hang-up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "bios/keyboard.h"
#include "display/display_waker.h"
#include "display/frontend.h"
#include "display/tty_picture.h"
#include "machine/machine.h"
#include "platform/hw.h"
#include "support/kitty_decode.h"

using namespace pc98;
using namespace std::chrono_literals;

namespace {

class DisplayTty : public ::testing::Test {
protected:
    void SetUp() override {
        // a UTF-8 xterm with direct colour
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("NO_COLOR");
        machine_create_local(Config{});
        Video& v = machine().video;
        for (int i = 0; i < 4000; i += 2) {
            v.text[i] = 0x20, v.text[i + 1] = 0;
            v.text[0x2000 + i] = 0xE1;
        }
        v.rows = 25;
        v.text_on = 1;
        v.graphics_on = 0;
        v.cursor_shown = 0;
        put(0, 0, "Hello", 0xE1);
        struct winsize ws = {};
        ws.ws_row = 30, ws.ws_col = 100;
        int mfd = -1;
        if (openpty(&mfd, &slave_, nullptr, nullptr, &ws) != 0) GTEST_SKIP() << "no pseudo-terminals here";
        master_ = mfd;
        drain_ = std::thread([this] { drain(); });
    }
    void start(int frames = 0, const char* first = "Hello", int blocks = -1) {
        FrontOptions opt;
        opt.frames = frames;
        opt.blocks = blocks;
        front_ = std::thread([this, opt] { rc_ = tty_run_on(slave_, slave_, opt, [this] { return stop_.load(); }); });
        ASSERT_TRUE(wait_output(first)) << "first picture";
    }
    void TearDown() override {
        stop_ = true;
        if (front_.joinable()) front_.join();
        done_ = true;
        if (drain_.joinable()) drain_.join();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    void put(int col, int row, const char* s, uint8_t attr) {
        Video& v = machine().video;
        for (; *s; s++, col++) {
            int o = (row * 80 + col) * 2;
            v.text[o] = (uint8_t)*s, v.text[o + 1] = 0, v.text[0x2000 + o] = attr;
        }
        v.frame++;
    }

    void drain() {
        char buf[8192];
        while (!done_) {
            int fd = master_;
            if (fd < 0) break;
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            std::lock_guard<std::mutex> lk(mu_);
            out_.append(buf, (size_t)n);
        }
    }
    size_t mark() {
        std::lock_guard<std::mutex> lk(mu_);
        return out_.size();
    }
    std::string since(size_t m) {
        std::lock_guard<std::mutex> lk(mu_);
        return out_.substr(m);
    }
    bool wait_output(const std::string& needle, size_t from = 0, int ms = 3000) {
        for (int i = 0; i < ms / 5; i++) {
            {
                std::lock_guard<std::mutex> lk(mu_);
                if (out_.find(needle, from) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    void type(const std::string& s) { ASSERT_EQ(write(master_, s.data(), s.size()), (ssize_t)s.size()); }
    // The next key of the BIOS buffer and the shift byte when it came.
    bool next_key(uint16_t* k, uint8_t* shift = nullptr, int ms = 2000) {
        for (int i = 0; i < ms; i++) {
            uint8_t sh = kbd_shift_get();
            if (kbd_buffer_get(k, true)) {
                if (shift) *shift = sh;
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    template <class F>
    bool eventually(F f, int ms = 2000) {
        for (int i = 0; i < ms; i++) {
            if (f()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::atomic<int> master_{-1};
    int slave_ = -1;
    std::thread front_, drain_;
    std::atomic<bool> stop_{false}, done_{false};
    std::atomic<int> rc_{-1};
    std::mutex mu_;
    std::string out_;
};

// The display waker (both front ends) turns the session's display word
// into a byte on its pipe: a finished frame, a buzzer switch or a hand-over
// step wakes the front end's poll. It sleeps with no timeout of its own, so
// its end must wake it.
TEST_F(DisplayTty, DisplayWakerTurnsWakesIntoBytesAndEndsAtOnce) {
    auto readable = [](int fd, int ms) {
        struct pollfd p = {fd, POLLIN, 0};
        return poll(&p, 1, ms) == 1;
    };
    auto t0 = std::chrono::steady_clock::now();
    {
        DisplayWaker w;
        ASSERT_GE(w.fd(), 0);
        EXPECT_FALSE(readable(w.fd(), 50)) << "nothing to tell yet";
        display_wake();
        EXPECT_TRUE(readable(w.fd(), 2000)) << "a wake";
        w.drain();
        EXPECT_FALSE(readable(w.fd(), 50)) << "drained";
        for (int i = 0; i < 3; i++) display_wake();
        EXPECT_TRUE(readable(w.fd(), 2000)) << "several wakes";
        w.drain();
        outp(0x37, 0x06);                        // the buzzer on
        EXPECT_TRUE(readable(w.fd(), 2000)) << "the buzzer";
        outp(0x37, 0x07);
        t0 = std::chrono::steady_clock::now();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900)) << "its end waits for nothing";
}

TEST_F(DisplayTty, KeysFromEscapeSequences) {
    start();
    struct Case {
        const char* bytes;
        uint16_t code;
        uint8_t shift;
    } cases[] = {
        {"\x1bOP", 0x6200, 0},           {"\x1b[21~", 0x6B00, 0},       {"\x1b[1;2P", 0x8200, 0x01},
        {"\x1b[15;2~", 0x8600, 0x01},    {"\x1b[1;5R", 0x9400, 0x10},   {"\x1b[21;5~", 0x9B00, 0x10},
        {"\x1b[A", 0x3A00, 0},           {"\x1b[B", 0x3D00, 0},         {"\x1bOD", 0x3B00, 0},
        {"\x1b[1;2C", 0x3C00, 0x01},     {"\x1b[H", 0x3E00, 0},         {"\x1b[F", 0x3F00, 0},
        {"\x1b[23~", 0x3F00, 0},         {"\x1b[5~", 0x3600, 0},        {"\x1b[6~", 0x3700, 0},
        {"\x1b[2~", 0x3800, 0},          {"\x1b[3~", 0x397F, 0},        {"\r", 0x1C0D, 0},
        {"\t", 0x0F09, 0},               {"\x7f", 0x0E08, 0},           {"\x01", 0x1D01, 0x10},
        {"w", 0x1177, 0},                {"W", 0x1157, 0x01},           {"1", 0x0131, 0},
        {" ", 0x3420, 0},                {"\xef\xbe\x9d", 0x15DD, 0},   {"\x1b", 0x001B, 0},
    };
    for (const Case& c : cases) {
        type(c.bytes);
        uint16_t k = 0;
        uint8_t sh = 0xFF;
        ASSERT_TRUE(next_key(&k, &sh)) << "no key for " << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(k, c.code) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(sh, c.shift) << testing::PrintToString(std::string(c.bytes));
        EXPECT_TRUE(eventually([] { return kbd_shift_get() == 0; })) << "the shift byte goes back";
    }
    // F12 toggles the kana lock: letters then give their katakana.
    type("\x1b[24~");
    EXPECT_TRUE(eventually([] { return kbd_shift_get() == SHIFT_KANA; }));
    type("y");
    uint16_t k = 0;
    ASSERT_TRUE(next_key(&k));
    EXPECT_EQ(k, 0x15DD);
    type("\x1b[24~");
    EXPECT_TRUE(eventually([] { return kbd_shift_get() == 0; }));
    // Several keys in one read all arrive, in order.
    type("ab\x1b[A");
    const uint16_t want[] = {0x1D61, 0x2D62, 0x3A00};
    for (uint16_t w : want) {
        ASSERT_TRUE(next_key(&k));
        EXPECT_EQ(k, w);
    }
}

TEST_F(DisplayTty, KittyProtocolKeepsShiftByteCurrent) {
    start();
    size_t m0 = mark();
    type("\x1b[?1u");  // the terminal answers the query
    ASSERT_TRUE(wait_output("\x1b[>31u", m0)) << "enhanced key reports switched on";
    type("\x1b[57441;2u");  // left SHIFT down alone
    EXPECT_TRUE(eventually([] { return kbd_shift_get() == SHIFT_SHIFT; }));
    type("\x1b[97;2;65u");  // A with SHIFT, text "A"
    uint16_t k = 0;
    ASSERT_TRUE(next_key(&k));
    EXPECT_EQ(k, 0x1D41);
    EXPECT_EQ(kbd_shift_get(), SHIFT_SHIFT) << "still held";
    type("\x1b[97;2:3u");
    EXPECT_TRUE(eventually([] { return machine().input.last_scan == 0x9D; })) << "release of the A key";
    type("\x1b[57441;1:3u");
    EXPECT_TRUE(eventually([] { return kbd_shift_get() == 0; }));
    type("\x1b[57442;5u\x1b[1;5P");  // CTRL held, then f.1
    ASSERT_TRUE(next_key(&k));
    EXPECT_EQ(k, 0x9200);
    EXPECT_EQ(kbd_shift_get(), SHIFT_CTRL);
    type("\x1b[57442;1:3u");
    EXPECT_TRUE(eventually([] { return kbd_shift_get() == 0; }));
    EXPECT_EQ(kbd_buffer_count(), 0) << "modifier keys alone give no key";
}

TEST_F(DisplayTty, MouseReports) {
    start();
    // the 80x25 picture centred in the 100x30 terminal: columns 11-90, rows 3-27
    const Mouse& ms = machine().input.mouse;
    type("\x1b[<0;21;8M");
    EXPECT_TRUE(eventually([&] { return ms.buttons == 1; }));
    EXPECT_EQ(ms.x, 84);  // centre of text column 11, row 6
    EXPECT_EQ(ms.y, 88);
    type("\x1b[<35;90;27M");  // motion without buttons? keeps the left button until released
    EXPECT_TRUE(eventually([&] { return ms.x == 636 && ms.y == 392; }));
    type("\x1b[<0;90;27m");
    EXPECT_TRUE(eventually([&] { return ms.buttons == 0; }));
    type("\x1b[<2;11;3M");
    EXPECT_TRUE(eventually([&] { return ms.buttons == 2 && ms.x == 4 && ms.y == 8; }));
    type("\x1b[<0;1;1M");  // outside the picture: its nearest edge
    EXPECT_TRUE(eventually([&] { return ms.x == 0 && ms.y == 0; }));
}

TEST_F(DisplayTty, ScreenAsTextOnlyChangedCellsRewritten) {
    Video& v = machine().video;
    // 日 and a box corner
    v.text[(1 * 80 + 4) * 2] = 0x46 - 0x20, v.text[(1 * 80 + 4) * 2 + 1] = 0x7C;
    v.text[(1 * 80 + 5) * 2] = 0x46 - 0x20, v.text[(1 * 80 + 5) * 2 + 1] = 0x7C | 0x80;
    v.text[(2 * 80) * 2] = 0x98;
    start(0);
    EXPECT_TRUE(wait_output("日"));
    EXPECT_TRUE(wait_output("\xe2\x94\x8c"));  // ┌
    std::this_thread::sleep_for(300ms);
    size_t m0 = mark();
    put(70, 1, "12:34:56", 0xE1);
    ASSERT_TRUE(wait_output("12:34:56", m0));
    std::this_thread::sleep_for(200ms);
    std::string delta = since(m0);
    EXPECT_LT(delta.size(), 120u) << testing::PrintToString(delta);
    // one digit changes: only it is written
    m0 = mark();
    put(77, 1, "7", 0xE1);
    ASSERT_TRUE(wait_output("7", m0));
    std::this_thread::sleep_for(200ms);
    delta = since(m0);
    EXPECT_LT(delta.size(), 40u) << testing::PrintToString(delta);
    // nothing changes: nothing is written
    std::this_thread::sleep_for(100ms);
    m0 = mark();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(since(m0), "");
}

// A program drawing its screen without waiting for a key in between (a
// row of characters put one by one over 70 ms, longer than the front end's
// tick, the picture changing all the while) is shown when it rests, whole:
// the row goes out in one piece, never a part of it first (it is drawn
// from the right, so a part shown first would not join the rest). (A pass in
// which the drawing itself stopped for a moment, as on a busy host, tells
// nothing and is tried again.) The same when the program finished a frame
// just before (it polled the keyboard) and draws on at once, as a program
// does in its first pass.
TEST_F(DisplayTty, ScreenBeingDrawnIsShownWhenItRests) {
    start(0);
    std::this_thread::sleep_for(300ms);
    const std::string chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    auto finished = [] {  // what a key poll does
        Machine& m = machine();
        m.session.present_frame.store(m.video.frame);
        display_wake();
    };
    int judged = 0, pass = 0;
    for (bool frames : {false, true}) {  // (the tick's passes first: frames put the tick aside a while)
        for (int tries = 0, ok = 0; tries < 6 && ok < 2; tries++, pass++) {
            std::string row = chars.substr(pass, 45);
            size_t m0 = mark();
            if (frames) finished();
            using clock = std::chrono::steady_clock;
            auto last = clock::now();
            bool stopped = false;
            for (int i = 44; i >= 0; i--) {
                put(10 + i, 3 + pass, row.substr((size_t)i, 1).c_str(), 0xE1);
                auto until = clock::now() + 1500us;
                for (auto t = clock::now(); t < until; t = clock::now()) {
                    if (t - last > 1000us) stopped = true;
                    last = t;
                    machine().video.frame++;  // (a drawing program's writes move it all the time)
                }
            }
            if (frames) finished();
            std::this_thread::sleep_for(300ms);  // (shown by now)
            if (stopped) continue;
            judged++, ok++;
            EXPECT_NE(since(m0).find(row), std::string::npos)
                << "pass " << pass << (frames ? " (frames)" : "") << ": " << testing::PrintToString(since(m0));
        }
    }
    if (judged == 0) GTEST_SKIP() << "the drawing never ran without a stop on this host";
}

TEST_F(DisplayTty, OneCellFramesOption) {
    Video& v = machine().video;
    const uint8_t codes[] = {0x98, 0x95, 0x99, 0x96};
    for (int i = 0; i < 4; i++) v.text[(3 * 80 + 10 + i) * 2] = codes[i];
    start(1);
    EXPECT_TRUE(wait_output("+-+|"));
}

TEST_F(DisplayTty, HandOverToHostProgram) {
    start();
    Session& s = machine().session;
    size_t m0 = mark();
    s.handoff = 1;
    ASSERT_TRUE(eventually([&] { return s.handoff_ack.load() == 1; }));
    EXPECT_TRUE(wait_output("\x1b[?1049l", m0)) << "left the alternate screen";
    struct termios t;
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON) << "the terminal is back in its own mode";
    // What the user types now is the host program's.
    type("x\n");
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(kbd_buffer_count(), 0);
    char junk[16];
    EXPECT_GT(read(slave_, junk, sizeof junk), 0) << "the host program reads it";
    m0 = mark();
    s.handoff = 2;
    ASSERT_TRUE(eventually([&] { return s.handoff_ack.load() == 2; }));
    EXPECT_TRUE(wait_output("\x1b[?1049h", m0));
    EXPECT_TRUE(wait_output("Hello", m0)) << "full redraw";
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    EXPECT_FALSE(t.c_lflag & ICANON);
    type("\r");
    uint16_t k;
    ASSERT_TRUE(next_key(&k));
    EXPECT_EQ(k, 0x1C0D);
}

TEST_F(DisplayTty, SaysWhenTheTerminalIsTooSmall) {
    start();
    size_t m0 = mark();
    struct winsize ws = {};
    ws.ws_row = 20, ws.ws_col = 70;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    EXPECT_TRUE(wait_output("needs at least 80x25", m0));
    m0 = mark();
    ws.ws_row = 25, ws.ws_col = 80;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    EXPECT_TRUE(wait_output("Hello", m0)) << "redrawn at the new size";
}

// The raw bytes follow the terminal: 256 colours where terminfo says so and
// COLORTERM does not say more, no colour under NO_COLOR (highlights in
// reverse video), only ASCII in the C locale.
TEST_F(DisplayTty, OutputFollowsTheTerminalsDescription) {
    Video& v = machine().video;
    v.text[(2 * 80) * 2] = 0x98;                                            // ┌
    v.text[(2 * 80 + 2) * 2] = 0x46 - 0x20, v.text[(2 * 80 + 2) * 2 + 1] = 0x7C;  // 日
    v.text[(2 * 80 + 3) * 2] = 0x46 - 0x20, v.text[(2 * 80 + 3) * 2 + 1] = 0xFC;
    put(0, 3, "Lit", 0xE5);  // reverse
    v.graphics_on = 1;
    memset(v.planes[0][PLANE_BLUE] + 80 * 200, 0xF0, 80 * 40);
    struct Case {
        const char* name;
        const char* colorterm;
        const char* no_color;
        const char* locale;
    } cases[] = {
        {"256", nullptr, nullptr, "C.UTF-8"},
        {"no colour", "truecolor", "1", "C.UTF-8"},
        {"ascii", "truecolor", nullptr, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.colorterm) setenv("COLORTERM", c.colorterm, 1); else unsetenv("COLORTERM");
        if (c.no_color) setenv("NO_COLOR", c.no_color, 1); else unsetenv("NO_COLOR");
        setenv("LC_ALL", c.locale, 1);
        size_t m0 = mark();
        stop_ = false;
        start();
        ASSERT_TRUE(wait_output("Lit", m0));
        stop_ = true;
        front_.join();
        std::string out = since(m0);
        if (!strcmp(c.name, "256")) {
            EXPECT_EQ(out.find("8;2;"), std::string::npos) << "no 24-bit colour";
            EXPECT_NE(out.find("38;5;"), std::string::npos);
            EXPECT_NE(out.find("\xe6\x97\xa5"), std::string::npos);
            EXPECT_NE(out.find("\xe2\x94\x8c"), std::string::npos);
        } else if (!strcmp(c.name, "no colour")) {
            EXPECT_EQ(out.find("8;2;"), std::string::npos);
            EXPECT_EQ(out.find("8;5;"), std::string::npos);
            for (const char* sgr : {"[3", "[4", ";3", ";4", "[9", ";9", "[10", ";10"})
                for (size_t i = out.find(sgr); i != std::string::npos; i = out.find(sgr, i + 1)) {
                    size_t e = out.find_first_not_of("0123456789;", i + 1);
                    ASSERT_NE(e, std::string::npos);
                    EXPECT_NE(out[e], 'm') << "a colour: " << testing::PrintToString(out.substr(i, e - i + 1));
                }
            EXPECT_NE(out.find("\x1b[7mLit"), std::string::npos) << "the highlight in reverse video";
        } else {
            for (unsigned char ch : out) ASSERT_LT(ch, 0x80) << "only ASCII";
            EXPECT_NE(out.find("+ ??"), std::string::npos);
        }
    }
}

// A terminal that answers the graphics protocol's query gets the graphics as
// an image under the text: decoded, the tiles are the graphics layer; the
// text stays characters on the terminal's own background. One that answers
// only the device attributes (or an error) gets block characters. --blocks
// image sends the image unasked; a block kind never asks, nor does the
// front end on the Linux console (which would print the query).
TEST_F(DisplayTty, GraphicsAsAnImageWhereTheTerminalTakesIt) {
    Video& v = machine().video;
    v.graphics_on = 1;
    memset(v.planes[0][PLANE_BLUE] + 80 * 200, 0xF0, 80 * 40);
    memset(v.planes[0][PLANE_GREEN] + 80 * 220, 0x3C, 80 * 10);
    const std::string query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    struct Case {
        const char* name;
        const char* term;
        int blocks;
        const char* answer;
        bool asks, image;
    } cases[] = {
        {"kitty", "xterm-kitty", -1, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, true},
        {"attributes only", "xterm-256color", -1, "\x1b[?62;22c", true, false},
        {"an error", "xterm-256color", -1, "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;22c", true, false},
        {"forced", "xterm-256color", BLOCKS_IMAGE, "", false, true},
        {"blocks", "xterm-256color", BLOCKS_QUADRANT, "\x1b_Gi=31;OK\x1b\\", false, false},
        {"the Linux console", "linux", -1, "\x1b[?6c", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("TERM", c.term, 1);
        size_t m0 = mark();
        stop_ = false;
        start(0, "Hello", c.blocks);
        if (c.asks) {
            ASSERT_TRUE(wait_output(query, m0));
        }
        type(c.answer);
        // a change after the answer: once it shows, what the answer did has
        // been done
        char word[16];
        memset(word, 'Q' + n++, 5);  // all its cells new
        word[5] = 0;
        put(10, 10, word, 0xE1);
        ASSERT_TRUE(wait_output(word, m0));
        if (c.image) {
            ASSERT_TRUE(wait_output("\x1b_Ga=T", m0));
        }
        stop_ = true;
        front_.join();
        ASSERT_TRUE(wait_output("\x1b[?25h", m0)) << "all read, to the cursor shown at the end";
        std::string out = since(m0);
        EXPECT_EQ(out.find(query) != std::string::npos, c.asks);
        EXPECT_EQ(out.find("\x1b_Ga=T") != std::string::npos, c.image);
        if (!c.image) continue;
        // the 100 x 30 terminal: the picture at column 10, row 2
        kittytest::Stream st = kittytest::read_stream(out.substr(out.find("\x1b_Ga=T") - 10));
        std::vector<std::string> errors = st.errors;
        std::vector<uint8_t> pic((size_t)SCREEN_W * SCREEN_H_MAX * 3, 0x55), want(pic.size(), 0);
        kittytest::paint(st, 10, 2, 1, 16, pic, SCREEN_H, errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
        render_graphics(machine(), want.data());
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + SCREEN_W * SCREEN_H * 3, pic.begin()));
        EXPECT_NE(out.find(";49mHello"), std::string::npos) << "the text on the terminal's background";
        EXPECT_NE(out.find("\x1b_Ga=d,d=A,q=2\x1b\\"), std::string::npos) << "the images taken away at the end";
    }
}

// A terminal of twice the size shows the picture at twice the scale, centred.
TEST_F(DisplayTty, LargerTerminalScalesAndCentres) {
    struct winsize ws = {};
    ws.ws_row = 52, ws.ws_col = 164;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    start(0, "o");
    // text row 1 at terminal row 2, its letters at columns 3, 5, 7...
    // (scale 2, two columns and a row aside)
    std::string out = since(0);
    size_t a = out.find("\x1b[2;1H"), b = out.find("\x1b[3;1H");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    std::string row;
    for (size_t i = a + 6; i < b; i++) {
        if (out[i] == 0x1b) {  // a control sequence: to its final letter
            while (i < b && !isalpha((unsigned char)out[i])) i++;
            continue;
        }
        row += out[i];
    }
    EXPECT_EQ(row.substr(0, 12), "  H e l l o ") << testing::PrintToString(row);
    EXPECT_EQ(row.size(), 164u);
}

TEST_F(DisplayTty, BuzzerRingsTheBell) {
    start();
    size_t m0 = mark();
    machine().input.buzzer_count++;
    EXPECT_TRUE(wait_output("\a", m0));
}

TEST_F(DisplayTty, HangUpEndsTheFrontEnd) {
    start();
    int fd = master_;
    master_ = -1;
    close(fd);
    ASSERT_TRUE(eventually([&] { return rc_.load() != -1; }, 3000)) << "the front end ended";
    EXPECT_EQ(rc_.load(), 1);
}

}  // namespace
