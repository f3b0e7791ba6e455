// Name lookups remember the directories they read: the answers stay those of
// a fresh read of the directory when its entries change between two lookups,
// whether the change comes through DOS or from a host program, and a
// directory that has not changed is not read again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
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

// Directories watched at their first read after a change, however small
// (by default only one that has cost thousands of entries of reads is).
class DosLookup : public ::testing::Test {
protected:
    TempDrive d;
    void SetUp() override { dir_watch_allow(true, 0); }
    void TearDown() override { dir_watch_allow(true); }
};

// The same lookups relying on the directories' change times alone, as they
// do where no watch is to be had.
class DosLookupByTimes : public DosLookup {
protected:
    void SetUp() override { dir_watch_allow(false); }
    void TearDown() override {
        EXPECT_EQ(dir_lookup_counts().watched, 0u) << "a directory was watched";
        DosLookup::TearDown();
    }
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
void changes_within_one_tick(const TempDrive& d) {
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

TEST_F(DosLookup, ChangesWithinOneClockTick) { changes_within_one_tick(d); }
TEST_F(DosLookupByTimes, ChangesWithinOneClockTick) { changes_within_one_tick(d); }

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

namespace {

bool inotify_there() {
    int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void sh(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

// Has directory rel (DOS path dos_dir) watched: a lookup right after a
// change to it (a name DOS does not see) reads it under a watch; a few
// tries, since a lookup that comes late trusts the times instead. False
// where no watch is set (no instance, a file system not watched).
bool watched_after_change(const TempDrive& d, const std::string& rel, const std::string& dos_dir) {
    for (int i = 0; i < 5; i++) {
        unsigned w = dir_lookup_counts().watched;
        std::string probe = d.host(rel + "/not-a-dos-name-" + std::to_string(i));
        touch(probe);
        found(dos_dir + "\\NONE.TXT");
        unlink(probe.c_str());
        if (dir_lookup_counts().watched > w) {
            found(dos_dir + "\\NONE.TXT");  // the unlink's event taken
            return true;
        }
    }
    return false;
}

}  // namespace

// A directory that keeps changing (a program making its work files one
// after the other, looking each name up before it makes it) is not read
// again for every lookup: what changed is known without a read.
TEST_F(DosLookup, ADirectoryThatJustChangedIsNotReadAgain) {
    if (!inotify_there()) GTEST_SKIP() << "no inotify instance to be had";
    d.mkdir("TMP");
    d.write("TMP/keep.dat", "k");
    if (!watched_after_change(d, "TMP", "C:\\TMP")) GTEST_SKIP() << "directories on this file system are not watched";
    EXPECT_EQ(found("C:\\TMP\\KEEP.DAT"), "keep.dat");
    DirLookupCounts before = dir_lookup_counts();
    for (int i = 0; i < 10; i++) {
        std::string tmp = "C:\\TMP\\NAME" + std::to_string(i) + ".$$$";
        std::string dat = "C:\\TMP\\NAME" + std::to_string(i) + ".DAT";
        EXPECT_EQ(found(tmp), "");
        int21_create(tmp);
        EXPECT_EQ(found(dat), "");
        int21_rename(tmp, dat);
        EXPECT_EQ(found(tmp), "");
        EXPECT_EQ(found(dat), "NAME" + std::to_string(i) + ".DAT");
        EXPECT_EQ(found("C:\\TMP\\keep.dat"), "keep.dat");
    }
    EXPECT_EQ(dir_lookup_counts().scans, before.scans) << "the directory was read again";
}

// Every kind of change, by this process through DOS and by host programs,
// shows in the very next lookup, whether the directory had been still for a
// while or had just changed, and a second change right after the first
// shows too. Names DOS sees twice (two spellings of one name) and names the
// host spells in UTF-8 (Shift-JIS for DOS) included.
void every_change_shows(const TempDrive& d) {
#define HYOU "\x95\x5c"  // 表 in Shift-JIS
    struct Case {
        const char* what;
        std::function<void(const TempDrive&)> change;
        std::vector<std::pair<std::string, std::string>> expect;  // DOS path, host name ("" none)
    };
    std::vector<Case> cases = {
        {"a second spelling of a name comes: DOS's own wins",
         [](const TempDrive& t) { touch(t.host("D/FOO.TXT")); },
         {{"C:\\D\\FOO.TXT", "FOO.TXT"}, {"C:\\D\\foo.txt", "FOO.TXT"}}},
        {"DOS's spelling goes: the other is found again",
         [](const TempDrive& t) {
             touch(t.host("D/FOO.TXT"));
             ASSERT_EQ(unlink(t.host("D/FOO.TXT").c_str()), 0);
         },
         {{"C:\\D\\FOO.TXT", "Foo.txt"}}},
        {"the other spelling goes, DOS's stays",
         [](const TempDrive& t) {
             touch(t.host("D/FOO.TXT"));
             ASSERT_EQ(unlink(t.host("D/Foo.txt").c_str()), 0);
         },
         {{"C:\\D\\FOO.TXT", "FOO.TXT"}}},
        {"of two other spellings one goes",
         [](const TempDrive& t) {
             touch(t.host("D/fOO.txt"));
             ASSERT_EQ(unlink(t.host("D/Foo.txt").c_str()), 0);
         },
         {{"C:\\D\\FOO.TXT", "fOO.txt"}}},
        {"of two other spellings read together, one goes",
         [](const TempDrive& t) { ASSERT_EQ(unlink(t.host("D/two.txt").c_str()), 0); },
         {{"C:\\D\\TWO.TXT", "tWo.txt"}}},
        {"of two other spellings read together, the other goes",
         [](const TempDrive& t) { ASSERT_EQ(unlink(t.host("D/tWo.txt").c_str()), 0); },
         {{"C:\\D\\TWO.TXT", "two.txt"}}},
        {"a name renamed to another spelling of itself",
         [](const TempDrive& t) { ASSERT_EQ(rename(t.host("D/Foo.txt").c_str(), t.host("D/foo.TXT").c_str()), 0); },
         {{"C:\\D\\FOO.TXT", "foo.TXT"}}},
        {"DOS renames a file to its own spelling",
         [](const TempDrive&) { int21_rename("C:\\D\\foo.txt", "C:\\D\\BAR.TXT"); },
         {{"C:\\D\\FOO.TXT", ""}, {"C:\\D\\BAR.TXT", "BAR.TXT"}}},
        {"a Japanese name comes and another goes",
         [](const TempDrive& t) {
             touch(t.host("D/表.txt"));
             ASSERT_EQ(unlink(t.host("D/日本.txt").c_str()), 0);
         },
         {{"C:\\D\\" HYOU ".TXT", "表.txt"}, {"C:\\D\\\x93\xfa\x96\x7b.TXT", ""}}},
        {"DOS makes a Japanese name",
         [](const TempDrive&) { int21_create("C:\\D\\" HYOU ".DAT"); },
         {{"C:\\D\\" HYOU ".DAT", "表.DAT"}}},
        {"a name DOS does not see comes and goes",
         [](const TempDrive& t) {
             touch(t.host("D/a-long-name.text"));
             touch(t.host("D/x.y.z"));
             ASSERT_EQ(rename(t.host("D/x.y.z").c_str(), t.host("D/XYZ").c_str()), 0);
         },
         {{"C:\\D\\XYZ", "XYZ"}, {"C:\\D\\A-LONG-N.TEX", ""}}},
        {"a hard link is made",
         [](const TempDrive& t) { ASSERT_EQ(link(t.host("D/Foo.txt").c_str(), t.host("D/linked.txt").c_str()), 0); },
         {{"C:\\D\\LINKED.TXT", "linked.txt"}, {"C:\\D\\FOO.TXT", "Foo.txt"}}},
        {"the directory is removed and made again",
         [](const TempDrive& t) {
             sh("rm -rf '" + t.host("D") + "'");
             t.mkdir("D");
             t.write("D/other.txt", "");
         },
         {{"C:\\D\\FOO.TXT", ""}, {"C:\\D\\OTHER.TXT", "other.txt"}}},
        {"the directory is renamed away and another renamed in its place",
         [](const TempDrive& t) {
             t.mkdir("E");
             t.write("E/foo.TXT", "");
             ASSERT_EQ(rename(t.host("D").c_str(), t.host("gone").c_str()), 0);
             ASSERT_EQ(rename(t.host("E").c_str(), t.host("D").c_str()), 0);
         },
         {{"C:\\D\\FOO.TXT", "foo.TXT"}, {"C:\\GONE\\FOO.TXT", "Foo.txt"}}},
        {"the directory becomes a link to another",
         [](const TempDrive& t) {
             t.mkdir("E");
             t.write("E/FOO.TXT", "");
             sh("rm -rf '" + t.host("D") + "'");
             ASSERT_EQ(symlink("E", t.host("D").c_str()), 0);
         },
         {{"C:\\D\\FOO.TXT", "FOO.TXT"}, {"C:\\D\\KEEP.TXT", ""}}},
        {"a file is made through a link to the directory",
         [](const TempDrive& t) {
             ASSERT_EQ(symlink("D", t.host("L").c_str()), 0);
             touch(t.host("L/viaLink.txt"));
         },
         {{"C:\\D\\VIALINK.TXT", "viaLink.txt"}}},
        {"a second process moves a file in and out",
         [](const TempDrive& t) {
             sh("mv '" + t.host("D/Keep.txt") + "' '" + t.host("out.txt") + "' && mv '" + t.host("other.txt") + "' '" +
                t.host("D/In.txt") + "'");
         },
         {{"C:\\D\\KEEP.TXT", ""}, {"C:\\D\\IN.TXT", "In.txt"}, {"C:\\OUT.TXT", "out.txt"}}},
        {"DOS deletes, makes and renames in one go",
         [](const TempDrive&) {
             int21_delete("C:\\D\\keep.txt");
             int21_create("C:\\D\\KEEP.TXT");
             int21_rename("C:\\D\\KEEP.TXT", "C:\\D\\K2.TXT");
             int21_create("C:\\D\\KEEP.TXT");
         },
         {{"C:\\D\\KEEP.TXT", "KEEP.TXT"}, {"C:\\D\\K2.TXT", "K2.TXT"}}},
    };
    for (int settled = 0; settled < 2; settled++) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (settled ? " (the directory still)" : " (just changed)"));
            sh("rm -rf '" + d.host("D") + "' '" + d.host("E") + "' '" + d.host("gone") + "' '" + d.host("L") + "' '" +
               d.host("out.txt") + "'");
            d.mkdir("D");
            d.write("D/Foo.txt", "f");
            d.write("D/Keep.txt", "k");
            d.write("D/日本.txt", "n");
            d.write("D/two.txt", "2");
            d.write("D/tWo.txt", "2");
            d.write("other.txt", "x");
            if (settled) let_settle();
            for (auto& e : c.expect) found(e.first);
            found("C:\\D\\KEEP.TXT");
            c.change(d);
            for (auto& e : c.expect) EXPECT_EQ(found(e.first), e.second) << e.first;
            // And again, the directory changed once more at once.
            touch(d.host("D/NEXT.TXT"));
            EXPECT_EQ(found("C:\\D\\NEXT.TXT"), "NEXT.TXT");
            for (auto& e : c.expect) EXPECT_EQ(found(e.first), e.second) << e.first << " after one more";
        }
    }
#undef HYOU
}

TEST_F(DosLookup, EveryChangeShowsInTheNextLookup) { every_change_shows(d); }
TEST_F(DosLookupByTimes, EveryChangeShowsInTheNextLookup) { every_change_shows(d); }

// Host changes made while the lookups go on (some during a read of the
// directory): when they stop, every name is found as a fresh read finds it.
void changes_while_looking_up(const TempDrive& d) {
    d.mkdir("D");
    const std::vector<std::string> spellings = {"a.txt", "A.TXT", "a.TXT", "b.txt", "B.TXT", "c.txt", "Dd.txt", "DD.TXT"};
    std::vector<std::string> dos_names = {"A.TXT", "B.TXT", "C.TXT", "DD.TXT", "E.TXT"};
    for (int round = 0; round < 5; round++) {
        SCOPED_TRACE(round);
        std::atomic<bool> stop{false};
        std::string dir = d.host("D");
        std::thread changer([&, round] {
            std::mt19937 rng(round);
            for (int i = 0; i < 3000 && !stop; i++) {
                std::string a = dir + "/" + spellings[rng() % spellings.size()];
                std::string b = dir + "/" + spellings[rng() % spellings.size()];
                switch (rng() % 4) {
                case 0: { int fd = open(a.c_str(), O_WRONLY | O_CREAT, 0644); if (fd >= 0) close(fd); break; }
                case 1: unlink(a.c_str()); break;
                case 2: rename(a.c_str(), b.c_str()); break;
                case 3: { std::string e = dir + "/e.txt"; int fd = open(e.c_str(), O_WRONLY | O_CREAT, 0644); if (fd >= 0) close(fd); unlink(e.c_str()); break; }
                }
            }
        });
        for (int i = 0; i < 2000; i++) found("C:\\D\\" + dos_names[i % dos_names.size()]);
        stop = true;
        changer.join();
        // What a fresh read says: DOS's own spelling when it is there,
        // otherwise the one entry of that name (the changes leave at most
        // two spellings of a name, one of them DOS's).
        std::set<std::string> there;
        DIR* dp = opendir(dir.c_str());
        ASSERT_NE(dp, nullptr);
        while (dirent* e = readdir(dp)) there.insert(e->d_name);
        closedir(dp);
        for (const std::string& n : dos_names) {
            std::set<std::string> spelled;
            for (const std::string& h : there) {
                std::string up = h;
                for (char& ch : up) ch = (char)toupper((unsigned char)ch);
                if (up == n) spelled.insert(h);
            }
            std::string got = found("C:\\D\\" + n);
            if (spelled.empty()) EXPECT_EQ(got, "") << n;
            else if (spelled.count(n)) EXPECT_EQ(got, n) << n;
            else EXPECT_TRUE(spelled.count(got)) << n << " found as '" << got << "'";
        }
    }
}

TEST_F(DosLookup, ChangesWhileLookingUpEndAsTheDirectoryIs) { changes_while_looking_up(d); }
TEST_F(DosLookupByTimes, ChangesWhileLookingUpEndAsTheDirectoryIs) { changes_while_looking_up(d); }

// More changes between two lookups than the kernel queues events for: the
// events lost, the directory is read again, and the lookups still find
// what is there.
TEST_F(DosLookup, ChangesBeyondTheEventQueueHaveTheDirectoryReadAgain) {
    long queued = 0;
    if (FILE* f = fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (fscanf(f, "%ld", &queued) != 1) queued = 0;
        fclose(f);
    }
    if (queued <= 0 || queued > 100000) GTEST_SKIP() << "event queue of " << queued;
    d.mkdir("D");
    d.write("D/keep.txt", "k");
    if (!watched_after_change(d, "D", "C:\\D")) GTEST_SKIP() << "directories on this file system are not watched";
    EXPECT_EQ(found("C:\\D\\KEEP.TXT"), "keep.txt");
    EXPECT_EQ(found("C:\\D\\LAST.TXT"), "");
    ASSERT_EQ(unlink(d.host("D/keep.txt").c_str()), 0);
    std::string f = d.host("D/f.txt");
    for (long i = 0; i < queued / 2 + 100; i++) {
        touch(f);
        ASSERT_EQ(unlink(f.c_str()), 0);
    }
    touch(d.host("D/last.txt"));
    DirLookupCounts before = dir_lookup_counts();
    EXPECT_EQ(found("C:\\D\\KEEP.TXT"), "");
    EXPECT_EQ(found("C:\\D\\LAST.TXT"), "last.txt");
    EXPECT_EQ(found("C:\\D\\F.TXT"), "");
    EXPECT_GT(dir_lookup_counts().scans, before.scans);
}

// By default a directory that keeps changing is watched only once reading
// it again and again has cost more than the watch costs at the program's
// end: a small one is read again at each change, a big one is watched at
// its second read and then not read again.
TEST(DosLookupWatchPolicy, OnlyADirectoryThatCostsMuchToReadIsWatched) {
    if (!inotify_there()) GTEST_SKIP() << "no inotify instance to be had";
    TempDrive d;
    // Whether directories here can be watched at all.
    dir_watch_allow(true, 0);
    d.mkdir("PROBE");
    bool watchable = watched_after_change(d, "PROBE", "C:\\PROBE");
    dir_watch_allow(true);
    if (!watchable) GTEST_SKIP() << "directories on this file system are not watched";
    auto work = [&](const std::string& dir) {
        for (int i = 0; i < 10; i++) {
            std::string tmp = "C:\\" + dir + "\\NAME" + std::to_string(i) + ".$$$";
            std::string dat = "C:\\" + dir + "\\NAME" + std::to_string(i) + ".DAT";
            EXPECT_EQ(found(tmp), "");
            int21_create(tmp);
            int21_rename(tmp, dat);
            EXPECT_EQ(found(dat), "NAME" + std::to_string(i) + ".DAT");
            EXPECT_EQ(found("C:\\" + dir + "\\F0.TXT"), "f0.txt");
        }
    };
    d.mkdir("SMALL");
    for (int i = 0; i < 10; i++) touch(d.host("SMALL/f" + std::to_string(i) + ".txt"));
    DirLookupCounts before = dir_lookup_counts();
    work("SMALL");
    DirLookupCounts after = dir_lookup_counts();
    EXPECT_EQ(after.watched, before.watched) << "a small directory was watched";
    EXPECT_GT(after.scans, before.scans + 5) << "a small directory that changed was not read again";
    d.mkdir("BIG");
    for (int i = 0; i < 2500; i++) touch(d.host("BIG/f" + std::to_string(i) + ".txt"));
    before = dir_lookup_counts();
    work("BIG");
    after = dir_lookup_counts();
    EXPECT_GT(after.watched, before.watched) << "a big directory that keeps changing was not watched";
    // (Ten changes read it ten times unwatched. A lookup that a busy host
    // holds up past the stamps' grain finds the directory settled and reads
    // it once more before the watch: a few reads are allowed.)
    EXPECT_LE(after.scans, before.scans + 4) << "a big directory that keeps changing was read again and again";
}
