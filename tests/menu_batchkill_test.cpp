// A batch rewrite killed at any moment loses no text and never leaves the
// batch file missing: the batch file is always there and whole (the old text
// or the new), the backup whole when it is there.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/dos.h"
#include "dos/fault.h"
#include "screen/tfile.h"
#include "support/dos_call.h"
#include "support/temp_drive.h"

namespace {

constexpr int LINES = 40;

std::string batch_text(long gen) {
    std::string s;
    for (int k = 1; k <= LINES; k++) s += "ECHO generation " + std::to_string(gen) + " line " + std::to_string(k) + "\r\n";
    return s;
}

// The generation a file holds, -1 when it is missing, -2 when it is not a
// whole batch text of one generation.
long generation(const testsupport::TempDrive& d, const char* name) {
    if (!d.exists(name)) return -1;
    std::string s = d.read(name);
    size_t p = s.find("generation ");
    if (p == std::string::npos) return -2;
    long gen = std::atol(s.c_str() + p + 11);
    return s == batch_text(gen) ? gen : -2;
}

int rewrite(long gen) {
    tfile_init();
    if (tfile_open("C:\\MENU.BAT", 2, 1) != 0) return -2;
    std::string text = batch_text(gen);
    size_t start = 0;
    for (int k = 0; k < LINES; k++) {
        size_t end = text.find("\r\n", start);
        tfile_write(text.substr(start, end - start).c_str(), 1);
        start = end + 2;
    }
    return tfile_close_all(0);
}

[[noreturn]] void rewrite_forever(long gen) {
    for (;; gen++)
        if (rewrite(gen) == -2) _exit(2);
}

}  // namespace

TEST(BatchRewrite, KilledAtRandomMomentsLosesNothing) {
    testsupport::TempDrive d;
    d.write("MENU.BAT", batch_text(0));
    std::mt19937 rng(12345);
    long prev_bat = 0;
    for (int round = 1; round <= 150; round++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) rewrite_forever(round * 100000L);
        usleep(200 + rng() % 3000);
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the rewriting child stopped by itself";

        long bat = generation(d, "MENU.BAT"), bak = generation(d, d.exists("MENU.bak") ? "MENU.bak" : "MENU.BAK");
        ASSERT_GE(bat, 0) << "round " << round << (bat == -1 ? ": the batch file is missing" : ": the batch file is not whole");
        ASSERT_NE(bak, -2) << "round " << round << ": the backup is not whole";
        ASSERT_GE(bat, prev_bat) << "round " << round << ": an older text came back";
        prev_bat = bat;
    }
}

// The moment between the commit's two renames, hit exactly: the process is
// killed right after the batch file was renamed to its backup name. The
// batch file is still there with the old text, and the next commit works.
TEST(BatchRewrite, KilledBetweenTheCommitsRenamesKeepsTheBatchFile) {
    testsupport::TempDrive d;
    d.write("MENU.BAT", batch_text(1));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        pc98::dos_fault_set(pc98::DosOp::Rename, "MENU.BAT", pc98::DOS_FAULT_KILL);
        rewrite(2);
        _exit(0);  // not reached: the rename ends the process
    }
    int status;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(generation(d, "MENU.BAT"), 1);
    EXPECT_EQ(generation(d, "MENU.$$$"), 2);
    EXPECT_EQ(rewrite(3), 0);
    EXPECT_EQ(generation(d, "MENU.BAT"), 3);
    EXPECT_EQ(generation(d, "MENU.BAK"), 1);
    EXPECT_FALSE(d.exists("MENU.$$$"));
}

// A commit whose second rename fails (an I/O error, every rename from then
// on failing too, so that no program can put the backup back): the batch
// file is still there under its name with the old text, as it was before
// the commit, and is not left only as the backup.
TEST(BatchRewrite, ACommitWhoseSecondRenameFailsKeepsTheBatchFile) {
    testsupport::TempDrive d;
    d.write("MENU.BAT", batch_text(1));
    pc98::dos_fault_set(pc98::DosOp::Rename, "MENU.$$$", EIO);
    EXPECT_NE(rewrite(2), 0);
    pc98::dos_fault_set(pc98::DosOp::Any, "*", EIO);  // nothing can be renamed back
    testsupport::path_call(0x56, "C:\\MENU.BAK", "C:\\MENU.BAT");
    testsupport::path_call(0x41, "C:\\MENU.$$$");  // a call by name after it
    pc98::dos_fault_clear();
    EXPECT_EQ(generation(d, "MENU.BAT"), 1);
    EXPECT_EQ(rewrite(3), 0) << "the next commit works";
    EXPECT_EQ(generation(d, "MENU.BAT"), 3);
}

// A commit that finds the batch file gone (an earlier commit was cut short
// between its renames) keeps the backup: it is the only copy of the older text.
TEST(BatchRewrite, CommitWithoutTargetKeepsTheBackup) {
    testsupport::TempDrive d;
    d.write("MENU.BAK", batch_text(1));
    tfile_init();
    ASSERT_EQ(tfile_open("C:\\MENU.BAT", 2, 1), 0);
    tfile_write("ECHO new", 1);
    EXPECT_EQ(tfile_close_all(0), 0);
    EXPECT_EQ(d.read("MENU.BAT"), "ECHO new\r\n");
    EXPECT_EQ(d.read("MENU.BAK"), batch_text(1));
}

// A kill asked for an operation ends the process right after that operation
// took effect, whatever the operation: the fault tests rely on it to stop a
// program at the moment they name (a kill after a create, a write, a delete
// that never came would let them pass without testing anything).
TEST(BatchRewrite, AKillFaultEndsTheProcessRightAfterItsOperation) {
    using pc98::DosOp;
    struct Case {
        DosOp op;
        const char* name;
        const char* left;  // OLD.TXT's content after the kill, "" when it is gone
        bool made;         // NEW.TXT is there after the kill
    } cases[] = {
        {DosOp::Create, "NEW.TXT", "old", true},
        {DosOp::Open, "OLD.TXT", "old", false},
        {DosOp::Write, "OLD.TXT", "new", false},
        {DosOp::Delete, "OLD.TXT", "", false},
        // the old name stays on the host until the next call by name, so a
        // kill between a commit's two renames leaves the file
        {DosOp::Rename, "OLD.TXT", "old", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << ", operation " << (int)c.op);
        testsupport::TempDrive d;
        d.write("OLD.TXT", "old");
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            pc98::dos_fault_set(c.op, c.name, pc98::DOS_FAULT_KILL);
            if (c.op == DosOp::Create) pc98::dos_create("C:\\NEW.TXT", 0);
            if (c.op == DosOp::Open) pc98::dos_open("C:\\OLD.TXT", 0);
            if (c.op == DosOp::Write) {
                int h = pc98::dos_open("C:\\OLD.TXT", 2);
                pc98::dos_write(h, "new", 3);
            }
            if (c.op == DosOp::Delete) testsupport::path_call(0x41, "C:\\OLD.TXT");
            if (c.op == DosOp::Rename) testsupport::path_call(0x56, "C:\\OLD.TXT", "C:\\NEW.TXT");
            _exit(0);  // not reached: the operation ends the process
        }
        int status;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the process went on after the operation";
        EXPECT_EQ(d.exists("OLD.TXT") ? d.read("OLD.TXT") : "", c.left);
        EXPECT_EQ(d.exists("NEW.TXT"), c.made);
    }
}
