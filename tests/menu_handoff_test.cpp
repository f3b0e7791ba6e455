// The batch hand-off: the forms of the batch file, the function-key marks,
// the line mode for what runs next, and the clean-up.
#include <cerrno>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "menu_fixture.h"
#include "core/state.h"
#include "core/handoff.h"
#include "menudata/menudata.h"
#include "dos/dos.h"
#include "dos/fault.h"
#include "platform/hw.h"

namespace {

using menutest::MenuMachine;
using Lines = std::vector<std::string>;

const Lines HEAD = {"@echo off", "PELMO.EXE", "MOVBAT /U >NUL"};
const Lines TAIL = {"DASUK /GCLS", "C:\\MENU.BAT"};

Lines form(Lines middle)
{
    Lines l = HEAD;
    l.insert(l.end(), middle.begin(), middle.end());
    l.insert(l.end(), TAIL.begin(), TAIL.end());
    return l;
}

class Handoff : public MenuMachine {
protected:
    std::string host(const std::string& dos_name)
    {
        std::string p = pc98::dos_host_path(dos_name.c_str());
        return p.empty() ? dir + "/" + dos_name : p;
    }
    bool exists(const std::string& dos_name) { return !pc98::dos_host_path(dos_name.c_str()).empty(); }
    Lines lines(const std::string& dos_name)
    {
        Lines out;
        FILE* f = std::fopen(host(dos_name).c_str(), "rb");
        if (!f) return {"<missing>"};
        std::string s;
        int c;
        while ((c = std::fgetc(f)) != EOF) s += (char)c;
        std::fclose(f);
        size_t at = 0;
        while (at < s.size()) {
            size_t e = s.find("\r\n", at);
            if (e == std::string::npos) e = s.size();
            out.push_back(s.substr(at, e - at));
            at = e + 2;
        }
        return out;
    }

    void SetUp() override
    {
        MenuMachine::SetUp();
        memset(&::cfg, 0, sizeof ::cfg);
        strcpy(::cfg.bat_file, "C:\\MENU.BAT");
        strcpy(::cfg.menu_dat, "MENU.DAT");
        strcpy(::cfg.func_dat, "FUNC.DAT");
        strcpy(::cfg.exedat30, "30EXE.DAT");
        strcpy(::cfg.menu_mem, "MENU.MEM");
        write_file("MENU.BAT", "@echo off\r\nPELMO.EXE\r\n");
        write_file("MENU.DAT",
                   "TITLE CN one\r\n"           // 1
                   "SUBMENU CN runs\r\n"        // 2  entry 1
                   "CD \\X\r\n"                 // 3
                   "GAME.EXE /X\r\n"            // 4
                   "SUBMENU CN none\r\n"        // 5  entry 2: no command lines
                   "SUBMENU CN into title\r\n"  // 6  entry 3
                   "EDIT.EXE\r\n"               // 7
                   "TITLE CN two\r\n"           // 8  stops entry 3's copy
                   "IGNORED\r\n"                // 9
                   "SUBMENU CN last\r\n"        // 10 entry 4
                   "ECHO LAST\r\n"              // 11
                   "TITLE CN end\r\n"           // 12
                   "SUBMENU CN end\r\n");       // 13
        std::string func;
        for (int k = 1; k <= 30; k++) func += "FUNC   key" + std::to_string(k) + "\r\nECHO " +
                                              std::to_string(k) + "\r\nREM " + std::to_string(k) + "\r\n";
        func += "FUNC\r\n";
        write_file("FUNC.DAT", func);
        build_entry_files();
        build_fkey_lines();
        main_result = 0;
        tfile_init();
    }
};

TEST_F(Handoff, EntryCommandsGoBetweenTheFixedLines)
{
    struct { int entry; Lines middle; } cases[] = {
        {1, {"CD \\X", "GAME.EXE /X"}},   // up to the next SUBMENU line
        {2, {}},                           // no command lines: the five fixed lines
        {3, {"EDIT.EXE"}},                 // runs into a TITLE line: stops before it
        {4, {"ECHO LAST"}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(handoff_entry(c.entry), 0);
        EXPECT_EQ(lines("C:\\MENU.BAT"), form(c.middle)) << "entry " << c.entry;
    }
}

// The menu file edited while the menu is up (in another window): the line
// numbers that the start-up took from it lead elsewhere now. An entry whose
// SUBMENU line, or the SUBMENU line after its commands, is no longer where
// it was is not handed off (it would run another entry's commands): the
// batch file stays as it was and the menu is to start again. Commands edited
// in place are the entry's own and are handed off as they are now.
TEST_F(Handoff, AnEntryWhoseLinesMovedSinceTheStartIsNotHandedOff)
{
    const std::string original =
        "TITLE CN one\r\nSUBMENU CN runs\r\nCD \\X\r\nGAME.EXE /X\r\nSUBMENU CN none\r\n"
        "SUBMENU CN into title\r\nEDIT.EXE\r\nTITLE CN two\r\nIGNORED\r\nSUBMENU CN last\r\n"
        "ECHO LAST\r\nTITLE CN end\r\nSUBMENU CN end\r\n";
    struct { const char* what; std::string text; int entry; int result; Lines batch; } cases[] = {
        {"lines put in at the top", "TITLE CN new\r\nSUBMENU CN danger\r\nFORMAT C:\r\n" + original, 1, 1,
         {"@echo off", "PELMO.EXE"}},
        {"a line put in among the commands", "TITLE CN one\r\nSUBMENU CN runs\r\nCD \\X\r\nDEL *.*\r\n"
         "GAME.EXE /X\r\nSUBMENU CN none\r\n", 1, 1, {"@echo off", "PELMO.EXE"}},
        {"an entry put in before the next", "TITLE CN one\r\nSUBMENU CN runs\r\nCD \\X\r\nSUBMENU CN new\r\n"
         "SUBMENU CN none\r\n", 1, 1, {"@echo off", "PELMO.EXE"}},
        {"the entry renamed", "TITLE CN one\r\nSUBMENU CN other\r\nCD \\X\r\nGAME.EXE /X\r\nSUBMENU CN none\r\n",
         1, 1, {"@echo off", "PELMO.EXE"}},
        {"a command edited in place", "TITLE CN one\r\nSUBMENU CN runs\r\nCD \\Y\r\nGAME.EXE /Y\r\n"
         "SUBMENU CN none\r\n", 1, 0, form({"CD \\Y", "GAME.EXE /Y"})},
        {"a later entry changed", "TITLE CN one\r\nSUBMENU CN runs\r\nCD \\X\r\nGAME.EXE /X\r\n"
         "SUBMENU CN none\r\nSUBMENU CN into title\r\nTHE NEW LINE\r\n", 1, 0, form({"CD \\X", "GAME.EXE /X"})},
    };
    for (auto& c : cases) {
        write_file("MENU.BAT", "@echo off\r\nPELMO.EXE\r\n");
        write_file("MENU.DAT", original);
        build_entry_files();
        write_file("MENU.DAT", c.text);
        tfile_init();
        EXPECT_EQ(handoff_entry(c.entry), c.result) << c.what;
        EXPECT_EQ(lines("C:\\MENU.BAT"), c.batch) << c.what;
    }
}

TEST_F(Handoff, QuitAndRestartForms)
{
    handoff_entry(1);
    EXPECT_EQ(batch_quit(), 0);
    EXPECT_EQ(lines("C:\\MENU.BAT"), (Lines{"@echo off", "PELMO.EXE"}));
    // The old content stays as the backup until the clean-up.
    EXPECT_EQ(lines("C:\\MENU.bak"), form({"CD \\X", "GAME.EXE /X"}));
}

TEST_F(Handoff, FunctionKeyNumbersFromTheScanCode)
{
    struct { uint16_t key; int number; } cases[] = {
        {0x6200, 1}, {0x6B00, 10}, {0x8200, 11}, {0x8400, 13}, {0x8B00, 20},
        {0x9200, 21}, {0x9B00, 30}, {0x6100, 0}, {0x8C00, 0}, {0x1C0D, 0},
    };
    for (auto& c : cases) EXPECT_EQ(fkey_key_number(c.key), c.number) << std::hex << c.key;
}

TEST_F(Handoff, FunctionKeyIsMarkedAndItsLinesHandedOff)
{
    struct { uint16_t key; int fill_x; Lines middle; } cases[] = {
        {0x8400, 56 * 3, {"ECHO 13", "REM 13"}},        // SHIFT+f3: key 13, position 3
        {0x9B00, 56 * 5 + 304, {"ECHO 30", "REM 30"}},  // CTRL+f10: key 30, position 10 (q = 5)
    };
    for (auto& c : cases) {
        memset(pc98::machine().video.planes, 0, sizeof pc98::machine().video.planes);
        fkey_pressed = c.key;
        EXPECT_EQ(handoff_fkey(), 0);
        EXPECT_EQ(lines("C:\\MENU.BAT"), form(c.middle));
        // The label's place: filled with colour 1 inside a sunken panel.
        EXPECT_EQ(pixel(c.fill_x, 391), 1);
        EXPECT_EQ(pixel(c.fill_x - 24, 386), 1);
        EXPECT_EQ(pixel(c.fill_x + 24, 397), 1);
        EXPECT_EQ(pixel(c.fill_x - 26, 391), 9);   // left edge dark
        EXPECT_EQ(pixel(c.fill_x + 26, 391), 10);  // right edge light
        // No other label place is touched.
        for (int p = 1; p <= 5; p++) {
            if (56 * p != c.fill_x) {
                EXPECT_EQ(pixel(56 * p, 391), 0) << p;
            }
            if (56 * p + 304 != c.fill_x) {
                EXPECT_EQ(pixel(56 * p + 304, 391), 0) << p + 5;
            }
        }
    }
}

// The same for a function key whose lines moved in the function-key file
// since the start: its FUNC line (by its label) or the next key's is not
// where it was, or a FUNC line was put in among its commands.
TEST_F(Handoff, AFunctionKeyWhoseLinesMovedSinceTheStartIsNotHandedOff)
{
    const std::string original = "FUNC   one\r\nECHO 1\r\nFUNC   two\r\nECHO 2\r\nFUNC\r\n";
    struct { const char* what; std::string text; int result; Lines batch; } cases[] = {
        {"lines put in at the top", "FUNC   new\r\nFORMAT C:\r\n" + original, 2, {"@echo off", "PELMO.EXE"}},
        {"a key put in", "FUNC   one\r\nECHO 1\r\nFUNC   new\r\nFUNC   two\r\nECHO 2\r\nFUNC\r\n", 2,
         {"@echo off", "PELMO.EXE"}},
        {"the key renamed", "FUNC   uno\r\nECHO 1\r\nFUNC   two\r\nECHO 2\r\nFUNC\r\n", 2,
         {"@echo off", "PELMO.EXE"}},
        {"a command edited in place", "FUNC   one\r\nECHO 111\r\nFUNC   two\r\nECHO 2\r\nFUNC\r\n", 0,
         form({"ECHO 111"})},
    };
    for (auto& c : cases) {
        write_file("MENU.BAT", "@echo off\r\nPELMO.EXE\r\n");
        write_file("FUNC.DAT", original);
        build_fkey_lines();
        build_fkey_labels();
        write_file("FUNC.DAT", c.text);
        tfile_init();
        fkey_pressed = 0x6200;  // f1
        EXPECT_EQ(handoff_fkey(), c.result) << c.what;
        EXPECT_EQ(lines("C:\\MENU.BAT"), c.batch) << c.what;
    }
}

TEST_F(Handoff, BatchFileThatCannotBeRewrittenIsLeftAsItWas)
{
    // A write-protected disk: the temporary file cannot be made.
    pc98::machine().dos.readonly[2] = 1;
    EXPECT_EQ(handoff_entry(1), -1);
    EXPECT_EQ(batch_quit(), 0) << "the quit form is there already: nothing to write";
    pc98::machine().dos.readonly[2] = 0;
    EXPECT_EQ(lines("C:\\MENU.BAT"), (Lines{"@echo off", "PELMO.EXE"}));
    // A disk that runs full while the lines are written.
    pc98::dos_set_disk_free(2, 20);
    EXPECT_EQ(handoff_entry(1), -1);
    pc98::dos_set_disk_free(2, -1);
    EXPECT_EQ(lines("C:\\MENU.BAT"), (Lines{"@echo off", "PELMO.EXE"}));
    EXPECT_FALSE(exists("C:\\MENU.$$$"));
}

// A disk that fills while the menu is up (the entry just run filled it): a
// quit still ends the cycle, and a hand-off that cannot be written leaves no
// commands of an earlier hand-off to run again.
TEST_F(Handoff, FullDiskQuitEndsTheCycleAndLeavesNoStaleCommands)
{
    const Lines QUIT = {"@echo off", "PELMO.EXE"};
    ASSERT_EQ(handoff_entry(1), 0);
    drive->set_disk_free(0);
    EXPECT_EQ(batch_quit(), 0);
    EXPECT_EQ(lines("C:\\MENU.BAT"), QUIT);
    EXPECT_FALSE(exists("C:\\MENU.$$$"));

    drive->set_disk_free(-1);
    ASSERT_EQ(handoff_entry(1), 0);
    drive->set_disk_free(0);
    EXPECT_EQ(handoff_entry(4), -1);  // reported, so the menu stays up
    EXPECT_EQ(lines("C:\\MENU.BAT"), QUIT);
    EXPECT_FALSE(exists("C:\\MENU.$$$"));

    drive->set_disk_free(-1);
    ASSERT_EQ(handoff_entry(1), 0);
    drive->set_disk_free(0);
    fkey_pressed = 0x6200;
    handoff_fkey();
    EXPECT_EQ(lines("C:\\MENU.BAT"), QUIT);
}

// A failing disk at each step of the rewrite: the batch file is afterwards
// one of its valid forms (the new one, or the quit form when the new one
// could not be written), never the older hand-off, and the remembered item
// is one valid byte or reads as item 1.
TEST_F(Handoff, FailingDiskLeavesEveryWrittenFileInAValidForm)
{
    using pc98::DosOp;
    const Lines QUIT = {"@echo off", "PELMO.EXE"};
    struct { DosOp op; const char* name; int err; const char* why; } cases[] = {
        {DosOp::Write, "MENU.$$$", ENOSPC, "full disk while the lines go out"},
        {DosOp::Write, "MENU.$$$", EIO, "I/O error on write"},
        {DosOp::Create, "MENU.$$$", EACCES, "the temporary file cannot be made"},
        {DosOp::Create, "MENU.$$$", EIO, "I/O error on create"},
        {DosOp::Rename, "MENU.$$$", EACCES, "the commit's last rename fails"},
        {DosOp::Rename, "MENU.BAT", EIO, "the rename to the backup fails"},
        {DosOp::Create, "MENU.MEM", ENOSPC, "the remembered item cannot be made"},
        {DosOp::Write, "MENU.MEM", ENOSPC, "the remembered item's byte does not fit"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        pc98::dos_fault_clear();
        ASSERT_EQ(handoff_entry(1), 0);
        remembered_item = 7;
        remembered_item_write();
        pc98::dos_fault_set(c.op, c.name, c.err);
        int r = handoff_entry(4);
        remembered_item = 9;
        remembered_item_write();
        pc98::dos_fault_clear();
        Lines now = lines("C:\\MENU.BAT");
        if (r == 0) {
            EXPECT_EQ(now, form({"ECHO LAST"}));
        } else {
            EXPECT_EQ(now, QUIT);
        }
        EXPECT_FALSE(exists("C:\\MENU.$$$"));
        remembered_item_read();
        EXPECT_TRUE(remembered_item == 9 || remembered_item == 7 || remembered_item == 1) << remembered_item;
        // And the next hand-off works.
        EXPECT_EQ(handoff_entry(1), 0);
        EXPECT_EQ(lines("C:\\MENU.BAT"), form({"CD \\X", "GAME.EXE /X"}));
    }
}

class LineMode : public Handoff {
protected:
    // A second-kind 30-line driver in its extended mode, 30 rows shown.
    void SetUp() override
    {
        cfg.lines30 = 2;
        Handoff::SetUp();
        pc98::Video& v = pc98::machine().video;
        v.lines30_extended = 1;
        v.lines30_rows = 30;
        Regs r;
        r.ax = 0xB190;
        r.bx = 0x5454;
        int86(0x18, r);
        ASSERT_EQ(v.rows, 30);
    }
    // 25 or 30: what the clean-up's choice left; 30 also clears the screen.
    int chosen()
    {
        text_put(1, 1, 7, 0, "MARK");
        line_mode_choose();
        int rows = pc98::machine().video.rows;
        if (rows == 30) {
            EXPECT_NE(text_at(1, 1, 4), "MARK") << "no console clear";
        }
        return rows;
    }
};

TEST_F(LineMode, ListedProgramsRunWith25LinesOthersWith30)
{
    write_file("30EXE.DAT", "GAME\r\n\r\nEDIT\r\n");
    handoff_entry(1);                // last program line: GAME.EXE /X
    EXPECT_EQ(chosen(), 25);
}

TEST_F(LineMode, UnlistedProgramOrMatchAfterTheEmptyLineGives30)
{
    write_file("30EXE.DAT", "GAME\r\n\r\nEDIT\r\n");
    handoff_entry(3);                // EDIT.EXE, listed only after the empty line
    EXPECT_EQ(chosen(), 30);
}

TEST_F(LineMode, ListWithoutEmptyLineOrMatchGives30)
{
    write_file("30EXE.DAT", "WORD\r\nCALC");
    handoff_entry(1);
    EXPECT_EQ(chosen(), 30);
}

TEST_F(LineMode, MissingListGives30AndNoProgramLineKeepsPelmo)
{
    handoff_entry(1);
    EXPECT_EQ(chosen(), 30);
    // With no program line handed off, the kept line is PELMO.EXE itself.
    write_file("30EXE.DAT", "PELMO\r\n");
    handoff_entry(2);
    EXPECT_EQ(chosen(), 25);
}

TEST_F(LineMode, AfterTheStartUpsSwitchTo25RowsUnlistedProgramsStillGet30)
{
    lines_25();      // what the menu's start-up does
    ASSERT_EQ(pc98::machine().video.rows, 25);
    write_file("30EXE.DAT", "GAME\r\n\r\n");
    handoff_entry(3);
    EXPECT_EQ(chosen(), 30);
    lines_25();
    handoff_entry(1);
    EXPECT_EQ(chosen(), 25);
}

TEST_F(LineMode, NothingWithoutTheExtendedDriver)
{
    Regs r;
    r.ax = 0x1802;
    int86(0x18, r);  // the driver leaves its extended mode: 25 rows
    write_file("30EXE.DAT", "\r\n");
    handoff_entry(1);
    text_put(1, 1, 7, 0, "MARK");
    line_mode_choose();
    EXPECT_EQ(pc98::machine().video.rows, 25);
    EXPECT_EQ(text_at(1, 1, 4), "MARK");
}

// The batch file gone and only its backup left (a commit cut short on a
// disk without hard links, a file removed from outside): the clean-up keeps
// the backup, the only copy of the batch text; it deletes the work files.
TEST_F(Handoff, CleanUpKeepsTheBackupWhenTheBatchFileIsGone)
{
    write_file("MENU.BAK", "@echo off\r\nPELMO.EXE\r\n");
    write_file("NAME1.DAT", "x\r\n");
    ASSERT_EQ(std::remove(host("C:\\MENU.BAT").c_str()), 0);
    work_files_delete();
    EXPECT_EQ(lines("C:\\MENU.BAK"), (Lines{"@echo off", "PELMO.EXE"}));
    EXPECT_FALSE(exists("C:\\NAME1.DAT"));
}

TEST_F(Handoff, CleanUpDeletesWorkFilesAndBackupAndEndsInTheBatchRoot)
{
    // The work directory is C:\WORK, the current directory.
    mkdir((dir + "/WORK").c_str(), 0700);
    ASSERT_EQ(pc98::dos_chdir("C:\\WORK"), 0);
    strcpy(::cfg.menu_dat, "C:\\MENU.DAT");
    strcpy(::cfg.func_dat, "C:\\FUNC.DAT");
    build_title_files();
    build_entry_files();
    build_outline_files();
    build_fkey_lines();
    build_fkey_labels();
    write_file("WORK/TMP.DAT", "x\r\n");
    write_file("WORK/TMP.BAK", "x\r\n");
    handoff_entry(1);  // leaves C:\MENU.bak
    ASSERT_TRUE(exists("C:\\MENU.BAK"));
    ASSERT_TRUE(exists("C:\\WORK\\NAME8.DAT"));

    exit_cleanup_steps();

    for (const char* f : {"NAME1.DAT", "NAME2.DAT", "NAME3.DAT", "NAME4.DAT", "NAME5.DAT",
                          "NAME6.DAT", "NAME7.DAT", "NAME8.DAT", "POINTER.DAT", "TMP.DAT",
                          "TMP.BAK", "MENU.BAK"})
        EXPECT_FALSE(exists(std::string(f) == "MENU.BAK" ? "C:\\MENU.BAK" : std::string("C:\\WORK\\") + f)) << f;
    EXPECT_TRUE(exists("C:\\MENU.BAT"));
    EXPECT_TRUE(exists("C:\\MENU.DAT"));
    EXPECT_EQ(pc98::dos_cwd_string(), "C:\\");
    EXPECT_EQ(pc98::machine().video.cursor_offset, 0);
}

TEST_F(Handoff, RememberedItemIsOneByte)
{
    remembered_item = 11;
    remembered_item_write();
    std::string s;
    FILE* f = std::fopen(host("C:\\MENU.MEM").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int c;
    while ((c = std::fgetc(f)) != EOF) s += (char)c;
    std::fclose(f);
    EXPECT_EQ(s, std::string(1, '\x0b'));
    remembered_item = 5;
    remembered_item_read();
    EXPECT_EQ(remembered_item, 11);
    strcpy(::cfg.menu_mem, "NONE.MEM");
    remembered_item_read();
    EXPECT_EQ(remembered_item, 1);
    write_file("EMPTY.MEM", "");
    strcpy(::cfg.menu_mem, "EMPTY.MEM");
    remembered_item = 5;
    remembered_item_read();
    EXPECT_EQ(remembered_item, 1);
}

}  // namespace
