// The interpreter's internal commands, run in process on a temporary drive
// as COMMAND /C runs a line: each case the line, the answers on standard
// input, what the interpreter prints (handles 1 and 2, CR LF as LF) and
// what the drive holds afterwards. The expected texts are the MS-DOS 5
// interpreter's wording and layout; the dates are in the country format
// the session's DOS reports (Japan: year-month-day, 24-hour clock).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

#include "command/clockfmt.h"
#include "command/cmdline.h"
#include "command/interp.h"
#include "bios/keyboard.h"
#include "platform/hw.h"
#include "support/temp_drive.h"

using namespace pc98;
using testsupport::TempDrive;

namespace {

int64_t at(int y, int mo, int d, int h, int mi, int s) {
    int yy = y - (mo <= 2);
    int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    int64_t yoe = yy - era * 400;
    int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    return ((days * 24 + h) * 60 + mi) * 60000000LL + s * 1000000LL;
}

class Interp : public ::testing::Test {
protected:
    TempDrive d;
    std::string io_dir;   // drive Q: holds the captured output and the answers

    void SetUp() override {
        machine().cfg.host_shell = 0;
        machine().clock.mode = CLOCK_SIM;
        clock_set_us(at(1993, 4, 5, 15, 4, 6));  // a Monday
        d.set_disk_free(1048576);
        char t[] = "/tmp/cmdioXXXXXX";
        ASSERT_TRUE(mkdtemp(t));
        char* real = realpath(t, nullptr);
        io_dir = real;
        free(real);
        ASSERT_TRUE(dos_map_drive(16, io_dir.c_str(), false));
    }
    void TearDown() override {
        dos_unmap_drive(16);
        std::error_code ec;
        std::filesystem::remove_all(io_dir, ec);
    }

    // Runs line as COMMAND /C does with input as its standard input; returns
    // what it wrote to handles 1 and 2.
    std::string run(const std::string& line, const std::string& input = "") {
        FILE* f = fopen((io_dir + "/IN").c_str(), "wb");
        fwrite(input.data(), 1, input.size(), f);
        fclose(f);
        std::filesystem::remove(io_dir + "/OUT");  // no stale output when the capture fails
        int in = dos_open("Q:\\IN", 0);
        int o = dos_create("Q:\\OUT");
        EXPECT_GE(in, 0);
        EXPECT_GE(o, 0);
        int s0 = dos_dup(0), s1 = dos_dup(1), s2 = dos_dup(2);
        dos_dup2(in, 0);
        dos_dup2(o, 1);
        dos_dup2(o, 2);
        dos_close(in);
        dos_close(o);
        CommandLimits lim;
        lim.max_lines = 10000;
        lim.no_programs = true;
        last_exit = command_main("/C " + line, lim);
        dos_dup2(s0, 0);
        dos_dup2(s1, 1);
        dos_dup2(s2, 2);
        dos_close(s0);
        dos_close(s1);
        dos_close(s2);
        std::string text = d_read(io_dir + "/OUT"), o2;
        for (size_t i = 0; i < text.size(); i++)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) o2 += text[i];
        return o2;
    }
    static std::string d_read(const std::string& path) {
        std::string s;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) return s;
        char b[4096];
        size_t n;
        while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        fclose(f);
        return s;
    }
    // Names in a directory of C: (sorted), as the host has them.
    std::string listing(const std::string& rel = "") {
        std::vector<std::string> v;
        for (auto& e : std::filesystem::directory_iterator(d.host(rel))) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        std::string o;
        for (auto& n : v) o += (o.empty() ? "" : " ") + n;
        return o;
    }
    int last_exit = 0;
};

}  // namespace

// The commands' handlers are reached through one table: every name runs,
// and a word that is no command and no program is a bad command here.
TEST_F(Interp, EveryInternalCommandIsKnown) {
    for (const char* n : {"BREAK", "CALL", "CD", "CHCP", "CHDIR", "CLS", "COPY", "CTTY", "DATE", "DEL", "DIR",
                          "ECHO", "ERASE", "EXIT", "FOR", "GOTO", "IF", "LH", "LOADHIGH", "MD", "MKDIR", "PATH",
                          "PAUSE", "PROMPT", "RD", "REM", "REN", "RENAME", "RMDIR", "SET", "SHIFT", "TIME", "TYPE",
                          "VER", "VERIFY", "VOL"}) {
        std::string o = run(std::string(n) + " < NUL");
        EXPECT_EQ(o.find("Bad command or file name"), std::string::npos) << n << ": " << o;
    }
    EXPECT_EQ(run("NOSUCH"), "Bad command or file name\n");
}

// "/?" after a command's name shows what the command does and how it is
// written, as DOS 5 commands do, and does nothing else: DEL /? deletes
// nothing, ECHO /? does not echo, GOTO /? at the prompt still answers.
TEST_F(Interp, QuestionMarkShowsTheCommandsUse) {
    d.write("A.TXT", "a\r\n");
    for (const char* n : {"BREAK", "CALL", "CD", "CHCP", "CHDIR", "CLS", "COPY", "CTTY", "DATE", "DEL", "DIR",
                          "ECHO", "ERASE", "EXIT", "FOR", "GOTO", "IF", "LH", "LOADHIGH", "MD", "MKDIR", "PATH",
                          "PAUSE", "PROMPT", "RD", "REM", "REN", "RENAME", "RMDIR", "SET", "SHIFT", "TIME", "TYPE",
                          "VER", "VERIFY", "VOL"}) {
        std::string o = run(std::string(n) + " /?");
        // The usage line names the command (an alias: its own name or the
        // command's other name), after a line that says what it does.
        size_t usage = o.find("\n\n");
        ASSERT_NE(usage, std::string::npos) << n << ": " << o;
        EXPECT_GT(usage, 10u) << n << ": " << o;
        std::string rest = o.substr(usage + 2);
        EXPECT_TRUE(rest.compare(0, strlen(n), n) == 0 || rest.find(std::string(" ") + n) != std::string::npos ||
                    rest.find(std::string("\n") + n) != std::string::npos)
            << n << ": " << o;
        for (const char* bad : {"Invalid", "Required parameter", "Bad command", "not found", "/?\n", "Syntax error"})
            EXPECT_EQ(o.find(bad), std::string::npos) << n << ": " << o;
    }
    EXPECT_EQ(listing(), "A.TXT");  // nothing was made, deleted or renamed
    std::string dir = run("DIR/?");
    EXPECT_EQ(dir.substr(0, dir.find('\n')), "Lists the files and subdirectories of a directory.");
    EXPECT_NE(dir.find("\nDIR [drive:][path][name] [/P] [/W]"), std::string::npos) << dir;
    EXPECT_NE(dir.find("  /S "), std::string::npos) << dir;
    run("DEL /? > HELP.TXT");  // redirected as any output
    EXPECT_EQ(d.read("HELP.TXT").substr(0, 14), "Deletes files.");
    // Only a /? of its own: a batch file's IF %1==/? still compares.
    d.write("Q.BAT", "@IF %1==/? ECHO asked\r\n");
    EXPECT_EQ(run("Q /?"), "asked\n");
    EXPECT_EQ(run("ECHO /?x"), "/?x\n");
}

TEST_F(Interp, Copy) {
    auto setup = [&] {
        std::filesystem::remove_all(d.root());
        std::filesystem::create_directory(d.root());
        d.mkdir("SUB");
        d.write("A.TXT", "alpha\r\n\x1A" "junk");
        d.write("B.TXT", "beta\r\n");
        d.write("BIN.DAT", std::string("\x00\x1A\x01", 3));
    };
    struct C {
        const char* line;
        const char* printed;
        const char* files;
    } cases[] = {
        {"COPY B.TXT C.TXT", "        1 file(s) copied\n", "A.TXT B.TXT BIN.DAT C.TXT SUB"},
        {"copy b.txt sub", "        1 file(s) copied\n", "A.TXT B.TXT BIN.DAT SUB"},
        {"COPY *.TXT SUB\\", "A.TXT\nB.TXT\n        2 file(s) copied\n", ""},
        {"COPY *.TXT *.BAK", "A.TXT\nB.TXT\n        2 file(s) copied\n", "A.BAK A.TXT B.BAK B.TXT BIN.DAT SUB"},
        {"COPY B.TXT B.TXT", "File cannot be copied onto itself\n        0 file(s) copied\n", ""},
        {"COPY B.TXT", "File cannot be copied onto itself\n        0 file(s) copied\n", ""},
        {"COPY NONE.TXT X.TXT", "File not found - NONE.TXT\n        0 file(s) copied\n", "A.TXT B.TXT BIN.DAT SUB"},
        {"COPY", "Required parameter missing\n        0 file(s) copied\n", ""},
        {"COPY A.TXT+B.TXT AB.TXT", "A.TXT\nB.TXT\n        1 file(s) copied\n", ""},
        {"COPY *.TXT ALL.TXT", "A.TXT\nB.TXT\n        1 file(s) copied\n", ""},
        {"COPY B.TXT /Z C.TXT", "Invalid parameter\n        0 file(s) copied\n", ""},
        {"COPY B.TXT NUL", "        1 file(s) copied\n", "A.TXT B.TXT BIN.DAT SUB"},
        {"COPY B.TXT Q:\\NOSUCH\\X", "File creation error\n        0 file(s) copied\n", ""},
        // A drive that is not there is said as such, either side.
        {"COPY B.TXT R:", "Invalid drive specification\n        0 file(s) copied\n", ""},
        {"COPY R:X.TXT", "Invalid drive specification\n        0 file(s) copied\n", ""},
        {"COPY A.TXT+R:X.TXT AB.TXT", "Invalid drive specification\n        0 file(s) copied\n", ""},
    };
    for (auto& c : cases) {
        setup();
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        if (*c.files) {
            EXPECT_EQ(listing(), c.files) << c.line;
        }
    }
    // The bytes: a binary copy is whole; concatenation reads ASCII (up to
    // the first Ctrl-Z) and ends the result with one.
    setup();
    run("COPY A.TXT X.TXT");
    EXPECT_EQ(d.read("X.TXT"), std::string("alpha\r\n\x1A" "junk"));
    run("COPY A.TXT+B.TXT AB.TXT");
    EXPECT_EQ(d.read("AB.TXT"), "alpha\r\nbeta\r\n\x1A");
    run("COPY /B A.TXT+B.TXT ABB.TXT");
    EXPECT_EQ(d.read("ABB.TXT"), std::string("alpha\r\n\x1A" "junkbeta\r\n"));
    run("COPY A.TXT /A Y.TXT /B");
    EXPECT_EQ(d.read("Y.TXT"), "alpha\r\n");
    run("COPY BIN.DAT /V Z.DAT");
    EXPECT_EQ(d.read("Z.DAT"), std::string("\x00\x1A\x01", 3));
    run("COPY A.TXT+B.TXT");  // onto the first: B is appended to A
    EXPECT_EQ(d.read("A.TXT"), "alpha\r\nbeta\r\n\x1A");
    run("COPY *.TXT SUB");
    EXPECT_EQ(d.read("SUB/B.TXT"), "beta\r\n");
}

// An internal command's output that a full disk cuts is said (the command's
// own messages come on the console), not left as a short file.
TEST_F(Interp, RedirectedOutputThatTheDiskCutsIsSaid) {
    d.write("KEEP.TXT", "kept\r\n");
    d.set_disk_free(20);
    EXPECT_EQ(run("ECHO a line of more than twenty bytes>> KEEP.TXT"), "Insufficient disk space\n");
    EXPECT_EQ(d.read("KEEP.TXT").substr(0, 6), "kept\r\n");
    d.set_disk_free(100);
    EXPECT_EQ(run("ECHO short>> KEEP.TXT"), "") << "what fits goes without a word";
    d.set_disk_free(1048576);
    EXPECT_EQ(run("ECHO again> NEW.TXT"), "");
    EXPECT_EQ(d.read("NEW.TXT"), "again\r\n");
}

TEST_F(Interp, CopyThatFailsLeavesNoPartialFile) {
    d.write("BIG.DAT", std::string(20000, 'x'));
    d.write("OLD.DAT", "old");
    d.set_disk_free(5000);
    EXPECT_EQ(run("COPY BIG.DAT NEW.DAT"), "Insufficient disk space\n        0 file(s) copied\n");
    EXPECT_FALSE(d.exists("NEW.DAT"));
    EXPECT_EQ(run("COPY BIG.DAT OLD.DAT"), "Insufficient disk space\n        0 file(s) copied\n");
    EXPECT_EQ(d.read("OLD.DAT"), "old");  // the file it would have replaced is kept
    EXPECT_EQ(listing(), "BIG.DAT OLD.DAT");
    // A read-only drive takes nothing.
    char ro[] = "/tmp/cmdroXXXXXX";
    ASSERT_TRUE(mkdtemp(ro));
    ASSERT_TRUE(dos_map_drive(17, ro, true));
    EXPECT_EQ(run("COPY OLD.DAT R:\\"), "Access denied\n        0 file(s) copied\n");
    dos_unmap_drive(17);
    EXPECT_TRUE(std::filesystem::is_empty(ro));
    std::filesystem::remove_all(ro);
}

// What a command made or renamed is on the host as DOS shows it once the
// command is done: no temporary name of COPY's beside the copy, and at the
// prompt no old name of a REN (the host's programs and the user's own file
// manager see the drive while the prompt waits).
TEST_F(Interp, TheHostSeesWhatACommandLeft) {
    auto raw = [&](const std::string& rel) {  // the host directory, not settled first
        std::vector<std::string> v;
        for (auto& e : std::filesystem::directory_iterator(d.root() + "/" + rel)) {
            std::string n = e.path().filename().string();
            if (e.is_regular_file() && std::filesystem::hard_link_count(e.path()) > 1) n += "(linked)";
            v.push_back(n);
        }
        std::sort(v.begin(), v.end());
        std::string o;
        for (auto& n : v) o += (o.empty() ? "" : " ") + n;
        return o;
    };
    d.mkdir("SUB");
    d.write("A.TXT", "a\r\n");
    d.write("B.TXT", "b\r\n");
    struct C {
        const char* line;
        const char* dir;
        const char* files;
    } cases[] = {
        {"COPY A.TXT+B.TXT AB.TXT", "", "A.TXT AB.TXT B.TXT SUB"},
        {"COPY A.TXT C.TXT", "", "A.TXT AB.TXT B.TXT C.TXT SUB"},
        {"COPY *.TXT SUB", "SUB", "A.TXT AB.TXT B.TXT C.TXT"},
    };
    for (auto& c : cases) {
        run(c.line);
        EXPECT_EQ(raw(c.dir), c.files) << c.line;
    }
    EXPECT_EXIT(
        {
            uint16_t k;
            for (char c : std::string("EXIT\r"))
                if (kbd_code_for_char((uint8_t)c, &k)) kbd_press(k);
            command_main("/K REN C.TXT D.TXT");  // the line, then the prompt
            std::exit(raw("") == "A.TXT AB.TXT B.TXT D.TXT SUB" ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(Interp, DelAndErase) {
    auto setup = [&] {
        std::filesystem::remove_all(d.root());
        std::filesystem::create_directory(d.root());
        d.mkdir("SUB");
        d.write("A.TXT", "a");
        d.write("B.TXT", "b");
        d.write("C.DAT", "c");
        d.write("SUB/S.TXT", "s");
    };
    struct C {
        const char* line;
        const char* input;
        const char* printed;
        const char* files;
    } cases[] = {
        {"DEL A.TXT", "", "", "B.TXT C.DAT SUB"},
        {"erase *.txt", "", "", "C.DAT SUB"},
        {"DEL NONE.TXT", "", "File not found\n", "A.TXT B.TXT C.DAT SUB"},
        {"DEL", "", "Required parameter missing\n", ""},
        {"DEL *.*", "n\r\n", "All files in directory will be deleted!\nAre you sure (Y/N)?", "A.TXT B.TXT C.DAT SUB"},
        {"DEL *.*", "y\r\n", "All files in directory will be deleted!\nAre you sure (Y/N)?", "SUB"},
        // An answer that is neither Y nor N asks again.
        {"DEL *.*", "x\r\ny\r\n", "All files in directory will be deleted!\nAre you sure (Y/N)?Are you sure (Y/N)?", "SUB"},
        {"DEL /P *.TXT", "yn", "C:\\A.TXT,    Delete (Y/N)?y\nC:\\B.TXT,    Delete (Y/N)?n\n", "B.TXT C.DAT SUB"},
        {"DEL SUB", "y\r\n", "All files in directory will be deleted!\nAre you sure (Y/N)?", "A.TXT B.TXT C.DAT SUB"},
        {"DEL A.TXT B.TXT", "", "Too many parameters - B.TXT\n", ""},
    };
    for (auto& c : cases) {
        setup();
        EXPECT_EQ(run(c.line, c.input), c.printed) << c.line;
        if (*c.files) {
            EXPECT_EQ(listing(), c.files) << c.line;
        }
    }
    setup();
    run("DEL SUB", "y\r\n");
    EXPECT_EQ(listing("SUB"), "");
    setup();
    chmod(d.host("A.TXT").c_str(), 0444);
    EXPECT_EQ(run("DEL A.TXT"), "Access denied\n");
    EXPECT_TRUE(d.exists("A.TXT"));
}

TEST_F(Interp, RenAndRename) {
    auto setup = [&] {
        std::filesystem::remove_all(d.root());
        std::filesystem::create_directory(d.root());
        d.mkdir("SUB");
        d.write("ABC.TXT", "1");
        d.write("AXY.TXT", "2");
        d.write("B.DAT", "3");
        d.write("SUB/S.TXT", "4");
    };
    struct C {
        const char* line;
        const char* printed;
        const char* files;
    } cases[] = {
        {"REN B.DAT C.DAT", "", "ABC.TXT AXY.TXT C.DAT SUB"},
        {"rename b.dat c", "", "ABC.TXT AXY.TXT C SUB"},
        {"REN *.TXT *.BAK", "", "ABC.BAK AXY.BAK B.DAT SUB"},
        // "*" takes the rest of the old name from its own place: A*.TXT to
        // B*.TXT turns ABC.TXT into BBC.TXT, as DOS renames.
        {"REN A*.TXT B*.TXT", "", "B.DAT BBC.TXT BXY.TXT SUB"},
        {"REN ABC.TXT ?Z?.*", "", "AXY.TXT AZC.TXT B.DAT SUB"},
        {"REN B.DAT ABC.TXT", "Duplicate file name or file not found\n", "ABC.TXT AXY.TXT B.DAT SUB"},
        {"REN NONE.DAT X.DAT", "File not found\n", ""},
        {"REN B.DAT", "Required parameter missing\n", ""},
        {"REN B.DAT SUB\\B.DAT", "Invalid parameter\n", "ABC.TXT AXY.TXT B.DAT SUB"},
        {"REN SUB\\S.TXT T.TXT", "", "ABC.TXT AXY.TXT B.DAT SUB"},
    };
    for (auto& c : cases) {
        setup();
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        if (*c.files) {
            EXPECT_EQ(listing(), c.files) << c.line;
        }
    }
    EXPECT_EQ(listing("SUB"), "T.TXT");
}

TEST_F(Interp, MdAndRd) {
    auto setup = [&] {
        std::filesystem::remove_all(d.root());
        std::filesystem::create_directory(d.root());
        d.mkdir("FULL");
        d.write("FULL/F.TXT", "f");
        d.mkdir("EMPTY");
        d.write("FILE.TXT", "x");
        dos_chdir("C:\\");
    };
    struct C {
        const char* line;
        const char* printed;
        const char* files;
    } cases[] = {
        {"MD NEW", "", "EMPTY FILE.TXT FULL NEW"},
        {"mkdir new", "", "EMPTY FILE.TXT FULL NEW"},
        {"MD EMPTY", "Unable to create directory\n", ""},
        {"MD NO\\NEW", "Unable to create directory\n", ""},
        {"MD", "Required parameter missing\n", ""},
        {"MD R:\\X", "Invalid drive specification\n", ""},
        {"RD EMPTY", "", "FILE.TXT FULL"},
        {"rmdir empty", "", "FILE.TXT FULL"},
        {"RD FULL", "Invalid path, not directory, or directory not empty\n", "EMPTY FILE.TXT FULL"},
        {"RD FILE.TXT", "Invalid path, not directory, or directory not empty\n", ""},
        {"RD NONE", "Invalid path, not directory, or directory not empty\n", ""},
        {"RD", "Required parameter missing\n", ""},
        {"CD EMPTY", "", ""},
    };
    for (auto& c : cases) {
        setup();
        EXPECT_EQ(run(c.line), c.printed) << c.line;
        if (*c.files) {
            EXPECT_EQ(listing(), c.files) << c.line;
        }
    }
    EXPECT_EQ(run("RD C:\\EMPTY"), "Attempt to remove current directory - C:\\EMPTY\n");
    dos_chdir("C:\\");
}

TEST_F(Interp, Type) {
    d.write("T.TXT", "line one\r\nline two\r\n\x1A" "after");
    struct C {
        const char* line;
        const char* printed;
    } cases[] = {
        {"TYPE T.TXT", "line one\nline two\n"},   // up to the Ctrl-Z
        {"TYPE NONE.TXT", "File not found - NONE.TXT\n"},
        {"TYPE", "Required parameter missing\n"},
        {"TYPE *.TXT", "Invalid filename or file not found\n"},
    };
    for (auto& c : cases) EXPECT_EQ(run(c.line), c.printed) << c.line;
}

TEST_F(Interp, SettingsCommands) {
    struct C {
        const char* line;
        const char* printed;
    } cases[] = {
        {"VERIFY", "VERIFY is off\n"},
        {"VERIFY ON", ""},
        {"VERIFY", "VERIFY is on\n"},
        {"verify off", ""},
        {"VERIFY MAYBE", "Must specify ON or OFF\n"},
        {"BREAK", "BREAK is off\n"},
        {"BREAK ON", ""},
        {"BREAK", "BREAK is on\n"},
        {"BREAK OFF", ""},
        {"CHCP", "Active code page: 932\n"},
        {"CHCP 932", ""},
        {"CHCP 437", "Invalid code page\n"},
        {"CTTY CON", ""},
        {"CTTY AUX", "CTTY cannot move the console: this DOS has only CON\n"},
        {"CTTY", "Required parameter missing\n"},
        {"LH", "Required parameter missing\n"},
        {"LH NOSUCH", "Bad command or file name\n"},
        {"VOL", "\n Volume in drive C is DRIVE_C\n"},
        {"VOL Q:", "\n Volume in drive Q is DRIVE_Q\n"},
        {"VOL R:", "Invalid drive specification\n"},
        {"R:", "Invalid drive specification\n"},
        {"CD R:", "Invalid drive specification\n"},
        {"CD \\NONE", "Invalid directory\n"},
    };
    for (auto& c : cases) EXPECT_EQ(run(c.line), c.printed) << c.line;
    EXPECT_FALSE(machine().dos.verify);
}

TEST_F(Interp, DateAgainstTheSessionClock) {
    struct C {
        const char* line;
        const char* input;
        const char* printed;
        int y, m, d;    // the session's date afterwards
    } cases[] = {
        {"DATE", "\r\n", "Current date is Mon 1993-04-05\nEnter new date (yy-mm-dd): \n", 1993, 4, 5},
        {"DATE", "94-12-31\r\n", "Current date is Mon 1993-04-05\nEnter new date (yy-mm-dd): \n", 1994, 12, 31},
        {"DATE", "2001/2/3\r\n", "Current date is Mon 1993-04-05\nEnter new date (yy-mm-dd): \n", 2001, 2, 3},
        {"DATE 05-06-07", "", "", 2005, 6, 7},
        // NUL answers with nothing: the date is shown and kept (the demo menu's entry).
        {"DATE < NUL", "", "Current date is Mon 1993-04-05\nEnter new date (yy-mm-dd): \n", 1993, 4, 5},
        // February 30th does not exist: the DOS refuses it, DATE asks again.
        {"DATE 93-02-30", "\r\n", "Invalid date\nEnter new date (yy-mm-dd): \n", 1993, 4, 5},
        {"DATE", "hello\r\n1999-1-1\r\n",
         "Current date is Mon 1993-04-05\nEnter new date (yy-mm-dd): \nInvalid date\nEnter new date (yy-mm-dd): \n",
         1999, 1, 1},
        {"DATE 1979-12-31", "", "Invalid date\nEnter new date (yy-mm-dd): ", 1993, 4, 5},
    };
    for (auto& c : cases) {
        clock_set_us(at(1993, 4, 5, 15, 4, 6));
        EXPECT_EQ(run(c.line, c.input), c.printed) << c.line;
        Regs r;
        r.ah = 0x2A;
        int86(0x21, r);
        EXPECT_EQ(r.cx, c.y) << c.line;
        EXPECT_EQ(r.dh, c.m) << c.line;
        EXPECT_EQ(r.dl, c.d) << c.line;
        r.ah = 0x2C;  // the time of day stays
        int86(0x21, r);
        EXPECT_EQ(r.ch, 15) << c.line;
    }
}

TEST_F(Interp, TimeAgainstTheSessionClock) {
    struct C {
        const char* line;
        const char* input;
        const char* printed;
        int h, m, s;    // the session's time afterwards
    } cases[] = {
        {"TIME", "\r\n", "Current time is 15:04:06.00\nEnter new time: \n", 15, 4, 6},
        {"TIME", "9:30\r\n", "Current time is 15:04:06.00\nEnter new time: \n", 9, 30, 0},
        {"TIME 23:59:58.50", "", "", 23, 59, 58},
        {"TIME < NUL", "", "Current time is 15:04:06.00\nEnter new time: \n", 15, 4, 6},
        {"TIME 7p", "", "", 19, 0, 0},
        {"TIME 12:15a", "", "", 0, 15, 0},
        {"TIME 24:00", "\r\n", "Invalid time\nEnter new time: \n", 15, 4, 6},
        {"TIME 10:61", "8.05.09\r\n", "Invalid time\nEnter new time: \n", 8, 5, 9},
    };
    for (auto& c : cases) {
        clock_set_us(at(1993, 4, 5, 15, 4, 6));
        EXPECT_EQ(run(c.line, c.input), c.printed) << c.line;
        Regs r;
        r.ah = 0x2C;
        int86(0x21, r);
        EXPECT_EQ(r.ch, c.h) << c.line;
        EXPECT_EQ(r.cl, c.m) << c.line;
        EXPECT_EQ(r.dh, c.s) << c.line;
        r.ah = 0x2A;  // the date stays
        int86(0x21, r);
        EXPECT_EQ(r.cx, 1993) << c.line;
    }
}

// The other country formats DATE, TIME and DIR know (only Japan's is
// reported by this DOS).
TEST(ClockFormat, CountryFormats) {
    doscall::Country usa, europe, japan;
    usa.date_format = 0;
    europe.date_format = 1;
    europe.date_sep = '.';
    europe.clock24 = true;
    japan.date_format = 2;
    japan.clock24 = true;
    EXPECT_EQ(format_date(usa, 1993, 4, 5), "04-05-1993");
    EXPECT_EQ(format_date(europe, 1993, 4, 5), "05.04.1993");
    EXPECT_EQ(format_date(japan, 1993, 4, 5), "1993-04-05");
    EXPECT_EQ(format_date(japan, 2003, 4, 5, true), "03-04-05");
    EXPECT_EQ(date_order(usa), "mm-dd-yy");
    EXPECT_EQ(date_order(europe), "dd.mm.yy");
    EXPECT_EQ(format_time(usa, 15, 4, 6, 7), " 3:04:06.07p");
    EXPECT_EQ(format_time(usa, 0, 4, 6, 7), "12:04:06.07a");
    EXPECT_EQ(format_time(japan, 9, 4, 6, 7, false), " 9:04");
    int y, m, dd;
    ASSERT_TRUE(parse_date(usa, "4/5/93", y, m, dd));
    EXPECT_EQ(y * 10000 + m * 100 + dd, 19930405);
    ASSERT_TRUE(parse_date(europe, "5.4.2010", y, m, dd));
    EXPECT_EQ(y * 10000 + m * 100 + dd, 20100405);
    EXPECT_FALSE(parse_date(japan, "93-04", y, m, dd));
    EXPECT_FALSE(parse_date(japan, "93-04-05x", y, m, dd));
    int h, mi, s, hs;
    EXPECT_FALSE(parse_time("13p", h, mi, s, hs));
    EXPECT_FALSE(parse_time("1:2:3:4:5", h, mi, s, hs));
    EXPECT_FALSE(parse_time("", h, mi, s, hs));
}

TEST(CommandLine, WildcardNamesAsDosAppliesThem) {
    struct C {
        const char* src;
        const char* pattern;
        const char* result;
    } cases[] = {
        {"ABC.TXT", "*.BAK", "ABC.BAK"},
        {"ABC.TXT", "B*.TXT", "BBC.TXT"},   // "*" copies from its own place on
        {"ABC.TXT", "?Z?.*", "AZC.TXT"},
        {"ABC.TXT", "*.", "ABC"},
        {"ABC", "*.OLD", "ABC.OLD"},
        {"A.TXT", "???X.*", "AX.TXT"},      // "?" past the old name's end gives nothing
        {"README", "NEW", "NEW"},
    };
    for (auto& c : cases) EXPECT_EQ(apply_wild_name(c.src, c.pattern), c.result) << c.src << " " << c.pattern;
}

namespace {

// A host file or directory given the DOS date and time 1993-04-05 15:04 (as
// local time, which DOS shows).
void stamp(const std::string& host) {
    struct tm t = {};
    t.tm_year = 93;
    t.tm_mon = 3;
    t.tm_mday = 5;
    t.tm_hour = 15;
    t.tm_min = 4;
    t.tm_isdst = -1;
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = mktime(&t);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    utimensat(AT_FDCWD, host.c_str(), ts, 0);
}

}  // namespace

TEST_F(Interp, Dir) {
    d.mkdir("SUB");
    d.mkdir("SUB/DEEP");
    d.write("ZED.TXT", "hello\r\n");
    d.write("A.DAT", std::string(12345, 'a'));
    d.write("README", "r");
    d.write("SUB/IN.TXT", "in");
    d.write("SUB/DEEP/X.TXT", "xx");
    for (const char* f : {"SUB", "SUB/DEEP", "ZED.TXT", "A.DAT", "README", "SUB/IN.TXT", "SUB/DEEP/X.TXT"})
        stamp(d.host(f));
    chmod(d.host("README").c_str(), 0444);
    struct C {
        const char* line;
        const char* printed;
    } cases[] = {
        // The DOS 5 layout: name and extension in columns, the size right
        // aligned in ten, the date (two-digit year) and time in the
        // country's format; the totals under it.
        {"DIR",
         "\n Volume in drive C is DRIVE_C\n Directory of C:\\\n\n"
         "A        DAT     12345 93-04-05  15:04\n"
         "README               1 93-04-05  15:04\n"
         "SUB          <DIR>     93-04-05  15:04\n"
         "ZED      TXT         7 93-04-05  15:04\n"
         "        3 file(s)      12353 bytes\n"
         "                     1048576 bytes free\n"},
        {"DIR *.TXT",
         "\n Volume in drive C is DRIVE_C\n Directory of C:\\\n\n"
         "ZED      TXT         7 93-04-05  15:04\n"
         "        1 file(s)          7 bytes\n"
         "                     1048576 bytes free\n"},
        {"DIR SUB",
         "\n Volume in drive C is DRIVE_C\n Directory of C:\\SUB\n\n"
         ".            <DIR>     93-04-05  15:04\n"
         "..           <DIR>     93-04-05  15:04\n"
         "DEEP         <DIR>     93-04-05  15:04\n"
         "IN       TXT         2 93-04-05  15:04\n"
         "        1 file(s)          2 bytes\n"
         "                     1048576 bytes free\n"},
        {"DIR /B", "A.DAT\nREADME\nSUB\nZED.TXT\n"},
        {"DIR /B /L", "a.dat\nreadme\nsub\nzed.txt\n"},
        {"DIR /B /A:-D", "A.DAT\nREADME\nZED.TXT\n"},
        {"DIR /B /AD", "SUB\n"},
        {"DIR /B /A:R", "README\n"},
        {"DIR /B /O:-S", "A.DAT\nZED.TXT\nREADME\nSUB\n"},
        {"DIR /B /O:E", "README\nSUB\nA.DAT\nZED.TXT\n"},
        {"DIR /B /OG-N", "SUB\nZED.TXT\nREADME\nA.DAT\n"},
        {"DIR *.TXT /S /B", "C:\\ZED.TXT\nC:\\SUB\\IN.TXT\nC:\\SUB\\DEEP\\X.TXT\n"},
        {"DIR *.TXT/S",
         "\n Volume in drive C is DRIVE_C\n Directory of C:\\\n\n"
         "ZED      TXT         7 93-04-05  15:04\n"
         "        1 file(s)          7 bytes\n"
         "\n Directory of C:\\SUB\n\n"
         "IN       TXT         2 93-04-05  15:04\n"
         "        1 file(s)          2 bytes\n"
         "\n Directory of C:\\SUB\\DEEP\n\n"
         "X        TXT         2 93-04-05  15:04\n"
         "        1 file(s)          2 bytes\n"
         "\nTotal files listed:\n"
         "        3 file(s)         11 bytes\n"
         "                     1048576 bytes free\n"},
        {"DIR /W",
         "\n Volume in drive C is DRIVE_C\n Directory of C:\\\n\n"
         "A.DAT           README          [SUB]           ZED.TXT\n"
         "        3 file(s)      12353 bytes\n"
         "                     1048576 bytes free\n"},
        {"DIR NONE.*", "\n Volume in drive C is DRIVE_C\n Directory of C:\\\n\nFile not found\n"},
        {"DIR /X", "Invalid switch - /X\n"},
        {"DIR R:", "Invalid drive specification\n"},
        {"DIR \\NO\\WHERE\\*.*", "Path not found\n"},
    };
    for (auto& c : cases) EXPECT_EQ(run(c.line), c.printed) << c.line;
    // DIRCMD gives the switches a DIR starts from.
    d.write("D.BAT", "@SET DIRCMD=/B /L\r\n@DIR *.*\r\n");
    EXPECT_EQ(run("D"), "a.dat\nd.bat\nreadme\nsub\nzed.txt\n");
}

TEST_F(Interp, DirPausesEveryScreen) {
    d.mkdir("MANY");
    for (int i = 0; i < 30; i++) d.write("MANY/F" + std::to_string(i) + ".TXT", "x");
    std::string o = run("DIR MANY /P", "ab");
    // 24 lines of the 25-line screen, the question on the last one.
    size_t p = o.find("Press any key to continue . . .\n\n(continuing C:\\MANY)\n");
    ASSERT_NE(p, std::string::npos) << o;
    EXPECT_EQ(std::count(o.begin(), o.begin() + (long)p, '\n'), 24);
    EXPECT_EQ(o.find("Press any key", p + 1), std::string::npos);  // 40 lines: one pause
    EXPECT_NE(o.find("       30 file(s)         30 bytes\n"), std::string::npos) << o;
}

TEST_F(Interp, For) {
    d.mkdir("SUB");
    d.write("SUB/ONE.TXT", "1");
    d.write("SUB/TWO.TXT", "2");
    d.write("SUB/X.DAT", "3");
    d.write("SHOW.BAT", "@ECHO called %1\r\n");
    d.write("LOOP.BAT",
            "@ECHO OFF\r\n"
            "FOR %%F IN (SUB\\*.TXT) DO TYPE %%F\r\n"
            "FOR %%a IN (x,y;z) DO CALL SHOW %%a\r\n"
            "ECHO done\r\n");
    struct C {
        const char* line;
        const char* printed;
    } cases[] = {
        // With echo on (as at the prompt) each command is shown first.
        {"FOR %F IN (a b) DO ECHO [%F]", "\nC:\\>ECHO [a]\n[a]\n\nC:\\>ECHO [b]\n[b]\n"},
        {"FOR %F IN (a b c) DO @ECHO [%F]", "[a]\n[b]\n[c]\n"},
        {"for %x in (SUB\\*.TXT *.BAT) do @echo %x", "SUB\\ONE.TXT\nSUB\\TWO.TXT\nLOOP.BAT\nSHOW.BAT\n"},
        {"FOR %F IN (NONE*.*) DO ECHO %F", ""},
        {"FOR %F IN () DO ECHO %F", ""},
        {"FOR %F IN (a) ECHO %F", "Syntax error\n"},
        {"FOR F IN (a) DO ECHO F", "Syntax error\n"},
        {"FOR %F IN a DO ECHO %F", "Syntax error\n"},
        {"FOR %F IN (a) DO", "Syntax error\n"},
        {"FOR %\x83\x7C IN (a) DO @ECHO x", "Syntax error\n"},   // ポ is no variable name
        {"FOR %F IN (a) DO @FOR %G IN (b) DO ECHO %F%G", "FOR cannot be nested\n"},
        {"FOR %F IN (a b) DO @ECHO %F > Q:\\FOR.TXT", ""},   // the FOR's output, all of it
        {"LOOP", "12called x\ncalled y\ncalled z\ndone\n"},
    };
    for (auto& c : cases) EXPECT_EQ(run(c.line), c.printed) << c.line;
    EXPECT_EQ(d_read(io_dir + "/FOR.TXT"), "a\r\nb\r\n");
}

TEST_F(Interp, BatchArgumentsAndMessages) {
    d.write("ARGS.BAT",
            "@ECHO OFF\r\n"
            "ECHO [%0] [%1] [%2] [%3] [%4] [%5]\r\n"
            "SHIFT\r\n"
            "ECHO [%0] [%1] [%9]\r\n");
    d.write("JUMP.BAT", "@ECHO OFF\r\nGOTO nowhere\r\nECHO after\r\n");
    d.write("OUTER.BAT", "@ECHO OFF\r\nCALL JUMP\r\nECHO outer goes on\r\n");
    d.write("CLOCK.BAT", "@PROMPT $D $T$G\r\nREM x\r\n");
    d.write("SHORT.BAT", "@PROMPT $T$H$H$H$G\r\nREM x\r\n");
    d.write("VERSION.BAT", "@PROMPT $V$_$N$G\r\nREM x\r\n");
    struct C {
        const char* line;
        const char* printed;
    } cases[] = {
        // Blanks, tabs, commas, semicolons and equal signs all delimit.
        {"ARGS a,b;c=d\te", "[ARGS] [a] [b] [c] [d] [e]\n[a] [b] []\n"},
        {"ARGS \"x y\" ,, z", "[ARGS] [\"x y\"] [z] [] [] []\n[\"x y\"] [z] []\n"},
        // A label that is not there ends batch processing.
        {"JUMP", "Label not found\n"},
        {"OUTER", "Label not found\n"},
        {"IF", "Syntax error\n"},
        {"ECHO >", "Syntax error\n"},
        // The prompt's $D and $T: the session's clock, as DATE and TIME
        // show it (the weekday, the hundredths).
        {"CLOCK", "\nMon 1993-04-05 15:04:06.00>REM x\n"},
        // $H erases the character before it, so $T$H$H$H is the time
        // without its hundredths.
        {"SHORT", "\n15:04:06.00\b \b\b \b\b \b>REM x\n"},
        {"SHIFT", ""},        // at the prompt: nothing
        {"GOTO x", ""},
    };
    for (auto& c : cases) EXPECT_EQ(run(c.line), c.printed) << c.line;
    // $V: the DOS version as VER says it ("MS-DOS Version n.nn" between
    // empty lines); $_ a new line, $N the drive.
    std::string ver = run("VER");
    ASSERT_EQ(ver.compare(0, 16, "\nMS-DOS Version "), 0) << ver;
    EXPECT_EQ(run("VERSION"), "\n" + ver.substr(1, ver.size() - 3) + "\nC>REM x\n");
}

// The interpreter keeps Ctrl-C (INT 23h) to itself: a ^C typed at one of its
// questions drops the answer; it does not end the interpreter (and with it
// the batch file a menu handed over).
TEST_F(Interp, CtrlCAtAQuestionKeepsTheInterpreter) {
    d.write("ASK.BAT", "@ECHO OFF\r\nDATE\r\nECHO after> Q:\\AFTER.TXT\r\n");
    EXPECT_EXIT(
        {
            uint16_t k;
            for (uint8_t c : {(uint8_t)'9', (uint8_t)0x03, (uint8_t)'\r'})
                if (kbd_code_for_char(c, &k)) kbd_press(k);
            command_main("/C ASK");
            // The ^C dropped the typed "9" with it: the date stays.
            Regs r;
            r.ah = 0x2A;
            int86(0x21, r);
            bool kept = r.cx == 1993 && r.dh == 4 && r.dl == 5;
            std::exit(d_read(io_dir + "/AFTER.TXT") == "after\r\n" && kept ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

// The prompt's function keys edit the line from the last one typed, as the
// key row labels them: f.1 C1 copies a character, f.2 CU copies up to the
// character typed next, f.3 CA copies the rest, f.4 S1 skips a character,
// f.5 SU skips up to the character typed next, f.6 VOID drops the line.
// Each case types CD \AB, edits a second CD from it and shows where the
// prompt is then.
TEST_F(Interp, PromptFunctionKeysEditFromTheLastLine) {
    d.mkdir("A");
    d.mkdir("AB");
    d.mkdir("AB/B");
    d.mkdir("AB/AB");
    const uint16_t C1 = 0x6200, CU = 0x6300, CA = 0x6400, S1 = 0x6500, SU = 0x6600, VOID = 0x6700;
    struct C {
        std::vector<uint16_t> keys;   // after "CD \AB" RETURN
        const char* prompt;           // the prompt after the edited line
    } cases[] = {
        {{CA, VOID, CU, 'B'}, "C:\\A>"},              // "CD \A"
        {{C1, C1, C1, S1, S1, CA}, "C:\\AB\\B>"},     // "CD B"
        {{C1, C1, C1, SU, 'A', CA}, "C:\\AB\\AB>"},   // "CD AB"
    };
    for (auto& c : cases) {
        EXPECT_EXIT(
            {
                int o = dos_create("Q:\\OUT");
                dos_dup2(o, 1);
                dos_close(o);
                std::vector<uint16_t> keys;
                for (char ch : std::string("CD \\AB\r")) keys.push_back((uint8_t)ch);
                keys.insert(keys.end(), c.keys.begin(), c.keys.end());
                keys.push_back('\r');
                keys.push_back('\r');  // a third line: past the limit, the interpreter ends
                uint16_t k;
                for (uint16_t key : keys)
                    if (key >> 8) kbd_press(key);
                    else if (kbd_code_for_char((uint8_t)key, &k)) kbd_press(k);
                CommandLimits lim;
                lim.max_lines = 2;
                command_main("", lim);
                dos_close(1);
                std::string out = d_read(io_dir + "/OUT");
                std::exit(out.find(c.prompt) != std::string::npos ? 7 : (fprintf(stderr, "%s", out.c_str()), 1));
            },
            ::testing::ExitedWithCode(7), "")
            << c.prompt;
    }
}

// Names with Shift-JIS characters whose second byte is "\" (ソ, 83h 5Ch) or
// "|" (ポ, 83h 7Ch): every command takes them whole.
TEST_F(Interp, TwoByteNames) {
    const std::string so = "\x83\x5C", po = "\x83\x7C";
    d.write("A.TXT", "a\r\n");
    EXPECT_EQ(run("COPY A.TXT " + so), "        1 file(s) copied\n");
    EXPECT_EQ(d.read("ソ"), "a\r\n");  // a file named ソ (in UTF-8 on the host), not a directory
    EXPECT_EQ(run("MD " + po), "");
    EXPECT_EQ(run("COPY A.TXT " + po), "        1 file(s) copied\n");
    EXPECT_EQ(d.read("ポ/A.TXT"), "a\r\n");
    EXPECT_EQ(run("REN " + so + " " + so + po + ".TXT"), "");
    EXPECT_EQ(d.read("ソポ.TXT"), "a\r\n");
    EXPECT_EQ(run("DIR /B " + so + "*.*"), so + po + ".TXT\n");
    EXPECT_EQ(run("FOR %F IN (" + so + "*.TXT) DO @TYPE %F"), "a\n");
    EXPECT_EQ(run("DEL " + so + "*.TXT"), "");
    EXPECT_FALSE(d.exists("ソポ.TXT"));
    EXPECT_EQ(run("DEL " + po), "All files in directory will be deleted!\nAre you sure (Y/N)?\n");  // no answer: kept
    EXPECT_EQ(run("RD " + po), "Invalid path, not directory, or directory not empty\n");
}
