// The terminal front end's parts without a terminal: the input parser
// (tables of byte strings), the cell writer (the exact bytes for each colour
// depth), the terminal's description from terminfo and the environment, and
// the picture as cells (layout, characters on the graphics, block fitting).
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "bios/keyboard.h"
#include "display/display.h"
#include "display/frontend.h"
#include "display/tty_input.h"
#include "display/tty_kitty.h"
#include "display/tty_output.h"
#include "display/tty_picture.h"
#include "display/tty_term.h"
#include "screen/text.h"
#include "support/kitty_decode.h"

using namespace pc98;

namespace {

std::string show(const std::string& s) { return testing::PrintToString(s); }

// ---- input ----------------------------------------------------------------------------

TEST(TtyInput, KeysFromEscapeSequences) {
    struct Case {
        const char* bytes;
        uint16_t code;
        uint8_t mods;
    } cases[] = {
        {"\x1bOP", 0x6200, 0},          {"\x1b[21~", 0x6B00, 0},       {"\x1b[1;2P", 0x8200, SHIFT_SHIFT},
        {"\x1b[15;2~", 0x8600, SHIFT_SHIFT}, {"\x1b[1;5R", 0x9400, SHIFT_CTRL}, {"\x1b[21;5~", 0x9B00, SHIFT_CTRL},
        {"\x1b[A", 0x3A00, 0},          {"\x1b[B", 0x3D00, 0},         {"\x1bOD", 0x3B00, 0},
        {"\x1b[1;2C", 0x3C00, SHIFT_SHIFT}, {"\x1b[H", 0x3E00, 0},     {"\x1b[F", 0x3F00, 0},
        {"\x1b[23~", 0x3F00, 0},        {"\x1b[5~", 0x3600, 0},        {"\x1b[6~", 0x3700, 0},
        {"\x1b[2~", 0x3800, 0},         {"\x1b[3~", 0x397F, 0},        {"\r", 0x1C0D, 0},
        {"\t", 0x0F09, 0},              {"\x7f", 0x0E08, 0},           {"\x01", 0x1D01, SHIFT_CTRL},
        {"w", 0x1177, 0},               {"W", 0x1157, SHIFT_SHIFT},    {"1", 0x0131, 0},
        {" ", 0x3420, 0},               {"\xef\xbe\x9d", 0x15DD, 0},   {"\x1b[[A", 0x6200, 0},
        {"\x1b[Z", 0x0F09, SHIFT_SHIFT}, {"\x1bOM", 0x1C0D, 0},
    };
    for (const Case& c : cases) {
        InputParser p;
        std::vector<InputEvent> ev;
        p.feed(c.bytes, strlen(c.bytes), 0);
        p.parse(0, ev);
        ASSERT_EQ(ev.size(), 1u) << show(c.bytes);
        EXPECT_EQ(ev[0].type, InputEvent::KEY) << show(c.bytes);
        EXPECT_EQ(ev[0].code, c.code) << show(c.bytes);
        EXPECT_EQ(ev[0].mods, c.mods) << show(c.bytes);
        EXPECT_FALSE(p.waiting()) << show(c.bytes);
    }
}

// Sequences cut between two reads wait for the rest; a lone ESC is the ESC
// key once it has waited long enough for more.
TEST(TtyInput, SequencesAcrossReadsAndTheLoneEsc) {
    struct Case {
        const char* first;
        const char* rest;
        std::vector<uint16_t> codes;
    } cases[] = {
        {"\x1b[", "A", {0x3A00}},
        {"\x1b[1;5", "R", {0x9400}},
        {"\xef\xbe", "\x9d", {0x15DD}},
        {"ab\x1b", "[B", {0x1D61, 0x2D62, 0x3D00}},
        {"\x1bO", "P", {0x6200}},
    };
    for (const Case& c : cases) {
        InputParser p;
        std::vector<InputEvent> ev;
        p.feed(c.first, strlen(c.first), 1000);
        p.parse(1000 + InputParser::STALE_US - 1, ev);
        EXPECT_TRUE(p.waiting()) << show(c.first);
        p.feed(c.rest, strlen(c.rest), 2000);
        p.parse(2000, ev);
        ASSERT_EQ(ev.size(), c.codes.size()) << show(c.first);
        for (size_t i = 0; i < ev.size(); i++) EXPECT_EQ(ev[i].code, c.codes[i]) << show(c.first);
        EXPECT_FALSE(p.waiting());
    }
    InputParser p;
    std::vector<InputEvent> ev;
    p.feed("\x1b", 1, 5000);
    p.parse(5000, ev);
    EXPECT_TRUE(ev.empty());
    EXPECT_EQ(p.stale_at(), 5000 + InputParser::STALE_US);
    p.parse(5000 + InputParser::STALE_US, ev);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].code, 0x001B);
    // ESC then a letter typed: ESC, then the letter
    ev.clear();
    p.feed("\x1bq", 2, 9000);
    p.parse(9000, ev);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].code, 0x001B);
    EXPECT_EQ(ev[1].code, 0x1071);
}

TEST(TtyInput, MouseKittyAndKana) {
    struct Case {
        const char* bytes;
        InputEvent::Type type;
        uint16_t code;
        uint8_t mods, ev;
        int button, col, row;
        bool press;
    } cases[] = {
        {"\x1b[<0;11;6M", InputEvent::MOUSE, 0, 0, 1, 0, 11, 6, true},
        {"\x1b[<35;80;25M", InputEvent::MOUSE, 0, 0, 1, 35, 80, 25, true},
        {"\x1b[<2;1;1m", InputEvent::MOUSE, 0, 0, 1, 2, 1, 1, false},
        {"\x1b[?1u", InputEvent::KITTY, 0, 0, 1, 0, 0, 0, false},
        {"\x1b[57441;2u", InputEvent::MODIFIER, 0, SHIFT_SHIFT, 1, 0, 0, 0, false},
        {"\x1b[57448;1:3u", InputEvent::MODIFIER, 0, SHIFT_CTRL, 3, 0, 0, 0, false},
        {"\x1b[97;2;65u", InputEvent::KEY, 0x1D41, SHIFT_SHIFT, 1, 0, 0, 0, false},
        {"\x1b[97;2:3u", InputEvent::KEY, 0x1D41, SHIFT_SHIFT, 3, 0, 0, 0, false},
        {"\x1b[57420;1:2u", InputEvent::KEY, 0x3D00, 0, 2, 0, 0, 0, false},
        {"\x1b[57358;65u", InputEvent::CAPS, 0, SHIFT_CAPS, 1, 0, 0, 0, false},
        {"\x1b[24~", InputEvent::KANA, 0, SHIFT_KANA, 1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        InputParser p;
        std::vector<InputEvent> ev;
        p.feed(c.bytes, strlen(c.bytes), 0);
        p.parse(0, ev);
        ASSERT_EQ(ev.size(), 1u) << show(c.bytes);
        const InputEvent& e = ev[0];
        EXPECT_EQ(e.type, c.type) << show(c.bytes);
        EXPECT_EQ(e.code, c.code) << show(c.bytes);
        EXPECT_EQ(e.mods, c.mods) << show(c.bytes);
        EXPECT_EQ(e.ev, c.ev) << show(c.bytes);
        if (c.type == InputEvent::MOUSE) {
            EXPECT_EQ(e.button, c.button);
            EXPECT_EQ(e.col, c.col);
            EXPECT_EQ(e.row, c.row);
            EXPECT_EQ(e.press, c.press);
        }
    }
    // the kana lock: letters give their katakana until F12 again
    InputParser p;
    std::vector<InputEvent> ev;
    const char typed[] = "y\x1b[24~y\x1b[24~y";
    p.feed(typed, sizeof typed - 1, 0);
    p.parse(0, ev);
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].code, 0x1579);
    EXPECT_EQ(ev[2].code, 0x15DD);  // ﾝ
    EXPECT_EQ(ev[3].mods, 0);       // the lock off again
    EXPECT_EQ(ev[4].code, 0x1579);
    // the device attributes are a report, no key
    ev.clear();
    p.feed("\x1b[?62;22c", 9, 0);
    p.parse(0, ev);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, InputEvent::ATTRIBUTES);
}

// Full-width characters typed through the terminal's input method or
// pasted: each as its Shift-JIS bytes; characters Unicode has twice find
// the same code; what Shift-JIS lacks is no key; half-width katakana stay
// keys of the kana layout.
TEST(TtyInput, FullWidthTextAsShiftJis) {
    struct Case {
        const char* bytes;
        std::vector<uint16_t> text;  // the TEXT events' codes, in order
    } cases[] = {
        {"\xE6\x97\xA5\xE8\xA8\x98", {0x93FA, 0x8B4C}},  // 日記
        {"\xE3\x80\x9C", {0x8160}},                      // U+301C wave dash
        {"\xEF\xBD\x9E", {0x8160}},                      // U+FF5E full-width tilde
        {"\xE2\x91\xA0", {0x8740}},                      // circled 1 (NEC row 13)
        {"\xE2\x89\x92", {0x81E0}},                      // approximately equal: row 2, not row 13
        {"\xF0\x9F\x98\x80", {}},                         // an emoji: none
        {"\xC3\xA9", {}},                                 // e acute: none
    };
    for (const Case& c : cases) {
        InputParser p;
        std::vector<InputEvent> ev;
        p.feed(c.bytes, strlen(c.bytes), 0);
        p.parse(0, ev);
        ASSERT_EQ(ev.size(), c.text.size()) << show(c.bytes);
        for (size_t i = 0; i < ev.size(); i++) {
            EXPECT_EQ(ev[i].type, InputEvent::TEXT) << show(c.bytes);
            EXPECT_EQ(ev[i].code, c.text[i]) << show(c.bytes);
        }
    }
    // a character cut between two reads waits for its rest; katakana is a key
    InputParser p;
    std::vector<InputEvent> ev;
    p.feed("a\xE6\x97", 3, 0);
    p.parse(0, ev);
    p.feed("\xA5\xEF\xBD\xB1", 4, 0);
    p.parse(0, ev);
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].code, 0x1D61);
    EXPECT_EQ(ev[1].type, InputEvent::TEXT);
    EXPECT_EQ(ev[1].code, 0x93FA);
    EXPECT_EQ(ev[2].type, InputEvent::KEY);
    EXPECT_EQ(ev[2].code & 0xFF, 0xB1);  // ｱ
}

// The graphics protocol's answers: to the query's id, OK or an error; to
// any other id, nothing; cut between reads, they wait for the rest.
TEST(TtyInput, GraphicsAnswers) {
    struct Case {
        std::vector<std::string> reads;
        int events;  // GRAPHICS events (then its press), -1 none
        bool ok;
        size_t keys;  // key events after it
    } cases[] = {
        {{"\x1b_Gi=31;OK\x1b\\"}, 1, true, 0},
        {{"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\"}, 1, false, 0},
        {{"\x1b_Gi=31;EINVAL:bad\x1b\\x"}, 1, false, 1},
        {{"\x1b_Gi=7;OK\x1b\\"}, -1, false, 0},
        {{"\x1b_Gi=31", ";O", "K\x1b", "\\"}, 1, true, 0},
        {{"\x1b_Gi=31;OK\x1b\\\x1b[?62;4c"}, 1, true, 0},
    };
    for (const Case& c : cases) {
        InputParser p;
        std::vector<InputEvent> ev;
        int64_t t = 0;
        for (const std::string& r : c.reads) {
            p.feed(r.data(), r.size(), t);
            p.parse(t, ev);
            t += 1000;
        }
        EXPECT_FALSE(p.waiting()) << show(c.reads[0]);
        size_t g = 0, keys = 0;
        bool ok = false;
        for (const InputEvent& e : ev) {
            if (e.type == InputEvent::GRAPHICS) g++, ok = e.press;
            if (e.type == InputEvent::KEY) keys++;
        }
        EXPECT_EQ((int)g, c.events < 0 ? 0 : c.events) << show(c.reads[0]);
        EXPECT_EQ(ok, c.ok) << show(c.reads[0]);
        EXPECT_EQ(keys, c.keys) << show(c.reads[0]);
    }
}

// Three Ctrl-\ within two seconds end the session (a way out of a program
// that takes every key); the first two are keys as ever, and slower ones
// never add up.
TEST(TtyInput, ThreeCtrlBackslashesQuit) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int64_t>> reads;  // bytes, time in ms
        size_t keys;
        bool quit;
    } cases[] = {
        {"three at once", {{"\x1c\x1c\x1c", 0}}, 2, true},
        {"three in two seconds", {{"\x1c", 0}, {"\x1c", 900}, {"\x1c", 1900}}, 2, true},
        {"the kitty protocol's form", {{"\x1b[92;5u\x1b[92;5u\x1b[92;5u", 0}}, 2, true},
        {"too slow", {{"\x1c", 0}, {"\x1c", 1500}, {"\x1c", 2600}}, 3, false},
        {"another key between", {{"\x1c\x1cx\x1c", 0}}, 4, false},
        {"two", {{"\x1c\x1c", 0}}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputParser p;
        std::vector<InputEvent> ev;
        for (auto& r : c.reads) {
            p.feed(r.first, strlen(r.first), r.second * 1000);
            p.parse(r.second * 1000, ev);
        }
        size_t keys = 0, quits = 0;
        for (const InputEvent& e : ev) {
            if (e.type == InputEvent::KEY) keys++;
            if (e.type == InputEvent::QUIT) quits++;
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(quits, c.quit ? 1u : 0u);
    }
}

// ---- output ---------------------------------------------------------------------------

TCell cell(const char* s, uint32_t fg, uint32_t bg, uint8_t flags = 0) {
    TCell t;
    t.set(s, strlen(s));
    t.fg = fg, t.bg = bg, t.flags = flags;
    return t;
}

// Three cells in one row written whole, then one of them changed, then
// nothing: the bytes for each colour depth. (A redraw is marked as one
// synchronized frame; a small update goes out as it is.)
TEST(TtyOutput, OnlyChangedCellsInEachColourDepth) {
    struct Case {
        int colours;
        const char* first;  // the SGR of the first cell
        const char* change; // the SGR of the changed cell
    } cases[] = {
        {1 << 24, "\x1b[38;2;255;255;255;48;2;0;0;0;24m", "\x1b[38;2;255;0;0m"},
        {256, "\x1b[38;5;231;48;5;16;24m", "\x1b[38;5;196m"},
        {16, "\x1b[97;40;24m", "\x1b[91m"},
        {8, "\x1b[37;40;24m", "\x1b[31m"},
        {0, "\x1b[27;24m", ""},
    };
    for (const Case& c : cases) {
        ScreenWriter w(c.colours);
        std::vector<TCell> cells = {cell("a", 0xFFFFFF, 0), cell("b", 0xFFFFFF, 0), cell("c", 0xFFFFFF, 0)};
        std::string out;
        EXPECT_TRUE(w.write(cells, 3, 1, out));
        EXPECT_EQ(out, std::string("\x1b[?2026h\x1b[0m\x1b[2J\x1b[1;1H") + c.first + "abc\x1b[?2026l") << c.colours;
        cells[1] = cell("X", 0xFF0000, 0);
        out.clear();
        EXPECT_TRUE(w.write(cells, 3, 1, out));
        EXPECT_EQ(out, std::string("\x1b[1;2H") + c.change + "X") << c.colours;
        out.clear();
        EXPECT_FALSE(w.write(cells, 3, 1, out));
        EXPECT_EQ(out, "") << c.colours;
    }
}

TEST(TtyOutput, ReverseWithoutColoursWideCharactersAndBlanks) {
    ScreenWriter w(0);
    std::vector<TCell> cells = {cell("a", 0, 0), cell("b", 0, 0), cell("c", 0, 0)};
    std::string out;
    w.write(cells, 3, 1, out);
    cells[1] = cell("b", 0xFF0000, 0x00FF00, CELL_REVERSE);  // highlighted: reverse video, colours unsaid
    cells[2] = cell("d", 0, 0);
    out.clear();
    w.write(cells, 3, 1, out);
    EXPECT_EQ(out, "\x1b[1;2H\x1b[7mb\x1b[27md");

    // a two-cell character is written once, from its left half; a changed
    // right half writes the whole character again
    ScreenWriter w2(1 << 24);
    cells = {cell("\xe6\x97\xa5", 0xFFFFFF, 0, CELL_WIDE), cell("", 0xFFFFFF, 0, CELL_RIGHT), cell(" ", 0, 0)};
    out.clear();
    w2.write(cells, 3, 1, out);
    EXPECT_EQ(out, "\x1b[?2026h\x1b[0m\x1b[2J\x1b[1;1H\x1b[38;2;255;255;255;48;2;0;0;0;24m\xe6\x97\xa5 \x1b[?2026l");
    cells[1].bg = 0x0000FF;
    out.clear();
    w2.write(cells, 3, 1, out);
    EXPECT_EQ(out, "\x1b[1;1H\xe6\x97\xa5");
}

// A block character shows the same cell as its complement in the swapped
// colours: a cell goes out in the form whose colours the terminal has
// already, so a frame's alternating edges need no colour changes. What is
// compared (and kept) is the cell as the picture made it.
TEST(TtyOutput, BlockCellsTakeTheColoursTheTerminalHas) {
    auto block = [](const char* s, const char* alt, uint32_t fg, uint32_t bg) {
        TCell t = cell(s, fg, bg);
        memcpy(t.alt, alt, strlen(alt));
        t.alt_len = (uint8_t)strlen(alt);
        return t;
    };
    const uint32_t A = 0xFFFFFF, B = 0x000000;
    std::vector<TCell> cells = {
        block("\xe2\x96\x80", "\xe2\x96\x84", A, B),          // ▀ white over black
        block("\xe2\x96\x84", "\xe2\x96\x80", B, A),          // ▄ black under white: the same
        block("\xe2\x96\x98", "\xe2\x96\x9f", B, A),          // ▘ black in white: ▟ white in black
        block("\xf0\x9f\xac\x80", "\xf0\x9f\xac\xbb", A, B),  // a sextant: as it is
        cell("x", B, A),                                      // not a block: as it is
    };
    ScreenWriter w(256);
    std::string out;
    ASSERT_TRUE(w.write(cells, 5, 1, out));
    EXPECT_EQ(out, "\x1b[?2026h\x1b[0m\x1b[2J\x1b[1;1H\x1b[38;5;231;48;5;16;24m\xe2\x96\x80\xe2\x96\x80"
                   "\xe2\x96\x9f\xf0\x9f\xac\x80\x1b[38;5;16;48;5;231mx\x1b[?2026l");
    out.clear();
    EXPECT_FALSE(w.write(cells, 5, 1, out)) << "the cells as the picture made them are kept: " << show(out);
    // a cell that changed goes out in the form the colours in use (black
    // on white, from the x) favour
    cells[1] = block("\xe2\x96\x84", "\xe2\x96\x80", A, B);  // ▄ white under black: ▀ black over white
    out.clear();
    EXPECT_TRUE(w.write(cells, 5, 1, out));
    EXPECT_EQ(out, "\x1b[1;2H\xe2\x96\x80");
}

// The 16 colours of the PC-9801's usual palette each get a terminal colour
// of their own in 16 colours, the nearest such.
TEST(TtyOutput, SixteenColoursStayApart) {
    const uint32_t pal[16] = {0x000000, 0x000077, 0x770000, 0x770077, 0x007700, 0x007777, 0x777700, 0x777777,
                              0x444444, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};
    ScreenWriter w(16);
    w.set_palette(pal);
    const int want[16] = {0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15};
    for (int i = 0; i < 16; i++) EXPECT_EQ(w.index16(pal[i]), want[i]) << i;
    // without the palette, the nearest only: the two greys fall together
    ScreenWriter plain(16);
    EXPECT_EQ(plain.index16(0x444444), 8);
    EXPECT_EQ(plain.index16(0x777777), 8);
}

// ---- the terminal's description ---------------------------------------------------------

class TtyCaps : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* n : {"TERM", "COLORTERM", "NO_COLOR", "LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* v = getenv(n);
            saved_.push_back({n, v ? v : "", v != nullptr});
            unsetenv(n);
        }
    }
    void TearDown() override {
        for (auto& s : saved_) {
            if (s.set) setenv(s.name, s.value.c_str(), 1);
            else unsetenv(s.name);
        }
    }
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
};

TEST_F(TtyCaps, ColourDepthFromTerminfoAndTheEnvironment) {
    struct Case {
        const char* term;
        const char* colorterm;
        const char* no_color;
        int colours;
    } cases[] = {
        {"xterm-256color", nullptr, nullptr, 256},
        {"xterm-256color", "truecolor", nullptr, 1 << 24},
        {"xterm-256color", "24bit", nullptr, 1 << 24},
        {"xterm-256color", "yes", nullptr, 256},
        {"xterm-direct", nullptr, nullptr, 1 << 24},
        {"xterm", nullptr, nullptr, 8},
        {"xterm-16color", nullptr, nullptr, 16},
        {"linux", nullptr, nullptr, 8},
        {"vt100", nullptr, nullptr, 0},
        {"dumb", "truecolor", nullptr, 0},
        {"xterm-256color", "truecolor", "1", 0},
        {nullptr, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        if (c.term) setenv("TERM", c.term, 1); else unsetenv("TERM");
        if (c.colorterm) setenv("COLORTERM", c.colorterm, 1); else unsetenv("COLORTERM");
        if (c.no_color) setenv("NO_COLOR", c.no_color, 1); else unsetenv("NO_COLOR");
        TermCaps caps = TermCaps::probe(-1);
        EXPECT_EQ(caps.colours, c.colours) << (c.term ? c.term : "(no TERM)") << " " << (c.colorterm ? c.colorterm : "");
    }
    setenv("TERM", "xterm-256color", 1);
    TermCaps x = TermCaps::probe(-1);
    EXPECT_EQ(x.enter_screen.substr(0, 8), "\x1b[?1049h");
    EXPECT_EQ(x.cursor_off, "\x1b[?25l");
    EXPECT_TRUE(x.mouse);
    setenv("TERM", "linux", 1);
    TermCaps l = TermCaps::probe(-1);
    EXPECT_EQ(l.enter_screen, "") << "the console has no alternate screen";
    setenv("TERM", "vt100", 1);
    EXPECT_FALSE(TermCaps::probe(-1).mouse) << "no mouse reports";
}

TEST_F(TtyCaps, CharsetAndWidthsFromTheRunningLocale) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    TermCaps u = TermCaps::probe(-1);
    EXPECT_TRUE(u.utf8);
    EXPECT_TRUE(u.box);
    EXPECT_TRUE(u.blocks);
    setenv("LC_ALL", "C", 1);
    TermCaps c = TermCaps::probe(-1);
    EXPECT_FALSE(c.utf8);
    EXPECT_FALSE(c.box);
    EXPECT_FALSE(c.blocks);
}

// ---- the picture ------------------------------------------------------------------------

TermCaps utf8_caps(int colours = 1 << 24) {
    TermCaps c;
    c.colours = colours;
    c.codeset = "UTF-8";
    return c;
}

class TtyPictureTest : public menutest::MenuMachine {
protected:
    void SetUp() override {
        setenv("LC_ALL", "C.UTF-8", 1);
        MenuMachine::SetUp();
    }
    void TearDown() override {
        unsetenv("LC_ALL");
        MenuMachine::TearDown();
    }
    uint32_t pal(int c) {
        const uint8_t* p = machine().video.palette[c];
        return (uint32_t)(p[0] * 17) << 16 | (uint32_t)(p[1] * 17) << 8 | (uint32_t)(p[2] * 17);
    }
};

TEST_F(TtyPictureTest, LargestWholeScaleCentred) {
    struct Case {
        int cols, rows, pc_rows;
        bool fits;
        int scale, left, top;
    } cases[] = {
        {80, 25, 25, true, 1, 0, 0},     {100, 32, 25, true, 1, 10, 3},  {132, 43, 25, true, 1, 26, 9},
        {160, 50, 25, true, 2, 0, 0},    {170, 54, 25, true, 2, 5, 2},   {159, 50, 25, true, 1, 39, 12},
        {240, 75, 25, true, 3, 0, 0},    {400, 200, 25, true, 4, 40, 50}, {79, 25, 25, false, 0, 0, 0},
        {80, 24, 25, false, 0, 0, 0},    {80, 30, 30, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        TtyPicture p(utf8_caps(), 0);
        bool fits = p.layout(c.cols, c.rows, c.pc_rows);
        EXPECT_EQ(fits, c.fits) << c.cols << "x" << c.rows;
        if (!fits) continue;
        EXPECT_EQ(p.scale(), c.scale) << c.cols << "x" << c.rows;
        EXPECT_EQ(p.left(), c.left) << c.cols << "x" << c.rows;
        EXPECT_EQ(p.top(), c.top) << c.cols << "x" << c.rows;
    }
}

// At scale 2 a text cell is a block of 2 x 2 terminal cells: its character
// at the top left, its background in the rest.
TEST_F(TtyPictureTest, ScaledTextKeepsItsCharacters) {
    text_put(1, 1, 7, 0, "Hi");
    TtyPicture p(utf8_caps(), 0);
    ASSERT_TRUE(p.layout(164, 52, 25));
    std::vector<TCell> cells;
    p.compose(machine(), clock_now_us(), cells);
    ASSERT_EQ(cells.size(), 164u * 52);
    auto at = [&](int r, int c) { return std::string(cells[(size_t)r * 164 + c].ch, cells[(size_t)r * 164 + c].len); };
    EXPECT_EQ(at(1, 2), "H");
    EXPECT_EQ(at(1, 3), " ");
    EXPECT_EQ(at(2, 2), " ");
    EXPECT_EQ(at(1, 4), "i");
    EXPECT_EQ(cells[(size_t)1 * 164 + 2].fg, 0xFFFFFFu);
    int r, c;
    p.cell_of(0, 1, r, c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 4);
    int x, y;
    p.pixel_of(5, 2, x, y);  // 1-based terminal column 5 = the right half of text column 2
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 4);
}

// A label drawn on the graphics in the font shows as its character, in its
// colour on the colour under it (not an average that takes the glyph's own
// pixels in): dense kanji keep their contrast.
TEST_F(TtyPictureTest, LabelOnGraphicsKeepsItsContrast) {
    const char* labels[] = {"\x8e\x9e\x8c\x76", "\x89\xe6\x96\xca", "\x8f\xee\x95\xf1", "\x95\xd2\x8f\x57"};  // 時計 画面 情報 編集
    const int ground[] = {1, 2, 4, 6};
    for (int i = 0; i < 4; i++) {
        gbox_fill(200, 32 + i * 64, 400, 32 + i * 64 + 40, ground[i]);
        title_put(30, 4 + i * 4, labels[i]);
    }
    TtyPicture p(utf8_caps(), 0);
    ASSERT_TRUE(p.layout(80, 25, 25));
    std::vector<TCell> cells;
    p.compose(machine(), clock_now_us(), cells);
    const char* utf8[] = {"時", "画", "情", "編"};
    for (int i = 0; i < 4; i++) {
        const TCell& t = cells[(size_t)(3 + i * 4) * 80 + 29];
        EXPECT_EQ(std::string(t.ch, t.len), utf8[i]);
        EXPECT_TRUE(t.flags & CELL_WIDE);
        EXPECT_EQ(t.fg, pal(lib.title_face)) << utf8[i];
        EXPECT_EQ(t.bg, pal(ground[i])) << utf8[i] << ": the ground, not the glyph";
    }
}

// The quadrant characters and the sub-blocks they light (bit 0 top left,
// 1 top right, 2 bottom left, 3 bottom right).
int quadrant_bits(const std::string& s) {
    static const struct { const char* ch; int bits; } q[] = {
        {" ", 0}, {"▘", 1}, {"▝", 2}, {"▀", 3}, {"▖", 4}, {"▌", 5}, {"▞", 6}, {"▛", 7},
        {"▗", 8}, {"▚", 9}, {"▐", 10}, {"▜", 11}, {"▄", 12}, {"▙", 13}, {"▟", 14}, {"█", 15},
    };
    for (auto& e : q)
        if (s == e.ch) return e.bits;
    return -1;
}

// Thin lines (a clock's hands) drawn on the graphics are where the picture
// has them: at 80x25 in quadrants, every lit quarter of a cell holds pixels
// of the lines and nearly all their pixels fall in lit quarters.
TEST_F(TtyPictureTest, ClockHandsWhereThePictureHasThem) {
    gbox_fill(160, 96, 320, 256, 1);
    gline(240, 176, 240, 104, 15);  // twelve o'clock
    gline(240, 176, 300, 210, 15);  // about four
    gline(240, 176, 190, 140, 15);  // about ten
    TtyPicture p(utf8_caps(), 0, BLOCKS_QUADRANT);
    ASSERT_TRUE(p.layout(80, 25, 25));
    std::vector<TCell> cells;
    p.compose(machine(), clock_now_us(), cells);
    std::vector<uint8_t> rgb(SCREEN_W * SCREEN_H * 3);
    render_frame(machine(), rgb.data(), clock_now_us());
    const uint32_t hand = pal(15), face = pal(1);
    int hand_px = 0, shown_px = 0;
    for (int row = 6; row < 16; row++)
        for (int col = 20; col < 40; col++) {
            const TCell& t = cells[(size_t)row * 80 + col];
            int bits = quadrant_bits(std::string(t.ch, t.len));
            ASSERT_GE(bits, 0) << "row " << row << " col " << col << ": " << show(std::string(t.ch, t.len));
            for (int q = 0; q < 4; q++) {
                uint32_t shows = (bits >> q & 1) ? t.fg : t.bg;
                int n = 0;
                for (int y = row * 16 + (q / 2) * 8; y < row * 16 + (q / 2) * 8 + 8; y++)
                    for (int x = col * 8 + (q % 2) * 4; x < col * 8 + (q % 2) * 4 + 4; x++) {
                        const uint8_t* px = &rgb[(size_t)(y * SCREEN_W + x) * 3];
                        if (((uint32_t)px[0] << 16 | px[1] << 8 | px[2]) == hand) n++;
                    }
                hand_px += n;
                if (shows == hand) {
                    shown_px += n;
                    EXPECT_GT(n, 0) << "a hand where the picture has none: row " << row << " col " << col;
                } else if (n == 0) {
                    EXPECT_EQ(shows, face) << "row " << row << " col " << col;
                }
            }
        }
    ASSERT_GT(hand_px, 150);
    EXPECT_GE(shown_px * 10, hand_px * 9) << shown_px << " of " << hand_px << " hand pixels shown";
}

// Without colours the graphics are blank and the text stays; in the C
// locale only ASCII is written, with stand-ins of the same widths.
TEST_F(TtyPictureTest, NoColourAndAsciiStandIns) {
    gbox_fill(0, 0, 639, 399, 4);
    text_put(1, 1, 7, 0, "\x93\xfa" "A");  // 日A
    Video& v = machine().video;
    v.text[(1 * 80) * 2] = 0x98;  // ┌
    v.text[(1 * 80 + 1) * 2] = 0x95;  // ─
    v.frame++;
    {
        TermCaps c = utf8_caps(0);
        TtyPicture p(c, -1);
        ASSERT_TRUE(p.layout(80, 25, 25));
        std::vector<TCell> cells;
        p.compose(machine(), clock_now_us(), cells);
        EXPECT_EQ(std::string(cells[0].ch, cells[0].len), "日");
        EXPECT_EQ(std::string(cells[80].ch, cells[80].len), "┌");
        const TCell& g = cells[10 * 80 + 40];
        EXPECT_EQ(std::string(g.ch, g.len), " ");
        EXPECT_EQ(g.bg, 0u);
    }
    setenv("LC_ALL", "C", 1);
    TermCaps c = TermCaps::probe(-1);
    TtyPicture p(c, -1);
    ASSERT_TRUE(p.layout(80, 25, 25));
    std::vector<TCell> cells;
    p.compose(machine(), clock_now_us(), cells);
    EXPECT_EQ(std::string(cells[0].ch, cells[0].len), "??");
    EXPECT_TRUE(cells[0].flags & CELL_WIDE);
    EXPECT_EQ(std::string(cells[2].ch, cells[2].len), "A");
    EXPECT_EQ(std::string(cells[80].ch, cells[80].len), "+");
    EXPECT_EQ(std::string(cells[81].ch, cells[81].len), "-");
    for (const TCell& t : cells)
        for (int i = 0; i < t.len; i++) ASSERT_LT((unsigned char)t.ch[i], 0x80) << show(std::string(t.ch, t.len));
}

}  // namespace

namespace {

uint32_t first_cp_of(const TCell& t) {
    const uint8_t* p = (const uint8_t*)t.ch;
    if (t.len == 0) return 0;
    if (p[0] < 0x80) return p[0];
    int n = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
    uint32_t cp = p[0] & (0x3F >> n);
    for (int i = 1; i <= n && i < t.len; i++) cp = cp << 6 | (p[i] & 0x3F);
    return cp;
}

// What a terminal shows of the writer's bytes is the picture: each cell its
// character in its colours, or (a block character) its complement in the
// swapped colours. The picture's graphics in each kind of blocks, written
// whole and then again after changes, read back from a terminal emulator.
TEST_F(TtyPictureTest, TheTerminalShowsThePicture) {
    uint32_t seed = 99;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    for (int kind : {BLOCKS_HALF, BLOCKS_QUADRANT, BLOCKS_SEXTANT}) {
        SCOPED_TRACE(testing::Message() << "blocks " << kind);
        VTerm* vt = vterm_new(25, 80);
        vterm_set_utf8(vt, 1);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        TtyPicture pic(utf8_caps(), 0, kind);
        ASSERT_TRUE(pic.layout(80, 25, 25));
        ScreenWriter w(1 << 24);
        std::vector<TCell> cells;
        int blocks_swapped = 0;
        for (int round = 0; round < 4; round++) {
            for (int k = 0; k < 40; k++) {
                int x = rnd(600), y = rnd(380);
                if (k % 3) gbox_fill(x, y, x + rnd(60), y + rnd(30), rnd(16));
                else gline(rnd(640), rnd(400), rnd(640), rnd(400), rnd(16));
            }
            machine().video.frame++;
            pic.compose(machine(), 0, cells);
            std::string out;
            w.write(cells, 80, 25, out);
            vterm_input_write(vt, out.data(), out.size());
            for (int r = 0; r < 25; r++)
                for (int c = 0; c < 80; c++) {
                    const TCell& t = cells[(size_t)r * 80 + c];
                    if (t.flags & CELL_RIGHT) continue;
                    VTermScreenCell v;
                    ASSERT_TRUE(vterm_screen_get_cell(screen, VTermPos{r, c}, &v));
                    ASSERT_TRUE(VTERM_COLOR_IS_RGB(&v.fg) && VTERM_COLOR_IS_RGB(&v.bg));
                    uint32_t fg = (uint32_t)v.fg.rgb.red << 16 | v.fg.rgb.green << 8 | v.fg.rgb.blue;
                    uint32_t bg = (uint32_t)v.bg.rgb.red << 16 | v.bg.rgb.green << 8 | v.bg.rgb.blue;
                    uint32_t ch = v.chars[0] ? v.chars[0] : ' ';
                    uint32_t want = first_cp_of(t);
                    bool same = ch == want && bg == t.bg && (want == ' ' || fg == t.fg);
                    TCell alt = t;
                    alt.set(t.alt, t.alt_len);
                    bool swapped = t.alt_len && ch == first_cp_of(alt) && fg == t.bg && bg == t.fg;
                    blocks_swapped += swapped;
                    ASSERT_TRUE(same || swapped) << "round " << round << " cell " << r << "," << c << ": U+" << std::hex
                                                 << ch << " " << fg << "/" << bg << " for U+" << want << " " << t.fg
                                                 << "/" << t.bg;
                }
        }
        EXPECT_GT(blocks_swapped, 20) << "blocks written as their complements";
        vterm_free(vt);
    }
}

// Composing again only what changed gives the cells that composing all
// would: random changes to text (narrow and two-cell characters, their
// halves alone), graphics and labels drawn on them, the palette (the same
// pixels in other colours), compared after each round with a picture
// composed afresh.
TEST_F(TtyPictureTest, ComposingWhatChangedEqualsComposingAll) {
    Video& v = machine().video;
    TtyPicture inc(utf8_caps(256), 0);
    ASSERT_TRUE(inc.layout(100, 30, 25));
    std::vector<TCell> cells;
    inc.compose(machine(), 0, cells);
    uint32_t seed = 12345;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    const char* labels[] = {"\x8e\x9e\x8c\x76", "\x89\xe6\x96\xca", "\x8f\xee\x95\xf1"};
    for (int round = 0; round < 60; round++) {
        for (int k = 0; k < 6; k++) {
            int row = rnd(25), col = rnd(80), o = (row * 80 + col) * 2;
            switch (rnd(7)) {
            case 6:  // a palette entry, analog and digital
                v.palette[rnd(16)][rnd(3)] = (uint8_t)rnd(16);
                v.digital[rnd(4)] = (uint8_t)rnd(256);
                break;
            case 0:  // a narrow character
                v.text[o] = (uint8_t)(0x21 + rnd(90)), v.text[o + 1] = 0, v.text[0x2000 + o] = (uint8_t)(0xE1 | (rnd(2) << 2));
                break;
            case 1:  // a two-cell character, both halves
                if (col < 79) {
                    v.text[o] = 0x46 - 0x20, v.text[o + 1] = 0x7C, v.text[o + 2] = 0x46 - 0x20, v.text[o + 3] = 0xFC;
                    v.text[0x2000 + o] = v.text[0x2000 + o + 2] = 0xE1;
                }
                break;
            case 2:  // a blank
                v.text[o] = 0x20, v.text[o + 1] = 0;
                break;
            case 3:
                gbox_fill(rnd(600), rnd(380), rnd(640), rnd(400), rnd(16));
                break;
            case 4:
                title_put(1 + rnd(70), 1 + rnd(24), labels[rnd(3)]);
                break;
            default:
                gline(rnd(640), rnd(400), rnd(640), rnd(400), rnd(16));
                break;
            }
        }
        v.frame++;
        inc.compose(machine(), 0, cells);
        TtyPicture all(utf8_caps(256), 0);
        ASSERT_TRUE(all.layout(100, 30, 25));
        std::vector<TCell> fresh;
        all.compose(machine(), 0, fresh);
        ASSERT_EQ(cells.size(), fresh.size());
        for (size_t i = 0; i < cells.size(); i++)
            ASSERT_TRUE(cells[i] == fresh[i]) << "round " << round << " cell " << i / 100 << "," << i % 100 << ": "
                                              << show(std::string(cells[i].ch, cells[i].len)) << " vs "
                                              << show(std::string(fresh[i].ch, fresh[i].len));
    }
}

// ---- the fit against a straightforward one -----------------------------------------------

// The picture's fitting, done the plain way on 24-bit colours: every pixel
// looked up among the colours met so far. The picture itself works on
// colour numbers and takes short cuts (one colour all over, counts by
// number); its cells must be these, cell for cell.
uint32_t rgb_of(const std::vector<uint8_t>& px, int x, int y) {
    const uint8_t* p = &px[((size_t)y * SCREEN_W + x) * 3];
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

int ref_distance(uint32_t a, uint32_t b) {
    int dr = (int)(a >> 16) - (int)(b >> 16), dg = (int)(a >> 8 & 255) - (int)(b >> 8 & 255);
    int db = (int)(a & 255) - (int)(b & 255);
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

// The colour most pixels of the area have, of the first eight colours met
// (leaving out `skip` when asked and another is there).
uint32_t ref_dominant(const std::vector<uint8_t>& px, int x0, int y0, int w, int h, uint32_t skip, bool use_skip) {
    uint32_t col[8];
    int cnt[8], n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w && x < SCREEN_W; x++) {
            uint32_t c = rgb_of(px, x, y);
            int i = 0;
            while (i < n && col[i] != c) i++;
            if (i == n) {
                if (n == 8) continue;
                col[n] = c, cnt[n] = 0, n++;
            }
            cnt[i]++;
        }
    int best = -1;
    for (int i = 0; i < n; i++) {
        if (use_skip && col[i] == skip) continue;
        if (best < 0 || cnt[i] > cnt[best]) best = i;
    }
    return best < 0 ? (n ? col[0] : 0) : col[best];
}

std::string utf8_of(uint32_t cp) {
    std::string s;
    if (cp < 0x80) s += (char)cp;
    else if (cp < 0x10000) s += (char)(0xE0 | cp >> 12), s += (char)(0x80 | (cp >> 6 & 63)), s += (char)(0x80 | (cp & 63));
    else s += (char)(0xF0 | cp >> 18), s += (char)(0x80 | (cp >> 12 & 63)), s += (char)(0x80 | (cp >> 6 & 63)), s += (char)(0x80 | (cp & 63));
    return s;
}

// The block character of lit sub-blocks (bits left to right, top to bottom).
std::string ref_block(int kind, unsigned bits) {
    static const char* const half[4] = {" ", "▀", "▄", "█"};
    static const char* const quad[16] = {" ", "▘", "▝", "▀", "▖", "▌", "▞", "▛", "▗", "▚", "▐", "▜", "▄", "▙", "▟", "█"};
    if (kind == BLOCKS_HALF) return half[bits];
    if (kind == BLOCKS_QUADRANT) return quad[bits];
    if (bits == 0) return " ";
    if (bits == 21) return "▌";
    if (bits == 42) return "▐";
    if (bits == 63) return "█";
    // U+1FB00 onward: the sextants in the order of their bits, without the
    // three that have older characters
    return utf8_of(0x1FB00 + bits - 1 - (bits > 21) - (bits > 42));
}

TCell ref_fit(const std::vector<uint8_t>& px, int kind, int x0, int y0, int x1, int y1) {
    const int sw = kind == BLOCKS_HALF ? 1 : 2, sh = kind == BLOCKS_SEXTANT ? 3 : 2;
    uint32_t col[16] = {};
    int cnt[16] = {}, n = 0, sn[6] = {};
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            uint32_t c = rgb_of(px, x, y);
            sn[(y - y0) * sh / (y1 - y0) * sw + (x - x0) * sw / (x1 - x0)]++;
            int i = 0;
            while (i < n && col[i] != c) i++;
            if (i == n) {
                if (n == 16) continue;
                col[n] = c, cnt[n] = 0, n++;
            }
            cnt[i]++;
        }
    int g = 0;
    for (int i = 1; i < n; i++)
        if (cnt[i] > cnt[g]) g = i;
    uint32_t ground = col[g], ink = ground;
    int64_t best = 0;
    for (int i = 0; i < n; i++)
        if (i != g && (int64_t)cnt[i] * ref_distance(col[i], ground) > best)
            best = (int64_t)cnt[i] * ref_distance(col[i], ground), ink = col[i];
    const int subs = sw * sh;
    unsigned bits = 0;
    if (ink != ground) {
        int near[6] = {}, inked = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                uint32_t c = rgb_of(px, x, y);
                if (c == ink || (c != ground && ref_distance(c, ink) < ref_distance(c, ground)))
                    near[(y - y0) * sh / (y1 - y0) * sw + (x - x0) * sw / (x1 - x0)]++, inked++;
            }
        bool sparse = inked * 100 < (x1 - x0) * (y1 - y0) * 35;
        for (int k = 0; k < subs; k++)
            if (sn[k] && near[k] && (sparse ? near[k] * 16 >= sn[k] : near[k] * 2 >= sn[k])) bits |= 1u << k;
    }
    uint32_t fa = ink, fb = ground;
    int pop = __builtin_popcount(bits);
    if (pop * 2 > subs || (pop * 2 == subs && !(bits & 1))) bits = ~bits & ((1u << subs) - 1), std::swap(fa, fb);
    TCell t;
    std::string ch = ref_block(kind, bits);
    t.set(ch.data(), ch.size());
    t.fg = bits ? fa : 0;
    t.bg = fb;
    return t;
}

std::string cell_text(const TCell& t) { return std::string(t.ch, t.len); }

// Frames of every kind of cell, composed whole in each block kind, in 16
// colours (a palette of distinct colours, one where colours repeat and
// equal the text's) and in 8, at scales 1 to 4, against the plain fitting
// of the same pixels: noise that puts more than sixteen colours in a
// cell, boxes, thin lines, the pointer, labels on the graphics, and text
// cells shown as characters (plain, reversed, two cells wide) and as
// graphics (blanks, reversed blanks, vertical lines, secret, blinking in
// the off phase).
TEST_F(TtyPictureTest, FitsEqualThePlainFitting) {
    Video& v = machine().video;
    uint32_t seed = 777;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    enum { PAL_DISTINCT, PAL_REPEATS, DIGITAL };
    int compared = 0, many_colours = 0, two_colours = 0;
    for (int mode : {PAL_DISTINCT, PAL_REPEATS, DIGITAL})
        for (int kind : {BLOCKS_HALF, BLOCKS_QUADRANT, BLOCKS_SEXTANT})
            for (int scale = 1; scale <= 4; scale++) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " blocks " << kind << " scale " << scale);
                // the graphics: noise in the left third, boxes, lines
                const int page = v.page_show & 1;
                for (int p = 0; p < 4; p++)
                    for (uint32_t i = 0; i < PLANE_SIZE; i++) v.planes[page][p][i] = i % 80 < 27 ? (uint8_t)rnd(256) : 0;
                for (int b = 0; b < 12; b++) {
                    int x = 216 + rnd(380), y = rnd(360);
                    gbox_fill(x, y, x + rnd(120), y + rnd(60), rnd(16));
                }
                for (int l = 0; l < 12; l++) gline(216 + rnd(424), rnd(400), 216 + rnd(424), rnd(400), rnd(16));
                v.mode16 = mode != DIGITAL;
                for (int c = 0; c < 16; c++)
                    for (int k = 0; k < 3; k++)
                        v.palette[c][k] = mode == PAL_DISTINCT ? (uint8_t)(k == 0 ? c : k == 1 ? 15 - c : (c * 7) % 16)
                                                               : (uint8_t)(rnd(2) * 15);
                for (int c = 0; c < 8; c++) v.digital[c / 2] = (uint8_t)(rnd(256));
                // the text
                const int64_t now = 533333LL * (1 + scale % 2);  // blinking cells shown in one phase of two
                for (int row = 0; row < 25; row++)
                    for (int col = 0; col < 80; col++) {
                        int o = (row * 80 + col) * 2;
                        uint8_t colour = (uint8_t)(rnd(8) << 5);
                        uint8_t ch = 0x20, hi = 0, attr = (uint8_t)(colour | 1);
                        switch (row == 1 ? 0 : rnd(9)) {
                        case 0: break;                                         // blank
                        case 1: attr |= 4; break;                              // reversed blank
                        case 2: attr |= 0x10; break;                           // vertical line
                        case 3: ch = (uint8_t)('A' + rnd(26)); break;          // a letter
                        case 4: ch = (uint8_t)('A' + rnd(26)), attr &= (uint8_t)~1; break;  // secret
                        case 5: ch = (uint8_t)('A' + rnd(26)), attr |= 2; break;  // blinking
                        case 6: ch = (uint8_t)('A' + rnd(26)), attr |= 4; break;  // reversed letter
                        case 7: attr |= 8; break;                              // underlined blank
                        default:                                               // 日, both halves
                            if (col < 79) {
                                v.text[o] = v.text[o + 2] = 0x46 - 0x20, v.text[o + 1] = 0x7C, v.text[o + 3] = 0xFC;
                                v.text[0x2000 + o] = v.text[0x2000 + o + 2] = attr;
                                col++;
                                continue;
                            }
                        }
                        v.text[o] = ch, v.text[o + 1] = hi, v.text[0x2000 + o] = attr;
                    }
                v.text_on = 1, v.graphics_on = 1;
                title_put(11, 2, "\x8e\x9e\x8c\x76");  // 時計 on the graphics, over blank text
                title_put(51, 2, "\x89\xe6\x96\xca");  // 画面
                Pointer& pt = machine().input.pointer;
                pt.show = 0, pt.x = (int16_t)(220 + rnd(400)), pt.y = (int16_t)rnd(390), pt.hot_x = pt.hot_y = 0;
                pt.colour1 = (uint8_t)rnd(16), pt.colour2 = (uint8_t)rnd(16);
                for (int i = 0; i < 32; i++) pt.pattern[i] = (uint16_t)rnd(65536);
                v.frame++;

                TtyPicture p(utf8_caps(), 0, kind);
                ASSERT_TRUE(p.layout(80 * scale, 25 * scale, 25));
                ASSERT_EQ(p.scale(), scale);
                std::vector<TCell> cells;
                p.compose(machine(), now, cells);
                std::vector<uint8_t> gfx((size_t)SCREEN_W * SCREEN_H * 3), pic;
                render_graphics(machine(), gfx.data());
                pic = gfx;
                render_text_layer(machine(), pic.data(), now, false, SCREEN_H);
                const bool blink_on = blink_phase_on(now);
                const int W = 80 * scale;
                for (int row = 0; row < 25; row++)
                    for (int col = 0; col < 80; col++) {
                        SCOPED_TRACE(testing::Message() << "text cell " << row << "," << col);
                        int o = (row * 80 + col) * 2;
                        uint8_t ch = v.text[o], hi = v.text[o + 1], attr = v.text[0x2000 + o];
                        bool shown = (attr & 1) && (!(attr & 2) || blink_on);
                        const TCell& t = cells[(size_t)row * scale * W + col * scale];
                        uint32_t tc = (attr & 0x40 ? 0xFF0000u : 0) | (attr & 0x80 ? 0x00FF00u : 0) | (attr & 0x20 ? 0x0000FFu : 0);
                        const GlyphCell* label = glyph_at(v, page, row, col);
                        if (shown && (ch != 0x20 || hi || (attr & 8))) {
                            // a character: its colour and the graphics' under it
                            int width = hi ? 2 : 1;
                            uint32_t gc = ref_dominant(gfx, col * 8, row * 16, 8 * width, 16, 0, false);
                            EXPECT_EQ(cell_text(t), hi ? "日" : std::string(1, (char)ch));
                            EXPECT_EQ(t.fg, (attr & 4) ? gc : tc);
                            EXPECT_EQ(t.bg, (attr & 4) ? tc : gc);
                            compared++;
                            col += width - 1;
                            continue;
                        }
                        if (label && col < 79 && v.text[o + 2] == 0x20 && !v.text[o + 3]) {
                            uint8_t c = label->colour;
                            uint32_t fg = v.mode16 ? pal(c & 15)
                                                   : (c & 2 ? 0xFF0000u : 0) | (c & 4 ? 0x00FF00u : 0) | (c & 1 ? 0x0000FFu : 0);
                            EXPECT_EQ(t.fg, fg);
                            EXPECT_EQ(t.bg, ref_dominant(gfx, col * 8, row * 16, 16, 16, fg, true));
                            compared++;
                            col++;
                            continue;
                        }
                        // graphics: each terminal cell of the block fitted
                        for (int i = 0; i < scale; i++)
                            for (int j = 0; j < scale; j++) {
                                int x0 = col * 8 + j * 8 / scale, x1 = col * 8 + (j + 1) * 8 / scale;
                                int y0 = row * 16 + i * 16 / scale, y1 = row * 16 + (i + 1) * 16 / scale;
                                TCell want = ref_fit(pic, kind, x0, y0, x1, y1);
                                const TCell& got = cells[(size_t)(row * scale + i) * W + col * scale + j];
                                ASSERT_TRUE(got == want) << "terminal cell " << i << "," << j << ": "
                                                         << show(cell_text(got)) << " " << std::hex << got.fg << "/"
                                                         << got.bg << " vs " << show(cell_text(want)) << " "
                                                         << want.fg << "/" << want.bg;
                                std::vector<uint32_t> seen;
                                for (int y = y0; y < y1; y++)
                                    for (int x = x0; x < x1; x++)
                                        if (std::find(seen.begin(), seen.end(), rgb_of(pic, x, y)) == seen.end())
                                            seen.push_back(rgb_of(pic, x, y));
                                if (seen.size() > 16) many_colours++;
                                if (seen.size() == 2) two_colours++;
                                compared++;
                            }
                    }
            }
    // the frames had what they are for
    EXPECT_GT(compared, 100000);
    EXPECT_GT(many_colours, 50) << "cells of more than sixteen colours";
    EXPECT_GT(two_colours, 500) << "cells of two colours (lines, edges)";
}

}  // namespace

namespace {

// A terminal in EUC-JP gets the Japanese in EUC-JP; what the charset does
// not have is refused (the picture then uses its stand-ins).
TEST(TtyCharset, EucJpThroughIconv) {
    pc98::Charset cs("EUC-JP");
    EXPECT_FALSE(cs.utf8());
    std::string out;
    ASSERT_TRUE(cs.encode("日本", 2, out));
    EXPECT_EQ(out, "\xc6\xfc\xcb\xdc");
    ASSERT_TRUE(cs.encode("ｱ", 1, out));
    EXPECT_EQ(out, "\x8e\xb1");
    ASSERT_TRUE(cs.encode("A", 1, out));
    EXPECT_EQ(out, "A");
    EXPECT_FALSE(cs.encode("\xe2\x96\x80", 1, out)) << "no block elements in EUC-JP";
    // the machine's characters that Unicode has twice (the forms of the
    // PC's code page and those of JIS): EUC-JP gets them in its own forms
    struct Twice {
        const char* u8;
        const char* euc;
    } twice[] = {
        {"\xef\xbc\x8d", "\xa1\xdd"},  // FULLWIDTH HYPHEN-MINUS: the minus sign
        {"\xef\xbd\x9e", "\xa1\xc1"},  // FULLWIDTH TILDE: the wave dash
        {"\xe2\x88\xa5", "\xa1\xc2"},  // PARALLEL TO: the double vertical line
        {"\xef\xbf\xa0", "\xa1\xf1"},  // FULLWIDTH CENT SIGN
        {"\xef\xbf\xa1", "\xa1\xf2"},  // FULLWIDTH POUND SIGN
        {"\xef\xbf\xa2", "\xa2\xcc"},  // FULLWIDTH NOT SIGN
    };
    for (const Twice& t : twice) {
        ASSERT_TRUE(cs.encode(t.u8, 2, out)) << show(t.u8);
        EXPECT_EQ(out, t.euc) << show(t.u8);
    }
    pc98::Charset ascii("ANSI_X3.4-1968");
    EXPECT_FALSE(ascii.encode("日", 2, out));
    ASSERT_TRUE(ascii.encode("+", 1, out));
}

}  // namespace

namespace {

// ---- the graphics as an image ----------------------------------------------------------

class TtyImageTest : public TtyPictureTest {
protected:
    std::vector<uint8_t> graphics() {
        std::vector<uint8_t> rgb((size_t)SCREEN_W * SCREEN_H_MAX * 3, 0);
        render_graphics(machine(), rgb.data());
        return rgb;
    }
    // The picture the stream paints over `pic`, checked on the way.
    void paint(const std::string& out, int left, int top, int scale, std::vector<uint8_t>& pic,
               size_t* tiles = nullptr) {
        kittytest::Stream st = kittytest::read_stream(out);
        std::vector<std::string> errors = st.errors;
        kittytest::paint(st, left, top, scale, 16, pic, SCREEN_H, errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
        EXPECT_LE(st.max_chunk, 4096u);
        std::set<std::string> ids;
        for (const kittytest::Placement& p : st.placed) {
            ids.insert(p.keys.at("i"));
            EXPECT_EQ(p.keys.at("q"), "2") << "answers asked for";
            EXPECT_LT(atoi(p.keys.at("z").c_str()), -1073741824) << "not under highlighted cells";
        }
        EXPECT_EQ(ids.size(), st.placed.size()) << "two tiles of one id in one update";
        if (tiles) *tiles = st.placed.size();
    }
    static bool same(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        return std::equal(a.begin(), a.begin() + SCREEN_W * SCREEN_H * 3, b.begin());
    }
};

// The first update sends every tile, the decoded image is the graphics
// layer pixel for pixel; a line drawn then sends the tiles it crosses (8
// text cells by one row each) and nothing else; no change sends nothing;
// after invalidate() all again. At scale 1 (centred in 100 x 30) and at 2.
TEST_F(TtyImageTest, TilesDecodeToTheGraphicsAndOnlyChangedOnesGoAgain) {
    struct Case {
        int left, top, scale;
    } cases[] = {{10, 2, 1}, {0, 0, 2}};
    for (const Case& c : cases) {
        gbox_fill(0, 0, 639, 399, 1);
        gbox_fill(40, 40, 300, 200, 6);
        gline(0, 399, 639, 0, 15);
        KittyImage img;
        img.layout(c.left, c.top, c.scale, 25, 16, SCREEN_H);
        std::vector<uint8_t> before = graphics(), pic(before.size(), 0x55);
        std::string out;
        EXPECT_EQ(img.update(before.data(), out), 10 * 25);
        size_t tiles = 0;
        paint(out, c.left, c.top, c.scale, pic, &tiles);
        EXPECT_EQ(tiles, 250u);
        EXPECT_TRUE(same(pic, before)) << "scale " << c.scale;
        // a line across x 100-140 at y 250 (row 15, tiles 1 and 2: pixels
        // 64-191) and one down x 300 from y 260 to 300 (tile 4, rows 16-18)
        gline(100, 250, 140, 250, 14);
        gline(300, 260, 300, 300, 14);
        std::vector<uint8_t> after = graphics();
        out.clear();
        EXPECT_EQ(img.update(after.data(), out), 5);
        kittytest::Stream st = kittytest::read_stream(out);
        std::set<std::pair<int, int>> at;
        for (const kittytest::Placement& p : st.placed) at.insert({p.row, p.col});
        std::set<std::pair<int, int>> want;
        for (int tile : {1, 2}) want.insert({c.top + 15 * c.scale + 1, c.left + tile * 8 * c.scale + 1});
        for (int row : {16, 17, 18}) want.insert({c.top + row * c.scale + 1, c.left + 4 * 8 * c.scale + 1});
        EXPECT_EQ(at, want) << "scale " << c.scale;
        paint(out, c.left, c.top, c.scale, pic);
        EXPECT_TRUE(same(pic, after)) << "scale " << c.scale;
        out.clear();
        EXPECT_EQ(img.update(after.data(), out), 0);
        EXPECT_EQ(out, "");
        img.invalidate();
        EXPECT_EQ(img.update(after.data(), out), 250);
    }
}

// Pixels of every colour in every place (noise in the four planes), in
// tiles of 20 lines (20 text rows): each transmission at most 4096 bytes of
// base64, the image exact.
TEST_F(TtyImageTest, NoiseInRowsOfTwentyLines) {
    Video& v = machine().video;
    uint32_t seed = 99;
    for (int p = 0; p < 4; p++)
        for (uint32_t i = 0; i < PLANE_SIZE; i++) {
            seed = seed * 1103515245u + 12345u;
            v.planes[v.page_show & 1][p][i] = (uint8_t)(seed >> 16);
        }
    KittyImage img;
    img.layout(0, 0, 1, 20, 20, SCREEN_H);
    std::vector<uint8_t> rgb = graphics(), pic(rgb.size(), 0);
    std::string out;
    EXPECT_EQ(img.update(rgb.data(), out), 10 * 20);
    kittytest::Stream st = kittytest::read_stream(out);
    for (const std::string& e : st.errors) ADD_FAILURE() << e;
    EXPECT_EQ(st.placed.size(), 200u);
    EXPECT_LE(st.max_chunk, 4096u);
    std::vector<std::string> errors;
    kittytest::paint(st, 0, 0, 1, 20, pic, SCREEN_H, errors);
    for (const std::string& e : errors) ADD_FAILURE() << e;
    EXPECT_TRUE(same(pic, rgb));
}

// Cells over the image: the graphics are blanks in the terminal's own
// background, text over them keeps that background (the picture shows
// through), highlighted text keeps its own ground; labels drawn on the
// graphics are the image's (blank cells over them).
TEST_F(TtyImageTest, CellsLeaveTheGraphicsToTheImage) {
    gbox_fill(0, 0, 639, 399, 2);
    text_put(1, 1, 7, 0, "Hi");
    text_put(1, 2, 7, 4, "Re");  // reversed
    title_put(30, 8, "\x8e\x9e\x8c\x76");  // 時計
    TtyPicture p(utf8_caps(), 0);
    p.set_image(true);
    ASSERT_TRUE(p.layout(80, 25, 25));
    std::vector<TCell> cells;
    p.compose(machine(), clock_now_us(), cells);
    auto at = [&](int r, int c) -> const TCell& { return cells[(size_t)r * 80 + c]; };
    EXPECT_EQ(std::string(at(5, 5).ch, at(5, 5).len), " ");
    EXPECT_EQ(at(5, 5).bg, COLOUR_DEFAULT);
    EXPECT_EQ(std::string(at(0, 0).ch, at(0, 0).len), "H");
    EXPECT_EQ(at(0, 0).fg, 0xFFFFFFu);
    EXPECT_EQ(at(0, 0).bg, COLOUR_DEFAULT);
    EXPECT_EQ(std::string(at(1, 0).ch, at(1, 0).len), "R");
    EXPECT_EQ(at(1, 0).bg, 0xFFFFFFu);
    for (int c : {29, 30}) {
        EXPECT_EQ(std::string(at(7, c).ch, at(7, c).len), " ");
        EXPECT_EQ(at(7, c).bg, COLOUR_DEFAULT);
    }
    // the writer says the default background as such
    ScreenWriter w(1 << 24);
    std::string out;
    std::vector<TCell> row = {at(0, 0), at(5, 5)};
    w.write(row, 2, 1, out);
    EXPECT_NE(out.find("\x1b[38;2;255;255;255;49;24mH"), std::string::npos) << show(out);
}

// A large update (here a whole row of 300 changed cells) is marked as one
// synchronized frame.
TEST(TtyOutput, LargeUpdatesAreOneSynchronizedFrame) {
    ScreenWriter w(1 << 24);
    std::vector<TCell> cells(300, cell("a", 0xFFFFFF, 0));
    std::string out;
    w.write(cells, 300, 1, out);
    for (size_t i = 0; i < cells.size(); i++) cells[i] = cell(i % 2 ? "b" : "c", i % 2 ? 0xFF0000 : 0x00FF00, 0);
    out.clear();
    ASSERT_TRUE(w.write(cells, 300, 1, out));
    EXPECT_EQ(out.substr(0, 8), "\x1b[?2026h");
    EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
}

}  // namespace
