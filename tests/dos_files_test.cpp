// The DOS file services on a temporary drive: path resolution, handles,
// names, attributes, find-first/next, a full disk, and the run-time's text
// streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "platform/crt.h"
#include "platform/hw.h"
#include "support/dos_call.h"
#include "support/temp_drive.h"

using namespace pc98;
using testsupport::TempDrive;

namespace {

using Str = testsupport::DosStr;

// al and cx carry whatever the service takes beside the name: an open mode or a subfunction in al,
// attribute bits in cx.
Regs call(uint8_t ah, const std::string& path, uint8_t al = 0, uint16_t cx = 0) {
    return testsupport::path_call(ah, path, "", al, cx);
}

// Handle or -error.
int result(const Regs& r) { return r.carry() ? -(int)r.ax : r.ax; }
// The mode is the DOS access code: 0 reads, 1 writes, 2 does both. Handles and errors share one
// int, so a test checks that the result is not negative before it uses it as a handle.
int open_h(const std::string& p, uint8_t mode = 0) { return result(call(0x3D, p, mode)); }
int create_h(const std::string& p, uint16_t attr = 0) { return result(call(0x3C, p, 0, attr)); }

// cx and dx mean what the service makes of them: the high and low half of an offset for a seek,
// time and date for the file time. DS is not set here, so services that need a buffer have their
// own helpers, write_h and read_h.
Regs handle_call(uint8_t ah, int h, uint8_t al = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ah = ah;
    r.al = al;
    // An error kept as a negative int would go out as a large handle number, -2 as FFFEh, which is
    // why the callers assert on the handle first.
    r.bx = (uint16_t)h;
    r.cx = cx;
    r.dx = dx;
    int86(0x21, r);
    return r;
}

// Drops the result. The test that closes a handle twice calls 3Eh through handle_call to see the
// error.
void close_h(int h) { handle_call(0x3E, h); }

// Gives the count DOS reports, which on a full disk is less than the size of data, or -error.
// Empty data sends CX = 0, which makes DOS end the file at the current place. CX has 16 bits, so
// data must stay below 64 KB.
int write_h(int h, const std::string& data) {
    // The service reads the bytes through DS:DX, so s has to stay in scope until the interrupt has
    // returned.
    Str s(data);
    Regs r;
    r.ah = 0x40;
    r.bx = (uint16_t)h;
    r.cx = (uint16_t)data.size();
    r.ds = data_seg();
    r.dx = s.off;
    int86(0x21, r);
    return result(r);
}

// Gives the bytes really read, at most n. An error and the end of the file both come back as an
// empty string, so a test that must tell them apart has to look elsewhere.
std::string read_h(int h, uint16_t n) {
    uint16_t off = near_alloc(n);
    Regs r;
    r.ah = 0x3F;
    r.bx = (uint16_t)h;
    r.cx = n;
    r.ds = data_seg();
    r.dx = off;
    int86(0x21, r);
    // On success AX is the byte count, on failure an error code, which must not be taken for a
    // length.
    std::string s(r.carry() ? 0 : r.ax, '\0');
    // Copied out before near_free gives the buffer back.
    far_read(data_seg(), off, s.data(), s.size());
    near_free(off);
    return s;
}

// The one service here with two names: the old one goes in DS:DX, the new one in ES:DI. Both
// strings live until the interrupt is done.
int rename_h(const std::string& from, const std::string& to) {
    Str a(from), b(to);
    Regs r;
    r.ah = 0x56;
    r.ds = data_seg();
    r.dx = a.off;
    r.es = data_seg();
    r.di = b.off;
    int86(0x21, r);
    // Success is a plain 0 whatever AX holds, so a table can compare the result directly with 0 or
    // -error.
    return r.carry() ? -(int)r.ax : 0;
}

// find-first/next: the names found, in order ("" entries never occur).
std::vector<std::string> find_all(const std::string& pattern, uint16_t attr) {
    // The DOS search record takes 43 bytes: the attribute at 21, the size at 26, and the 13-byte
    // name from 30 to the end.
    uint16_t dta = near_alloc(64);
    Regs s;
    // The transfer area has to be set before the first search, because find-first leaves its
    // result and its search state there.
    s.ah = 0x1A;
    s.ds = data_seg();
    s.dx = dta;
    int86(0x21, s);
    std::vector<std::string> names;
    Regs r = call(0x4E, pattern, 0, attr);
    while (!r.carry()) {
        char n[13];
        // Thirteen bytes hold the longest 8.3 name: 8 + dot + 3 + the closing NUL.
        far_read(data_seg(), (uint16_t)(dta + 30), n, 13);
        n[12] = 0;
        names.push_back(n);
        // Find-next gets no pattern: it goes on from the state in the transfer area, so that
        // memory must stay as it is between the calls.
        r = Regs();
        r.ah = 0x4F;
        int86(0x21, r);
    }
    // Any error ends the loop, so this tells a search that ran out from one that failed, say on a
    // bad path. A pattern that matches nothing must end the same way.
    EXPECT_EQ(r.ax, DOSERR_NO_MORE_FILES);
    near_free(dta);
    return names;
}

class DosFiles : public ::testing::Test {
protected:
    // Drive C: of the test, made anew for each one since the framework builds a new fixture per
    // test. Its read, write and exists go to the host directly and take names in their exact
    // spelling, so they check the DOS calls by another route.
    TempDrive d;
};

}  // namespace

// ---- path resolution ------------------------------------------------------------------------

TEST_F(DosFiles, PathsResolveInsideTheirDrive) {
    d.mkdir("Menu");
    d.mkdir("Menu/sub");
    d.write("Menu/Data.Txt", "x");
    d.write("top.bat", "x");
    // Names spelled on the host as DOS spells them, one beside another spelling.
    d.mkdir("EXACT");
    d.write("EXACT/FILE.TXT", "x");
    // Needs a host file system that tells case apart. Of the two spellings the upper-case one must
    // win, even when the DOS path is given in lower case.
    d.write("EXACT/file.txt", "y");
    d.write("EXACT/NAME", "n");
    ASSERT_EQ(symlink("FILE.TXT", d.host("EXACT/LINK.TXT").c_str()), 0);
    std::string other = d.root() + "/Menu/sub";
    // Drives count from A: as 0 here, so 3 is D: and 2 is C:. Service 36h, used further down,
    // counts A: as 1.
    ASSERT_TRUE(dos_map_drive(3, other.c_str(), false));  // D: is C:\MENU\SUB
    // The rows without a leading backslash start from this directory: data.txt means
    // C:\MENU\DATA.TXT.
    ASSERT_EQ(dos_chdir("c:\\menu"), 0);
    EXPECT_EQ(dos_current_dir(), "MENU");

    // Steps above the root stay at the root: from C:\MENU, four times .. and then TOP.BAT gives
    // C:\TOP.BAT. Long names are cut to 8.3, LONGFILENAME.TEXT to LONGFILE.TEX. A name not yet on
    // the host gets an upper-case host name below the real spelling of its directory,
    // Menu/NEW.TXT. A wildcard is accepted in the last part, but not in a directory.
    struct Case {
        const char* path;
        uint16_t err;
        const char* dos;   // canonical DOS path
        const char* host;  // relative to C:'s root, "" when err
        bool exists;
    } cases[] = {
        {"C:\\MENU\\DATA.TXT", 0, "C:\\MENU\\DATA.TXT", "Menu/Data.Txt", true},
        {"data.txt", 0, "C:\\MENU\\DATA.TXT", "Menu/Data.Txt", true},
        {"c:/menu/data.txt", 0, "C:\\MENU\\DATA.TXT", "Menu/Data.Txt", true},
        {"SUB\\..\\.\\DATA.TXT", 0, "C:\\MENU\\DATA.TXT", "Menu/Data.Txt", true},
        {"..\\..\\..\\..\\TOP.BAT", 0, "C:\\TOP.BAT", "top.bat", true},
        {"\\..\\top.bat", 0, "C:\\TOP.BAT", "top.bat", true},
        {"C:..", 0, "C:\\", "", true},
        {"new.txt", 0, "C:\\MENU\\NEW.TXT", "Menu/NEW.TXT", false},
        {"LONGFILENAME.TEXT", 0, "C:\\MENU\\LONGFILE.TEX", "Menu/LONGFILE.TEX", false},
        {"D:x.txt", 0, "D:\\X.TXT", "Menu/sub/X.TXT", false},
        {"d:\\..\\..\\x.txt", 0, "D:\\X.TXT", "Menu/sub/X.TXT", false},
        {"C:\\MENU\\NUL", 0, "C:\\MENU\\NUL", "", true},
        {"Q:\\X.TXT", DOSERR_INVALID_DRIVE, "", "", false},
        {"C:\\NODIR\\X.TXT", DOSERR_PATH_NOT_FOUND, "", "", false},
        {"C:\\NODIR\\NUL", DOSERR_PATH_NOT_FOUND, "", "", false},
        {"C:\\DATA.TXT\\X", DOSERR_PATH_NOT_FOUND, "", "", false},
        {"C:\\MENU\\*.T?T", 0, "C:\\MENU\\*.T?T", "", false},  // a pattern: nothing on the host
        {"C:\\M*\\DATA.TXT", DOSERR_PATH_NOT_FOUND, "", "", false},
        {"C:\\MENU\\A<B", DOSERR_PATH_NOT_FOUND, "", "", false},
        {"C:\\EXACT\\FILE.TXT", 0, "C:\\EXACT\\FILE.TXT", "EXACT/FILE.TXT", true},
        {"c:\\exact\\file.txt", 0, "C:\\EXACT\\FILE.TXT", "EXACT/FILE.TXT", true},
        {"C:\\EXACT\\FILE.TXTX", 0, "C:\\EXACT\\FILE.TXT", "EXACT/FILE.TXT", true},
        {"C:\\EXACT\\NAME.", 0, "C:\\EXACT\\NAME", "EXACT/NAME", true},
        {"C:\\EXACT\\LINK.TXT", 0, "C:\\EXACT\\LINK.TXT", "EXACT/LINK.TXT", true},
        {"C:\\EXACT\\FILE.TXT\\X", DOSERR_PATH_NOT_FOUND, "", "", false},
        {"C:\\EXACT\\NUL.TXT", 0, "C:\\EXACT\\NUL.TXT", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DosPath p;
        uint16_t e = dos_resolve(c.path, p);
        EXPECT_EQ(e, c.err);
        // After an error the other fields of p are not looked at, so the rows with an error leave
        // them blank.
        if (e) continue;
        EXPECT_EQ(p.dos, c.dos);
        EXPECT_EQ(p.exists, c.exists);
        // The host path must begin with the drive's root in each row that resolves, also those
        // with more .. steps than there are directories. D: passes too, as it is mapped below the
        // same root.
        EXPECT_EQ(p.host.rfind(d.root(), 0), 0u) << p.host;
        // Devices, the root itself and patterns have no host name to compare, so they get the
        // prefix check alone.
        if (!p.device && *c.host) {
            EXPECT_EQ(p.host, d.root() + "/" + c.host);
        }
    }
    // The table does not check the device flag, so one device path is resolved again for it.
    DosPath nul;
    ASSERT_EQ(dos_resolve("C:\\MENU\\NUL", nul), 0);
    EXPECT_TRUE(nul.device);
    // What kind of entry each is, links followed.
    struct Kind { const char* path; bool is_dir, regular; } kinds[] = {
        {"C:\\EXACT", true, false}, {"C:\\MENU", true, false}, {"C:\\EXACT\\FILE.TXT", false, true},
        {"C:\\EXACT\\LINK.TXT", false, true}, {"C:\\MENU\\DATA.TXT", false, true},
    };
    for (const Kind& k : kinds) {
        DosPath p;
        // A path that does not resolve ends the test here, since the flags of p would then say
        // nothing.
        ASSERT_EQ(dos_resolve(k.path, p), 0) << k.path;
        EXPECT_EQ(p.is_dir, k.is_dir) << k.path;
        EXPECT_EQ(p.regular, k.regular) << k.path;
    }
}

TEST_F(DosFiles, ChangeDirectoryIsTheSessionsAndRefusesFiles) {
    d.mkdir("WORK");
    d.write("FILE.TXT", "");
    // The rows run in one session, each from the directory the row before left: .. works because
    // the row above it ended in WORK. The failing rows come after it, so their expected directory
    // is the root, unchanged.
    struct Case { const char* path; uint16_t err; const char* after; } cases[] = {
        {"work", 0, "WORK"},
        {"\\", 0, ""},
        {"C:\\WORK\\..\\WORK", 0, "WORK"},
        {"..", 0, ""},
        {"FILE.TXT", DOSERR_PATH_NOT_FOUND, ""},
        {"NOPE", DOSERR_PATH_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Regs r = call(0x3B, c.path);
        // AX is an error code only when carry is set. Otherwise it is left out and counted as 0.
        EXPECT_EQ(r.carry() ? r.ax : 0, c.err);
        EXPECT_EQ(dos_current_dir(2), c.after);
        // The directory is also kept as text in the machine's DOS state, without drive or leading
        // backslash, and has to agree with what dos_current_dir gives.
        EXPECT_STREQ(machine().dos.cur_dir[2], c.after);
    }
}

// ---- names and handles ----------------------------------------------------------------------

TEST_F(DosFiles, CreatedNamesAreUpperCaseAndOpenInAnyCase) {
    int h = create_h("C:\\name6.dat");
    ASSERT_GE(h, 5) << "handles 0-4 are the standard devices";
    EXPECT_EQ(write_h(h, "six"), 3);
    close_h(h);
    // Both checks are needed: the file must be there in upper case and must not be there in the
    // spelling the program used.
    EXPECT_TRUE(d.exists("NAME6.DAT"));
    EXPECT_FALSE(d.exists("name6.dat"));
    for (const char* name : {"NAME6.DAT", "name6.DAT", "Name6.Dat", "c:\\NAME6.dat"}) {
        SCOPED_TRACE(name);
        h = open_h(name);
        ASSERT_GE(h, 0);
        EXPECT_EQ(read_h(h, 10), "six");
        close_h(h);
    }
    // Creating it again in another case truncates the same file.
    h = create_h("NaMe6.DaT");
    // Closed without a write, so an empty file afterwards can only come from the create call.
    close_h(h);
    EXPECT_EQ(d.read("NAME6.DAT"), "");
    EXPECT_EQ(open_h("missing.txt"), -DOSERR_FILE_NOT_FOUND);
    // A wildcard is refused by both calls, but with different errors: open says file not found,
    // create says path not found.
    EXPECT_EQ(open_h("*.DAT"), -DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(create_h("*.DAT"), -DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(create_h("A?.DAT"), -DOSERR_PATH_NOT_FOUND);
    // A missing directory on the way gives path not found, a missing last part, as with
    // missing.txt above, file not found.
    EXPECT_EQ(open_h("C:\\NODIR\\X.TXT"), -DOSERR_PATH_NOT_FOUND);
}

TEST_F(DosFiles, RenameRefusesAnExistingTarget) {
    d.mkdir("SUB");
    // The row that succeeds stands last, since the checks after the loop look at what it left:
    // a.txt finds A.TXT and moves it to SUB/C.TXT.
    struct Case { const char* from; const char* to; int err; } cases[] = {
        {"A.TXT", "B.TXT", -DOSERR_ACCESS_DENIED},      // B exists: refused
        {"a.txt", "b.TXT", -DOSERR_ACCESS_DENIED},      // in any case
        {"A.TXT", "a.txt", -DOSERR_ACCESS_DENIED},      // itself counts as existing
        {"MISSING.TXT", "C.TXT", -DOSERR_FILE_NOT_FOUND},
        {"A.TXT", "Q:\\C.TXT", -DOSERR_PATH_NOT_FOUND},
        {"A.TXT", "NODIR\\C.TXT", -DOSERR_PATH_NOT_FOUND},
        {"A.TXT", "*.TXT", -DOSERR_PATH_NOT_FOUND},
        {"?.TXT", "C.TXT", -DOSERR_FILE_NOT_FOUND},
        {"a.txt", "sub\\c.txt", 0},                     // moved into SUB, upper case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        // Both files are written again for each row, so no row depends on what the one before did
        // to them.
        d.write("A.TXT", "a");
        d.write("B.TXT", "b");
        EXPECT_EQ(rename_h(c.from, c.to), c.err);
        // B.TXT is the target of the first rows and must keep its text in all of them.
        EXPECT_EQ(d.read("B.TXT"), "b");
        if (c.err) {
            EXPECT_EQ(d.read("A.TXT"), "a");
        }
    }
    EXPECT_EQ(d.read("SUB/C.TXT"), "a");
    EXPECT_FALSE(d.exists("A.TXT"));
}

TEST_F(DosFiles, ReadOnlyAttributeIsTheHostWritePermission) {
    d.write("RO.TXT", "keep");
    // Service 43h reads the attributes into CX with AL = 0 and sets them from CX with AL = 1.
    Regs g = call(0x43, "ro.txt", 0);
    ASSERT_FALSE(g.carry());
    EXPECT_EQ(g.cx, DOSATTR_ARCHIVE);
    // The archive bit is not among the bits set here, yet the file is reported with it below, next
    // to the read-only bit.
    ASSERT_FALSE(call(0x43, "ro.txt", 1, DOSATTR_READONLY).carry());
    struct stat st;
    ASSERT_EQ(stat(d.host("RO.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(call(0x43, "ro.txt", 0).cx, DOSATTR_READONLY | DOSATTR_ARCHIVE);
    EXPECT_EQ(open_h("RO.TXT", 1), -DOSERR_ACCESS_DENIED);
    EXPECT_EQ(open_h("RO.TXT", 2), -DOSERR_ACCESS_DENIED);
    // Creating would cut the file to nothing, so it has to be refused like a write. The text is
    // checked further down to be still there.
    EXPECT_EQ(create_h("RO.TXT"), -DOSERR_ACCESS_DENIED);
    EXPECT_EQ(result(call(0x41, "RO.TXT")), -DOSERR_ACCESS_DENIED);
    int h = open_h("RO.TXT", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(write_h(h, "x"), -DOSERR_ACCESS_DENIED) << "opened for reading";
    close_h(h);
    EXPECT_EQ(d.read("RO.TXT"), "keep");
    // Setting CX = 0 gives the write permission back, without which the delete on the next line
    // would fail as the one above did.
    ASSERT_FALSE(call(0x43, "RO.TXT", 1, 0).carry());
    EXPECT_FALSE(call(0x41, "RO.TXT").carry());
    EXPECT_FALSE(d.exists("RO.TXT"));
    // A file created with the read-only attribute is written, then protected.
    h = create_h("NEWRO.TXT", DOSATTR_READONLY);
    ASSERT_GE(h, 0);
    EXPECT_EQ(write_h(h, "abc"), 3);
    close_h(h);
    EXPECT_EQ(d.read("NEWRO.TXT"), "abc");
    // Masked, because the archive bit may be reported as well.
    EXPECT_EQ(call(0x43, "NEWRO.TXT", 0).cx & DOSATTR_READONLY, DOSATTR_READONLY);
}

TEST_F(DosFiles, SeekTruncateAndFileTime) {
    int h = create_h("S.BIN");
    ASSERT_GE(h, 0);
    write_h(h, "0123456789");
    // how is 0 from the start, 1 from the current place, 2 from the end. The order of the rows
    // counts, as each starts where the last one ended: 4, then 4 + 2 = 6, then 10 - 3 = 7, then
    // 10, then 10 - 10 = 0.
    struct Case { uint8_t how; int32_t off; uint32_t pos; } seeks[] = {
        {0, 4, 4}, {1, 2, 6}, {2, -3, 7}, {2, 0, 10}, {1, -10, 0},
    };
    for (const Case& c : seeks) {
        // The signed offset goes as two halves, high in CX and low in DX: -3 is FFFFFFFDh, so CX =
        // FFFFh and DX = FFFDh.
        Regs r = handle_call(0x42, h, c.how, (uint16_t)((uint32_t)c.off >> 16), (uint16_t)c.off);
        ASSERT_FALSE(r.carry());
        EXPECT_EQ(((uint32_t)r.dx << 16) | r.ax, c.pos);
    }
    // The last row left the place at 0, so an offset of -1 from here would land before the file.
    EXPECT_TRUE(handle_call(0x42, h, 1, 0xFFFF, 0xFFFF).carry()) << "before the start";
    // Place 5 of 10 bytes, so the empty write leaves "01234".
    handle_call(0x42, h, 0, 0, 5);
    EXPECT_EQ(write_h(h, ""), 0) << "a write of no bytes ends the file here";
    // Date and time set on the handle stay after the close.
    uint16_t time = (uint16_t)((13 << 11) | (45 << 5) | 10), date = (uint16_t)(((1996 - 1980) << 9) | (5 << 5) | 1);
    // Time goes in CX as hours << 11, minutes << 5 and seconds halved: 13:45:20 is 6DAAh. Date
    // goes in DX as years since 1980 << 9, month << 5 and day: 1 May 1996 is 20A1h. They are set
    // after the last write, and closing must not stamp the file anew.
    ASSERT_FALSE(handle_call(0x57, h, 1, time, date).carry());
    close_h(h);
    EXPECT_EQ(d.read("S.BIN"), "01234");
    h = open_h("S.BIN");
    // Asked through a new handle, so the answer comes from the file and not from what the old
    // handle remembered.
    Regs g = handle_call(0x57, h, 0);
    EXPECT_EQ(g.cx, time);
    EXPECT_EQ(g.dx, date);
    close_h(h);
    // h still holds the number of the handle just closed, and closing it again must be an error.
    EXPECT_EQ(handle_call(0x3E, h).ax, DOSERR_INVALID_HANDLE);
}

// A file opened again by name reads what the name leads to at that moment,
// from its start, whatever became of the file since it was last read and
// closed (a batch file is opened by name for every line).

// Opening path again gives the error `opened` (negative), or a handle that
// reads text.
static void expect_opened(const char* path, int opened, const char* text) {
    int h = open_h(path);
    // Where an error is expected there is no handle to read or close.
    if (opened < 0) {
        EXPECT_EQ(h, opened);
        return;
    }
    // A failed ASSERT leaves this helper only; the calling test goes on with its next row.
    ASSERT_GE(h, 0);
    // 64 bytes is more than any of the expected texts, so bytes left over from an older, longer
    // file would show.
    EXPECT_EQ(read_h(h, 64), text);
    close_h(h);
}

TEST_F(DosFiles, OpenedAgainByNameReadsWhatTheNameLeadsToNow) {
    const TempDrive& t = d;
    // Opens, reads and closes n other files (O0.TXT, O1.TXT, ...).
    auto read_others = [&](int n) {
        // Each file is read and closed like the one under test, so F.TXT is no longer the file
        // last used when it is opened again.
        for (int i = 0; i < n; i++) {
            std::string name = "O" + std::to_string(i) + ".TXT";
            t.write(name, "o");
            int h = open_h(name);
            ASSERT_GE(h, 0);
            read_h(h, 9);
            close_h(h);
        }
    };
    // Each row runs change between two openings of F.TXT. Where opened is an error, text is not
    // looked at.
    struct Case {
        const char* what;
        std::function<void()> change;
        int opened;        // >= 0 opens; else minus the DOS error
        const char* text;  // what a read from the start gives
    } cases[] = {
        {"unchanged", [] {}, 0, "first text"},
        {"rewritten in place by a host program", [&] { t.write("F.TXT", "second"); }, 0, "second"},
        {"cut short in place", [&] { t.write("F.TXT", "ab"); }, 0, "ab"},
        {"another file renamed over it",
         [&] { t.write("G.TXT", "other"); ASSERT_EQ(rename(t.host("G.TXT").c_str(), t.host("F.TXT").c_str()), 0); },
         0, "other"},
        {"deleted", [&] { ASSERT_EQ(unlink(t.host("F.TXT").c_str()), 0); }, -DOSERR_FILE_NOT_FOUND, ""},
        {"deleted and made again",
         [&] { ASSERT_EQ(unlink(t.host("F.TXT").c_str()), 0); t.write("F.TXT", "anew"); }, 0, "anew"},
        {"renamed to another spelling",
         [&] { ASSERT_EQ(rename(t.host("F.TXT").c_str(), t.host("f.txt").c_str()), 0); }, 0, "first text"},
        {"rewritten by a DOS program",
         [] { int h = create_h("C:\\F.TXT"); ASSERT_GE(h, 0); write_h(h, "by dos"); close_h(h); }, 0, "by dos"},
        {"replaced by a directory",
         [&] { ASSERT_EQ(unlink(t.host("F.TXT").c_str()), 0); t.mkdir("F.TXT"); }, -DOSERR_ACCESS_DENIED, ""},
        {"made read-only", [&] { ASSERT_EQ(chmod(t.host("F.TXT").c_str(), 0444), 0); }, 0, "first text"},
        {"another file read in between",
         [&] { t.write("G.TXT", "g"); int h = open_h("G.TXT"); ASSERT_GE(h, 0); read_h(h, 9); close_h(h); },
         0, "first text"},
        {"a few other files read in between", [&] { read_others(3); }, 0, "first text"},
        {"many other files read in between", [&] { read_others(20); }, 0, "first text"},
        {"other files read, then rewritten by a host program", [&] { read_others(3); t.write("F.TXT", "later"); },
         0, "later"},
        {"other files read, then another file renamed over it",
         [&] {
             read_others(3);
             t.write("G.TXT", "other");
             ASSERT_EQ(rename(t.host("G.TXT").c_str(), t.host("F.TXT").c_str()), 0);
         },
         0, "other"},
        {"other files read, then deleted and made again",
         [&] { read_others(3); ASSERT_EQ(unlink(t.host("F.TXT").c_str()), 0); t.write("F.TXT", "anew"); }, 0, "anew"},
        {"other files read, then replaced by a directory",
         [&] { read_others(3); ASSERT_EQ(unlink(t.host("F.TXT").c_str()), 0); t.mkdir("F.TXT"); },
         -DOSERR_ACCESS_DENIED, ""},
    };
    // Opened once before the change, and many times by a program that said
    // it would open this path again and again (as a batch file is): the DOS
    // then watches the names on the way instead of looking them up.
    dos_reopen_hint("C:\\F.TXT");
    for (int before : {1, 12})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + std::string(before > 1 ? ", opened several times" : ""));
        // A row can leave F.TXT as a directory, as f.txt or read-only, and G.TXT beside it.
        // remove_all copes with each of these and does not mind a name that is not there.
        for (const char* n : {"F.TXT", "f.txt", "G.TXT"}) std::filesystem::remove_all(d.host(n));
        d.write("F.TXT", "first text");
        for (int i = 0; i < before; i++) {
            int h = open_h("C:\\F.TXT");
            ASSERT_GE(h, 0);
            EXPECT_EQ(read_h(h, 3), "fir");  // the host offset is left inside the file
            close_h(h);
        }
        // Most rows change the file behind the back of DOS, through the host, while no handle to
        // it is open.
        c.change();
        expect_opened("C:\\F.TXT", c.opened, c.text);
    }
}

// The same for the directories on the way to a file opened again and again
// by its path: moved, removed, replaced, made a link.
TEST_F(DosFiles, OpenedAgainByPathFollowsTheDirectoriesOnTheWay) {
    const TempDrive& t = d;
    // Runs a shell command in the drive's root. The parts are joined with &&, so a step that fails
    // fails the row instead of leaving a half-made tree.
    auto sh = [&](const std::string& cmd) { ASSERT_EQ(std::system(("cd '" + t.root() + "' && " + cmd).c_str()), 0); };
    // With a directory on the way gone the error is path not found, not the file not found a
    // missing file alone would give.
    struct Case {
        const char* what;
        std::function<void()> change;
        int opened;
        const char* text;
    } cases[] = {
        {"unchanged", [] {}, 0, "deep"},
        {"a file made beside it", [&] { t.write("A/B/NEW.TXT", "x"); }, 0, "deep"},
        {"its directory replaced", [&] { sh("mv A/B A/OLD && mkdir A/B && printf other > A/B/F.TXT"); }, 0, "other"},
        {"its directory moved away", [&] { sh("mv A/B A/OLD"); }, -DOSERR_PATH_NOT_FOUND, ""},
        {"a directory above replaced", [&] { sh("mv A Z && mkdir -p A/B && printf above > A/B/F.TXT"); }, 0, "above"},
        {"a directory above made a link", [&] { sh("mv A Z && mkdir -p Y/B && printf linked > Y/B/F.TXT && ln -s Y A"); },
         0, "linked"},
        {"the drive root's own entry for it removed", [&] { sh("rm -r A"); }, -DOSERR_PATH_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // rm takes away A itself even when the row before made it a link, and Y, its target,
        // separately.
        sh("rm -rf A Z Y && mkdir -p A/B && printf deep > A/B/F.TXT");
        dos_reopen_hint("C:\\A\\B\\F.TXT");
        // All these openings see the same tree, so the change after them meets whatever DOS has
        // kept about the path by then.
        for (int i = 0; i < 12; i++) {
            int h = open_h("C:\\A\\B\\F.TXT");
            ASSERT_GE(h, 0);
            EXPECT_EQ(read_h(h, 64), "deep");
            close_h(h);
        }
        c.change();
        expect_opened("C:\\A\\B\\F.TXT", c.opened, c.text);
    }
}

// A seek and what follows it: reads and writes at the sought place, a seek
// from there, a duplicate handle sharing the place, an end set by a write of
// no bytes.
TEST_F(DosFiles, ReadsAndWritesGoOnFromASeek) {
    d.write("S.TXT", "0123456789");
    int h = open_h("S.TXT", 2);
    ASSERT_GE(h, 0);
    // Gives the new place from DX:AX. It returns a value, so it uses EXPECT; ASSERT works only in
    // functions that return nothing.
    auto seek = [&](int hh, uint8_t how, int32_t off) {
        Regs r = handle_call(0x42, hh, how, (uint16_t)((uint32_t)off >> 16), (uint16_t)off);
        EXPECT_FALSE(r.carry());
        return ((uint32_t)r.dx << 16) | r.ax;
    };
    seek(h, 0, 2);
    EXPECT_EQ(read_h(h, 2), "23");
    EXPECT_EQ(seek(h, 1, 0), 4u) << "the place after the read";
    seek(h, 0, 7);
    EXPECT_EQ(write_h(h, "ab"), 2);
    // Read from the host with the handle still open: the written bytes must be in the file
    // already, without a close.
    EXPECT_EQ(d.read("S.TXT"), "0123456ab9");
    seek(h, 0, 1);
    Regs dup = handle_call(0x45, h);
    ASSERT_FALSE(dup.carry());
    // From place 1 the duplicate reads "12" and moves the shared place to 3, so h then reads "34".
    // With a place of its own h would read "12" again.
    EXPECT_EQ(read_h(dup.ax, 2), "12") << "a duplicate shares the place";
    EXPECT_EQ(read_h(h, 2), "34");
    // Closing the duplicate must leave h usable for the seek and write that follow.
    close_h(dup.ax);
    seek(h, 0, 3);
    EXPECT_EQ(write_h(h, ""), 0);
    EXPECT_EQ(d.read("S.TXT"), "012");
    // A seek of 0 from the end gives the size, now 3.
    EXPECT_EQ(seek(h, 2, 0), 3u);
    close_h(h);
}

// Writes after a seek: each goes on where the one before ended, and reads,
// seeks from here and from the end see the bytes and the place they left.
TEST_F(DosFiles, WritesAfterASeekGoOnWhereTheLastEnded) {
    d.write("W.TXT", "0123456789");
    int h = open_h("W.TXT", 2);
    ASSERT_GE(h, 0);
    auto seek = [&](uint8_t how, int32_t off) {
        Regs r = handle_call(0x42, h, how, (uint16_t)((uint32_t)off >> 16), (uint16_t)off);
        EXPECT_FALSE(r.carry());
        return ((uint32_t)r.dx << 16) | r.ax;
    };
    // From place 2, "ab" fills 2 and 3 and "cd" fills 4 and 5, which leaves the place at 6.
    seek(0, 2);
    EXPECT_EQ(write_h(h, "ab"), 2);
    EXPECT_EQ(write_h(h, "cd"), 2);
    EXPECT_EQ(d.read("W.TXT"), "01abcd6789");
    EXPECT_EQ(seek(1, 0), 6u);
    // The read moves the place from 6 to 8, so the "E" after it replaces the 8.
    EXPECT_EQ(read_h(h, 2), "67");
    EXPECT_EQ(write_h(h, "E"), 1);
    EXPECT_EQ(d.read("W.TXT"), "01abcd67E9");
    // At the end, "XY" makes the file grow from 10 to 12 bytes. One back from there is 11, so "Z"
    // replaces the Y.
    EXPECT_EQ(seek(2, 0), 10u);
    EXPECT_EQ(write_h(h, "XY"), 2);
    EXPECT_EQ(seek(1, 0), 12u);
    EXPECT_EQ(seek(2, -1), 11u);
    EXPECT_EQ(write_h(h, "Z"), 1);
    EXPECT_EQ(d.read("W.TXT"), "01abcd67E9XZ");
    close_h(h);
    // A file made new, written with no seek, then sought back and written.
    h = create_h("N.TXT");
    ASSERT_GE(h, 0);
    EXPECT_EQ(write_h(h, "hello"), 5);
    // From place 1, "E" and "L" replace the e and the first l, giving "hELlo" with the place at 3.
    seek(0, 1);
    EXPECT_EQ(write_h(h, "E"), 1);
    EXPECT_EQ(write_h(h, "L"), 1);
    EXPECT_EQ(seek(1, 0), 3u);
    close_h(h);
    EXPECT_EQ(d.read("N.TXT"), "hELlo");
}

// Made over an existing file, a file starts empty; made where none was, it
// is new and empty; either way it is written from its start.
TEST_F(DosFiles, CreateCutsAnExistingFileAndMakesAMissingOne) {
    d.write("OLD.TXT", "old bytes");
    d.write("EMPTY.TXT", "");
    // The last name is OLD.TXT once more in another case, by then holding the "ab" of the first
    // round.
    for (const char* name : {"OLD.TXT", "EMPTY.TXT", "NEW.TXT", "old.txt"}) {
        SCOPED_TRACE(name);
        int h = create_h(name);
        ASSERT_GE(h, 0);
        EXPECT_EQ(read_h(h, 4), "");
        EXPECT_EQ(write_h(h, "ab"), 2);
        close_h(h);
    }
    // Without the cut the file would read "abd bytes".
    EXPECT_EQ(d.read("OLD.TXT"), "ab");
    EXPECT_EQ(d.read("EMPTY.TXT"), "ab");
    EXPECT_EQ(d.read("NEW.TXT"), "ab");
}

TEST_F(DosFiles, AFullDiskWritesWhatFits) {
    // Room for 10 bytes: the first write takes 7, the second gets 3 of its 7, the third none.
    d.set_disk_free(10);
    int h = create_h("FULL.BIN");
    ASSERT_GE(h, 0);
    EXPECT_EQ(write_h(h, "0123456"), 7);
    EXPECT_EQ(write_h(h, "0123456"), 3) << "a short count, no error";
    EXPECT_EQ(write_h(h, "x"), 0);
    // Back to the start: the ten bytes already belong to the file, so writing over them takes
    // nothing from the disk.
    handle_call(0x42, h, 0, 0, 0);
    EXPECT_EQ(write_h(h, "abcdefghij"), 10) << "overwriting needs no room";
    close_h(h);
    EXPECT_EQ(d.read("FULL.BIN"), "abcdefghij");
    Regs r;
    r.ah = 0x36;
    // Service 36h counts drives from 1 for A:, so 3 is C:, and gives the free clusters in BX.
    r.dl = 3;
    int86(0x21, r);
    EXPECT_EQ(r.bx, 0) << "no free cluster left";
}

TEST_F(DosFiles, NulOpensOnEveryDriveAndSwallowsWrites) {
    d.mkdir("SUB");
    // The name is a device in any directory and with any extension. The directory must exist
    // though, and so must the drive, as the Q: check below shows.
    for (const char* p : {"NUL", "C:\\NUL", "C:\\SUB\\NUL", "nul.txt"}) {
        SCOPED_TRACE(p);
        int h = open_h(p, 2);
        ASSERT_GE(h, 0);
        // The full count is reported although nothing is kept.
        EXPECT_EQ(write_h(h, "gone"), 4);
        EXPECT_EQ(read_h(h, 4), "");
        close_h(h);
    }
    EXPECT_LT(open_h("Q:\\NUL"), 0);
    EXPECT_FALSE(d.exists("NUL"));
}

// ---- find first / next ---------------------------------------------------------------------

TEST_F(DosFiles, FindReturnsEightThreeNamesByTheAttributeRules) {
    d.write("b.txt", "");
    d.write("A.TXT", "12345");
    d.write("README", "");
    // This name and the next do not fit 8.3, and no search below may return them.
    d.write("longfilename.txt", "");
    d.write(".hidden", "");
    d.mkdir("DIR.X");
    d.mkdir("DIR.X/INNER");
    // With attribute 0 a search gives files; the directory bit adds directories to them. A *
    // without a dot matches names without an extension, so it finds README alone. Names come in
    // sorted order, not the order they were made in, and a subdirectory, unlike the root, begins
    // with . and .. entries.
    struct Case { const char* pattern; uint16_t attr; std::vector<std::string> names; } cases[] = {
        {"*.*", 0, {"A.TXT", "B.TXT", "README"}},
        {"*.*", DOSATTR_DIR, {"A.TXT", "B.TXT", "DIR.X", "README"}},
        {"*", 0, {"README"}},
        {"?.TXT", 0, {"A.TXT", "B.TXT"}},
        {"a.*", 0, {"A.TXT"}},
        {"DIR.X\\*.*", DOSATTR_DIR, {".", "..", "INNER"}},
        {"DIR.X\\*.*", 0, {}},
        {"c:/dir.x/inn*", DOSATTR_DIR, {"INNER"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(find_all(c.pattern, c.attr), c.names);
    }
    // The DTA carries attribute and size of the entry.
    uint16_t dta = near_alloc(64);
    // find_all has freed the area it set, so this search needs one of its own before it starts.
    Regs s;
    s.ah = 0x1A;
    s.ds = data_seg();
    s.dx = dta;
    int86(0x21, s);
    ASSERT_FALSE(call(0x4E, "A.TXT", 0, 0).carry());
    EXPECT_EQ(peekb(data_seg(), (uint16_t)(dta + 21)), DOSATTR_ARCHIVE);
    // The low word of the size, 5 for "12345".
    EXPECT_EQ(peekw(data_seg(), (uint16_t)(dta + 26)), 5);
    Regs g;
    // Service 2Fh gives the current transfer area in ES:BX, which must be the one just set.
    g.ah = 0x2F;
    int86(0x21, g);
    EXPECT_EQ(g.es, data_seg());
    EXPECT_EQ(g.bx, dta);
    // A first search without a match also ends with no more files, not file not found.
    EXPECT_EQ(call(0x4E, "NONE.*", 0, 0).ax, DOSERR_NO_MORE_FILES);
    near_free(dta);
}

// ---- the run-time's streams -------------------------------------------------------------------

TEST_F(DosFiles, TextStreamsTranslateLineEnds) {
    crt::FILE* f = crt::fopen("C:\\T.TXT", "w");
    ASSERT_NE(f, nullptr);
    crt::fputs("one\n\ntwo\nlast", f);
    crt::fprintf(f, " %d", 42);
    EXPECT_EQ(crt::fclose(f), 0);
    // Checked after fclose, which writes out what the stream still held. The number from fprintf
    // goes on in the line that fputs left open.
    EXPECT_EQ(d.read("T.TXT"), "one\r\n\r\ntwo\r\nlast 42");

    f = crt::fopen("t.txt", "r");
    ASSERT_NE(f, nullptr);
    char buf[64];
    std::vector<std::string> lines;
    while (crt::fgets(buf, sizeof buf, f)) lines.push_back(buf);
    // Each line keeps its line end as a single LF; the last one had none in the file and gets
    // none.
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "\n", "two\n", "last 42"}));
    EXPECT_TRUE(crt::feof(f));
    EXPECT_EQ(crt::fgets(buf, sizeof buf, f), nullptr);
    crt::fclose(f);

    // Binary mode keeps the bytes; text mode stops at Ctrl-Z, keeps a lone CR.
    d.write("Z.TXT", "a\rb\r\nc\x1ahidden");
    f = crt::fopen("Z.TXT", "rb");
    std::string raw;
    // c is an int so that the -1 at the end stays apart from each byte value.
    for (int c; (c = crt::fgetc(f)) >= 0;) raw += (char)c;
    crt::fclose(f);
    EXPECT_EQ(raw, "a\rb\r\nc\x1ahidden");
    f = crt::fopen("Z.TXT", "r");
    std::string text;
    for (int c; (c = crt::fgetc(f)) >= 0;) text += (char)c;
    crt::fclose(f);
    EXPECT_EQ(text, "a\rb\nc");
}

// Reading lines and blocks, in both modes, with the line ends, a lone CR,
// Ctrl-Z and NUL bytes where they fall: inside the stream's buffer, at its
// last byte and just after it (the buffer holds 4096 bytes), in lines longer
// than the caller's buffer.
TEST_F(DosFiles, StreamsReadLinesAndBlocksAcrossTheBuffer) {
    // These lengths place the bytes around the 4096-byte limit. After 4095 x's a CR is the last
    // byte in the buffer and its LF comes with the next fill; after 4094 both fit; after 4096 the
    // next byte is the first of a new fill.
    const std::string x4094(4094, 'x'), x4095(4095, 'x'), x4096(4096, 'x');
    struct Case {
        const char* why;
        std::string file;
        const char* mode;
        // fgets stores at most n - 1 characters and a NUL, so with n = 4 "abcdefg" comes as "abc",
        // "def" and then "g" with its line end.
        int n;                            // fgets's buffer size
        // The lines are collected as C strings, so one with a NUL byte in it shows here only up to
        // that byte; the fread result shows the rest.
        std::vector<std::string> lines;   // what fgets gives until it gives nothing
        std::string all;                  // what fread gives, whatever its block size
    } cases[] = {
        {"CR LF ends a line", "a\r\nbc\r\n", "r", 64, {"a\n", "bc\n"}, "a\nbc\n"},
        {"a lone CR is kept", "a\rb\r\n", "r", 64, {"a\rb\n"}, "a\rb\n"},
        {"a CR that ends the file", "ab\r", "r", 64, {"ab\r"}, "ab\r"},
        {"a lone LF ends a line too", "a\nb", "r", 64, {"a\n", "b"}, "a\nb"},
        {"Ctrl-Z ends the text", "a\r\nb\x1a" "c\r\n", "r", 64, {"a\n", "b"}, "a\nb"},
        {"a CR before Ctrl-Z", "a\r\x1a" "b", "r", 64, {"a\r"}, "a\r"},
        {"a line longer than the caller's buffer", "abcdefg\r\nh", "r", 4, {"abc", "def", "g\n", "h"},
         "abcdefg\nh"},
        {"a line that just fits", "abc\r\n", "r", 5, {"abc\n"}, "abc\n"},
        {"a one-byte buffer reads nothing", "abc", "r", 1, {}, "abc"},
        {"CR LF split by the end of the buffer", x4095 + "\r\ny", "r", 8192, {x4095 + "\n", "y"},
         x4095 + "\ny"},
        {"CR LF just inside the buffer", x4094 + "\r\ny", "r", 8192, {x4094 + "\n", "y"}, x4094 + "\ny"},
        {"a lone CR at the end of the buffer", x4095 + "\ry\r\n", "r", 8192, {x4095 + "\ry\n"},
         x4095 + "\ry\n"},
        {"Ctrl-Z just after the buffer", x4096 + "\x1a" "y", "r", 8192, {x4096}, x4096},
        {"a line over two buffers", "a\r\n" + x4096 + "z\r\nb", "r", 8192, {"a\n", x4096 + "z\n", "b"},
         "a\n" + x4096 + "z\nb"},
        {"binary mode keeps every byte", std::string("a\r\nb\x1a\0c\rd", 9), "rb", 64,
         {"a\r\n", std::string("b\x1a", 2)}, std::string("a\r\nb\x1a\0c\rd", 9)},
        {"a NUL is a byte as any", std::string("a\0b\r\nc\x1a", 7), "r", 64, {"a", "c"}, std::string("a\0b\nc", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        d.write("L.TXT", c.file);
        crt::FILE* f = crt::fopen("L.TXT", c.mode);
        ASSERT_NE(f, nullptr);
        std::vector<char> buf((size_t)c.n);
        std::vector<std::string> lines;
        // With room for the NUL alone, fgets hands back an empty string again and again without
        // reaching the end, so the loop would not stop.
        if (c.n > 1)
            while (crt::fgets(buf.data(), c.n, f)) lines.push_back(buf.data());
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(crt::fgets(buf.data(), c.n, f), c.n > 1 ? nullptr : buf.data());
        crt::fclose(f);
        // One byte at a time, a size that does not divide the buffer, the buffer's own size, and
        // more than any of the files holds.
        for (size_t block : {1u, 7u, 4096u, 10000u}) {
            SCOPED_TRACE(block);
            f = crt::fopen("L.TXT", c.mode);
            std::string all;
            std::vector<char> b(block);
            for (size_t got; (got = crt::fread(b.data(), 1, block, f)) > 0;) all.append(b.data(), got);
            EXPECT_EQ(all, c.all);
            EXPECT_TRUE(crt::feof(f));
            crt::fclose(f);
        }
    }

    // Blocks written as they come: every LF of text mode as CR LF, also where
    // the buffer is written out between the two.
    crt::FILE* f = crt::fopen("W.TXT", "w");
    ASSERT_NE(f, nullptr);
    // The first LF follows 4095 x's, so its CR is byte 4096 and fills the buffer, and the LF goes
    // into the next one.
    std::string text = x4095 + "\n" + "y\n\n" + std::string(5000, 'z');
    // The count is of the caller's characters; the CRs that text mode adds are not in it.
    EXPECT_EQ(crt::fwrite(text.data(), 1, text.size(), f), text.size());
    EXPECT_EQ(crt::fputs("\nend\n", f), 0);
    EXPECT_EQ(crt::fclose(f), 0);
    EXPECT_EQ(d.read("W.TXT"), x4095 + "\r\ny\r\n\r\n" + std::string(5000, 'z') + "\r\nend\r\n");
    f = crt::fopen("W.BIN", "wb");
    EXPECT_EQ(crt::fwrite(text.data(), 1, text.size(), f), text.size());
    EXPECT_EQ(crt::fclose(f), 0);
    EXPECT_EQ(d.read("W.BIN"), text);
}

TEST_F(DosFiles, StreamModesAppendAndUpdate) {
    d.write("A.TXT", "first\r\n\x1a");
    crt::FILE* f = crt::fopen("A.TXT", "a");
    ASSERT_NE(f, nullptr);
    crt::fputs("second\n", f);
    crt::fclose(f);
    EXPECT_EQ(d.read("A.TXT"), "first\r\nsecond\r\n") << "the Ctrl-Z at the end goes";

    f = crt::fopen("NEW.TXT", "a+");  // created when missing, reads back
    ASSERT_NE(f, nullptr);
    crt::fputs("x\n", f);
    crt::fseek(f, 0, 0);
    crt::fputs("y\n", f);               // appending writes always go to the end
    // Between writing and reading the same stream C asks for a seek or a flush.
    crt::fseek(f, 0, 0);
    char buf[16];
    ASSERT_NE(crt::fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "x\n");
    // ftell counts the bytes in the file, not the characters read: "x", CR and LF make 3.
    EXPECT_EQ(crt::ftell(f), 3);
    crt::fclose(f);
    EXPECT_EQ(d.read("NEW.TXT"), "x\r\ny\r\n");

    d.write("U.TXT", "abc\r\ndef\r\n");
    f = crt::fopen("U.TXT", "r+");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(crt::fgets(buf, sizeof buf, f), nullptr);
    EXPECT_EQ(crt::ftell(f), 5);
    // Moves nowhere, but C requires a seek between reading and writing. The "XY" then goes over
    // "de" at place 5, right after the first line.
    crt::fseek(f, 0, 1);
    crt::fputs("XY", f);
    EXPECT_EQ(crt::ftell(f), 7);
    // Two before the end is place 8 of 10, the CR of the last line end, which text mode reads
    // together with its LF as one line end.
    crt::fseek(f, -2, 2);
    EXPECT_EQ(crt::fgetc(f), '\n');
    crt::fclose(f);
    EXPECT_EQ(d.read("U.TXT"), "abc\r\nXYf\r\n");

    f = crt::fopen("U.TXT", "w+");
    crt::fputs("z", f);
    crt::fseek(f, 0, 0);
    EXPECT_EQ(crt::fgetc(f), 'z');
    crt::fclose(f);
    EXPECT_EQ(crt::fopen("MISSING.TXT", "r"), nullptr);
    EXPECT_EQ(crt::fopen("MISSING.TXT", "r+"), nullptr);
    f = crt::fopen("U.TXT", "r");
    // A stream opened for reading refuses the character and remembers the error for ferror.
    EXPECT_EQ(crt::fputc('x', f), -1);
    EXPECT_TRUE(crt::ferror(f));
    crt::fclose(f);
}

TEST_F(DosFiles, RunTimeRenameRemoveAndChmod) {
    d.write("A.TXT", "a");
    d.write("B.TXT", "b");
    EXPECT_EQ(crt::rename("A.TXT", "B.TXT"), -1);
    EXPECT_EQ(crt::rename("A.TXT", "C.TXT"), 0);
    EXPECT_EQ(d.read("C.TXT"), "a");
    EXPECT_EQ(crt::chmod("C.TXT", crt::MODE_READ), 0);
    // Read-only now: removing the file and opening it for writing must both fail until the next
    // chmod gives writing back.
    EXPECT_EQ(crt::remove("C.TXT"), -1);
    EXPECT_EQ(crt::fopen("C.TXT", "w"), nullptr);
    EXPECT_EQ(crt::chmod("C.TXT", crt::MODE_READ | crt::MODE_WRITE), 0);
    EXPECT_EQ(crt::remove("c.txt"), 0);
    EXPECT_EQ(crt::remove("c.txt"), -1);
}

TEST_F(DosFiles, FullDiskFailsAStreamWrite) {
    d.set_disk_free(600);
    crt::FILE* f = crt::fopen("BIG.TXT", "wb");
    ASSERT_NE(f, nullptr);
    std::string s(1000, 'x');
    // The count is not checked: 1000 bytes fit in the stream's buffer, so the full disk may not be
    // met until fclose writes them out.
    crt::fwrite(s.data(), 1, s.size(), f);
    EXPECT_EQ(crt::fclose(f), -1);
    // What fitted stays in the file, the same as with a short write through a handle.
    EXPECT_EQ(d.read("BIG.TXT").size(), 600u);
}
