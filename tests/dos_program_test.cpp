// A program's DOS: the memory control block chain, the environment block,
// the PSP, and programs started through the program entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/lookup.h"
#include "platform/crt.h"
#include "platform/hw.h"
#include "support/dos_call.h"
#include "support/temp_drive.h"

using namespace pc98;
using testsupport::TempDrive;
using testsupport::TempDriveOptions;

namespace {

Regs dos(uint8_t ah, uint16_t bx = 0, uint16_t es = 0) {
    Regs r;
    r.ah = ah;
    r.bx = bx;
    r.es = es;
    int86(0x21, r);
    return r;
}

// What a walk of the chain from the list of lists finds, as the system's
// free-memory count walks it.
std::vector<DosMcb> walk_from_list_of_lists() {
    Regs r = dos(0x52);
    uint16_t seg = peekw(r.es, (uint16_t)(r.bx - 2));
    std::vector<DosMcb> v;
    for (int i = 0; i < 100; i++) {
        char sig = (char)peekb(seg, 0);
        if (sig != 'M' && sig != 'Z') break;
        v.push_back({seg, sig, peekw(seg, 1), peekw(seg, 3)});
        if (sig == 'Z') break;
        seg = (uint16_t)(seg + peekw(seg, 3) + 1);
    }
    return v;
}

// The text rows of the screen as one string per row.
std::string vram_row(int row) {
    std::string s;
    for (int c = 0; c < 80; c++) s += (char)peekb(0xA000, (uint16_t)(row * 160 + c * 2));
    return s;
}

bool screen_has(const std::string& text) {
    for (int r = 0; r < 25; r++)
        if (vram_row(r).find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(DosMemory, ChainAtStartHasSystemEnvironmentProgramAndFree) {
    TempDrive d;
    uint16_t psp = dos(0x62).bx;
    EXPECT_EQ(psp, dos(0x51).bx);
    std::vector<DosMcb> v = walk_from_list_of_lists();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].owner, 0x0008) << "DOS's own block";
    EXPECT_EQ(v[1].owner, psp);
    EXPECT_EQ(v[1].seg + 1, peekw(psp, 0x2C)) << "the environment block";
    EXPECT_EQ(v[2].owner, psp);
    EXPECT_EQ(v[2].seg + 1, psp) << "the program's own block starts with its PSP";
    EXPECT_EQ(code_seg(), psp + 0x10);
    EXPECT_GT(data_seg(), psp);
    EXPECT_LE(data_seg() + 0x1000, v[2].seg + 1 + v[2].size) << "the data segment lies in it";
    EXPECT_EQ(v[3].sig, 'Z');
    EXPECT_EQ(v[3].owner, 0);
    EXPECT_EQ(v[3].seg + 1 + v[3].size, 0xA000) << "up to the end of conventional memory";
    EXPECT_EQ(peekw(psp, 0x02), 0xA000);
    EXPECT_EQ(peekw(psp, 0x00), 0x20CD);
}

TEST(DosMemory, AllocateFreeResizeAndTheWalkAgree) {
    TempDrive d;
    uint16_t psp = dos(0x62).bx;
    size_t base = walk_from_list_of_lists().size() - 1;  // blocks before the free one
    uint16_t free_before = walk_from_list_of_lists().back().size;

    Regs a = dos(0x48, 0x100);
    Regs b = dos(0x48, 0x200);
    Regs c = dos(0x48, 0x080);
    ASSERT_FALSE(a.carry() || b.carry() || c.carry());
    EXPECT_EQ(b.ax, a.ax + 0x101) << "first fit, one paragraph of MCB between";
    auto expect = [&](const std::vector<std::pair<uint16_t, uint16_t>>& want) {
        std::vector<DosMcb> v = walk_from_list_of_lists();
        ASSERT_EQ(v.size(), base + want.size());
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(v[base + i].owner, want[i].first) << i;
            EXPECT_EQ(v[base + i].size, want[i].second) << i;
        }
        std::vector<DosMcb> api = dos_mcb_chain();
        ASSERT_EQ(api.size(), v.size());
        for (size_t i = 0; i < v.size(); i++) EXPECT_EQ(api[i].seg, v[i].seg);
    };
    uint16_t rest = (uint16_t)(free_before - 0x100 - 0x200 - 0x80 - 3);
    expect({{psp, 0x100}, {psp, 0x200}, {psp, 0x80}, {0, rest}});

    EXPECT_FALSE(dos(0x49, 0, b.ax).carry());
    expect({{psp, 0x100}, {0, 0x200}, {psp, 0x80}, {0, rest}});
    // Growing A into the free block after it, then too far.
    EXPECT_FALSE(dos(0x4A, 0x180, a.ax).carry());
    expect({{psp, 0x180}, {0, 0x180}, {psp, 0x80}, {0, rest}});
    Regs g = dos(0x4A, 0x400, a.ax);
    EXPECT_TRUE(g.carry());
    EXPECT_EQ(g.ax, DOSERR_NO_MEMORY);
    EXPECT_EQ(g.bx, 0x301) << "the most it can have: both blocks and the MCB between";
    // Shrinking gives the rest back; freeing merges with the free neighbours.
    EXPECT_FALSE(dos(0x4A, 0x010, a.ax).carry());
    expect({{psp, 0x10}, {0, 0x2F0}, {psp, 0x80}, {0, rest}});
    EXPECT_FALSE(dos(0x49, 0, c.ax).carry());
    expect({{psp, 0x10}, {0, (uint16_t)(free_before - 0x10 - 1)}});
    EXPECT_EQ(dos(0x49, 0, c.ax).ax, DOSERR_INVALID_BLOCK) << "freed twice";
    EXPECT_EQ(dos(0x49, 0, 0x1234).ax, DOSERR_INVALID_BLOCK);

    // More than there is: refused, with the largest block.
    Regs big = dos(0x48, 0xFFFF);
    EXPECT_TRUE(big.carry());
    EXPECT_EQ(big.bx, free_before - 0x10 - 1);
    Regs all = dos(0x48, big.bx);
    EXPECT_FALSE(all.carry());
    EXPECT_TRUE(dos(0x48, 1).carry());
    // At the end the program's blocks go back.
    dos_process_end();
    for (const DosMcb& m : dos_mcb_chain()) EXPECT_NE(m.owner, psp);
}

TEST(DosProgram, EnvironmentBlockLayout) {
    TempDriveOptions o;
    o.env = {"COMSPEC=Z:\\COMMAND.COM", "PATH=C:\\;Z:\\", "TMP=C:\\TMP"};
    o.dos_path = "C:\\MENU\\PELMO.EXE";
    o.tail = "/D /N";
    TempDrive d(o);
    uint16_t psp = dos(0x62).bx;
    uint16_t env = peekw(psp, 0x2C);
    std::string want("COMSPEC=Z:\\COMMAND.COM\0PATH=C:\\;Z:\\\0TMP=C:\\TMP\0\0\x01\0C:\\MENU\\PELMO.EXE\0", 62);
    std::string got(want.size(), '\0');
    far_read(env, 0, got.data(), got.size());
    EXPECT_EQ(got, want);
    EXPECT_EQ(dos_getenv("TMP"), "C:\\TMP");
    EXPECT_EQ(dos_getenv("TM"), "");
    // The command tail: length, the text after a blank, CR.
    EXPECT_EQ(peekb(psp, 0x80), 6);
    std::string tail(7, '\0');
    far_read(psp, 0x81, tail.data(), 7);
    EXPECT_EQ(tail, " /D /N\r");
    // The DTA starts in the PSP.
    Regs g = dos(0x2F);
    EXPECT_EQ(g.es, psp);
    EXPECT_EQ(g.bx, 0x80);

    d.restart([] { TempDriveOptions e; e.env = {}; e.dos_path = "C:\\X.EXE"; return e; }());
    env = peekw(dos(0x62).bx, 0x2C);
    std::string none(10, '\0');
    far_read(env, 0, none.data(), none.size());
    EXPECT_EQ(none, std::string("\0\0\x01\0C:\\X.EXE\0", 12).substr(0, 10)) << "no strings: the empty one";
}

#ifdef DOS_TESTPROG
class DosStartedProgram : public ::testing::Test {
protected:
    TempDrive d{[] {
        TempDriveOptions o;
        o.machine_file = true;
        o.env = {"COMSPEC=C:\\BIN\\SHELL.COM", "TMP=C:\\TMP"};
        return o;
    }()};
    int run(const std::string& tail, const std::string& dos_path = "C:\\BIN\\TESTPROG.EXE") {
        return dos_exec(DOS_TESTPROG, dos_path, tail, dos_environment());
    }
    void SetUp() override {
        d.mkdir("BIN");
        // The command interpreter of this session is the test program too.
        ASSERT_EQ(symlink(DOS_TESTPROG, d.host("BIN/SHELL.COM").c_str()), 0);
    }
};

TEST_F(DosStartedProgram, FindsItsPathAndPrintsIntoVram) {
    EXPECT_EQ(run("path"), 0);
    EXPECT_TRUE(screen_has("PATH=C:\\BIN\\TESTPROG.EXE")) << vram_row(0);
    EXPECT_EQ(peekb(0x60, 0x110), 1) << "the cursor went on to the next row";
    EXPECT_EQ(peekb(0x60, 0x11C), 0);
    EXPECT_EQ(machine().session.last_exit, 0);
    EXPECT_GE(machine().session.program_starts, 1u);
}

TEST_F(DosStartedProgram, ArgumentsEnvironmentAndExitCodes) {
    EXPECT_EQ(run("exit 7"), 7);
    EXPECT_EQ(run("exit 300"), 300 & 0xFF);
    EXPECT_EQ(run("env TMP"), 0);
    EXPECT_TRUE(screen_has("C:\\TMP"));
    EXPECT_EQ(run("env NOPE"), 1);
    EXPECT_EQ(run("args a  \"b c\"\td"), 0);
    EXPECT_TRUE(screen_has("[C:\\BIN\\TESTPROG.EXE]"));
    for (const char* a : {"[args]", "[a]", "[b c]", "[d]"}) EXPECT_TRUE(screen_has(a)) << a;
    EXPECT_EQ(dos_exec("/nonexistent/program", "C:\\NONE.EXE", "", {}), -1);
}

TEST_F(DosStartedProgram, SystemRunsTheCommandInterpreterAndWaits) {
    EXPECT_EQ(run("system \"exit 5\""), 0);
    EXPECT_TRUE(screen_has("CODE=5"));
    EXPECT_EQ(crt::system("exit 9"), 9) << "from this program too";
    // A menu line may fill its 127 bytes: "/C " and the line reach the
    // interpreter whole, past the 126 bytes of a classic command tail.
    std::string line = "exit" + std::string(122, ' ') + "6";
    ASSERT_EQ(line.size(), 127u);
    EXPECT_EQ(crt::system(line.c_str()), 6);
}

TEST_F(DosStartedProgram, SystemWithoutComspecStartsNothing) {
    d.restart([] { TempDriveOptions o; o.machine_file = true; o.env = {"TMP=C:\\TMP"}; return o; }());
    uint32_t starts = machine().session.program_starts;
    EXPECT_EQ(crt::system("exit 9"), -1);
    EXPECT_EQ(machine().session.program_starts, starts);
}

TEST_F(DosStartedProgram, RedirectedHandlesReachTheChild) {
    d.write("IN.TXT", "line one\r\nline two\r\n\x1a");
    int h = dos_create("C:\\OUT.TXT");
    ASSERT_GE(h, 0);
    int saved = dos_dup(1);
    ASSERT_EQ(dos_dup2(h, 1), 1);
    dos_close(h);
    EXPECT_EQ(run("type C:\\IN.TXT"), 0);
    dos_dup2(saved, 1);
    dos_close(saved);
    EXPECT_EQ(d.read("OUT.TXT"), "line one\r\nline two\r\n");
    EXPECT_FALSE(screen_has("line one"));
}

// A handle seeked before the program starts: the program reads on from
// there, and the parent finds the offset where the program left it.
TEST_F(DosStartedProgram, AHandedOverFileGoesOnWhereItWasSought) {
    d.write("IN.TXT", "0123456789");
    d.write("OUT.TXT", "");
    int in = dos_open("C:\\IN.TXT", 0), out = dos_open("C:\\OUT.TXT", 1);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    Regs s;
    s.ax = 0x4200;
    s.bx = (uint16_t)in;
    s.dx = 6;
    int86(0x21, s);
    ASSERT_FALSE(s.carry());
    int saved_in = dos_dup(0), saved_out = dos_dup(1);
    dos_dup2(in, 0);
    dos_dup2(out, 1);
    EXPECT_EQ(run("rest"), 0);
    dos_dup2(saved_in, 0);
    dos_dup2(saved_out, 1);
    dos_close(saved_in);
    dos_close(saved_out);
    EXPECT_EQ(d.read("OUT.TXT"), "[6789]\r\n");
    Regs here;
    here.ax = 0x4201;  // where the file is now: at its end
    here.bx = (uint16_t)in;
    int86(0x21, here);
    EXPECT_EQ(here.ax, 10);
    dos_close(in);
    dos_close(out);
}

// A started program and the one that started it share what keeps their
// name lookups cheap: names that either changes (and that a host program
// changes while either runs) show at once in the other's next lookups,
// round after round.
TEST_F(DosStartedProgram, NamesChangedByAProgramOrItsParentShowInTheOther) {
    dir_watch_allow(true, 0);  // this program watches D at once, however small
    d.mkdir("D");
    d.write("D/old.txt", "o");
    d.write("D/keep.txt", "k");
    auto exists = [](const char* p) {
        DosPath x;
        return dos_resolve(p, x) == 0 && x.exists;
    };
    // The child's answers go to a file: handle 1 redirected.
    auto run_out = [&](const std::string& tail) {
        int h = dos_create("C:\\ANSWERS.TXT");
        EXPECT_GE(h, 0);
        int saved = dos_dup(1);
        dos_dup2(h, 1);
        dos_close(h);
        EXPECT_EQ(run(tail), 0) << tail;
        dos_dup2(saved, 1);
        dos_close(saved);
        return d.read("ANSWERS.TXT");
    };
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(exists("C:\\D\\OLD.TXT"));
        EXPECT_FALSE(exists("C:\\D\\NEW.TXT"));
        EXPECT_TRUE(exists("C:\\D\\KEEP.TXT"));
        EXPECT_EQ(run_out("files +C:\\D\\NEW.TXT -C:\\D\\OLD.TXT C:\\D\\KEEP.TXT>C:\\D\\MOVED.TXT "
                          "?C:\\D\\NEW.TXT ?C:\\D\\OLD.TXT ?C:\\D\\MOVED.TXT"),
                  "C:\\D\\NEW.TXT yes\r\nC:\\D\\OLD.TXT no\r\nC:\\D\\MOVED.TXT yes\r\n");
        EXPECT_TRUE(exists("C:\\D\\NEW.TXT"));
        EXPECT_FALSE(exists("C:\\D\\OLD.TXT"));
        EXPECT_FALSE(exists("C:\\D\\KEEP.TXT"));
        EXPECT_TRUE(exists("C:\\D\\MOVED.TXT"));
        // Back as it was: this program and a host program.
        EXPECT_FALSE(testsupport::path_call(0x41, "C:\\D\\NEW.TXT").carry());
        int h = dos_create("C:\\D\\old.txt");
        ASSERT_GE(h, 0);
        dos_close(h);
        ASSERT_EQ(rename(d.host("D/MOVED.TXT").c_str(), d.host("D/keep.txt").c_str()), 0);
        EXPECT_EQ(run_out("files ?C:\\D\\OLD.TXT ?C:\\D\\KEEP.TXT ?C:\\D\\NEW.TXT ?C:\\D\\MOVED.TXT"),
                  "C:\\D\\OLD.TXT yes\r\nC:\\D\\KEEP.TXT yes\r\nC:\\D\\NEW.TXT no\r\nC:\\D\\MOVED.TXT no\r\n");
        ASSERT_EQ(unlink(d.host("D/OLD.TXT").c_str()), 0);
        d.write("D/old.txt", "o");
    }
    dir_watch_allow(true);
}

TEST_F(DosStartedProgram, ExecLoadsAProgramByItsDosPath) {
    // INT 21h AH=4Bh: DS:DX the program, ES:BX the parameter block
    // (environment segment 0 = a copy of ours, far pointer to the tail).
    uint16_t name = near_alloc(32), tail = near_alloc(32), block = near_alloc(16);
    const char path[] = "c:\\bin\\shell.com";
    far_write(data_seg(), name, path, sizeof path);
    const char t[] = "\x07 exit 4\r";
    far_write(data_seg(), tail, t, sizeof t);
    pokew(data_seg(), block, 0);
    pokew(data_seg(), (uint16_t)(block + 2), tail);
    pokew(data_seg(), (uint16_t)(block + 4), data_seg());
    Regs r;
    r.ax = 0x4B00;
    r.ds = data_seg();
    r.dx = name;
    r.es = data_seg();
    r.bx = block;
    int86(0x21, r);
    ASSERT_FALSE(r.carry());
    Regs c;
    c.ah = 0x4D;
    int86(0x21, c);
    EXPECT_EQ(c.al, 4);
    far_write(data_seg(), name, "C:\\NONE.EXE", 12);
    r.ax = 0x4B00;
    int86(0x21, r);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, DOSERR_FILE_NOT_FOUND);
}

TEST(DosProgramEntry, WithoutAMachineItSaysHowToStartOne) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 2);
        unsetenv("PC98_MACHINE");
        execl(DOS_TESTPROG, DOS_TESTPROG, "path", (char*)nullptr);
        _exit(99);
    }
    close(pipefd[1]);
    char buf[512] = {};
    ssize_t n = read(pipefd[0], buf, sizeof buf - 1);
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string msg(buf, n > 0 ? (size_t)n : 0);
    EXPECT_NE(msg.find("pc98"), std::string::npos) << msg;
    EXPECT_EQ(std::count(msg.begin(), msg.end(), '\n'), 1) << "one line";
}
#endif

TEST(DosRunTime, RandIsTheClassicFifteenBitGenerator) {
    crt::srand(1);
    std::vector<int> got;
    for (int i = 0; i < 5; i++) got.push_back(crt::rand());
    EXPECT_EQ(got, (std::vector<int>{16838, 5758, 10113, 17515, 31051}));
    crt::srand(7);
    EXPECT_EQ(crt::rand(), 19564);
    for (int i = 0; i < 1000; i++) {
        int r = crt::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, crt::RAND_LIMIT);
    }
}

TEST(DosRunTime, PrintfGoesThroughHandleOneToTheConsole) {
    TempDrive d;
    crt::printf("%s=%d\n", "N", 42);
    crt::puts("next");
    EXPECT_EQ(vram_row(0).substr(0, 4), "N=42");
    EXPECT_EQ(vram_row(1).substr(0, 4), "next");
    // With handle 1 on a file, the same text lands there with CR LF.
    int h = dos_create("C:\\OUT.TXT");
    int saved = dos_dup(1);
    dos_dup2(h, 1);
    dos_close(h);
    crt::printf("to file\n");
    dos_dup2(saved, 1);
    dos_close(saved);
    EXPECT_EQ(d.read("OUT.TXT"), "to file\r\n");
}
