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
