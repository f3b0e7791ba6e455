// Text-file slots: result codes, reading lines (with over-long lines cut),
// writing, appending, and the rewrite with its commit and discard.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "dos/fault.h"
#include "lib_fixture.h"
#include "screen/tfile.h"

using libtest::LibMachine;

namespace {

class TfileTest : public LibMachine {
protected:
    void SetUp() override {
        LibMachine::SetUp();
        tfile_init();
    }
    void TearDown() override {
        tfile_close_all(0);
        LibMachine::TearDown();
    }
};

TEST_F(TfileTest, OpenResultCodes) {
    write_file("A.TXT", "a\r\n");
    EXPECT_EQ(tfile_open("C:\\A.TXT", 1, 0), 1);
    EXPECT_EQ(tfile_open("C:\\A.TXT", 1, 5), 1);
    EXPECT_EQ(tfile_open("C:\\A.TXT", 4, 1), 99);
    EXPECT_EQ(tfile_open("C:\\A.TXT", 0, 1), 99);
    EXPECT_EQ(tfile_open("C:\\A.TXT", 1, 1), 0);
    EXPECT_EQ(tfile_open("C:\\A.TXT", 1, 1), 2) << "slot in use";
    EXPECT_EQ(tfile_open("C:\\NONE.TXT", 1, 2), 10);
    EXPECT_EQ(tfile_open("C:\\NODIR\\X.TXT", 3, 3), 10);
    EXPECT_EQ(tfile_open("C:\\NODIR\\X.TXT", 2, 3), 21);
    EXPECT_EQ(tfile_close(0, 1), 0);
    EXPECT_EQ(tfile_close(0, 1), 0) << "a free slot";
}

TEST_F(TfileTest, FailedOpenReadsAsAnEmptyFile) {
    char buf[128] = "old";
    ASSERT_EQ(tfile_open("C:\\NONE.TXT", 1, 2), 10);
    EXPECT_EQ(tfile_read(buf, 2), 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(tfile_read(buf, 2), 1);
    EXPECT_EQ(tfile_write("x", 2), -1);
    EXPECT_EQ(tfile_size(2), 0);
    EXPECT_EQ(tfile_close(0, 2), 0);
    write_file("NONE.TXT", "now\r\n");
    EXPECT_EQ(tfile_open("C:\\NONE.TXT", 1, 2), 0) << "the slot stayed free";
}

TEST_F(TfileTest, ReadsLinesAndALastLineWithoutNewline) {
    write_file("A.TXT", "one\r\n\r\nthree");
    ASSERT_EQ(tfile_open("C:\\A.TXT", 1, 1), 0);
    EXPECT_EQ(tfile_size(1), 12);
    char buf[128];
    EXPECT_EQ(tfile_read(buf, 1), 0);
    EXPECT_STREQ(buf, "one");
    EXPECT_EQ(tfile_read(buf, 1), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(tfile_read(buf, 1), 0);
    EXPECT_STREQ(buf, "three");
    EXPECT_EQ(tfile_read(buf, 1), 1);
    EXPECT_STREQ(buf, "");
}

TEST_F(TfileTest, ALongLineIsCutToTheBufferAndTheRestDropped) {
    std::string longline(300, 'L');
    write_file("A.TXT", longline + "\r\nnext\r\n" + std::string(127, 'x') + "\r\n" + std::string(128, 'y') + "\r\nend");
    ASSERT_EQ(tfile_open("C:\\A.TXT", 1, 1), 0);
    char buf[128 + 8];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(tfile_read(buf, 1), 0);
    EXPECT_EQ(std::string(buf), std::string(127, 'L'));
    for (size_t i = 128; i < sizeof buf; i++) ASSERT_EQ(buf[i], '#') << "nothing stored past 128 bytes";
    EXPECT_EQ(tfile_read(buf, 1), 0);
    EXPECT_STREQ(buf, "next") << "the next read starts at the next line";
    EXPECT_EQ(tfile_read(buf, 1), 0);
    EXPECT_EQ(std::string(buf), std::string(127, 'x')) << "a line that just fits";
    EXPECT_EQ(tfile_read(buf, 1), 0);
    EXPECT_EQ(std::string(buf), std::string(127, 'y'));
    EXPECT_EQ(tfile_read(buf, 1), 0);
    EXPECT_STREQ(buf, "end");
    EXPECT_EQ(tfile_read(buf, 1), 1);
}

// A NUL byte in a line is stored as any byte (the line reads as cut there),
// and the line still ends at its LF: wherever the NUL falls, the next read
// starts at the next line.
TEST_F(TfileTest, ANulInALineIsStoredAndTheLineEndsAtItsNewline) {
    const std::string a126(126, 'a'), b10(10, 'b');
    struct Case {
        const char* why;
        std::string file;
        int size;                       // tfile_read's buffer
        std::vector<std::string> reads; // the bytes stored by each read, its NUL included
    } cases[] = {
        {"inside a line", std::string("ab\0cd\r\nnext\r\n", 13), 64,
         {std::string("ab\0cd\0", 6), std::string("next\0", 5)}},
        {"a line of a NUL alone", std::string("\0\r\nx", 5), 64, {std::string("\0\0", 2), std::string("x\0", 2)}},
        {"at the end of a file without a newline", std::string("ab\0cd", 5), 64, {std::string("ab\0cd\0", 6)}},
        {"far into a long line", a126 + std::string("\0", 1) + b10 + "\r\nz\r\n", 1024,
         {a126 + std::string("\0", 1) + b10 + std::string("\0", 1), std::string("z\0", 2)}},
        {"in the part of a line that is dropped", std::string(200, 'c') + std::string("\0", 1) + b10 + "\r\nz", 128,
         {std::string(127, 'c') + std::string("\0", 1), std::string("z\0", 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        write_file("N.TXT", c.file);
        ASSERT_EQ(tfile_open("C:\\N.TXT", 1, 1), 0);
        for (const std::string& want : c.reads) {
            std::vector<char> buf((size_t)c.size, '#');
            ASSERT_EQ(tfile_read(buf.data(), 1, c.size), 0);
            EXPECT_EQ(std::string(buf.data(), want.size()), want);
        }
        char end[8];
        EXPECT_EQ(tfile_read(end, 1, sizeof end), 1);
        tfile_close(0, 1);
    }
}

TEST_F(TfileTest, ReadLimitAndSmallBuffers) {
    write_file("A.TXT", "abcdefghij\r\nk\r\n");
    ASSERT_EQ(tfile_open("C:\\A.TXT", 1, 1), 0);
    char buf[8];
    tfile_read_limit = 5;
    EXPECT_EQ(tfile_read(buf, 1, sizeof buf), 0);
    EXPECT_STREQ(buf, "abcd");
    tfile_read_limit = 1024;
    EXPECT_EQ(tfile_read(buf, 1, 1), 0);
    EXPECT_STREQ(buf, "") << "a one-byte buffer gets only the terminator";
    EXPECT_EQ(tfile_read(buf, 1, 4), 1);
    tfile_init();
    EXPECT_EQ(tfile_read_limit, 1024);
}

TEST_F(TfileTest, WriteCutsAt1024Characters) {
    ASSERT_EQ(tfile_open("C:\\OUT.TXT", 3, 1), 0);
    EXPECT_EQ(tfile_write(std::string(2000, 'w').c_str(), 1), 0);
    EXPECT_EQ(tfile_write("short", 1), 0);
    EXPECT_EQ(tfile_close(0, 1), 0);
    EXPECT_EQ(read_file("OUT.TXT"), std::string(1024, 'w') + "\r\nshort\r\n");
}

TEST_F(TfileTest, AppendAddsToTheEnd) {
    write_file("LOG.TXT", "first\r\n");
    ASSERT_EQ(tfile_open("C:\\LOG.TXT", 3, 4), 0);
    tfile_write("second", 4);
    tfile_close(0, 4);
    EXPECT_EQ(read_file("LOG.TXT"), "first\r\nsecond\r\n");
}

TEST_F(TfileTest, RewriteCommitsThroughTheTemporaryFile) {
    write_file("MENU.BAT", "@echo off\r\nPELMO.EXE\r\n");
    write_file("MENU.bak", "stale backup\r\n");
    write_file("MENU.$$$", "stale temporary\r\n");
    ASSERT_EQ(tfile_open("C:\\MENU.BAT", 2, 1), 0);
    EXPECT_EQ(tfile_write("new line", 1), 0);
    EXPECT_EQ(read_file("MENU.BAT"), "@echo off\r\nPELMO.EXE\r\n") << "the target is untouched until the commit";
    EXPECT_EQ(tfile_close(0, 1), 0);
    EXPECT_EQ(read_file("MENU.BAT"), "new line\r\n");
    EXPECT_EQ(read_file("MENU.BAK"), "@echo off\r\nPELMO.EXE\r\n");
    EXPECT_FALSE(exists("MENU.$$$"));
}

// A rewrite whose lines did not all reach the disk is no commit: the target
// keeps its text, and the close says so.
TEST_F(TfileTest, ARewriteThatFailedToWriteIsDiscarded) {
    struct {
        pc98::DosOp op;
        const char* name;
        int err;
        const char* why;
    } cases[] = {
        {pc98::DosOp::Write, "NAME1.$$$", ENOSPC, "full disk while the lines go out"},
        {pc98::DosOp::Write, "NAME1.$$$", EIO, "I/O error on write"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        write_file("name1.dat", "old one\r\nold two\r\n");
        ASSERT_EQ(tfile_open("name1.dat", 2, 2), 0);
        pc98::dos_fault_set(c.op, c.name, c.err);
        for (int i = 0; i < 200; i++) tfile_write("a line long enough to need more than one buffer of the run-time", 2);
        EXPECT_EQ(tfile_close(0, 2), -1);
        pc98::dos_fault_clear();
        EXPECT_EQ(read_file("name1.dat"), "old one\r\nold two\r\n");
        EXPECT_FALSE(exists("name1.$$$"));
        EXPECT_FALSE(exists("name1.bak"));
    }
    // tfile_close_all reports a failure in any slot, not only the last one.
    ASSERT_EQ(tfile_open("name1.dat", 2, 1), 0);
    ASSERT_EQ(tfile_open("name2.dat", 2, 2), 0);
    pc98::dos_fault_set(pc98::DosOp::Write, "NAME1.$$$", ENOSPC);
    tfile_write("x", 1);
    tfile_write("y", 2);
    EXPECT_EQ(tfile_close_all(0), -1);
    pc98::dos_fault_clear();
    EXPECT_EQ(read_file("NAME2.DAT"), "y\r\n");  // made by DOS: upper case
}

// A rewrite that comes out as the text the target already has is no commit:
// the target stays the same file (the menu makes its work files anew at
// every start, mostly the same), and the backup keeps the text before.
TEST_F(TfileTest, ARewriteOfTheSameTextLeavesTheTargetAsItIs) {
    write_file("NAME1.DAT", "one\r\ntwo\r\n");
    write_file("NAME1.BAK", "older\r\n");
    struct stat before;
    ASSERT_EQ(stat(host("NAME1.DAT").c_str(), &before), 0);
    ASSERT_EQ(tfile_open("name1.dat", 2, 1), 0);
    tfile_write("one", 1);
    tfile_write("two", 1);
    EXPECT_EQ(tfile_close(0, 1), 0);
    struct stat after;
    ASSERT_EQ(stat(host("NAME1.DAT").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the target was replaced";
    EXPECT_EQ(read_file("NAME1.DAT"), "one\r\ntwo\r\n");
    EXPECT_EQ(read_file("NAME1.BAK"), "older\r\n");
    EXPECT_FALSE(exists("NAME1.$$$"));

    // A text that differs in its last byte, or only in its length, is
    // committed as before.
    for (const char* last : {"twx", "two", "tw"}) {
        SCOPED_TRACE(last);
        ASSERT_EQ(tfile_open("name1.dat", 2, 1), 0);
        tfile_write("one", 1);
        tfile_write(last, 1);
        if (strcmp(last, "two") == 0) tfile_write("", 1);
        EXPECT_EQ(tfile_close(0, 1), 0);
        EXPECT_EQ(read_file("NAME1.DAT"), std::string("one\r\n") + last + "\r\n" +
                                              (strcmp(last, "two") == 0 ? "\r\n" : ""));
        EXPECT_FALSE(exists("NAME1.$$$"));
    }
    EXPECT_EQ(read_file("NAME1.BAK"), "one\r\ntwo\r\n\r\n");
}

TEST_F(TfileTest, RewriteOfANewFileHasNoBackup) {
    ASSERT_EQ(tfile_open("C:\\NEW.DAT", 2, 3), 0);
    tfile_write("1", 3);
    EXPECT_EQ(tfile_close_all(0), 0);
    EXPECT_EQ(read_file("NEW.DAT"), "1\r\n");
    EXPECT_FALSE(exists("NEW.bak"));
    EXPECT_FALSE(exists("NEW.BAK"));
}

// A rewrite of a file that was not there when it began: a file of that name
// made meanwhile (by another program) becomes the backup; a rename that
// fails is a failed commit that leaves no target.
TEST_F(TfileTest, ARewriteOfANewFileMeetsAFileMadeMeanwhile) {
    ASSERT_EQ(tfile_open("C:\\NEW.DAT", 2, 1), 0);
    tfile_write("mine", 1);
    write_file("NEW.DAT", "theirs\r\n");
    EXPECT_EQ(tfile_close(0, 1), 0);
    EXPECT_EQ(read_file("NEW.DAT"), "mine\r\n");
    EXPECT_EQ(read_file("NEW.BAK"), "theirs\r\n");
    EXPECT_FALSE(exists("NEW.$$$"));

    ASSERT_EQ(tfile_open("C:\\OTHER.DAT", 2, 1), 0);
    tfile_write("text", 1);
    pc98::dos_fault_set(pc98::DosOp::Rename, "OTHER.$$$", EIO);
    EXPECT_EQ(tfile_close(0, 1), -1);
    pc98::dos_fault_clear();
    EXPECT_FALSE(exists("OTHER.DAT"));
    EXPECT_FALSE(exists("OTHER.BAK"));
}

TEST_F(TfileTest, DiscardLeavesTheTargetAndRemovesTheTemporary) {
    write_file("MENU.BAT", "keep\r\n");
    ASSERT_EQ(tfile_open("C:\\MENU.BAT", 2, 1), 0);
    tfile_write("dropped", 1);
    EXPECT_EQ(tfile_close(2, 1), 0);
    EXPECT_EQ(read_file("MENU.BAT"), "keep\r\n");
    EXPECT_FALSE(exists("MENU.$$$"));
    EXPECT_FALSE(exists("MENU.BAK"));
}

TEST_F(TfileTest, TemporaryNamesWithoutExtensionAndInDottedDirectories) {
    write_file("D.X/OTHER", "");
    // a new file is written to its temporary file from the start
    ASSERT_EQ(tfile_open("C:\\D.X\\FILE", 2, 1), 0);
    EXPECT_TRUE(exists("D.X/FILE$$$"));
    tfile_write("old", 1);
    EXPECT_EQ(tfile_close(0, 1), 0);
    ASSERT_EQ(tfile_open("C:\\D.X\\FILE", 2, 1), 0);
    tfile_write("new", 1);
    EXPECT_EQ(tfile_close(0, 1), 0);
    EXPECT_EQ(read_file("D.X/FILE"), "new\r\n");
    EXPECT_TRUE(exists("D.X/FILEBAK") || exists("D.X/FILEbak"));
    EXPECT_FALSE(exists("D.X/FILE$$$"));
}

TEST_F(TfileTest, ReadOnlyTemporaryAndBackupAreStillReplaced) {
    write_file("M.BAT", "v1\r\n");
    write_file("M.BAK", "v0\r\n");
    write_file("M.$$$", "junk\r\n");
    chmod(host("M.BAK").c_str(), 0444);
    chmod(host("M.$$$").c_str(), 0444);
    ASSERT_EQ(tfile_open("C:\\M.BAT", 2, 1), 0);
    tfile_write("v2", 1);
    EXPECT_EQ(tfile_close(0, 1), 0);
    EXPECT_EQ(read_file("M.BAT"), "v2\r\n");
    EXPECT_EQ(read_file("M.BAK"), "v1\r\n");
}

}  // namespace
