// Characters drawn on the planes from the font are remembered per text cell
// (for the terminal front end) and forgotten when something draws over them.
#include "menu_fixture.h"
#include "screen/graphics.h"
#include "screen/window.h"

using menutest::MenuMachine;

class Glyphs : public MenuMachine {};

TEST_F(Glyphs, TitleIsRememberedAtItsCellAndWipedByAFill) {
    pc98::Video& v = pc98::machine().video;
    // "メニュ" as a bold title at text column 40, row 4 (shadow, then face)
    title_put(40, 4, "\x83\x81\x83\x6a\x83\x85");
    const pc98::GlyphCell* g = pc98::glyph_at(v, v.page_draw, 3, 39);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->j1, 0x25);  // メ = JIS 2561h
    EXPECT_EQ(g->j2, 0x61);
    EXPECT_EQ(g->colour, lib.title_face);  // the face, drawn last, wins
    ASSERT_NE(pc98::glyph_at(v, v.page_draw, 3, 41), nullptr);
    ASSERT_NE(pc98::glyph_at(v, v.page_draw, 3, 43), nullptr);
    EXPECT_EQ(pc98::glyph_at(v, v.page_draw, 3, 40), nullptr);

    gbox_fill(336, 40, 360, 70, 2);  // over the second and third characters
    EXPECT_NE(pc98::glyph_at(v, v.page_draw, 3, 39), nullptr);
    EXPECT_EQ(pc98::glyph_at(v, v.page_draw, 3, 41), nullptr);
    EXPECT_EQ(pc98::glyph_at(v, v.page_draw, 3, 43), nullptr);
}
// A lamp drawn over a title's first cell wipes that glyph only: the words it
// writes beside it with an empty mask change no pixel.
TEST_F(Glyphs, LampWipesOnlyWhatItCovers) {
    pc98::Video& v = pc98::machine().video;
    title_put(40, 4, "\x81\x40\x82\x50\x81\x44");  // "　１．"
    glamp_put(304, 48, 0, 1);
    EXPECT_EQ(pc98::glyph_at(v, v.page_draw, 3, 39), nullptr);
    const pc98::GlyphCell* g = pc98::glyph_at(v, v.page_draw, 3, 41);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->j1, 0x23);  // "１" = JIS 2331h
    EXPECT_EQ(g->j2, 0x31);
}

// A window over titles covers their glyphs; closing it puts the pixels back,
// and with them the characters (what the terminal shows), while a title that
// is drawn over for good stays forgotten.
TEST_F(Glyphs, WindowClosedBringsTheCoveredTitlesBack) {
    pc98::Video& v = pc98::machine().video;
    title_put(30, 6, "\x8e\x9e\x8c\x76");  // 時計
    title_put(30, 8, "\x89\xe6\x96\xca");  // 画面
    title_put(60, 20, "\x8f\xee\x95\xf1");  // 情報, outside the window
    ASSERT_NE(pc98::glyph_at(v, v.page_draw, 5, 29), nullptr);
    ASSERT_EQ(win_open(20, 4, 50, 12, 0), 0);
    EXPECT_EQ(pc98::glyph_at(v, v.page_draw, 5, 29), nullptr) << "covered by the window";
    EXPECT_EQ(pc98::glyph_at(v, v.page_draw, 7, 31), nullptr);
    EXPECT_NE(pc98::glyph_at(v, v.page_draw, 19, 59), nullptr);
    win_close();
    const pc98::GlyphCell* g = pc98::glyph_at(v, v.page_draw, 5, 29);
    ASSERT_NE(g, nullptr) << "back with the pixels";
    EXPECT_EQ(g->j1, 0x3B);  // 時 = JIS 3B7Eh
    EXPECT_EQ(g->j2, 0x7E);
    EXPECT_EQ(g->colour, lib.title_face);
    ASSERT_NE(pc98::glyph_at(v, v.page_draw, 5, 31), nullptr);
    ASSERT_NE(pc98::glyph_at(v, v.page_draw, 7, 29), nullptr);
    ASSERT_NE(pc98::glyph_at(v, v.page_draw, 7, 31), nullptr);
    // drawn over for good: gone, and a later window does not bring it back
    gbox_fill(232, 80, 270, 100, 2);
    EXPECT_EQ(pc98::glyph_at(v, v.page_draw, 5, 29), nullptr);
    ASSERT_EQ(win_open(20, 4, 50, 12, 0), 0);
    win_close();
    EXPECT_EQ(pc98::glyph_at(v, v.page_draw, 5, 29), nullptr);
    EXPECT_NE(pc98::glyph_at(v, v.page_draw, 7, 29), nullptr);
}

// A title's face replaces its shadow in each cell: the bytes under the two
// faces are counted once each (twice where the boxes share a byte column),
// the shadow's last two rows not at all; drawing the title again (shadow
// over face, then face over shadow) leaves the same counts.
TEST_F(Glyphs, TitleFacesAloneCoverTheirBytes) {
    pc98::Video& v = pc98::machine().video;
    const uint8_t* cov = v.glyph_cover[v.page_draw & 1];
    // faces at pixel (11, 16) and (27, 16): byte columns 1-3 and 3-5, rows
    // 16-31; shadows at (14, 18) and (30, 18): rows 18-33
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass ? "drawn again" : "drawn once");
        title_put(2, 2, "\x8e\x9e\x8c\x76");  // 時計
        EXPECT_EQ(v.glyph_count[v.page_draw & 1], 2);
        const uint8_t want[8] = {0, 1, 1, 2, 1, 1, 0, 0};  // byte columns 0-7
        for (int y = 14; y < 36; y++)
            for (int xb = 0; xb < 8; xb++)
                ASSERT_EQ(cov[y * 80 + xb], y >= 16 && y < 32 ? want[xb] : 0) << "row " << y << " byte " << xb;
    }
    // the shadow alone over the faces: its rows 18-33 counted, 16-17 not
    gtext_put("\x8e\x9e\x8c\x76", 14, 18, lib.c_shadow + 16);
    const uint8_t want[8] = {0, 1, 1, 2, 1, 1, 0, 0};
    for (int y = 14; y < 36; y++)
        for (int xb = 0; xb < 8; xb++)
            ASSERT_EQ(cov[y * 80 + xb], y >= 18 && y < 34 ? want[xb] : 0) << "row " << y << " byte " << xb;
}
