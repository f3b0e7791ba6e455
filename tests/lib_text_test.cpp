// Text screen primitives: character and attribute words in text VRAM,
// Shift-JIS decoding, blanking, reading back, titles, and the font drawn on
// the graphics planes.
#include <cstring>

#include "lib_fixture.h"
#include "machine/font.h"
#include "screen/text.h"

using libtest::LibMachine;

namespace {

class TextTest : public LibMachine {
protected:
    void SetUp() override {
        LibMachine::SetUp();
        text_clear(1, 1, 80, 25);
    }
};

// 漢 (Shift-JIS 8Ah BFh, JIS 34h 41h) and 字 (8Eh 9Ah, JIS 3Bh 7Ah).
const char KAN[] = "\x8a\xbf";
const char KANJI2[] = "\x8a\xbf\x8e\x9a";

TEST_F(TextTest, PutSetsColourCodeAndModeAsAttribute) {
    struct Case { int colour, mode; uint16_t attr; } cases[] = {
        {12, 0, 0x45},   // red reversed: the mode becomes 4
        {12, 2, 0x45},   // a given mode is replaced too
        {2, 0, 0x41},
        {7, 8, 0xE9},    // white underlined
        {10, 0, 0x41},   // 10 is used as it is: bits 5-7 of 320 + 1
        {17, 0, 0xE5},
    };
    for (const Case& c : cases) {
        text_put(1, 1, c.colour, c.mode, "AB");
        EXPECT_EQ(attr_word(1, 1), c.attr) << "colour " << c.colour << " mode " << c.mode;
        EXPECT_EQ(attr_word(2, 1), c.attr);
        EXPECT_EQ(attr_word(3, 1), 0x00E1) << "the run ends with the string";
    }
    EXPECT_EQ(char_word(1, 1), 0x0041);
    EXPECT_EQ(char_word(2, 1), 0x0042);
}

TEST_F(TextTest, FullWidthCharacterTakesTwoCellsAtTheRightEdge) {
    text_put(79, 3, 7, 0, KAN);
    EXPECT_EQ(char_word(79, 3), 0x4114);  // low j1 - 20h, high j2
    EXPECT_EQ(char_word(80, 3), 0xC114);  // right half: j2 with bit 7
    EXPECT_EQ(attr_word(79, 3), 0x00E1);
    EXPECT_EQ(attr_word(80, 3), 0x00E1);
    EXPECT_EQ(char_word(1, 4), 0x0020) << "nothing spills into the next row";
}

TEST_F(TextTest, HalfWidthFontRowsTakeOneCell) {
    // 85h 40h is JIS 29h 21h: one cell, low 09h
    text_write(10, 1, "\x85\x40" "A");
    EXPECT_EQ(char_word(10, 1), 0x2109);
    EXPECT_EQ(char_word(11, 1), 0x0041);
}

TEST_F(TextTest, LeadByteWithoutValidSecondByteLeavesItsCell) {
    text_write(5, 2, "X");
    text_write(6, 2, "Y");
    text_write(5, 2, "\x8a\x0d");
    EXPECT_EQ(char_word(5, 2), 0x0058) << "the lone lead byte's cell is unchanged";
    EXPECT_EQ(char_word(6, 2), 0x000D);
    // a lead byte at the end of a string is not carried into the next call
    text_write(1, 5, "\x8a");
    text_write(2, 5, "\xbf");
    EXPECT_EQ(char_word(1, 5), 0x0020);
    EXPECT_EQ(char_word(2, 5), 0x00BF);
}

TEST_F(TextTest, BytesF0AndAboveAndKatakanaAreSingle) {
    text_write(1, 1, "\xf0\xb1\xdf");
    EXPECT_EQ(char_word(1, 1), 0x00F0);
    EXPECT_EQ(char_word(2, 1), 0x00B1);
    EXPECT_EQ(char_word(3, 1), 0x00DF);
}

TEST_F(TextTest, AttributeRunIsCutAtColumn80) {
    text_put(75, 1, 6, 0, "0123456789");
    for (int x = 75; x <= 80; x++) EXPECT_EQ(attr_word(x, 1), 0x00C1) << x;
    for (int x = 1; x <= 5; x++) EXPECT_EQ(attr_word(x, 2), 0x00E1) << "row 2 keeps its attributes";
    // the characters themselves wrap to the next row
    EXPECT_EQ(char_word(1, 2), '6');
}

TEST_F(TextTest, EmptyStringChangesNothing) {
    text_put(3, 3, 2, 0, "");
    EXPECT_EQ(attr_word(3, 3), 0x00E1);
}

// Text that is on the screen already is not written again: the display's
// picture counter moves only for a write that changes a cell, so a loop that
// redraws its labels and clock on every pass gives the front end nothing
// to show while they stay the same.
TEST_F(TextTest, WritingWhatIsThereAlreadyIsNoNewPicture) {
    text_put(5, 25, 6, 0, "KEY01");
    text_put(20, 25, 6, 0, KANJI2);
    struct Case { const char* why; void (*op)(); bool new_picture; } cases[] = {
        {"the same text in the same colour", [] { text_put(5, 25, 6, 0, "KEY01"); }, false},
        {"the same double-byte text", [] { text_put(20, 25, 6, 0, KANJI2); }, false},
        {"the same colour again", [] { text_attr_fill(5, 25, 9, 25, 6, 0); }, false},
        {"one character changed", [] { text_put(5, 25, 6, 0, "KEY02"); }, true},
        {"the same text in another colour", [] { text_put(5, 25, 5, 0, "KEY02"); }, true},
        {"a clear of blank cells", [] { text_clear(1, 10, 80, 12); }, false},
        {"a clear over text", [] { text_clear(1, 25, 80, 25); }, true},
        {"the cells read back", [] { uint16_t c[80], a[80]; text_cells_get(1, 25, 80, c, a); }, false},
        {"the text read back", [] { char b[81]; text_read(1, 25, 80, b); }, false},
    };
    for (const Case& c : cases) {
        uint32_t before = pc98::machine().video.frame;
        c.op();
        EXPECT_EQ(pc98::machine().video.frame != before, c.new_picture) << c.why;
    }
    EXPECT_EQ(char_word(5, 25), 0x0020) << "the clear did reach the screen";
}

// Cells read back as words, character and attribute; cells past the end of
// the plane read as 0.
TEST_F(TextTest, CellsGetReadsWordsAndZeroPastThePlane) {
    text_put(79, 1, 6, 0, "ab");
    text_put(1, 2, 5, 0, KAN);
    uint16_t c[4], a[4];
    text_cells_get(79, 1, 4, c, a);
    const uint16_t chars[4] = {'a', 'b', 0x4114, 0xC114}, attrs[4] = {0x00C1, 0x00C1, 0x00A1, 0x00A1};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(c[i], chars[i]) << i;
        EXPECT_EQ(a[i], attrs[i]) << i;
    }
    // row 52 starts at cell 4080: sixteen cells of the plane, then none
    const char* row = "0123456789abcdefXYZ";
    text_put(1, 52, 3, 0, row);
    uint16_t c2[20], a2[20];
    text_cells_get(0, 52, 20, c2, a2);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(c2[i], i < 16 ? row[i] : 0) << i;
        EXPECT_EQ(a2[i], i < 16 ? 0x0061 : 0) << i;
    }
}

TEST_F(TextTest, ClearTakesZeroAsOneAndAnyCornerOrder) {
    for (int y = 1; y <= 25; y++) text_put(1, y, 2, 2, std::string(80, 'z').c_str());
    text_clear(0, 0, 80, 25);
    for (int y = 1; y <= 25; y++)
        for (int x = 1; x <= 80; x++) {
            ASSERT_EQ(char_word(x, y), 0x0020);
            ASSERT_EQ(attr_word(x, y), 0x00E1);
        }
    text_put(1, 1, 2, 0, "abcdef");
    text_clear(5, 1, 2, 1);
    EXPECT_EQ(char_word(1, 1), 'a');
    EXPECT_EQ(char_word(2, 1), ' ');
    EXPECT_EQ(char_word(5, 1), ' ');
    EXPECT_EQ(char_word(6, 1), 'f');
    EXPECT_EQ(attr_word(6, 1), 0x0041);
}

TEST_F(TextTest, AttrFillHasNoReverseRule) {
    text_attr_fill(3, 4, 1, 2, 12, 0);
    for (int y = 2; y <= 4; y++)
        for (int x = 1; x <= 3; x++) EXPECT_EQ(attr_word(x, y), 0x0081);
    EXPECT_EQ(attr_word(4, 2), 0x00E1);
}

TEST_F(TextTest, AttrGetReturnsColourAndMode) {
    struct Case { int colour, mode, want_colour, want_mode; } cases[] = {
        {13, 2, 3, 4}, {3, 2, 3, 2}, {7, 8, 7, 8}, {0, 16, 0, 16}, {5, 6, 5, 6},
    };
    for (const Case& c : cases) {
        text_put(10, 10, c.colour, c.mode, "x");
        int colour = -1, mode = -1;
        text_attr_get(10, 10, &colour, &mode);
        EXPECT_EQ(colour, c.want_colour) << c.colour << "/" << c.mode;
        EXPECT_EQ(mode, c.want_mode) << c.colour << "/" << c.mode;
    }
}

TEST_F(TextTest, ReadBackKeepsDoubleByteCharactersWhole) {
    text_write(1, 1, KANJI2);
    char buf[16];
    text_read(1, 1, 3, buf);
    EXPECT_STREQ(buf, KAN) << "a character that does not fit the budget is left out";
    text_read(1, 1, 4, buf);
    EXPECT_STREQ(buf, KANJI2);
    text_write(1, 2, "ab" "\x85\x40" "c");
    text_read(1, 2, 10, buf);
    EXPECT_EQ(std::string(buf).substr(0, 5), "ab\x85\x40" "c") << "a half-width row character is one cell";
    // a cell with low byte 0 ends the text
    pokew(0xA000, (uint16_t)(2 * 160 + 2 * 2), 0);
    text_write(1, 3, "xy");
    text_read(1, 3, 10, buf);
    EXPECT_STREQ(buf, "xy");
    text_read(0, 0, 2, buf);
    EXPECT_STREQ(buf, KAN) << "0 is taken as 1";
}

TEST_F(TextTest, ShiftJisAndJisRoundTrip) {
    for (int s1 = 0x81; s1 <= 0xEF; s1++) {
        if (!sjis_lead((uint8_t)s1)) continue;
        for (int s2 = 0x40; s2 <= 0xFC; s2++) {
            if (s2 == 0x7F) continue;
            uint8_t j1, j2, b1, b2;
            sjis_to_jis((uint8_t)s1, (uint8_t)s2, &j1, &j2);
            ASSERT_GE(j1, 0x21);
            ASSERT_LE(j1, 0x7E);
            ASSERT_GE(j2, 0x21);
            ASSERT_LE(j2, 0x7E);
            jis_to_sjis(j1, j2, &b1, &b2);
            ASSERT_EQ(b1, s1);
            ASSERT_EQ(b2, s2);
        }
    }
    uint8_t j1, j2;
    sjis_to_jis(0x82, 0xA0, &j1, &j2);  // あ is JIS 2422h
    EXPECT_EQ(j1, 0x24);
    EXPECT_EQ(j2, 0x22);
    EXPECT_TRUE(sjis_lead(0x81));
    EXPECT_TRUE(sjis_lead(0x9F));
    EXPECT_TRUE(sjis_lead(0xE0));
    EXPECT_TRUE(sjis_lead(0xEF));
    EXPECT_FALSE(sjis_lead(0x80));
    EXPECT_FALSE(sjis_lead(0xA0));
    EXPECT_FALSE(sjis_lead(0xF0));
}

TEST_F(TextTest, PrintfFormatsIntoItsBufferAndCutsLongText) {
    text_printf(1, 1, 4, 0, "%-4s|%3d|%x", "ab", 7, 255);
    char buf[32];
    text_read(1, 1, 11, buf);
    EXPECT_STREQ(buf, "ab  |  7|ff");
    EXPECT_EQ(attr_word(1, 1), 0x0081);
    std::string big(2000, 'q');
    text_printf(1, 2, 7, 0, "%s", big.c_str());
    EXPECT_EQ(strlen(text_fmt_buf), 511u);
}

TEST_F(TextTest, TitleInTextModeIsReversedInTitleColour) {
    lib.graphics = 0;
    lib.title_color = 5;
    title_put(3, 2, KAN);
    EXPECT_EQ(char_word(3, 2), 0x4114);
    EXPECT_EQ(attr_word(3, 2), 0x00A5);  // cyan, reverse, visible
    EXPECT_EQ(attr_word(4, 2), 0x00A5);
}

TEST_F(TextTest, TitleOutsideTheScreenDrawsNothing) {
    for (int graphics : {0, 1}) {
        lib.graphics = (uint8_t)graphics;
        title_put(1, 0, KAN);
        title_put(81, 1, KAN);
        title_put(0, 1, KAN);
        title_put(1, 26, KAN);
        EXPECT_EQ(char_word(1, 1), 0x0020);
        EXPECT_EQ(attr_word(1, 1), 0x00E1);
        EXPECT_EQ(count_pixels(), 0);
    }
}

// The glyph of a JIS code as the machine's font ROM holds it, as rows of 16
// pixels with pixel 0 in bit 15.
std::vector<uint16_t> glyph_rows(uint8_t j1, uint8_t j2) {
    const uint8_t* g = pc98::font_kanji(j1, j2);
    std::vector<uint16_t> rows(16);
    for (int l = 0; l < 16; l++) rows[l] = (uint16_t)(g[l * 2] << 8 | g[l * 2 + 1]);
    return rows;
}

TEST_F(TextTest, GcharPutDrawsTheFontGlyphInItsColourAtAnyX) {
    pc98::machine().video.mode16 = 1;
    auto rows = glyph_rows(0x34, 0x41);
    int set = 0;
    for (uint16_t r : rows) set += __builtin_popcount(r);
    ASSERT_GT(set, 0);
    for (int x0 : {16, 21}) {
        memset(pc98::machine().video.planes, 0, sizeof pc98::machine().video.planes);
        gchar_put(KAN, x0, 40, 13);
        for (int l = 0; l < 16; l++)
            for (int c = -2; c < 20; c++) {
                bool on = c >= 0 && c < 16 && (rows[l] & (0x8000 >> c));
                ASSERT_EQ(pixel(x0 + c, 40 + l), on ? 13 : 0) << "x0 " << x0 << " row " << l << " col " << c;
            }
        EXPECT_EQ(pc98::machine().video.charger_mode, 0) << "charger off afterwards";
        EXPECT_EQ(peekb(0, 0x0495), 0);
        EXPECT_EQ(peekb(0, 0x0496), 0xFF);  // tiles of colour 13 (1101b) mirrored
        EXPECT_EQ(peekb(0, 0x0497), 0x00);
        EXPECT_EQ(peekb(0, 0x0498), 0xFF);
        EXPECT_EQ(peekb(0, 0x0499), 0xFF);
        EXPECT_EQ(pc98::machine().video.cg_code_access, 1) << "back to code access";
    }
}

TEST_F(TextTest, GcharPutKeepsPixelsOutsideTheGlyphAndBoldWidens) {
    pc98::machine().video.mode16 = 1;
    auto rows = glyph_rows(0x34, 0x41);
    // background colour 2 everywhere in the cell
    for (int l = 0; l < 16; l++) {
        pc98::machine().video.planes[0][1][(40 + l) * 80 + 4] = 0xFF;
        pc98::machine().video.planes[0][1][(40 + l) * 80 + 5] = 0xFF;
    }
    gchar_put(KAN, 32, 40, 1 + 16);
    for (int l = 0; l < 16; l++) {
        uint16_t w = rows[l];
        uint16_t lo_first = (uint16_t)((w >> 8) | (w << 8));  // left byte as the low byte
        uint16_t bold = (uint16_t)(lo_first | (uint16_t)(lo_first << 1 | lo_first >> 15));
        uint16_t want = (uint16_t)((bold & 0xFF) << 8 | bold >> 8);
        for (int c = 0; c < 16; c++) {
            bool on = want & (0x8000 >> c);
            ASSERT_EQ(pixel(32 + c, 40 + l), on ? 1 : 2) << "row " << l << " col " << c;
        }
    }
}

TEST_F(TextTest, TitleInGraphicsModeDrawsShadowThenFace) {
    pc98::machine().video.mode16 = 1;
    lib.graphics = 1;
    lib.c_shadow = 14;
    lib.title_face = 11;
    title_put(2, 2, KAN);
    // face at (8 + 3, 16), shadow at (8 + 6, 18); the face covers the shadow
    auto rows = glyph_rows(0x34, 0x41);
    int face = 0, shadow = 0;
    for (int y = 10; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            int p = pixel(x, y);
            if (p == 11) face++;
            if (p == 14) shadow++;
            ASSERT_TRUE(p == 0 || p == 11 || p == 14) << x << "," << y;
        }
    EXPECT_GT(face, 0);
    EXPECT_GT(shadow, 0);
    EXPECT_EQ(char_word(2, 2), 0x0020) << "no text cells in graphics mode";
    // top row of the face is at y 16
    for (int x = 0; x < 40; x++) EXPECT_NE(pixel(x, 15), 11);
}

TEST_F(TextTest, GtextPutStopsAtAnIncompletePair) {
    pc98::machine().video.mode16 = 1;
    gtext_put("\x8a\xbf\x8a", 0, 0, 5);
    for (int y = 0; y < 16; y++)
        for (int x = 16; x < 40; x++) ASSERT_EQ(pixel(x, y), 0);
    int n = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) n += pixel(x, y) == 5;
    EXPECT_GT(n, 0);
}

TEST_F(TextTest, DosPrintEndsAtTheFirstDollar) {
    spy_prints();
    dos_print("ab$cd");
    EXPECT_EQ(printed, "ab");
}

}  // namespace
