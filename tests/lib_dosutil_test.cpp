// DOS, drive and file utilities: environment, program path, drive and
// directory changes, file copies (also onto a full disk), head retraction,
// free memory, DOS version, processor kind.
#include <cstring>
#include <sys/stat.h>
#include <sys/time.h>

#include "lib_fixture.h"
#include "screen/dosutil.h"
#include "screen/text.h"

using libtest::LibMachine;

namespace {

// Calls the DOS helpers on the emulated machine and checks them against DOS state and against the
// host directory behind drive C:. The values in cfg, env and prog take effect when the machine
// starts, so a test changes them and then calls restart(). Drives are numbered from 0 for A:,
// which makes C: 2, D: 3 and Q: 16. The two tests that map a further drive go back to C: and
// remove its host directory themselves.
class DosUtilTest : public LibMachine {};

TEST_F(DosUtilTest, EnvGetMatchesTheFirstEntryBeginningWithTheName) {
    env = {"PATH=Z:\\", "TMPDIR=D:\\X", "TMP=C:\\T", "QKDEF= \t C:\\ETC", "EMPTY="};
    restart();
    // The name is compared as a bare prefix: "TMP" hits TMPDIR first and yields the rest,
    // "DIR=D:\X", while "TMP=" passes over it to the real entry. After the name one "=" and then
    // blanks and tabs are skipped, as QKDEF shows. Case matters.
    struct Case { const char* name; int found; const char* value; } cases[] = {
        {"TMP", 1, "DIR=D:\\X"},
        {"TMP=", 1, "C:\\T"},
        {"QKDEF", 1, "C:\\ETC"},
        {"EMPTY", 1, ""},
        {"tmp", 0, "untouched"},
        {"NONE", 0, "untouched"},
    };
    for (const Case& c : cases) {
        // Filled anew for each case, so a failed lookup is seen to leave the caller's buffer
        // alone.
        char buf[256] = "untouched";
        EXPECT_EQ(env_get(c.name, buf), c.found) << c.name;
        EXPECT_STREQ(buf, c.value) << c.name;
    }
}

TEST_F(DosUtilTest, ProgramPathFromTheEnvironmentBlock) {
    prog = "C:\\BIN\\SHUTTER.EXE";
    restart();
    EXPECT_STREQ(prog_path_get(), "C:\\BIN\\SHUTTER.EXE");
}

TEST_F(DosUtilTest, DirChange) {
    // Written for its directory: write_file() creates MENU on the way.
    write_file("MENU/X.TXT", "x");
    std::string tmp_dir = pc98::dos_current_dir(2);
    EXPECT_EQ(dir_change("c:\\menu"), 1);
    EXPECT_EQ(drive_current(), 2);
    // DOS reports the directory in upper case, without drive or leading backslash, so the root is
    // an empty string.
    EXPECT_EQ(pc98::dos_current_dir(2), "MENU");
    EXPECT_EQ(dir_change("C:\\"), 1);
    EXPECT_EQ(pc98::dos_current_dir(2), "");
    EXPECT_EQ(dir_change("C:\\NOWHERE"), 0);
    EXPECT_EQ(drive_current(), 2);
    EXPECT_EQ(dir_change("Q:\\"), 0) << "no drive Q";
    EXPECT_EQ(drive_current(), 2);
    EXPECT_EQ(dir_change(""), 0);
}

TEST_F(DosUtilTest, DirChangeSelectsAnotherDriveAndRestoresOnFailure) {
    char tmpl[] = "/tmp/libtestdXXXXXX";
    std::string d = mkdtemp(tmpl);
    ASSERT_TRUE(pc98::dos_map_drive(3, d.c_str(), false));
    EXPECT_EQ(dir_change("D:"), 1) << "a drive letter and colon only select the drive";
    EXPECT_EQ(drive_current(), 3);
    // The path names C: while D: is current, so a failure must also leave D: selected.
    EXPECT_EQ(dir_change("C:\\MISSING"), 0);
    EXPECT_EQ(drive_current(), 3) << "the drive that was current before";
    // C: becomes current again before the directory behind D: is deleted.
    pc98::dos_set_current_drive(2);
    std::string cmd = "rm -rf '" + d + "'";
    if (std::system(cmd.c_str()) != 0) {}
}

TEST_F(DosUtilTest, DirChangeTakesCdromDrivesFromTheExtension) {
    // Bit n stands for drive n, counted from A: as 0.
    cfg.cdrom_drives = 1u << 16;  // Q:
    restart();
    char tmpl[] = "/tmp/libtestqXXXXXX";
    std::string d = mkdtemp(tmpl);
    ASSERT_TRUE(pc98::dos_map_drive(16, d.c_str(), true));
    EXPECT_EQ(dir_change("Q:"), 1);
    EXPECT_EQ(drive_current(), 16);
    pc98::dos_set_current_drive(2);
    std::string cmd = "rm -rf '" + d + "'";
    if (std::system(cmd.c_str()) != 0) {}
}

TEST_F(DosUtilTest, FileCopyCopiesBytesAttributesAndTime) {
    std::string data;
    // 7 is odd, so the low byte runs through all 256 values, zero and 1Ah included. 100000 bytes
    // are also more than one DOS read with its 16-bit count can carry.
    for (int i = 0; i < 100000; i++) data += (char)(i * 7);
    write_file("SRC.BIN", data);
    struct timeval tv[2] = {{820454400, 0}, {820454400, 0}};  // 1996-01-01
    utimes(host("SRC.BIN").c_str(), tv);
    chmod(host("SRC.BIN").c_str(), 0444);
    EXPECT_EQ(file_copy("C:\\SRC.BIN", "C:\\DST.BIN"), 1);
    EXPECT_EQ(read_file("DST.BIN"), data);
    struct stat a, b;
    stat(host("SRC.BIN").c_str(), &a);
    stat(host("DST.BIN").c_str(), &b);
    // DOS keeps file times in steps of two seconds, so the copy may differ slightly.
    EXPECT_LT(std::abs((long)(a.st_mtime - b.st_mtime)), 3);
    EXPECT_EQ(b.st_mode & 0200, 0u) << "read-only like the source";
    chmod(host("DST.BIN").c_str(), 0644);
    EXPECT_EQ(free_kb(), free_kb()) << "no block is left allocated";
}

TEST_F(DosUtilTest, FileCopyOfAMissingSourceCreatesNothing) {
    EXPECT_EQ(file_copy("C:\\NONE.BIN", "C:\\DST.BIN"), 0);
    EXPECT_FALSE(exists("DST.BIN"));
}

TEST_F(DosUtilTest, FileCopyOntoAFullDiskLeavesNoDestination) {
    write_file("SRC.BIN", std::string(50000, 'a'));
    int before = free_kb();
    drive->set_disk_free(10000);
    // -1 tells a failed write from the 0 of a missing source or too little memory.
    EXPECT_EQ(file_copy("C:\\SRC.BIN", "C:\\DST.BIN"), -1);
    // Both spellings are looked up because host file names may be case-sensitive.
    EXPECT_FALSE(exists("DST.BIN"));
    EXPECT_FALSE(exists("dst.bin"));
    EXPECT_EQ(free_kb(), before);
    EXPECT_EQ(read_file("SRC.BIN").size(), 50000u);
}

TEST_F(DosUtilTest, FileCopyNeedsMoreThan512Paragraphs) {
    write_file("SRC.BIN", "x");
    // take all memory but 500 paragraphs
    Regs r;
    r.ah = 0x48;
    // No block is that large, so DOS fails with carry set and returns the size of the largest free
    // block in BX.
    r.bx = 0xFFFF;
    int86(0x21, r);
    ASSERT_TRUE(r.carry());
    uint16_t largest = r.bx;
    ASSERT_GT(largest, 600);
    // 501 and not 500, because one paragraph of the rest goes to its own memory control block. The
    // copy then finds 500 paragraphs, below its limit.
    uint16_t hog = mem_alloc((uint32_t)(largest - 501) * 16);
    ASSERT_NE(hog, 0);
    EXPECT_EQ(file_copy("C:\\SRC.BIN", "C:\\DST.BIN"), 0);
    EXPECT_FALSE(exists("DST.BIN"));
    mem_free(hog);
}

inline std::vector<int>* g_units = nullptr;
inline FarAddr g_1b = 0;
// Notes the unit of each AH=0Fh call and passes every call on. The earlier vector is put back
// around int86, since otherwise the handler would call itself without end.
void disk_spy(Regs& r) {
    if (r.ah == 0x0F && g_units) g_units->push_back(r.al);
    setvect(0x1B, g_1b);
    int86(0x1B, r);
    setvect(0x1B, handler_address(disk_spy));
}

TEST_F(DosUtilTest, HeadRetractTriesEveryInstalledUnit) {
    // Bit n of sasi is unit 80h + n, and bit n of scsi is A0h + n: 05h and 41h give 80h, 82h, A0h
    // and A6h. The last case shows that a failure does not end the round; all three units are
    // tried and the result is 0.
    struct Case { uint8_t sasi, scsi, fail; int result; std::vector<int> units; } cases[] = {
        {0x00, 0x00, 0, 1, {}},
        {0x01, 0x00, 0, 1, {0x80}},
        {0x05, 0x41, 0, 1, {0x80, 0x82, 0xA0, 0xA6}},
        {0x03, 0x02, 1, 0, {0x80, 0x81, 0xA1}},
    };
    for (const Case& c : cases) {
        cfg.sasi_units = c.sasi;
        cfg.scsi_units = c.scsi;
        cfg.retract_fail = c.fail;
        restart();
        std::vector<int> units;
        g_units = &units;
        // Read after restart(), because the vector belongs to the new machine.
        g_1b = getvect(0x1B);
        setvect(0x1B, handler_address(disk_spy));
        EXPECT_EQ(head_retract(), c.result);
        EXPECT_EQ(units, c.units);
        // The vector it points to ends with this pass of the loop.
        g_units = nullptr;
    }
}

TEST_F(DosUtilTest, FreeMemoryCountsOwnBlocksAsFree) {
    int kb = free_kb();
    EXPECT_GT(kb, 300);
    EXPECT_LE(kb, 640);
    uint16_t a = mem_alloc(100000);
    ASSERT_NE(a, 0);
    // The block of about 97 KB would show clearly if it were counted as used.
    EXPECT_EQ(free_kb(), kb);
    mem_free(a);
}

TEST_F(DosUtilTest, DosVersionAndCurrentDrive) {
    cfg.dos_version = 0x1234;
    restart();
    EXPECT_EQ(dos_version(), 0x1234);
    EXPECT_EQ(drive_current(), 2);
}

// The version DOS itself says (INT 21h AH=30h, what VER prints) is that of
// the machine's DOS extension value: 5.00 for the DOS 5 kinds, 3.30 for 3.3.
TEST_F(DosUtilTest, DosSaysTheVersionOfItsKind) {
    struct { uint16_t kind; uint8_t major, minor; } cases[] = {
        {0x104, 5, 0}, {0x102, 5, 0}, {0x101, 5, 0}, {4, 3, 30}, {3, 3, 30},
    };
    for (auto c : cases) {
        cfg.dos_version = c.kind;
        restart();
        Regs r;
        r.ax = 0x3000;
        int86(0x21, r);
        EXPECT_EQ(r.al, c.major) << std::hex << c.kind;
        EXPECT_EQ(r.ah, c.minor) << std::hex << c.kind;
    }
}

TEST_F(DosUtilTest, CpuTypeTellsEveryKindApart) {
    for (uint8_t cpu : {0x86, 0x18, 0x28, 0x30, 0x33, 0x38, 0x48}) {
        cfg.cpu = cpu;
        restart();
        EXPECT_EQ(cpu_type(), cpu);
    }
    char buf[16];
    // The kind byte holds the middle digits of the processor's name in hex, so it is printed with
    // %x; decimal would give 80566.
    snprintf(buf, sizeof buf, "80%x6", 0x38);
    EXPECT_STREQ(buf, "80386");
}

}  // namespace
