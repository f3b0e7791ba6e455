// The line editor: a table of key sequences with the buffer, cursor offset
// and result they leave, and the field's display and cursor form.
#include "lib_ui_fixture.h"
#include "screen/keys.h"
#include "screen/lineedit.h"

using namespace uitest;

namespace {

// Keys as the keyboard sends them (KeyCode: scan code, character).
constexpr uint16_t RET = 0x1C0D, ESC = 0x001B, TAB = 0x0F09, BS = 0x0E08, INS = 0x3800, DEL = 0x397F,
                   UP = 0x3A00, DOWN = 0x3D00, LEFT = 0x3B00, RIGHT = 0x3C00, HOME = 0x3E00,
                   C_A = 0x1D01, C_D = 0x1F04, C_S = 0x1E13, C_F = 0x2006, C_G = 0x2107, C_H = 0x2208,
                   C_E = 0x1205, C_X = 0x2A18, C_K = 0x250B, C_J = 0x240A, C_M = 0x2F0D;
constexpr uint8_t SH = pc98::SHIFT_SHIFT;

// Makes a key from a full code, for keys that c() cannot name by a character.
Key k(uint16_t code, uint8_t shift = 0) { return Key{code, shift}; }
// A character key by its character.
Key c(char ch) {
    // Stays 0 when the character has no key code of its own.
    uint16_t code = 0;
    pc98::kbd_code_for_char((uint8_t)ch, &code);
    return Key{code, 0};
}

const char KANJI[] = "\x88\x9f";  // 亜

// One row of the table: the starting field, the keys typed and what must be left. n counts the
// terminating zero, so a field of 5 holds 4 bytes. Offsets are in bytes, which makes a double-byte
// character 2 wide.
struct Case {
    const char* name;
    const char* start_text;
    int n, start, overwrite;
    std::vector<Key> keys;
    const char* text;  // buffer afterwards
    int offset;        // cursor afterwards
    uint16_t result;
};

// GoogleTest finds this by the argument's type and prints the row's name in messages instead of
// its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A result of 1 is acceptance, 0 is ESC, and other ending keys give a code of their own. Typing 2
// at the start of a full "1997" pushes the 7 out and leaves "2199" with the cursor at 1; at the
// end of a full field the byte is refused instead. The literals are split before "A" because a hex
// escape would otherwise take that letter as a further digit.
const Case CASES[] = {
    {"typing fills the field, a fifth byte is ignored", "", 5, 0, 0,
     {c('1'), c('9'), c('9'), c('7'), c('5'), k(RET)}, "1997", 4, 1},
    {"insert at the start of a full field drops the last byte", "1997", 5, 4, 0,
     {k(C_A), c('2'), k(RET)}, "2199", 1, 1},
    {"right steps over a double-byte character", "\x88\x9f" "A", 6, 0, 0, {k(RIGHT), k(RET)}, "\x88\x9f" "A", 2, 1},
    {"left steps back over it", "\x88\x9f" "A", 6, 2, 0, {k(LEFT), k(RET)}, "\x88\x9f" "A", 0, 1},
    {"left from inside a pair", "a\x88\x9f" "A", 6, 4, 0, {k(LEFT), k(LEFT), k(RET)}, "a\x88\x9f" "A", 1, 1},
    {"delete takes both bytes", "\x88\x9f" "A", 6, 0, 0, {k(DEL), k(RET)}, "A", 0, 1},
    {"overwriting a lead byte takes the whole character", "\x88\x9f" "A", 6, 0, 1, {c('x'), k(RET)}, "xA", 1, 1},
    {"overwrite replaces and appends", "ab", 6, 1, 1, {c('X'), c('Y'), c('Z'), k(RET)}, "aXYZ", 4, 1},
    {"a double-byte character typed as two keys", "", 6, 0, 0,
     {Key{0x0088}, Key{0x009F}, k(RET)}, "\x88\x9f", 2, 1},
    {"a character from the input method after a cursor key is typed, not the key", "ab", 6, 0, 0,
     {k(RIGHT), Key{0x889F, 0, false, true}, k(RET)}, "a\x88\x9f" "b", 3, 1},
    {"up ends with 3A00h", "12", 5, 0, 0, {k(UP)}, "12", 0, 0x3A00},
    {"down ends with 3D00h", "12", 5, 1, 0, {k(DOWN)}, "12", 1, 0x3D00},
    {"CTRL+K keeps its own code", "12", 5, 0, 0, {k(C_K)}, "12", 0, C_K},
    {"CTRL+J keeps its own code", "12", 5, 0, 0, {k(C_J)}, "12", 0, C_J},
    {"CTRL+E ends", "12", 5, 0, 0, {k(C_E)}, "12", 0, C_E},
    {"CTRL+X ends", "12", 5, 0, 0, {k(C_X)}, "12", 0, C_X},
    {"CTRL+M accepts", "12", 5, 0, 0, {k(C_M)}, "12", 0, 1},
    {"ESC leaves what was typed", "", 5, 0, 0, {c('a'), c('b'), k(ESC)}, "ab", 2, 0},
    {"HOME/CLR ends with FFFFh", "12", 5, 1, 0, {k(HOME)}, "12", 1, 0xFFFF},
    {"TAB is ignored and empties the type-ahead", "", 5, 0, 0,
     {Key{TAB, 0, true}, c('z'), c('a'), k(RET)}, "a", 1, 1},
    {"backspace", "abc", 5, 3, 0, {k(BS), k(RET)}, "ab", 2, 1},
    {"backspace at the start does nothing", "abc", 5, 0, 0, {k(BS), k(RET)}, "abc", 0, 1},
    {"CTRL+H and CTRL+G", "abcd", 6, 2, 0, {k(C_H), k(C_G), k(RET)}, "ad", 1, 1},
    {"CTRL+D and CTRL+S", "abcd", 6, 0, 0, {k(C_D), k(C_D), k(C_S), k(RET)}, "abcd", 1, 1},
    {"CTRL+F goes to the end", "abcd", 6, 0, 0, {k(C_F), c('e'), k(RET)}, "abcde", 5, 1},
    {"right stops at the end of the text", "ab", 6, 1, 0, {k(RIGHT), k(RIGHT), k(RIGHT), k(RET)}, "ab", 2, 1},
    {"SHIFT+left and SHIFT+right, a full field refuses", "abcd", 6, 2, 0,
     {k(LEFT, SH), c('x'), k(RIGHT, SH), c('y'), k(RET)}, "xabcd", 5, 1},
    {"INS switches to overwrite", "abc", 6, 0, 0, {k(INS), c('x'), k(RET)}, "xbc", 1, 1},
    {"a start offset beyond the text is taken as its end", "ab", 6, 5, 0, {c('c'), k(RET)}, "abc", 3, 1},
};

class LibLineEdit : public UiMachine, public ::testing::WithParamInterface<Case> {};

// Each row runs on a fresh machine. The keys are queued first, since line_edit() does not return
// until one of them ends it.
TEST_P(LibLineEdit, KeysGiveBufferCursorAndResult) {
    const Case& t = GetParam();
    char buf[64] = {};
    strcpy(buf, t.start_text);
    type_keys(t.keys);
    uint16_t r = line_edit(10, 5, buf, t.n, t.start, t.overwrite);
    EXPECT_STREQ(buf, t.text);
    EXPECT_EQ(r, t.result);
    // The DOS column counts from 0, so a field at column 10 starts at 9; offset 2 puts the cursor
    // at 11.
    EXPECT_EQ(peekb(0x60, 0x11C), 9 + t.offset) << "cursor column";
    EXPECT_EQ(lib.edit_overwrite, 0);  // back to insert
    // A key left over would mean that the editor ended too early.
    EXPECT_EQ(script.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, LibLineEdit, ::testing::ValuesIn(CASES), [](const auto& info) {
    std::string s;
    // Test names may hold only letters, digits and underscores, and must stay unique after the
    // change: "CTRL+K" becomes "CTRL_K". The cast keeps isalnum() from getting a negative value.
    for (const char* p = info.param.name; *p; p++) s += isalnum((unsigned char)*p) ? *p : '_';
    return s;
});

// For tests that look at the screen, cursor or buzzer and do not fit the table.
class LibLineEditScreen : public UiMachine {};

TEST_F(LibLineEditScreen, AFullFieldClicksForARefusedByte) {
    char buf[8] = "";
    uint32_t before = pc98::machine().input.buzzer_count;
    type_keys({c('1'), c('2'), c('3'), k(RET)});
    // A size of 3 holds two bytes, so the third digit is refused with the single click counted
    // below.
    EXPECT_EQ(line_edit(10, 5, buf, 3, 0, 0), 1);
    EXPECT_STREQ(buf, "12");
    EXPECT_EQ(pc98::machine().input.buzzer_count - before, 1u);
}

TEST_F(LibLineEditScreen, FieldIsRedrawnWhiteAndTheCursorFollowsTheMode) {
    // Marks the row, so that blanked cells and untouched ones can be told apart.
    text_put(1, 5, 2, 0, std::string(30, '#').c_str());
    char buf[8] = "12";
    bool overwrite_form = false, shown_while_editing = false;
    // The cursor is looked at from within the wait, because line_edit() hides it and restores the
    // insert form before it returns.
    on_first_wait = [&] {
        const pc98::Video& v = pc98::machine().video;
        overwrite_form = v.tgdc.cursor_top == 13 && v.tgdc.cursor_bottom == 15;
        shown_while_editing = v.cursor_shown;
    };
    type_keys({c('3'), k(RET)});
    EXPECT_EQ(line_edit(10, 5, buf, 6, 2, 1), 1);
    EXPECT_TRUE(overwrite_form);
    EXPECT_TRUE(shown_while_editing);
    EXPECT_STREQ(buf, "123");
    // Six cells from column 10 are blanked, so three blanks follow the text and column 16 keeps
    // its "#".
    EXPECT_EQ(text_at(10, 5, 6), "123   ");  // n cells blanked, then the text
    // White is colour 7: 7 * 32 + 1 = E1h.
    for (int x = 10; x <= 15; x++) EXPECT_EQ(attr(x, 5), 0xE1) << x;
    EXPECT_EQ(attr(16, 5), 0x41);
    EXPECT_EQ(text_at(16, 5, 1), "#");
    const pc98::Video& v = pc98::machine().video;
    EXPECT_FALSE(v.cursor_shown);
    EXPECT_EQ(v.tgdc.cursor_top, 0);  // the insert form again
}

TEST_F(LibLineEditScreen, AnEmptyBufferLeavesTheFieldAsItWas) {
    text_put(1, 5, 2, 0, "abcdefghij");
    char buf[8] = "";
    type_keys({k(ESC)});
    EXPECT_EQ(line_edit(3, 5, buf, 6, 0, 0), 0);
    // Had the six cells from column 3 been blanked, only "ab" and "ij" would be left.
    EXPECT_EQ(text_at(1, 5, 10), "abcdefghij");
}

}  // namespace
