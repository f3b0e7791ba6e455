// The message box: its width, lines and position, the colours of its kinds,
// the question and notice answers, and the screen given back.
#include "lib_ui_fixture.h"
#include "screen/window.h"

using namespace uitest;

namespace {

// Coordinates count from 1, and the expected corners are the frame cells themselves. The title
// stands in row y1 + 1 with the separator below it, so a change in the frame's layout has to be
// followed here.
class LibDialog : public ShownMachine {
protected:
    // The window's corners are where the rounded frame codes stand.
    void expect_window(int x1, int y1, int x2, int y2) {
        EXPECT_EQ(at(x1, y1), 0x9C) << "top left " << x1 << "," << y1;
        EXPECT_EQ(at(x2, y1), 0x9D) << "top right " << x2 << "," << y1;
        EXPECT_EQ(at(x1, y2), 0x9E) << "bottom left " << x1 << "," << y2;
        EXPECT_EQ(at(x2, y2), 0x9F) << "bottom right " << x2 << "," << y2;
        EXPECT_EQ(at(x1, y1 + 2), 0x93) << "separator";
        EXPECT_EQ(at(x2, y1 + 2), 0x92) << "separator";
    }
};

// With w the text width and n the message lines, the box is w + 4 columns by n + 6 rows. Here w is
// 14, which holds the 10-character question with two cells on either side, so the box is 18 wide
// and starts at column (80 - 18) / 2 = 31.
TEST_F(LibDialog, EmptyMessageGivesTheSmallestBox) {
    type_codes({0x2E6E});
    EXPECT_EQ(ask_yes_no(0, 0, 0, "ABCDEF", "", 1), 0);
    expect_window(31, 10, 48, 15);
    EXPECT_EQ(text_shown(33, 11, 6), "ABCDEF");
    EXPECT_EQ(text_shown(35, 14, 10), "Yes or No?");
    EXPECT_EQ(at_attr(35, 14), 0xC1);  // WIN_TITLE
}

TEST_F(LibDialog, OneLineQuestionLayout) {
    const char* msg = "Really leave the menu? x";  // 24 bytes
    type_codes({0x1559});
    EXPECT_EQ(ask_yes_no(0, 0, 0, "Quit", msg, 1), 1);
    // The 24 bytes of the message set w: 28 columns from (80 - 28) / 2 = 26 to 53, and one message
    // line moves the lower edge from row 15 to 16.
    expect_window(26, 10, 53, 16);
    EXPECT_EQ(text_shown(28, 11, 4), "Quit");
    EXPECT_EQ(text_shown(28, 13, 24), msg);
    EXPECT_EQ(text_shown(30, 15, 10), "Yes or No?");
}

// At 30 characters a line the 200 characters would need seven lines. Six are shown, the first 180
// characters, and row 19 stays blank between the message and the question.
TEST_F(LibDialog, LongMessageIsCutIntoSixLines) {
    std::string msg;
    for (int i = 0; i < 200; i++) msg += (char)('A' + i % 26);
    type_codes({0x1C0D});
    EXPECT_EQ(ask_yes_no(0, 0, 30, "T", msg.c_str(), 1), 1);
    expect_window(23, 10, 56, 21);  // w 30, n 6
    for (int i = 0; i < 6; i++) EXPECT_EQ(text_shown(25, 13 + i, 30), msg.substr(i * 30, 30)) << i;
    EXPECT_EQ(text_shown(25, 19, 30), std::string(30, ' '));
    EXPECT_EQ(text_shown(27, 20, 10), "Yes or No?");
}

// The 70 characters are cut to 64, columns 8 to 71, which leaves column 72 blank before the frame
// in column 73.
TEST_F(LibDialog, LongTitleCapsTheWidthAndIsCut) {
    std::string title(70, 'T');
    type_codes({0x001B});
    EXPECT_EQ(ask_yes_no(0, 0, 0, title.c_str(), "m", 1), 0);
    expect_window(6, 10, 73, 16);  // w 64
    EXPECT_EQ(text_shown(8, 11, 64), std::string(64, 'T'));
    EXPECT_EQ(at(72, 11), 0x20);
    EXPECT_EQ(at(73, 11), 0x96);  // the frame stays whole
}

TEST_F(LibDialog, MessageColourByKind) {
    // Each setting shows in the attribute as colour << 5 | 1: 7 gives E1h, 2 gives 41h and 5 gives
    // A1h. Kinds 0 and 1 use the guide colour, 2 and 3 the error colour, and the kinds from 4 up
    // in the table the warning colour.
    lib.guide_mes = 7; lib.error_mes = 2; lib.warning_mes = 5;
    // attribute bytes: white E1h, red 41h, cyan A1h (colour bits 5-7, shown)
    const struct { int kind; int attr; } cases[] = {{0, 0xE1}, {1, 0xE1}, {2, 0x41}, {3, 0x41},
                                                    {4, 0xA1}, {6, 0xA1}, {7, 0xA1}};
    for (auto c : cases) {
        // Set again for each box, so that `shown` holds the box of this kind and not an earlier
        // one.
        on_first_wait = [this] { shown = text_copy(); };
        type_codes({0x1C0D});
        ask_yes_no(0, 0, 0, "T", "message", c.kind);
        EXPECT_EQ(at_attr(33, 13), c.attr) << c.kind;
    }
}

// The count of two keys shows that X was read and dropped, and that the 0 came from the n after
// it.
TEST_F(LibDialog, QuestionIgnoresOtherKeys) {
    type_codes({0x2A58 /* X */, 0x2E6E /* n */});
    EXPECT_EQ(ask_yes_no(0, 0, 0, "Title", "Leave?", 1), 0);
    EXPECT_EQ(keys_typed, 2);
}

// A notice takes whatever key comes and returns its whole key word, here that of f.1, where a
// question returns 0 or 1.
TEST_F(LibDialog, NoticeReturnsTheKeyAndSaysHitAnyKey) {
    type_codes({0x6200});
    EXPECT_EQ(ask_yes_no(0, 0, 0, "Note", "Done.", 0), 0x6200);
    EXPECT_EQ(text_shown(35, 15, 12), "Hit any key.");  // one message line: row 10 + 1 + 4
}

// The pattern gives the cells under the box known contents, so a cell that is not put back shows
// up in the comparison.
TEST_F(LibDialog, ScreenIsGivenBack) {
    text_pattern();
    auto before = text_copy();
    type_codes({0x1579});
    EXPECT_EQ(ask_yes_no(0, 0, 0, "Title", "A question of some length", 1), 1);
    EXPECT_EQ(text_copy(), before);
}

TEST_F(LibDialog, GivenPositionIsUsedWhenItFits) {
    type_codes({0x1C0D});
    ask_yes_no(5, 3, 0, "Title", "", 1);
    // The smallest box, 18 by 6, with its top left corner at the given place: columns 5 to 22,
    // rows 3 to 8.
    expect_window(5, 3, 22, 8);
    type_codes({0x1C0D});
    on_first_wait = [this] { shown = text_copy(); };
    ask_yes_no(5, 23, 0, "Title", "", 1);  // 23 + 0 + 2 > 24: the standard place
    expect_window(31, 10, 48, 15);
}

}  // namespace
