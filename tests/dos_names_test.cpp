// DOS names: Shift-JIS characters whose second byte is 5Ch ("\") or a
// lower-case letter stay whole in every path operation, and the DOS device
// names (PRN, AUX, LPTn, COMn, CLOCK$) are devices, never host files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/hw.h"
#include "support/dos_call.h"
#include "support/temp_drive.h"

using namespace pc98;
using testsupport::TempDrive;

namespace {

// Shift-JIS spellings. Each second byte of the first five is 5Ch.
#define HYOU "\x95\x5c"   // 表
#define SO "\x83\x5c"     // ソ
#define NOU "\x94\x5c"    // 能
#define YO "\x97\x5c"     // 予
#define JUU "\x8f\x5c"    // 十
#define RYOKU "\x97\xcd"  // 力
#define TEI "\x92\xe8"    // 定
#define FU "\x83\x74"     // フ (second byte 't')
#define TO "\x83\x67"     // ト (second byte 'g')
#define DO "\x83\x68"     // ド
#define GAIJI "\xf0\x5c"  // a user-defined character (lead byte F0h)

int create_write(const std::string& path, const std::string& data) {
    int h = dos_create(path.c_str());
    if (h < 0) return h;
    long n = dos_write(h, data.data(), data.size());
    dos_close(h);
    return n == (long)data.size() ? 0 : -99;
}

std::string read_dos(const std::string& path) {
    int h = dos_open(path.c_str(), 0);
    if (h < 0) return "<error " + std::to_string(-h) + ">";
    char buf[256];
    long n = dos_read(h, buf, sizeof buf);
    dos_close(h);
    return n < 0 ? "<read error>" : std::string(buf, (size_t)n);
}

// INT 21h 39h: make a directory; 0 or the DOS error.
int dos_mkdir(const std::string& path) {
    Regs r = testsupport::path_call(0x39, path);
    return r.carry() ? r.ax : 0;
}

std::set<std::string> host_names(const std::string& dir) {
    std::set<std::string> s;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") s.insert(e->d_name);
    if (d) closedir(d);
    return s;
}

std::vector<std::string> find_names(const std::string& pattern, uint8_t attr = 0) {
    std::vector<DosFindEntry> es;
    dos_find(pattern.c_str(), attr, es);
    std::vector<std::string> v;
    for (auto& e : es) v.push_back(e.name);
    return v;
}

class DosNames : public ::testing::Test {
protected:
    TempDrive d;
};

}  // namespace

TEST_F(DosNames, ShiftJisSecondByte5CIsNoSeparator) {
    // Files made on the host side, as a user copies them in.
    d.write(NOU RYOKU ".TXT", "ability");
    d.mkdir(YO TEI);
    d.write(YO TEI "/A.TXT", "plan");
    d.mkdir(HYOU);
    d.write(HYOU "/" SO ".TXT", "table so");

    struct Case {
        const char* path;
        const char* content;
    } reads[] = {
        {NOU RYOKU ".TXT", "ability"},               // an existing 能力.TXT is read
        {"c:\\" NOU RYOKU ".txt", "ability"},
        {YO TEI "\\A.TXT", "plan"},                  // a directory 予定
        {"C:\\" HYOU "\\" SO ".TXT", "table so"},    // 表\ソ.TXT: two components
        {YO TEI "\\..\\" NOU RYOKU ".TXT", "ability"},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(read_dos(c.path), c.content);
    }

    // New names are stored whole; the host name is the UTF-8 spelling.
    struct New {
        const char* dos;
        const char* host;     // the host name the file gets
        const char* canonical;
    } made[] = {
        {HYOU ".TXT", "表.TXT", "C:\\" HYOU ".TXT"},          // ECHO one > 表.TXT
        {SO, "ソ", "C:\\" SO},                                 // ECHO two > ソ
        {JUU "a.txt", "十A.TXT", "C:\\" JUU "A.TXT"},
        {GAIJI ".DAT", "\xee\x80\x9c.DAT", "C:\\" GAIJI ".DAT"},  // the private-use U+E01C
        {HYOU HYOU HYOU HYOU HYOU ".TXT", "表表表表.TXT", "C:\\" HYOU HYOU HYOU HYOU ".TXT"},  // 8 bytes
        {"A" SO SO SO SO ".TXT", "Aソソソ.TXT", "C:\\A" SO SO SO ".TXT"},  // no half character
        {"X." SO SO, "X.ソ", "C:\\X." SO},
    };
    for (const New& n : made) {
        SCOPED_TRACE(n.host);
        DosPath p;
        ASSERT_EQ(dos_resolve(n.dos, p), 0);
        EXPECT_EQ(p.dos, n.canonical);
        ASSERT_EQ(create_write(n.dos, "new"), 0);
        EXPECT_EQ(d.read(n.host), "new");
        EXPECT_EQ(read_dos(n.canonical), "new");
    }
    EXPECT_EQ(host_names(d.root()).count("\x83"), 0u) << "no file named with the lone lead byte";

    // A lead byte without its second byte is no character.
    for (const char* bad : {"C:\\\x83", "C:\\A\x83.TXT", "C:\\A.\x83", "C:\\\x95 X"}) {
        SCOPED_TRACE(bad);
        DosPath p;
        EXPECT_EQ(dos_resolve(bad, p), DOSERR_PATH_NOT_FOUND);
    }
    // The current directory keeps its 5Ch second byte.
    ASSERT_EQ(dos_chdir(YO TEI), 0);
    EXPECT_EQ(dos_current_dir(), YO TEI);
    EXPECT_EQ(read_dos("A.TXT"), "plan");
}

TEST_F(DosNames, HostNamesInUtf8AreTheDosNamesInShiftJis) {
    // The user's own files, named on the host in UTF-8.
    d.write("日記.txt", "diary");
    d.mkdir("写真");
    d.write("写真/夏.jpg", "summer");
    d.write("ｶﾅ.TXT", "half-width");         // half-width kana: one byte each in Shift-JIS
    d.write("ä.txt", "no Shift-JIS form");
    d.write("写真の一覧.txt", "ten bytes in Shift-JIS");
    d.write(NOU RYOKU ".TXT", "old");          // named in Shift-JIS bytes, as before

#define NIKKI "\x93\xfa\x8b\x4c"  // 日記
#define SHASHIN "\x8e\xca\x90\x5e"  // 写真 (second byte of 真 is 5Eh)
#define NATSU "\x89\xc4"  // 夏
#define MEMO "\x83\x81\x83\x82"  // メモ
    struct Read {
        const char* path;
        const char* content;
    } reads[] = {
        {NIKKI ".TXT", "diary"},
        {"c:\\" NIKKI ".txt", "diary"},
        {SHASHIN "\\" NATSU ".JPG", "summer"},
        {"\xb6\xc5.TXT", "half-width"},
        {NOU RYOKU ".TXT", "old"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(read_dos(r.path), r.content);
    }
    std::vector<std::string> all = find_names("*.*", DOSATTR_DIR);
    std::sort(all.begin(), all.end());
    std::vector<std::string> want = {NIKKI ".TXT", NOU RYOKU ".TXT", SHASHIN, "\xb6\xc5.TXT"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(all, want) << "no entry for a name Shift-JIS cannot hold or 8.3 cannot fit";
    EXPECT_EQ(find_names(SHASHIN "\\*.*"), std::vector<std::string>{NATSU ".JPG"});

    // What DOS writes, the host sees under the same name.
    ASSERT_EQ(create_write(MEMO ".TXT", "memo"), 0);
    EXPECT_EQ(d.read("メモ.TXT"), "memo");
    ASSERT_EQ(create_write(NIKKI ".TXT", "diary 2"), 0);
    EXPECT_EQ(d.read("日記.txt"), "diary 2") << "the existing file, not a second one";
    EXPECT_EQ(host_names(d.root()).count("日記.TXT"), 0u);
    ASSERT_EQ(dos_mkdir(SHASHIN "\\" MEMO), 0);
    EXPECT_TRUE(host_names(d.root() + "/写真").count("メモ"));
    // A code Shift-JIS has twice (NEC's ≒ at 8790h, the standard one at
    // 81E0h) keeps its bytes, so the name DOS wrote is the name DOS finds.
    ASSERT_EQ(create_write("\x87\x90.TXT", "nec"), 0);
    EXPECT_EQ(d.read("\x87\x90.TXT"), "nec");
    EXPECT_EQ(read_dos("\x87\x90.TXT"), "nec");
    EXPECT_EQ(read_dos("\x81\xe0.TXT"), "<error 2>");
}

TEST_F(DosNames, UpperCaseAndMatchingLeaveSecondBytesAlone) {
    // ソフト (second bytes 5Ch, 't', 'g') is not ソドト or any other name.
    d.write(SO FU TO ".TXT", "soft");
    d.write(SO DO TO ".TXT", "other");
    d.write(SO "\x83\x54" TO ".TXT", "upper-cased second byte");  // 't' made 'T'
    EXPECT_EQ(read_dos(SO FU TO ".TXT"), "soft");
    EXPECT_EQ(read_dos(SO FU TO ".txt"), "soft");
    EXPECT_EQ(create_write(SO FU TO ".TXT", "soft 2"), 0);
    EXPECT_EQ(d.read(SO FU TO ".TXT"), "soft 2");
    EXPECT_EQ(d.read(SO "\x83\x54" TO ".TXT"), "upper-cased second byte");

    d.write(HYOU ".TXT", "");
    d.write(JUU ".TXT", "");
    d.write("AB.TXT", "");
    d.mkdir(HYOU "DIR");
    d.write(HYOU "DIR/" NOU ".TXT", "");
    d.write(HYOU "DIR/N.TXT", "");
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } finds[] = {
        {SO FU "*.*", {SO FU TO ".TXT"}},
        {SO "?" TO ".TXT", {SO "\x83\x54" TO ".TXT", SO FU TO ".TXT", SO DO TO ".TXT"}},
        {"?.TXT", {JUU ".TXT", HYOU ".TXT"}},           // ? is one character, 2 bytes or 1
        {"??.TXT", {"AB.TXT", JUU ".TXT", HYOU ".TXT"}},
        {HYOU ".*", {HYOU ".TXT"}},
        {HYOU "DIR\\*.*", {NOU ".TXT", "N.TXT"}},        // a directory with a 5Ch second byte
        {"C:\\" HYOU "DIR\\" NOU ".*", {NOU ".TXT"}},
    };
    for (const Case& c : finds) {
        SCOPED_TRACE(c.pattern);
        std::vector<std::string> got = find_names(c.pattern);
        std::vector<std::string> want = c.names;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// ---- devices -------------------------------------------------------------------------------

TEST_F(DosNames, DeviceNamesAreNeverHostFiles) {
    d.mkdir("SUB");
    const char* devices[] = {"PRN", "prn.txt", "C:\\SUB\\LPT1", "LPT1.DAT", "lpt2", "LPT3.X",
                             "AUX", "aux.log", "COM1", "com2.txt", "C:\\SUB\\COM3.A", "COM4",
                             "CLOCK$", "clock$.x"};
    std::string print_file = d.root() + ".print";
    snprintf(machine().dos.print_file, sizeof machine().dos.print_file, "%s", print_file.c_str());
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", d.root().c_str(), 1);  // no lp: printing goes to the print file
    for (const char* dev : devices) {
        SCOPED_TRACE(dev);
        DosPath p;
        ASSERT_EQ(dos_resolve(dev, p), 0);
        EXPECT_TRUE(p.device);
        int h = dos_create(dev);
        ASSERT_GE(h, 0);
        EXPECT_EQ(dos_write(h, "x", 1), 1);
        dos_close(h);
        h = dos_open(dev, 2);
        ASSERT_GE(h, 0);
        char b[4];
        EXPECT_EQ(dos_read(h, b, sizeof b), 0) << "nothing attached gives no input";
        dos_close(h);
    }
    EXPECT_EQ(host_names(d.root()), (std::set<std::string>{"SUB"}));
    EXPECT_TRUE(host_names(d.host("SUB")).empty());
    // Names that only look like devices are files.
    for (const char* file : {"LPT4", "COM5", "COM0", "PRNX", "LPT", "CLOCK", "AUX1"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(create_write(file, "f"), 0);
        EXPECT_EQ(d.read(file), "f");
    }
    // The standard handles: 3 is AUX (nothing attached), 4 the printer.
    EXPECT_EQ(dos_write(3, "aux", 3), 3);
    EXPECT_EQ(dos_write(4, "std", 3), 3);
    EXPECT_EQ(dos_close(4), 0);
    // PRN and LPT1 printed one x each, handle 4 its text, as pcESC prints:
    // to the print file.
    std::ifstream pf(print_file, std::ios::binary);
    std::stringstream got;
    got << pf.rdbuf();
    EXPECT_EQ(got.str(), "x\nx\nx\nx\nstd\n");
    unlink(print_file.c_str());
    setenv("PATH", path.c_str(), 1);
}

TEST_F(DosNames, PrinterConvertsToUtf8AndHandsTheTextToLp) {
    std::string bin = d.root() + ".bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    std::string got = bin + "/got";
    {
        std::ofstream lp(bin + "/lp");
        lp << "#!/bin/sh\ncat >> '" << got << "'\necho request id is fake-1\n";
    }
    chmod((bin + "/lp").c_str(), 0755);
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    int h = dos_open("PRN", 1);
    ASSERT_GE(h, 0);
    const char text[] = "\x93\xfa\x96\x7b print\r\nsecond\r\n\x1a";
    EXPECT_EQ(dos_write(h, text, sizeof text - 1), (long)sizeof text - 1);
    EXPECT_EQ(dos_close(h), 0);
    setenv("PATH", path.c_str(), 1);
    std::ifstream f(got, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), "日本 print\nsecond\n");
    unlink((bin + "/lp").c_str());
    unlink(got.c_str());
    rmdir(bin.c_str());
}

// The text VRAM's characters, row after row (single-byte codes only).
static std::string screen_chars() {
    std::string s;
    for (int i = 0; i < 80 * 25; i++) s += (char)(peekw(0xA000, (uint16_t)(2 * i)) & 0xFF);
    return s;
}

// A host whose lp refuses (no printer set up: lp says so and fails) keeps
// what a program printed in the print file, which the session keeps and
// names when it ends; with no print file either, the DOS says the print
// failed on the console, as a printer that is not there makes it say.
TEST_F(DosNames, APrintThatLpRefusesIsKeptOrSaid) {
    std::string bin = d.root() + ".bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    {
        std::ofstream lp(bin + "/lp");
        lp << "#!/bin/sh\ncat > /dev/null\necho 'lp: Error - No default destination.'\nexit 1\n";
    }
    chmod((bin + "/lp").c_str(), 0755);
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    std::string print_file = d.root() + ".print";
    snprintf(machine().dos.print_file, sizeof machine().dos.print_file, "%s", print_file.c_str());
    int h = dos_open("PRN", 1);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_write(h, "kept\r\n", 6), 6);
    dos_close(h);
    std::ifstream pf(print_file, std::ios::binary);
    std::stringstream got;
    got << pf.rdbuf();
    EXPECT_EQ(got.str(), "kept\n");
    EXPECT_EQ(screen_chars().find("Write fault"), std::string::npos);

    machine().dos.print_file[0] = 0;  // nowhere to keep it
    h = dos_open("LPT1", 1);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_write(h, "lost\r\n", 6), 6);
    dos_close(h);
    EXPECT_NE(screen_chars().find("Write fault error writing device PRN"), std::string::npos);
    setenv("PATH", path.c_str(), 1);
    unlink(print_file.c_str());
    unlink((bin + "/lp").c_str());
    rmdir(bin.c_str());
}
