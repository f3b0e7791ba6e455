// Start-up: PELMO.cfg, the program directory, the work directory and the
// compiled work files.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "menu_fixture.h"
#include "core/state.h"
#include "core/startup.h"
#include "menudata/menudata.h"
#include "dos/dos.h"

namespace {

using menutest::MenuMachine;

class Startup : public MenuMachine {
protected:
    void SetUp() override
    {
        MenuMachine::SetUp();
        memset(&::cfg, 0, sizeof ::cfg);
    }
    void read_cfg(const std::string& text)
    {
        write_file("PELMO.CFG", text);
        memset(&::cfg, 0, sizeof ::cfg);
        config_read("C:\\PELMO.cfg");
    }
};

TEST_F(Startup, ValuesStartAtTheTenthCharacterWhereverTheKeyStands)
{
    read_cfg("bat_file:C:\\MENU.BAT\r\n"
             " menu_dat:C:\\MENU.DAT\r\n"          // one blank in front: the value keeps the colon
             "; a comment line\r\n"
             "\r\n"
             "cale_dat:A.DAT func_dat:\r\n"        // two keys: both get the same text
             "menu_mem:OLD\r\n"
             "menu_mem:C:\\MENU.MEM\r\n"           // a later line replaces the value
             "1menu_no:8\r\n"
             "shutter_:SHUTTER.EXE /D\r\n"
             "30exedat:\r\n"                       // nine characters: empty
             "bat_file:C:\\MENU.BAT");             // last line without a newline
    EXPECT_STREQ(::cfg.bat_file, "C:\\MENU.BAT");
    EXPECT_STREQ(::cfg.menu_dat, ":C:\\MENU.DAT");
    EXPECT_STREQ(::cfg.cale_dat, "A.DAT func_dat:");
    EXPECT_STREQ(::cfg.func_dat, "A.DAT func_dat:");
    EXPECT_STREQ(::cfg.menu_mem, "C:\\MENU.MEM");
    EXPECT_STREQ(::cfg.menu1_no, "8");
    EXPECT_STREQ(::cfg.shutter, "SHUTTER.EXE /D");
    EXPECT_STREQ(::cfg.exedat30, "");
}

TEST_F(Startup, LongValuesAndLinesAreCut)
{
    std::string longline = "; " + std::string(200, 'x') + " cale_dat:LOST";
    read_cfg("menu_dat:ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n" + longline +
             "\r\nfunc_dat:F.DAT\r\n");
    EXPECT_STREQ(::cfg.menu_dat, "ABCDEFGHIJKLMNOPQRS");  // 19 characters
    EXPECT_STREQ(::cfg.cale_dat, "");                     // beyond byte 127: cut away
    EXPECT_STREQ(::cfg.func_dat, "F.DAT");                // the next line is its own line
}

TEST_F(Startup, MissingConfigurationReadsAsEmpty)
{
    strcpy(::cfg.bat_file, "stale");
    config_read("C:\\NONE\\PELMO.cfg");
    EXPECT_STREQ(::cfg.bat_file, "stale");  // nothing read, nothing changed
    EXPECT_STREQ(::cfg.menu_dat, "");
}

TEST_F(Startup, PageOneCountFromLeadingDigits)
{
    struct { const char* s; int n; } cases[] = {{"8", 8}, {"12x", 12}, {"", 0}, {"x8", 0}, {" 8", 0}, {"007", 7}};
    for (auto& c : cases) EXPECT_EQ(page1_count_of(c.s), c.n) << c.s;
}

// The whole start-up, with the program in C:\MENU and TMP naming C:\WORK.
TEST_F(Startup, ReadsConfigBesideTheProgramAndBuildsInTheWorkDirectory)
{
    pc98::dos_process_end();
    mkdir((dir + "/MENU").c_str(), 0700);
    mkdir((dir + "/WORK").c_str(), 0700);
    pc98::DosStart st;
    st.dos_path = "C:\\MENU\\PELMO.EXE";
    st.env = {"COMSPEC=Z:\\COMMAND.COM", "TMP=C:\\WORK"};
    pc98::dos_process_start(st);
    write_file("MENU/PELMO.CFG",
               "bat_file:C:\\MENU.BAT\r\nmenu_dat:C:\\MENU\\M.DAT\r\nfunc_dat:C:\\MENU\\F.DAT\r\n"
               "1menu_no:2\r\n");
    write_file("MENU/M.DAT", "TITLE CN a\r\nSUBMENU CN b\r\nTITLE CN end\r\nSUBMENU CN x\r\n");
    write_file("MENU/F.DAT", "FUNC   k1\r\n");

    char arg0[] = "C:\\MENU\\PELMO.EXE";
    char* argv[] = {arg0, nullptr};
    startup(1, argv);

    EXPECT_STREQ(prog_dir, "C:\\MENU\\");
    EXPECT_STREQ(::cfg.bat_file, "C:\\MENU.BAT");
    EXPECT_EQ(page1_count, 2);
    EXPECT_EQ(item_count, 1);
    EXPECT_EQ(pc98::dos_cwd_string(), "C:\\WORK");
    for (const char* f : {"NAME1.DAT", "NAME2.DAT", "NAME3.DAT", "NAME4.DAT", "NAME5.DAT",
                          "NAME6.DAT", "NAME7.DAT", "NAME8.DAT", "POINTER.DAT"}) {
        struct stat sb;
        EXPECT_EQ(stat((dir + "/WORK/" + f).c_str(), &sb), 0) << f;
    }
    // The splash: the version line at column 27 of row 13 in cyan.
    EXPECT_EQ(text_at(27, 13, 8), "Ver 6.90");
    EXPECT_EQ(attr_at(27, 13), 0xA1);
    screen_held = false;
}

TEST_F(Startup, WithoutTmpTheWorkFilesStayInTheCurrentDirectory)
{
    pc98::dos_process_end();
    mkdir((dir + "/CUR").c_str(), 0700);
    ASSERT_EQ(pc98::dos_chdir("C:\\CUR"), 0);
    pc98::DosStart st;
    st.dos_path = "C:\\PELMO.EXE";
    st.env = {"COMSPEC=Z:\\COMMAND.COM"};
    pc98::dos_process_start(st);
    write_file("PELMO.CFG", "menu_dat:C:\\M.DAT\r\n");
    char arg0[] = "C:\\PELMO.EXE";
    char* argv[] = {arg0, nullptr};
    startup(1, argv);
    EXPECT_EQ(pc98::dos_cwd_string(), "C:\\CUR");
    struct stat sb;
    EXPECT_EQ(stat((dir + "/CUR/NAME1.DAT").c_str(), &sb), 0);
    screen_held = false;
}

// The batch file still holds the commands of the hand-off that started the
// program, after its PELMO.EXE line; the start-up cuts them off, so that a
// program killed at the menu ends the cycle instead of running them again.
// Any other batch file is left as it is, and none is made.
TEST_F(Startup, TheLastHandOffsCommandsAreCutOffAtStart)
{
    const std::string QUIT = "@echo off\r\nPELMO.EXE\r\n";
    struct { const char* why; std::string before, after; } cases[] = {
        {"an entry's hand-off",
         QUIT + "MOVBAT /U >NUL\r\nECHO ran>>C:\\RUNS.TXT\r\nDASUK /GCLS\r\nC:\\MENU.BAT\r\n", QUIT},
        {"the restart form", QUIT + "C:\\MENU.BAT\r\n", QUIT},
        {"the quit form", QUIT, QUIT},
        {"a batch file the menu did not write", "@ECHO OFF\r\nCLS\r\nPELMO.EXE\r\n",
         "@ECHO OFF\r\nCLS\r\nPELMO.EXE\r\n"},
        {"no batch file", "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        pc98::dos_process_end();
        unlink((dir + "/MENU.BAT").c_str());
        if (!c.before.empty()) write_file("MENU.BAT", c.before);
        pc98::DosStart st;
        st.dos_path = "C:\\PELMO.EXE";
        st.env = {"COMSPEC=Z:\\COMMAND.COM", "TMP=C:\\"};
        pc98::dos_process_start(st);
        write_file("PELMO.CFG", "bat_file:C:\\MENU.BAT\r\nmenu_dat:C:\\M.DAT\r\n");
        write_file("M.DAT", "TITLE CN a\r\nSUBMENU CN b\r\nTITLE CN end\r\nSUBMENU CN x\r\n");
        char arg0[] = "C:\\PELMO.EXE";
        char* argv[] = {arg0, nullptr};
        startup(1, argv);
        screen_held = false;
        std::string now;
        if (FILE* f = std::fopen((dir + "/MENU.BAT").c_str(), "rb")) {
            int ch;
            while ((ch = std::fgetc(f)) != EOF) now += (char)ch;
            std::fclose(f);
        }
        EXPECT_EQ(now, c.after);
    }
}

}  // namespace
