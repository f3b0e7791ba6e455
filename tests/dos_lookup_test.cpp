// Name lookups remember the directories they read: the answers stay those of
// a fresh read of the directory when its entries change between two lookups,
// whether the change comes through DOS or from a host program, and a
// directory that has not changed is not read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "dos/lookup.h"
#include "platform/hw.h"
#include "support/dos_call.h"
#include "support/temp_drive.h"

using namespace pc98;
using testsupport::TempDrive;

namespace {

// An INT 21h call with DS:DX (and ES:DI) pointing at the given paths.
Regs dos_call(uint8_t ah, const std::string& p1, const std::string& p2 = "", uint16_t cx = 0) {
    return testsupport::path_call(ah, p1, p2, 0, cx);
}

void int21_create(const std::string& p) {
    Regs r = dos_call(0x3C, p);
    ASSERT_FALSE(r.carry()) << "create " << p;
    Regs c;
    c.ah = 0x3E;
    c.bx = r.ax;
    int86(0x21, c);
}
void int21_rename(const std::string& a, const std::string& b) { ASSERT_FALSE(dos_call(0x56, a, b).carry()); }
void int21_delete(const std::string& p) { ASSERT_FALSE(dos_call(0x41, p).carry()); }

// The host name DOS finds for a path, "" when it finds none.
std::string found(const std::string& dos_path) {
    DosPath p;
    if (dos_resolve(dos_path.c_str(), p) != 0 || !p.exists) return "";
    return p.host.substr(p.host.rfind('/') + 1);
}

void touch(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path;
    close(fd);
}

// Lets a directory's change times fall behind the clock by more than the
// granularity the lookups allow for, so that they trust what they read.
void let_settle() {
    struct timespec t = {0, 30 * 1000 * 1000};
    nanosleep(&t, nullptr);
}

class DosLookup : public ::testing::Test {
protected:
    TempDrive d;
    void SetUp() override { dir_cache_clear(); }
};

}  // namespace

// Every change, right after the directory was read and trusted, shows in
// the very next lookup.
TEST_F(DosLookup, ChangesBetweenTwoLookupsShowAtOnce) {
    struct Case {
        const char* what;
        std::function<void(const TempDrive&)> change;
        std::vector<std::pair<const char*, const char*>> expect;  // DOS path, host name ("" none)
    } cases[] = {
        {"a host program creates a file",
         [](const TempDrive& t) { touch(t.host("D/new.txt")); },
         {{"C:\\D\\NEW.TXT", "new.txt"}, {"C:\\D\\OLD.TXT", "old.txt"}}},
        {"a host program renames one",
         [](const TempDrive& t) { ASSERT_EQ(rename(t.host("D/old.txt").c_str(), t.host("D/moved.txt").c_str()), 0); },
         {{"C:\\D\\OLD.TXT", ""}, {"C:\\D\\MOVED.TXT", "moved.txt"}}},
        {"a host program deletes one",
         [](const TempDrive& t) { ASSERT_EQ(unlink(t.host("D/old.txt").c_str()), 0); },
         {{"C:\\D\\OLD.TXT", ""}, {"C:\\D\\KEEP.TXT", "Keep.txt"}}},
        {"a host program gives the DOS spelling beside another",
         [](const TempDrive& t) { touch(t.host("D/KEEP.TXT")); },
         {{"C:\\D\\KEEP.TXT", "KEEP.TXT"}}},
        {"a host shell moves a file in from elsewhere",
         [](const TempDrive& t) {
             ASSERT_EQ(std::system(("mv '" + t.host("other.txt") + "' '" + t.host("D/came.txt") + "'").c_str()), 0);
         },
         {{"C:\\D\\CAME.TXT", "came.txt"}, {"C:\\OTHER.TXT", ""}}},
        {"a DOS program creates a file",
         [](const TempDrive&) { int21_create("C:\\D\\made.txt"); },
         {{"C:\\D\\MADE.TXT", "MADE.TXT"}}},
        {"a DOS program renames one",
         [](const TempDrive&) { int21_rename("C:\\D\\OLD.TXT", "C:\\D\\NEWNAME.TXT"); },
         {{"C:\\D\\OLD.TXT", ""}, {"C:\\D\\NEWNAME.TXT", "NEWNAME.TXT"}}},
        {"a DOS program deletes one",
         [](const TempDrive&) { int21_delete("C:\\D\\OLD.TXT"); },
         {{"C:\\D\\OLD.TXT", ""}}},
        {"a directory takes the place of a file",
         [](const TempDrive& t) {
             ASSERT_EQ(unlink(t.host("D/old.txt").c_str()), 0);
             ASSERT_EQ(mkdir(t.host("D/Old.txt").c_str(), 0755), 0);
         },
         {{"C:\\D\\OLD.TXT", "Old.txt"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system(("rm -rf '" + d.host("D") + "'").c_str()), 0);
        d.mkdir("D");
        d.write("D/old.txt", "o");
        d.write("D/Keep.txt", "k");
        d.write("other.txt", "x");
        let_settle();
        // Read once (and miss every name the case will look for), then
        // answered from memory.
        for (auto& e : c.expect) found(e.first);
        DirLookupCounts before = dir_lookup_counts();
        EXPECT_EQ(found("C:\\D\\KEEP.TXT"), "Keep.txt");
        for (auto& e : c.expect) found(e.first);
        DirLookupCounts after = dir_lookup_counts();
        EXPECT_EQ(after.scans, before.scans) << "an unchanged directory was read again";
        EXPECT_GT(after.remembered, before.remembered);
        c.change(d);
        for (auto& e : c.expect) EXPECT_EQ(found(e.first), e.second) << e.first;
    }
}

// Two changes right after each other, the first looked up between them:
// the second is seen although the directory's times may not tell them apart.
TEST_F(DosLookup, ChangesWithinOneClockTick) {
    d.mkdir("D");
    for (int i = 0; i < 50; i++) {
        std::string a = "D/a" + std::to_string(i) + ".txt", b = "D/b" + std::to_string(i) + ".txt";
        std::string dos_a = "C:\\D\\A" + std::to_string(i) + ".TXT", dos_b = "C:\\D\\B" + std::to_string(i) + ".TXT";
        touch(d.host(a));
        ASSERT_EQ(found(dos_a), "a" + std::to_string(i) + ".txt");
        ASSERT_EQ(found(dos_b), "");
        ASSERT_EQ(rename(d.host(a).c_str(), d.host(b).c_str()), 0);
        ASSERT_EQ(found(dos_a), "") << i;
        ASSERT_EQ(found(dos_b), "b" + std::to_string(i) + ".txt") << i;
    }
}

// Which host entry a DOS name finds, remembered or not.
TEST_F(DosLookup, TheSpellingDosUsesIsPreferred) {
    d.mkdir("D");
    for (const char* n : {"abc.txt", "ABC.TXT", "mixed.Txt", "longername.txt", "x.y.z", "QQ"}) touch(d.host(std::string("D/") + n));
    let_settle();
    struct Case { const char* dos; const char* host; } cases[] = {
        {"C:\\D\\ABC.TXT", "ABC.TXT"},      // both spellings: DOS's own
        {"C:\\D\\abc.txt", "ABC.TXT"},
        {"C:\\D\\MIXED.TXT", "mixed.Txt"},
        {"C:\\D\\LONGERNA.TXT", ""},         // not an 8.3 name on the host: not seen
        {"C:\\D\\longername.txt", ""},
        {"C:\\D\\QQ", "QQ"},
        {"C:\\D\\qq", "QQ"},
    };
    for (int pass = 0; pass < 2; pass++) {
        for (const Case& c : cases) EXPECT_EQ(found(c.dos), c.host) << c.dos << " pass " << pass;
    }
    EXPECT_GT(dir_lookup_counts().remembered, 0u);
}

// A Shift-JIS name the host has in both spellings, its UTF-8 form and the
// Shift-JIS bytes themselves: the UTF-8 one is DOS's, as a directory on the
// way and as the last name, whether the path is found in one step or
// looked up name by name.
TEST_F(DosLookup, BothSpellingsOfAShiftJisNameFindTheUtf8One) {
#define HYOU_SJIS "\x95\x5c"  // 表 (second byte 5Ch)
    d.mkdir("表");
    d.mkdir(HYOU_SJIS);
    d.write("表/表.TXT", "");
    d.write("表/" HYOU_SJIS ".TXT", "");
    d.write(HYOU_SJIS "/表.TXT", "");
    d.write(HYOU_SJIS "/" HYOU_SJIS ".TXT", "");
    d.write("表/a.txt", "");
    let_settle();
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        DosPath p;
        ASSERT_EQ(dos_resolve("C:\\" HYOU_SJIS "\\" HYOU_SJIS ".TXT", p), 0);
        EXPECT_EQ(p.host, d.host("表/表.TXT"));
        ASSERT_EQ(dos_resolve("C:\\" HYOU_SJIS "\\A.TXT", p), 0);
        EXPECT_EQ(p.host, d.host("表/a.txt"));
    }
#undef HYOU_SJIS
}

// A last name not spelled on the host as DOS spells it, in a directory that
// is (one call finds the directory, a read of it the name): the entry the
// name-by-name lookups find, whether the directory just changed or not,
// links that lead nowhere included.
TEST_F(DosLookup, ALastNameSpelledOtherwiseIsFoundInItsDirectory) {
    d.mkdir("D");
    d.mkdir("Sub");
    d.write("D/low.txt", "l");
    d.write("D/dup.txt", "d");
    d.write("Sub/x.txt", "x");
    ASSERT_EQ(symlink("nowhere", d.host("D/DANG.TXT").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", d.host("D/DUP.TXT").c_str()), 0);
    ASSERT_EQ(symlink("low.txt", d.host("D/Lnk.txt").c_str()), 0);
    struct Case { const char* dos; const char* host; bool regular; } cases[] = {
        {"C:\\D\\LOW.TXT", "low.txt", true},
        {"C:\\D\\low.TXT", "low.txt", true},
        {"C:\\D\\DANG.TXT", "DANG.TXT", false},  // there, leading nowhere
        {"C:\\D\\DUP.TXT", "DUP.TXT", false},    // DOS's own spelling first, even so
        {"C:\\D\\LNK.TXT", "Lnk.txt", true},
        {"C:\\D\\NONE.TXT", "", false},
        {"C:\\SUB\\X.TXT", "x.txt", true},
        {"C:\\sub\\x.txt", "x.txt", true},
    };
    for (int pass = 0; pass < 3; pass++) {
        SCOPED_TRACE(pass);
        if (pass == 1) touch(d.host("D/other.txt"));  // just changed
        if (pass == 2) let_settle();
        for (const Case& c : cases) {
            DosPath p;
            ASSERT_EQ(dos_resolve(c.dos, p), 0) << c.dos;
            EXPECT_EQ(p.exists ? p.host.substr(p.host.rfind('/') + 1) : "", c.host) << c.dos;
            EXPECT_EQ(p.regular, c.regular) << c.dos;
        }
    }
}
