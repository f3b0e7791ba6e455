// The list chooser: geometry and colours, the highlight's wrap and separator
// skip, hot keys, function keys, the move up of a long list, nested tables,
// and the screen given back.
#include "lib_ui_fixture.h"
#include "screen/chooser.h"
#include "screen/keys.h"

using namespace uitest;

namespace {

const ChooserEntry SHAPES[] = {
    {0, "MOUSE", nullptr}, {1, "1.ARROW", nullptr}, {2, "2.HAND", nullptr}, {3, "3.CROSS", nullptr}, {0, "", nullptr},
};

class LibChooser : public ShownMachine {};

TEST_F(LibChooser, GeometryAndColours) {
    type_codes({KEY_ESC});
    EXPECT_EQ(list_choose(1, 10, 5, SHAPES), 27);
    // w = 4 + 5, r = 19; window (10, 5)-(20, 10)
    EXPECT_EQ(at(10, 5), 0x9C);
    EXPECT_EQ(at(20, 10), 0x9F);
    EXPECT_EQ(text_shown(13, 6, 5), "MOUSE");
    for (int x = 11; x <= 19; x++) EXPECT_EQ(at_attr(x, 6), 0xC5) << x;  // title row
    EXPECT_EQ(text_shown(11, 8, 6), "2|HAND");
    EXPECT_EQ(at_attr(11, 8), 0xC1);  // hot key and bar: frame colour
    EXPECT_EQ(at_attr(12, 8), 0xC1);
    EXPECT_EQ(at_attr(13, 8), 0xE1);  // the text: item colour
    for (int x = 11; x <= 19; x++) EXPECT_EQ(at_attr(x, 7), 0x65) << x;  // highlight on row 1
}

TEST_F(LibChooser, DigitHotKeyChoosesAtOnce) {
    type_codes({0x0332});  // 2
    EXPECT_EQ(list_choose(1, 10, 5, SHAPES), 2);
    EXPECT_EQ(keys_typed, 1);
}

TEST_F(LibChooser, LetterHotKeysCompareInUpperCase) {
    const ChooserEntry t[] = {
        {0, "T", nullptr}, {10, "Apple", nullptr}, {11, "A pear", nullptr}, {12, "b.cherry", nullptr}, {0, nullptr, nullptr},
    };
    type_codes({0x1D61});  // a: "Apple" carries no hot key, "A pear" does
    EXPECT_EQ(list_choose(1, 10, 5, t), 11);
    type_codes({0x2D42});  // B
    EXPECT_EQ(list_choose(1, 10, 5, t), 12);
}

TEST_F(LibChooser, HighlightWrapsBothWays) {
    type_codes({KEY_UP, KEY_RETURN});
    EXPECT_EQ(list_choose(1, 10, 5, SHAPES), 3);
    type_codes({KEY_DOWN, KEY_RETURN});
    EXPECT_EQ(list_choose(3, 10, 5, SHAPES), 1);
    type_codes({KEY_DOWN, KEY_DOWN, KEY_UP, KEY_RETURN});
    EXPECT_EQ(list_choose(1, 10, 5, SHAPES), 2);
    type_codes({KEY_RETURN});
    EXPECT_EQ(list_choose(9, 10, 5, SHAPES), 1);  // an initial row outside the list is row 1
}

TEST_F(LibChooser, SeparatorsAreSkippedAndTheirHotKeysCancel) {
    const ChooserEntry t[] = {
        {0, "T", nullptr}, {5, "A.one", nullptr}, {-1, "S.---", nullptr}, {6, "B.two", nullptr}, {0, "", nullptr},
    };
    type_codes({KEY_DOWN, KEY_RETURN});
    EXPECT_EQ(list_choose(1, 10, 5, t), 6);
    type_codes({KEY_UP, KEY_RETURN});
    EXPECT_EQ(list_choose(3, 10, 5, t), 5);
    type_codes({0x1E73});  // s
    EXPECT_EQ(list_choose(1, 10, 5, t), 27);
    type_codes({KEY_RETURN});  // started on the separator: no entry is chosen
    EXPECT_EQ(list_choose(2, 10, 5, t), 27);
    // the separator row: the one-cell line character across, item colour
    on_first_wait = [this] { shown = text_copy(); };
    type_codes({KEY_ESC});
    list_choose(1, 10, 5, t);
    for (int x = 11; x <= 16; x++) {
        EXPECT_EQ(at(x, 8), 0x280B) << x;  // JIS 2B28h, a one-cell character
        EXPECT_EQ(at_attr(x, 8), 0xE1) << x;
    }
    EXPECT_EQ(at(17, 8), 0x20);
}

TEST_F(LibChooser, FunctionKeysEndTheList) {
    type_codes({0x8200 /* SHIFT+f1: ignored */, 0x6300});
    EXPECT_EQ(list_choose(1, 10, 5, SHAPES), 0x6300);
}

TEST_F(LibChooser, EmptyListReturnsEntryOne) {
    const ChooserEntry t[] = {{0, "EMPTY", nullptr}, {42, "", nullptr}};
    type_codes({KEY_RETURN});
    EXPECT_EQ(list_choose(1, 10, 5, t), 42);
}

TEST_F(LibChooser, LongListIsMovedUp) {
    static char texts[20][8];
    ChooserEntry t[22];
    t[0] = {0, "LONG", nullptr};
    for (int i = 0; i < 20; i++) {
        snprintf(texts[i], sizeof texts[i], "item%02d", i + 1);
        t[i + 1] = {(int16_t)(i + 1), texts[i], nullptr};
    }
    t[21] = {0, nullptr, nullptr};
    type_codes({KEY_UP, KEY_RETURN});
    EXPECT_EQ(list_choose(1, 10, 6, t), 20);
    EXPECT_EQ(at(10, 2), 0x9C);  // 22 - 20
    EXPECT_EQ(at(10, 24), 0x9E);
    EXPECT_EQ(text_shown(13, 4, 6), "item01");
}

TEST_F(LibChooser, ListTallerThanTheScreenIsRefused) {
    static char texts[22][8];
    ChooserEntry t[24];
    t[0] = {0, "TALL", nullptr};
    for (int i = 0; i < 22; i++) {
        snprintf(texts[i], sizeof texts[i], "row%d", i);
        t[i + 1] = {(int16_t)i, texts[i], nullptr};
    }
    t[23] = {0, nullptr, nullptr};
    auto before = text_copy();
    EXPECT_EQ(list_choose(1, 10, 5, t), -1);
    EXPECT_EQ(text_copy(), before);
}

TEST_F(LibChooser, ListWiderThanTheScreenIsRefused) {
    const ChooserEntry t[] = {{0, "WIDE", nullptr}, {1, "a text of twenty-two", nullptr}, {0, "", nullptr}};
    auto before = text_copy();
    EXPECT_EQ(list_choose(1, 60, 5, t), -1);  // r = 60 + 24
    EXPECT_EQ(text_copy(), before);
    type_codes({KEY_RETURN});
    EXPECT_EQ(list_choose(1, 50, 5, t), 1);
}

const ChooserEntry INNER[] = {{0, "INNER", nullptr}, {21, "X.first", nullptr}, {22, "Y.second", nullptr}, {0, "", nullptr}};
extern const ChooserEntry OUTER[];
const ChooserEntry OUTER[] = {
    {0, "OUTER", nullptr}, {1, "A.plain", nullptr}, {2, "B.more", INNER}, {3, "C.self", OUTER}, {0, "", nullptr},
};

TEST_F(LibChooser, NestedTables) {
    type_codes({0x2D62 /* b */, 0x1579 /* y */});
    EXPECT_EQ(list_choose(1, 10, 5, OUTER), 22);
    // ESC in the nested list shows the outer one again
    type_codes({KEY_DOWN, KEY_RETURN, KEY_ESC, KEY_RETURN});
    EXPECT_EQ(list_choose(1, 10, 5, OUTER), 1);
    // a table that nests itself cancels
    type_codes({0x2B63 /* c */});
    EXPECT_EQ(list_choose(1, 10, 5, OUTER), 27);
}

TEST_F(LibChooser, NestedMarkAndScreenGivenBack) {
    text_pattern();
    auto before = text_copy();
    on_first_wait = [this] { shown = text_copy(); };
    type_codes({KEY_ESC});
    EXPECT_EQ(list_choose(1, 10, 5, OUTER), 27);
    // w = 4 + 5 ("OUTER"), r = 19: ">" only for the entry with another table
    EXPECT_EQ(at(19, 8), '>');
    EXPECT_NE(at(19, 9), '>');
    EXPECT_EQ(text_copy(), before);
}

}  // namespace
