// The character generator ports and window against the font ROM image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "machine/font.h"
#include "machine/machine.h"
#include "platform/hw.h"

using namespace pc98;

namespace {

// Reads glyphs through the emulated character generator, by ports and by the window at segment
// A400h, and compares them with the bytes that font_kanji and font_ank return. A character is
// selected first, by its second byte at port A1h and its first at A3h; then its lines are read.
// Other tests check the shapes in the font itself, and the boxes that stand in when no image
// loads.
class Cg : public ::testing::Test {
protected:
    void SetUp() override { machine_create_local(Config{}); }
    // The 32-byte pattern of JIS j1 j2 read line by line through A5h/A9h.
    static void read_ports(uint8_t j1, uint8_t j2, uint8_t out[32]) {
        outp(0x68, 0x0B);
        outp(0xA1, j2);
        // The first byte goes in less 20h: for JIS 3021h, A3h gets 10h and A1h gets 21h.
        outp(0xA3, (uint8_t)(j1 - 0x20));
        for (int l = 0; l < 16; l++) {
            outp(0xA5, (uint8_t)(l | 0x20));
            out[l * 2] = inp(0xA9);
            outp(0xA5, (uint8_t)l);
            out[l * 2 + 1] = inp(0xA9);
        }
        outp(0x68, 0x0A);
    }
};

TEST_F(Cg, TheBuildMadeAFontImage) {
    EXPECT_TRUE(font_loaded()) << font_path();
}

TEST_F(Cg, PatternsThroughPortsAndWindowEqualTheImage) {
    const struct { uint8_t j1, j2; const char* what; } codes[] = {
        {0x30, 0x21, "kanji"}, {0x34, 0x41, "kanji"}, {0x24, 0x22, "hiragana"},
        {0x28, 0x21, "full-width line"}, {0x2B, 0x28, "half-width line"}, {0x29, 0x41, "half-width A"},
    };
    for (auto& c : codes) {
        SCOPED_TRACE(c.what);
        const uint8_t* g = font_kanji(c.j1, c.j2);
        int set = 0;
        for (int i = 0; i < 32; i++) set += g[i] != 0;
        // A blank glyph would match a blank read, so the comparisons below need some dots set.
        EXPECT_GT(set, 0);
        uint8_t via_ports[32];
        read_ports(c.j1, c.j2, via_ports);
        EXPECT_EQ(0, memcmp(via_ports, g, 32));

        // read_ports ended with 0Ah at port 68h, so the window read needs its own 0Bh and
        // selection.
        outp(0x68, 0x0B);
        outp(0xA1, c.j2);
        outp(0xA3, (uint8_t)(c.j1 - 0x20));
        uint8_t window[32];
        far_read(0xA400, 0, window, 32);
        outp(0x68, 0x0A);
        EXPECT_EQ(0, memcmp(window, g, 32));
    }
}

TEST_F(Cg, HalfWidthRowsAreEightDotsWide) {
    const uint8_t* g = font_kanji(0x2B, 0x28);   // Shift-JIS 86h 47h: the one-cell line
    for (int r = 0; r < 16; r++) EXPECT_EQ(g[r * 2 + 1], 0) << r;
    int full_rows = 0;
    for (int r = 0; r < 16; r++) full_rows += g[r * 2] == 0xFF;
    EXPECT_EQ(full_rows, 1);
}

TEST_F(Cg, LineDrawingCodesJoin) {
    // a horizontal edge meets the corners' horizontal arms on the same row,
    // a vertical edge the corners' vertical arms in the same column
    const uint8_t* h = font_ank(0x95);
    const uint8_t* v = font_ank(0x96);
    int hrow = -1;
    for (int r = 0; r < 16; r++) if (h[r] == 0xFF) hrow = r;
    ASSERT_GE(hrow, 0);
    // The vertical edge's top row serves as the mask for its column.
    uint8_t vcol = v[0];
    ASSERT_NE(vcol, 0);
    for (uint8_t c : {0x98, 0x99, 0x9A, 0x9B, 0x92, 0x93}) {
        const uint8_t* g = font_ank(c);
        // 01h is the rightmost dot, for arms that run right; 80h is the leftmost.
        EXPECT_NE(g[hrow] & (c == 0x98 || c == 0x9A || c == 0x93 ? 0x01 : 0x80), 0) << std::hex << (int)c;
        bool top = c == 0x9A || c == 0x9B || c == 0x92 || c == 0x93;
        EXPECT_EQ(g[top ? 0 : 15] & vcol, vcol) << std::hex << (int)c;
    }
}

TEST_F(Cg, AnkGlyphsThroughTheFirstByteZero) {
    outp(0x68, 0x0B);
    outp(0xA1, 'A');
    outp(0xA3, 0x00);
    const uint8_t* a = font_ank('A');
    for (int l = 0; l < 16; l++) {
        outp(0xA5, (uint8_t)(l | 0x20));
        EXPECT_EQ(inp(0xA9), a[l]);
    }
}

TEST(Font, MissingImageGivesBoxes) {
    Config cfg;
    snprintf(cfg.font_path, sizeof cfg.font_path, "/nonexistent/font.rom");
    machine_create_local(cfg);
    EXPECT_FALSE(font_loaded());
    const uint8_t* k = font_kanji(0x30, 0x21);
    // Two bytes a row, so k[2] is row 1, as is index 1 of the one-byte-wide 'A' below.
    EXPECT_NE(k[2], 0);                          // the box's top edge
    EXPECT_EQ(font_ank(' ')[7], 0);
    EXPECT_NE(font_ank('A')[1], 0);
    EXPECT_EQ(font_kanji(0x7F, 0x21)[0], 0);     // outside the table: empty
    machine_create_local(Config{});
}

}  // namespace
