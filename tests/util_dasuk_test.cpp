// DASUK: its argument tests, messages, help screen and exit codes, and the
// graphics clear through both forms of the graphics BIOS.
#include "lib_fixture.h"
#include "bios/keyboard.h"

// The command's source, with its entry renamed so that it can be called here.
#define dos_main dasuk_main
#include "../util/dasuk.cpp"
#undef dos_main

namespace {

using libtest::LibMachine;

class Dasuk : public LibMachine {
protected:
    int run(std::vector<std::string> args)
    {
        static std::vector<std::string> keep;
        keep = args;
        keep.insert(keep.begin(), "C:\\DASUK.EXE");
        static std::vector<char*> argv;
        argv.clear();
        for (auto& a : keep) argv.push_back(a.data());
        argv.push_back(nullptr);
        return dasuk_main((int)keep.size(), argv.data());
    }
    // Both pages scribbled over, page 1 shown, a palette of odd colours.
    void dirty_screen()
    {
        pc98::Video& v = pc98::machine().video;
        memset(v.planes, 0x5A, sizeof v.planes);
        v.page_show = 1;
        v.page_draw = 1;
        for (int i = 0; i < 16; i++) v.palette[i][0] = v.palette[i][1] = v.palette[i][2] = 9;
    }
    void expect_clear_screen()
    {
        pc98::Video& v = pc98::machine().video;
        EXPECT_EQ(count_pixels(0), 0);
        EXPECT_EQ(count_pixels(1), 0);
        EXPECT_EQ(v.page_show, 0);
        EXPECT_EQ(v.graphics_on, 1);
        for (int e : {0, 8})
            EXPECT_EQ(v.palette[e][0] + v.palette[e][1] + v.palette[e][2], 0) << e;
    }
    void expect_bios_palette()
    {
        // Entry value 0GRBh: green, red, blue nibbles.
        static const uint16_t table[16] = {0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF,
                                           0x777, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xAA0, 0xAAA};
        pc98::Video& v = pc98::machine().video;
        for (int i = 1; i < 16; i++) {
            if (i == 8) continue;  // set black again by the reset
            EXPECT_EQ(v.palette[i][0], (table[i] >> 4) & 15) << i;
            EXPECT_EQ(v.palette[i][1], (table[i] >> 8) & 15) << i;
            EXPECT_EQ(v.palette[i][2], table[i] & 15) << i;
        }
    }
};

TEST_F(Dasuk, GraphicsClearThroughTheGraphicsRom)
{
    ASSERT_TRUE(peekb(0, 0x53C) & 0x80);
    dirty_screen();
    EXPECT_EQ(run({"/GCLS"}), 0);
    expect_clear_screen();
    expect_bios_palette();
    EXPECT_EQ(pc98::machine().video.mode16, 1);
    // The sixteen vectors lead to the ROM's entry table.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(getvect((uint8_t)(0xA0 + i)), make_far(0xF990, peekw(0xF990, (uint16_t)(6 + 4 * i)))) << i;
    EXPECT_EQ(getvect(0xCE), make_far(0xF990, peekw(0xF990, 0x46)));
}

TEST_F(Dasuk, GraphicsClearWithoutSixteenColoursKeepsThePalette)
{
    cfg.colors16 = 0;
    restart();
    dirty_screen();
    for (auto& page : pc98::machine().video.planes) memset(page[3], 0, sizeof page[3]);  // no fourth plane
    EXPECT_EQ(run({"/GCLS"}), 0);
    EXPECT_EQ(count_pixels(0), 0);
    EXPECT_EQ(count_pixels(1), 0);
    EXPECT_EQ(pc98::machine().video.palette[1][2], 9);  // no palette calls were made
}

TEST_F(Dasuk, GraphicsClearThroughInt1Dh)
{
    cfg.gbios = 1;
    restart();
    ASSERT_FALSE(peekb(0, 0x53C) & 0x80);
    FarAddr a0 = getvect(0xA0);
    dirty_screen();
    EXPECT_EQ(run({"/GCLS"}), 0);
    expect_clear_screen();
    expect_bios_palette();
    EXPECT_EQ(getvect(0xA0), a0);  // the ROM's vectors are not touched
}

TEST_F(Dasuk, FirstTextFoundInTheArgumentDecides)
{
    spy_prints();
    pc98::machine().dos.con_fkey_row = 0;
    EXPECT_EQ(run({"X/F1Y"}), 0);
    EXPECT_EQ(printed, "\x1b[>1l");  // the function-key row shown
    printed.clear();
    EXPECT_EQ(run({"/F0"}), 0);
    EXPECT_EQ(printed, "\x1b[>1h");
    EXPECT_EQ(run({"/C1"}), 0);
    EXPECT_EQ(pc98::machine().video.cursor_shown, 1);
    EXPECT_EQ(run({"/C0"}), 0);
    EXPECT_EQ(pc98::machine().video.cursor_shown, 0);
    // /GCLS wins over /F0 that follows it.
    dirty_screen();
    printed.clear();
    EXPECT_EQ(run({"/GCLS/F0"}), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(count_pixels(0), 0);
}

TEST_F(Dasuk, WrongTextPrintsTheMessageAndEndsWithZero)
{
    spy_prints();
    dirty_screen();
    EXPECT_EQ(run({"/gcls"}), 0);
    EXPECT_EQ(printed, "\x1b[35m\xBA\xCF\xDD\xC4\xDE\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7\x81I\x1b[m");
    EXPECT_NE(count_pixels(1), 0);  // nothing cleared
}

TEST_F(Dasuk, OtherArgumentCountsShowTheHelpAndEndWithOne)
{
    for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"/F0", "/C0"}}) {
        EXPECT_EQ(run(args), 1);
        char buf[40];
        text_read(6, 2, 8, buf);
        EXPECT_STREQ(buf, "<<HELP>>");
        text_read(3, 8, 26, buf);
        EXPECT_STREQ(buf, "DASUK /PAUSE  Hit any key!");
        EXPECT_EQ(attr_word(3, 8) & 0xFF, 0xC1);
        EXPECT_EQ(attr_word(6, 2) & 0xFF, 0x61);
        EXPECT_EQ(pc98::machine().video.cursor_offset, (9 - 1) * 160 + (3 - 1) * 2);
    }
}

TEST_F(Dasuk, PauseWaitsForOneKeyAndConsumesIt)
{
    spy_prints();
    pc98::kbd_press(0x1C0D);
    EXPECT_EQ(run({"/PAUSE"}), 0);
    EXPECT_EQ(printed, "\x1b[36mHit any key!\x1b[m");
    uint16_t k;
    EXPECT_FALSE(pc98::kbd_buffer_get(&k, false));
}

}  // namespace
