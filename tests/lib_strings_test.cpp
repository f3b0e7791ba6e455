// Shared string, number and memory operations: substring copies, key look-ups
// in text held in a DOS memory block, DOS blocks and loading files into them.
#include <cstring>

#include "lib_fixture.h"
#include "screen/text.h"

using libtest::LibMachine;

namespace {

// Checks the string helpers on ordinary buffers, and the settings-text readers on text placed in a
// DOS memory block and addressed by segment and offset. The readers return the offset at which to
// go on, which several tests pass to the next call, and the look-ups return 0 when the key is
// missing. The last tests cover the allocator under those blocks and the loading of files into
// them.
class StringsTest : public LibMachine {
protected:
    // The block made last; another call to block() replaces the value without freeing the earlier
    // memory.
    uint16_t seg = 0;
    // Puts text into a fresh DOS block, ended by a NUL.
    uint16_t block(const std::string& text) {
        // One byte more than the text, for the NUL that the readers take as the end of the data.
        seg = mem_alloc((uint32_t)text.size() + 1);
        EXPECT_NE(seg, 0);
        far_write(seg, 0, text.data(), text.size());
        pokeb(seg, (uint16_t)text.size(), 0);
        return seg;
    }
};

TEST(MidCopy, Cases) {
    // A negative start uses up length before the first character: start -2 with length 5 copies 5
    // - 2 = 3 characters from the beginning, and -5 with 3 leaves nothing.
    struct Case { const char* src; int start, length; const char* want; int n; } cases[] = {
        {"abcdefgh", -2, 5, "abc", 3},
        {"abcdefgh", 2, 3, "cde", 3},
        {"abcdefgh", 6, 10, "gh", 2},
        {"abc", 3, 2, "", 0},        // source not longer than start
        {"abc", 5, 2, "", 0},
        {"abc", -5, 3, "", 0},
        {"abc", 0, 0, "", 0},
        {"", 0, 4, "", 0},
    };
    for (const Case& c : cases) {
        char dst[32];
        // Filled with X so that an empty result passes only if mid_copy writes the NUL itself.
        memset(dst, 'X', sizeof dst);
        int n = mid_copy(dst, c.src, c.start, c.length);
        EXPECT_STREQ(dst, c.want) << c.src << " " << c.start << " " << c.length;
        EXPECT_EQ(n, c.n);
    }
}

TEST(FillTail, FillsAndTerminates) {
    char buf[12] = "abcdefghij";
    // Pads from index 3 up to a total length of 8, giving five dots. When the start lies past the
    // length, as in the next call, nothing is padded and the string is cut at the length.
    fill_tail(buf, 8, 3, '.');
    EXPECT_STREQ(buf, "abc.....");
    fill_tail(buf, 2, 5, '-');
    EXPECT_STREQ(buf, "ab");
}

TEST(Num9Digits, RightAlignedOrEmpty) {
    // Numbers print up to 655359999; from 655360000, which is 65536 * 10000, the result is empty
    // although nine digits would fit.
    struct Case { uint32_t v; const char* want; } cases[] = {
        {0, "        0"}, {7, "        7"}, {1996, "     1996"}, {655359999u, "655359999"}, {655360000u, ""},
        {4000000000u, ""},
    };
    for (const Case& c : cases) {
        char out[10];
        num_9digits(c.v, out);
        EXPECT_STREQ(out, c.want) << c.v;
    }
}

TEST_F(StringsTest, GetValueDropsTabsAndStopsAtComment) {
    std::string text = "first: 1\r\n  menu_dat:\tMENU.DAT ; the menu\r\nlast: x";
    block(text);
    char out[81];
    uint16_t r = cfg_get_value(seg, 0, "menu_dat:", out);
    EXPECT_STREQ(out, "MENU.DAT ");
    EXPECT_EQ(r, text.find(';') + 1) << "the offset after the comment's ;";
    r = cfg_get_value(seg, 0, "first:", out);
    EXPECT_STREQ(out, " 1");
    EXPECT_EQ(r, text.find("  menu_dat")) << "the byte after the LF";
    r = cfg_get_value(seg, 0, "last:", out);
    EXPECT_STREQ(out, " x");
    EXPECT_NE(r, 0) << "a value ended by the data's NUL is found";
    EXPECT_EQ(cfg_get_value(seg, 0, "missing:", out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(cfg_get_value(seg, 0, "MENU_DAT:", out), 0) << "case matters";
}

TEST_F(StringsTest, GetRestKeepsTabsAndComments) {
    block("key=\ta;b\tc\r\n");
    char out[81];
    cfg_get_rest(seg, 0, "key=", out);
    EXPECT_STREQ(out, "\ta;b\tc");
}

TEST_F(StringsTest, ValueIsCutToTheOutputSize) {
    std::string text = "k " + std::string(300, 'v') + "\r\nnext 1\r\n";
    block(text);
    char out[16];
    memset(out, 'Z', sizeof out);
    // The blank after the key belongs to the value, so 15 characters are that blank and 14 v's,
    // plus the NUL.
    uint16_t r = cfg_get_value(seg, 0, "k", out, sizeof out);
    EXPECT_EQ(strlen(out), 15u);
    EXPECT_EQ(r, text.find("next")) << "the next line still follows";
}

TEST_F(StringsTest, FindLineSkipsBlanksAndGoesOnFromAnOffset) {
    std::string text = "SUBMENU 1\r\nitem\r\n \tSUBMENU 2\r\nSUB\r\n";
    block(text);
    // The first line is 9 characters plus CR and LF, so the second starts at 11.
    EXPECT_EQ(cfg_find_line(seg, 0, "item"), 11);
    // Offset 1 lies inside the first line, so its SUBMENU is passed over. The result is the start
    // of the matching line, including its leading blanks, not the key's own position.
    uint16_t second = cfg_find_line(seg, 1, "SUBMENU");
    EXPECT_EQ(second, text.find(" \tSUBMENU 2"));
    EXPECT_EQ(cfg_find_line(seg, (uint16_t)(second + 1), "SUBMENU"), 0)
        << "a search from inside a line goes on from the next line";
    EXPECT_EQ(cfg_find_line(seg, 0, "nothing"), 0);
}

TEST_F(StringsTest, GoingOnAfterACommentSkipsTheRestOfItsLine) {
    block("A 1 ;B 9\r\nB 2\r\n");
    char out[81];
    uint16_t r = cfg_get_value(seg, 0, "A", out);
    EXPECT_STREQ(out, " 1 ");
    // Here r is 5, the B right after the semicolon. As that is not a line start, the search moves
    // on to the next line.
    EXPECT_NE(cfg_get_value(seg, r, "B", out), 0);
    EXPECT_STREQ(out, " 2") << "not the B inside the comment";
}

TEST_F(StringsTest, LineCopyStopsAtCrAndAt127Bytes) {
    std::string text = "one\r\n" + std::string(200, 'L') + "\r\nend";
    block(text);
    char out[128];
    uint16_t next = line_copy(seg, 0, out);
    EXPECT_STREQ(out, "one");
    EXPECT_EQ(next, 5);
    next = line_copy(seg, next, out);
    EXPECT_EQ(strlen(out), 127u);
    // The copy stops at 127 characters, but the offset still passes the whole line: 5 + 200 + 2 =
    // 207.
    EXPECT_EQ(next, 5 + 200 + 2);
    next = line_copy(seg, next, out);
    EXPECT_STREQ(out, "end");
    EXPECT_EQ(next, text.size()) << "the offset of the data's NUL";
}

TEST_F(StringsTest, MemAllocAndFree) {
    uint16_t a = mem_alloc(30720);
    ASSERT_NE(a, 0);
    EXPECT_EQ(peekw((uint16_t)(a - 1), 3), 30720 / 16 + 1) << "size / 16 + 1 paragraphs";
    EXPECT_EQ(mem_free(a), 1);
    // Huge sizes must fail with 0, not wrap round to a small block.
    EXPECT_EQ(mem_alloc(0x7FFFFFFF), 0);
    EXPECT_EQ(mem_alloc(700000), 0) << "more than conventional memory";
}

TEST_F(StringsTest, FileLoadReadsAtMostSizeAndAddsNul) {
    write_file("QK.DEF", "TITLE_COLOR 3\r\n");
    uint16_t s = mem_alloc(64);
    ASSERT_NE(s, 0);
    // Filled with X so that the NUL after the 15 loaded bytes can only come from file_load.
    memset(far_ptr(s, 0, 64), 'X', 64);
    EXPECT_EQ(file_load("C:\\QK.DEF", 64, s), 15);
    char got[20];
    far_read(s, 0, got, 16);
    EXPECT_EQ(std::string(got, 16), std::string("TITLE_COLOR 3\r\n") + '\0');
    EXPECT_EQ(file_load("C:\\qk.def", 5, s), 5) << "at most size bytes; names in any case";
    // Offset 5 held the underscore of the first load, so a 0 shows that the shorter load wrote its
    // own end.
    EXPECT_EQ(peekb(s, 5), 0);
    EXPECT_EQ(file_load("C:\\NONE.DEF", 64, s), 0);
}

}  // namespace
