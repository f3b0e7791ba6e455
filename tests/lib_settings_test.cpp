// Library start and stop: switches, the settings files and QKDEF, settings
// values and flags, and the display state set up and given back.
#include <cstring>

#include "lib_fixture.h"
#include "platform/kit.h"
#include "screen/datetime.h"
#include "screen/display.h"
#include "screen/settings.h"
#include "screen/text.h"

using libtest::LibMachine;

namespace {

// Starts the library through lib_start with made-up command lines and checks the global lib, the
// emulated machine and the DOS files against what should follow. A typical test sets prog or env,
// calls restart() to take them up, writes settings files, starts, inspects and ends. Switches, the
// shared file, the program's own file and lib_options can each supply a value, and many tests pin
// down which one wins. Tests that loop or start twice usually call lib_end in between; the
// fixture's TearDown ends the last start.
class SettingsTest : public LibMachine {
protected:
    // Builds argv as pointers into the by-value args, so prog must be inserted before the pointers
    // are taken, and they are good only until this returns. The closing null pointer is not
    // counted in argc.
    int16_t start_with(std::vector<std::string> args) {
        args.insert(args.begin(), prog);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return lib_start((int)args.size(), argv.data());
    }
    // Ends the library while the base fixture is still up; this also runs after tests that have
    // already called lib_end themselves.
    void TearDown() override {
        lib_end();
        LibMachine::TearDown();
    }
};

TEST_F(SettingsTest, SwitchResults) {
    // The result gives the kind of the first bad argument, not its position: 1 for a plain word,
    // -1 for an unknown switch, 0 when there is none. In the third row FILE is argument 2 and
    // still gives 1. An empty argument counts as a word, a lone slash as a bad switch.
    struct Case { std::vector<std::string> args; int result; } cases[] = {
        {{}, 0},
        {{"/@", "-D", "/d-", "/G", "/g+", "/N", "-n-"}, 0},
        {{"/D", "FILE", "/X"}, 1},    // FILE is the lower-numbered argument
        {{"/X", "FILE"}, -1},
        {{"FILE"}, 1},
        {{"/"}, -1},
        {{""}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start_with(c.args), c.result) << (c.args.empty() ? "" : c.args[0]);
        lib_end();
    }
}

TEST_F(SettingsTest, SwitchesSetTheFlagsFirstArgumentWinning) {
    start_with({"/@", "/N", "/D"});
    EXPECT_EQ(lib.keep_screen, 1);
    EXPECT_EQ(lib.alt_palette, 1);
    EXPECT_EQ(lib.own_first, 1);
    lib_end();
    // The first mention of a letter settles it: /D- clears own_first and the later /D cannot set
    // it again, and likewise for /n- and /N.
    start_with({"/D-", "/D", "/n-", "/N"});
    EXPECT_EQ(lib.own_first, 0);
    EXPECT_EQ(lib.alt_palette, 0);
}

TEST_F(SettingsTest, ResetValues) {
    start_with({});
    EXPECT_EQ(lib.c_dark, 9);
    EXPECT_EQ(lib.c_light, 10);
    EXPECT_EQ(lib.c_lamp_on, 12);
    EXPECT_EQ(lib.c_lamp_off, 13);
    EXPECT_EQ(lib.c_shadow, 14);
    EXPECT_EQ(lib.title_face, 11);
    EXPECT_EQ(lib.time_on, 0);
    EXPECT_EQ(lib.time_x, 73);
    EXPECT_EQ(lib.time_y, 2);
    EXPECT_EQ(lib.date_x, 62);
    EXPECT_EQ(lib.date_y, 2);
    EXPECT_EQ(lib.clock_colour, 7);
    EXPECT_STREQ(lib.prog_dir, "C:\\");
    EXPECT_STREQ(lib.own_name, "PELMO.def");
    EXPECT_STREQ(lib.shared_name, "QK.def");
}

TEST_F(SettingsTest, QkdefPlaces) {
    struct Case { const char* qkdef; const char* dir; const char* name; } cases[] = {
        {nullptr, "C:\\MENU\\", "QK.def"},
        {"C:\\UTIL", "C:\\UTIL\\", "QK.def"},
        {"UTIL", "C:\\UTIL\\", "QK.def"},
        {"C:\\UTIL\\", "C:\\UTIL\\", "QK.def"},
        {"D:\\UTIL  ", "D:\\UTIL\\", "QK.def"},
        {"C:\\ETC\\MY.DEF", "C:\\ETC\\", "MY.DEF"},
        {"MY.DEF", "C:\\", "MY.DEF"},
        {"\\ETC", "C:\\ETC\\", "QK.def"},
        {"C:\\MY.DIR\\", "C:\\MY.DIR\\", "QK.def"},
    };
    for (const Case& c : cases) {
        // Replaces the whole environment, so the QKDEF of the previous case cannot linger into the
        // row that has none.
        env = {"COMSPEC=Z:\\COMMAND.COM"};
        if (c.qkdef) env.push_back(std::string("QKDEF=") + c.qkdef);
        prog = "C:\\MENU\\PELMO.EXE";
        restart();
        start_with({});
        EXPECT_STREQ(lib.settings_dir, c.dir) << (c.qkdef ? c.qkdef : "(none)");
        EXPECT_STREQ(lib.shared_name, c.name) << (c.qkdef ? c.qkdef : "(none)");
        lib_end();
    }
}

TEST_F(SettingsTest, SharedFileInTheSettingsDirectoryThenTheProgramDirectory) {
    env.push_back("QKDEF=C:\\ETC");
    prog = "C:\\MENU\\PELMO.EXE";
    restart();
    write_file("MENU/QK.DEF", "TITLE_COLOR 2\r\n");
    write_file("MENU/PELMO.DEF", "LINE_COLOR 1\r\n");
    start_with({});
    // 1 means the file came from the program directory: C:\ETC holds no QK.DEF yet, so the search
    // falls back to C:\MENU.
    EXPECT_EQ(lib.shared_from, 1);
    EXPECT_EQ(lib.own_from, 1);
    EXPECT_EQ(lib.title_color, 2);
    EXPECT_EQ(lib.line_color, 1);
    lib_end();
    // Both directories now hold a QK.DEF, and the one in the settings directory wins: 6, not 2,
    // with shared_from at 2.
    write_file("ETC/QK.DEF", "TITLE_COLOR 6\r\n");
    start_with({});
    EXPECT_EQ(lib.shared_from, 2);
    EXPECT_EQ(lib.title_color, 6);
}

TEST_F(SettingsTest, MyDefInTheRootThenTheProgramDirectory) {
    // A bare file name leaves the settings directory at C:\, so the root is tried before C:\MENU.
    env.push_back("QKDEF=MY.DEF");
    prog = "C:\\MENU\\PELMO.EXE";
    restart();
    write_file("MENU/MY.DEF", "WIN_TITLE 3\r\n");
    start_with({});
    EXPECT_EQ(lib.shared_from, 1);
    EXPECT_EQ(lib.win_title, 3);
    lib_end();
    write_file("MY.DEF", "WIN_TITLE 1\r\n");
    start_with({});
    EXPECT_EQ(lib.shared_from, 2);
    EXPECT_EQ(lib.win_title, 1);
}

TEST_F(SettingsTest, NumbersCommentsAndDefaults) {
    write_file("QK.DEF",
               "TITLE_COLOR 3 ; comment\r\n"
               "LINE_COLOR 200\r\n"
               "ERROR_MES\t1+\r\n"
               "GUIDE_MES F\r\n"
               "   WIN_TITLE 12A\r\n"
               "INFO_COLOR\r\n"
               "SAVER_TIME 2\r\n"
               "QK_EDITOR " + std::string(40, 'e') + "\r\n"
               "PRINTER_DEF  LPT1:PRINTER.EXE\r\n");
    start_with({});
    EXPECT_EQ(lib.title_color, 3);
    EXPECT_EQ(lib.line_color, 4) << "200 is past 127: the default";
    // A plus sign or letter after the digits adds to them instead of opening a new decimal place:
    // 1+ is 1 + 10 = 11, F is 15, and 12A is 12 + 10 = 22.
    EXPECT_EQ(lib.error_mes, 11);
    EXPECT_EQ(lib.guide_mes, 15);
    EXPECT_EQ(lib.win_title, 22);
    EXPECT_EQ(lib.info_color, 0) << "an empty value is 0";
    EXPECT_EQ(lib.saver_time, 2);
    EXPECT_EQ(lib.normal_color, 7);
    EXPECT_EQ(lib.back_g, 0);
    EXPECT_EQ(strlen(lib.qk_editor), 30u);
    // The field keeps 12 characters, while setting_get below still returns the whole value from
    // the settings text.
    EXPECT_STREQ(lib.printer_def, "LPT1:PRINTER");
    EXPECT_EQ(setting_number("TITLE_COLOR"), 3);
    EXPECT_EQ(setting_number("NOTHING"), -1);
    char v[81];
    // setting_get returns where the value was found: 1 for the shared file, 2 for the program's
    // own file, 0 for neither, and then the buffer is set to an empty string.
    EXPECT_EQ(setting_get("PRINTER_DEF", v), 1);
    EXPECT_STREQ(v, "LPT1:PRINTER.EXE");
    EXPECT_EQ(setting_get("NOTHING", v), 0);
    EXPECT_STREQ(v, "");
}

TEST_F(SettingsTest, LongValuesAreCutTo80) {
    write_file("PELMO.DEF", "SAVER_PRO " + std::string(200, 's') + "\r\n");
    start_with({});
    char v[81];
    EXPECT_EQ(setting_get("SAVER_PRO", v), 2);
    EXPECT_EQ(strlen(v), 80u);
    // The same value is cut twice: to 80 characters by setting_get, to 30 in the lib field.
    EXPECT_EQ(strlen(lib.saver_pro), 30u);
}

TEST_F(SettingsTest, FlagPairsAndTheOwnFirstOrder) {
    // The shared file's flag beats the program's own, which counts only when the shared file has
    // none. The last two rows turn own-first on, by /D and by DF+, and the shared B- still
    // decides, unlike the value in the next test.
    struct Case { const char* shared; const char* own; std::vector<std::string> args; int click; } cases[] = {
        {"B-\r\n", "B+\r\n", {}, 0},
        {"B+\r\n", "B-\r\n", {}, 1},
        {"", "B+\r\n", {}, 1},
        {"", "B-\r\n", {}, 0},
        {"", "", {}, 0},
        {"B-\r\n", "B+\r\n", {"/D"}, 0},
        {"B-\r\nDF+\r\n", "B+\r\n", {}, 0},
    };
    for (const Case& c : cases) {
        restart();
        write_file("QK.DEF", c.shared);
        write_file("PELMO.DEF", c.own);
        start_with(c.args);
        EXPECT_EQ(lib.key_click, c.click) << "shared " << c.shared << " own " << c.own;
        lib_end();
    }
}

TEST_F(SettingsTest, OwnFirstChangesWhichValueWins) {
    // DF+ stands in the shared file itself and already applies to the start that reads it, so the
    // own file's 2 beats the shared 1.
    write_file("QK.DEF", "TITLE_COLOR 1\r\nDF+\r\n");
    write_file("PELMO.DEF", "TITLE_COLOR 2\r\n");
    start_with({});
    EXPECT_EQ(lib.own_first, 1);
    EXPECT_EQ(lib.title_color, 2);
    char v[81];
    EXPECT_EQ(setting_get("TITLE_COLOR", v), 2);
}

TEST_F(SettingsTest, GraphicsFlagFromSwitchesAndSettings) {
    // A bare /G switches graphics off and /G+ on, and a switch beats the G- setting. Option value
    // 2 overrides both and is stored as 2.
    struct Case { const char* shared; std::vector<std::string> args; uint8_t opt; int want; } cases[] = {
        {"", {}, 0, 1},
        {"G-\r\n", {}, 0, 0},
        {"G-\r\n", {"/G+"}, 0, 1},
        {"", {"/G"}, 0, 0},
        {"G-\r\n", {}, 2, 2},     // the graphics option forces it
        {"", {"/G"}, 2, 2},
    };
    for (const Case& c : cases) {
        restart();
        lib_options.graphics = c.opt;
        write_file("QK.DEF", c.shared);
        start_with(c.args);
        EXPECT_EQ(lib.graphics, c.want) << c.shared << " opt " << (int)c.opt;
        lib_end();
    }
}

TEST_F(SettingsTest, SettingsLiveInTwoDosBlocksKeptOnRestart) {
    write_file("QK.DEF", "TITLE_COLOR 3\r\n");
    start_with({});
    uint16_t a = lib.shared_seg, b = lib.own_seg;
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    // The paragraph below a DOS block holds its memory control block: type letter at 0, owner at
    // 1, size in paragraphs at 3. 1921 is what mem_alloc gives for 30720 bytes: 30720 / 16 + 1.
    EXPECT_EQ(peekw((uint16_t)(a - 1), 3), 1921);
    EXPECT_EQ(lib.own_from, 0) << "no PELMO.def";
    // Started again without lib_end, so new blocks are allocated beside the old ones; an owner of
    // 0 would mark the earlier block as free.
    start_with({});
    EXPECT_NE(lib.shared_seg, a);
    EXPECT_EQ(peekb((uint16_t)(a - 1), 0) == 'M' || peekb((uint16_t)(a - 1), 0) == 'Z', true);
    EXPECT_NE(peekw((uint16_t)(a - 1), 1), 0) << "the earlier block stays allocated";
}

TEST_F(SettingsTest, ShutterOptionsAndDefaults) {
    prog = "C:\\BIN\\SHUTTER.EXE";
    restart();
    lib_options.clear = 1;
    lib_options.rows = 0;
    lib_options.graphics = 0;
    lib_options.init_rows = 25;
    lib_options.back_g = 6;
    lib_options.back_b = 6;
    // Only red is in the file, so green and blue must come from the back_g and back_b options.
    write_file("BIN/SHUTTER.DEF", "BACK_COLOR_R 2\r\n");
    start_with({});
    EXPECT_STREQ(lib.own_name, "SHUTTER.def");
    EXPECT_STREQ(lib.prog_dir, "C:\\BIN\\");
    EXPECT_EQ(lib.rows, 25);
    EXPECT_EQ(lib.back_r, 2);
    EXPECT_EQ(lib.back_g, 6);
    EXPECT_EQ(lib.back_b, 6);
    EXPECT_EQ(lib.graphics, 1);
    EXPECT_EQ(pc98::machine().video.palette[0][0], 2) << "background from the settings";
    EXPECT_EQ(pc98::machine().video.palette[0][1], 6);
}

TEST_F(SettingsTest, StartSetsUpTheDisplayAndEndGivesItBack) {
    pc98::Video& v = pc98::machine().video;
    pc98::machine().dos.break_check = 1;
    // Leaves text on the screen so that the blank cell checked below proves a clear by lib_start.
    text_put(1, 1, 2, 0, "junk");
    // Keeps the DOS Ctrl-C vector, which the library replaces while it runs and must put back at
    // the end.
    FarAddr v23 = getvect(0x23);
    spy_prints();
    start_with({});
    EXPECT_EQ(printed, "\x1b[>1h");
    EXPECT_EQ(v.cursor_shown, 0);
    EXPECT_EQ(v.graphics_on, 1);
    EXPECT_EQ(v.mode16, 1);
    EXPECT_EQ(lib.rows, 25);
    EXPECT_EQ(lib.line_height, 16);
    EXPECT_EQ(char_word(1, 1), 0x0020);
    EXPECT_EQ(attr_word(1, 1), 0x00E1);
    EXPECT_NE(getvect(0x23), v23);
    EXPECT_EQ(pc98::machine().dos.keydef[0][0], 0x0B);
    EXPECT_EQ(v.palette[9][0], 3) << "the library palette";
    // type-ahead for the console is drained at the end
    Regs r;
    // Queues a key first; with an empty buffer the last check would pass even if lib_end drained
    // nothing.
    r.ah = 0x05;
    r.cx = 0x1E53;
    int86(0x18, r);
    printed.clear();
    lib_end();
    EXPECT_EQ(printed, "\x1b[>1l");
    EXPECT_EQ(v.cursor_shown, 1);
    EXPECT_EQ(v.graphics_on, 0);
    EXPECT_EQ(v.mode16, 0) << "8-colour mode";
    EXPECT_EQ(v.page_show, 0);
    EXPECT_EQ(v.page_draw, 0);
    EXPECT_EQ(getvect(0x23), v23);
    EXPECT_EQ(peekb(0x60, 0x11C), 0);
    EXPECT_EQ(peekb(0x60, 0x110), 0);
    EXPECT_EQ(lib.shared_seg, 0);
    Regs k;
    // DOS function 06h with DL = FFh reads a key without waiting and sets the zero flag when there
    // is none.
    k.ah = 0x06;
    k.dl = 0xFF;
    int86(0x21, k);
    EXPECT_TRUE(k.flags & FLAG_ZERO) << "no key left for the console";
    start_with({});  // for TearDown's lib_end
}

TEST_F(SettingsTest, KeepScreenLeavesCursorAndKeys) {
    pc98::Video& v = pc98::machine().video;
    start_with({"/@"});
    pc98::machine().video.planes[0][0][100] = 0xFF;
    lib_end();
    EXPECT_EQ(v.cursor_shown, 0) << "not shown again with the keep-screen flag";
    EXPECT_EQ(pc98::machine().dos.keydef[0][0], 0x0B);
    start_with({});
}

TEST_F(SettingsTest, RowsOptionTwoDropsGraphicsAbove25Rows) {
    // Set before restart() so that the machine comes up with it and can then be switched to 30
    // rows.
    cfg.lines30 = 2;
    restart();
    kit_30line_set_rows(30);
    lib_options.rows = 2;
    start_with({});
    EXPECT_EQ(lib.rows, 30);
    EXPECT_EQ(lib.graphics, 0);
    // The option is cleared along with the lib flag.
    EXPECT_EQ(lib_options.graphics, 0);
}

TEST_F(SettingsTest, ThirtyRowsAreCutToFitTheGraphics) {
    cfg.lines30 = 1;
    restart();
    kit_30line_set_rows(30);
    int lh = line_height();
    start_with({});
    // Graphics stay on here, so the text must fit 400 lines: at 16 lines a row, 30 rows need 480
    // and are cut to 400 / 16 = 25.
    if (30 * lh > 400) EXPECT_EQ(lib.rows, 400 / lh);
    else EXPECT_EQ(lib.rows, 30);
}

}  // namespace
