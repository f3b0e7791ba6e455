// Host programs on the emulated terminal: the bytes each PC-9801 key sends
// to the program, and the text VRAM words of the characters it writes.
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "bios/keyboard.h"
#include "command/hostterm.h"

using namespace pc98;

namespace {

// The VTerm keeps `this` as the callback's user pointer, so a Term must stay where it was built: a
// copy would leave the output going to the first object and free the VTerm twice.
struct Term {
    VTerm* vt = vterm_new(24, 80);
    std::string out;
    Term() {
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(vt, [](const char* s, size_t n, void* u) { ((Term*)u)->out.append(s, n); }, this);
        vterm_obtain_screen(vt);
    }
    ~Term() { vterm_free(vt); }
    // Emptying `out` first leaves only this key's bytes in the result. They arrive through the
    // output callback while host_key_type runs, so they can be read as soon as it returns.
    std::string type(uint16_t key, uint8_t shift = 0) {
        out.clear();
        host_key_type(vt, key, shift);
        return out;
    }
};

}  // namespace

// A key word holds the scan code in its high byte and the character in its low byte: 1C0Dh is key
// 1Ch with character 0Dh. Cursor and function keys have character 0 and are told apart by the scan
// code alone. SHIFT and CTRL with a function key have scan codes of their own (82h, 92h), while a
// cursor key needs the shift argument. In the sequences ";2" stands for SHIFT and ";5" for CTRL.
TEST(HostTerm, KeysSendWhatATerminalSends) {
    // Expected bytes are those of an xterm (its control-sequence table).
    struct Case { uint16_t key; uint8_t shift; const char* bytes; const char* why; } cases[] = {
        {0x1C0D, 0, "\r", "RETURN"},
        {0x0F09, 0, "\t", "TAB"},
        {0x0E08, 0, "\x7f", "BS sends DEL, as terminals do"},
        {0x001B, 0, "\x1b", "ESC"},
        {0x3A00, 0, "\x1b[A", "UP"},
        {0x3D00, 0, "\x1b[B", "DOWN"},
        {0x3C00, 0, "\x1b[C", "RIGHT"},
        {0x3B00, 0, "\x1b[D", "LEFT"},
        {0x3E00, 0, "\x1b[H", "HOME/CLR is Home"},
        {0x3F00, 0, "\x1b[F", "HELP is End"},
        {0x3800, 0, "\x1b[2~", "INS"},
        {0x397F, 0, "\x1b[3~", "DEL (its character is 7Fh)"},
        {0x3700, 0, "\x1b[5~", "ROLL DOWN is Page Up"},
        {0x3600, 0, "\x1b[6~", "ROLL UP is Page Down"},
        {0x6200, 0, "\x1bOP", "f.1"},
        {0x6500, 0, "\x1bOS", "f.4"},
        {0x6600, 0, "\x1b[15~", "f.5"},
        {0x6B00, 0, "\x1b[21~", "f.10"},
        {0x8200, 0, "\x1b[1;2P", "SHIFT f.1"},
        {0x9200, 0, "\x1b[1;5P", "CTRL f.1"},
        {0x9B00, 0, "\x1b[21;5~", "CTRL f.10"},
        {0x3A00, SHIFT_SHIFT, "\x1b[1;2A", "SHIFT UP"},
        {0x1E61, 0, "a", "a letter"},
        {0x1E41, SHIFT_SHIFT, "A", "SHIFT with a letter: the character carries it"},
        {0x2E03, SHIFT_CTRL, "\x03", "CTRL-C: the interrupt character"},
        {0x1F04, SHIFT_CTRL, "\x04", "CTRL-D"},
        {0x0BB1, SHIFT_KANA, "\xef\xbd\xb1", "half-width katakana A in UTF-8"},
    };
    // One terminal serves the whole table, so no row may depend on a mode that an earlier row
    // changed.
    Term t;
    for (const Case& c : cases) EXPECT_EQ(t.type(c.key, c.shift), c.bytes) << c.why;
}

TEST(HostTerm, CursorKeysFollowTheApplicationMode) {
    Term t;
    // The length 5 counts ESC as one byte and leaves out the closing NUL. From here on the cursor
    // keys send ESC O where they sent ESC [ before.
    vterm_input_write(t.vt, "\x1b[?1h", 5);  // what a full-screen program sets
    EXPECT_EQ(t.type(0x3A00), "\x1bOA");
    EXPECT_EQ(t.type(0x3C00), "\x1bOC");
}

// These calls go past Term::type, so nothing empties `out` between them and the last check covers
// both keys.
TEST(HostTerm, KeysThatTypeNothing) {
    Term t;
    EXPECT_FALSE(host_key_type(t.vt, 0x6000, 0)) << "STOP ends the program instead";
    EXPECT_FALSE(host_key_type(t.vt, 0x6100, 0)) << "COPY";
    EXPECT_EQ(t.out, "");
}

// Worked for hiragana a, JIS 2422h: row 24h - 20h = 04h goes into the low byte and cell 22h into
// the high byte, giving 2204h. The right half has 22h | 80h = A2h as its cell, giving A204h.
TEST(HostTerm, CharactersBecomeTextVramWords) {
    // Text VRAM: ANK codes alone; a JIS character as (row - 20h) | cell << 8,
    // its right half with bit 7 of the cell set.
    struct Case { uint32_t ch; int width; uint16_t w0, w1; int cells; const char* why; } cases[] = {
        {'A', 1, 0x0041, 0, 1, "ASCII"},
        {0xFF71, 1, 0x00B1, 0, 1, "half-width katakana: its ANK code"},
        {0x3042, 2, 0x2204, 0xA204, 2, "hiragana a: JIS 2422h"},
        {0x6F22, 2, 0x4114, 0xC114, 2, "kanji kan: JIS 3441h"},
        {0x2500, 1, 0x0095, 0, 1, "box-drawing horizontal: the ANK line code 95h"},
        {0x2554, 1, 0x3F0B, 0, 1, "double top-left corner: the half-width line row 2Bh"},
        {0x2603, 1, 0x003F, 0, 1, "a character the font does not have"},
        {0x0007, 1, 0x0020, 0, 1, "a control character shows as blank"},
    };
    for (const Case& c : cases) {
        VramGlyph g = vram_glyph_for(c.ch, c.width);
        EXPECT_EQ(g.code[0], c.w0) << c.why;
        EXPECT_EQ(g.cells, c.cells) << c.why;
        // For one-cell characters the w1 of the table is only a filler, so the second word is not
        // compared.
        if (c.cells == 2) {
            EXPECT_EQ(g.code[1], c.w1) << c.why;
        }
    }
}
