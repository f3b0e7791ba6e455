// Host links inside a drive and read-only drives: every DOS call that writes
// (create, truncate, write, delete, rename, attributes, file time, make and
// remove a directory) stays inside its drive's root and off read-only
// drives, failing with 05h "access denied" and changing nothing; reading and
// running through links keeps working.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos_internal.h"
#include "platform/hw.h"
#include "support/dos_call.h"
#include "support/temp_drive.h"

using namespace pc98;
using testsupport::TempDrive;

namespace {

using Str = testsupport::DosStr;

// INT 21h with DS:DX at path (and ES:DI at path2); 0 or the DOS error.
int dos_call(uint8_t ah, const std::string& path, uint8_t al = 0, uint16_t cx = 0,
             const std::string& path2 = "") {
    Regs r = testsupport::path_call(ah, path, path2, al, cx);
    return r.carry() ? r.ax : 0;
}

int create_write(const std::string& path, uint8_t ah = 0x3C) {
    Str a(path);
    Regs r;
    r.ah = ah;
    r.ds = data_seg();
    r.dx = a.off;
    int86(0x21, r);
    if (r.carry()) return r.ax;
    int h = r.ax;
    long n = dos_write(h, "dos", 3);
    dos_close(h);
    return n == 3 ? 0 : (int)-n;
}

int open_write(const std::string& path, int mode) {
    int h = dos_open(path.c_str(), mode);
    if (h < 0) return -h;
    long n = dos_write(h, "dos", 3);
    dos_close(h);
    return n == 3 ? 0 : (int)-n;
}

// Sets the file time on a handle opened for reading (INT 21h AX=5701h).
int set_time_on_read_handle(const std::string& path) {
    int h = dos_open(path.c_str(), 0);
    if (h < 0) return -h;
    Regs r;
    r.ax = 0x5701;
    r.bx = (uint16_t)h;
    r.cx = 0;
    r.dx = (uint16_t)((10 << 9) | (1 << 5) | 1);  // 1990-01-01
    int86(0x21, r);
    dos_close(h);
    return r.carry() ? r.ax : 0;
}

std::string read_dos(const std::string& path) {
    int h = dos_open(path.c_str(), 0);
    if (h < 0) return "<error " + std::to_string(-h) + ">";
    char buf[256];
    long n = dos_read(h, buf, sizeof buf);
    dos_close(h);
    return n < 0 ? "<read error>" : std::string(buf, (size_t)n);
}

std::string temp_dir(const std::string& stem) {
    std::string t = std::string(getenv("TMPDIR") && *getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + stem + "XXXXXX";
    char* made = mkdtemp(t.data());
    char* real = made ? realpath(made, nullptr) : nullptr;
    std::string r = real ? real : "";
    free(real);
    return r;
}

void put(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f << content;
}

// Everything under a host directory: names with contents, modes and times.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> m;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st;
        lstat(e.path().c_str(), &st);
        std::ostringstream s;
        s << std::oct << st.st_mode << ' ' << st.st_mtime << ' ';
        if (S_ISREG(st.st_mode)) {
            std::ifstream f(e.path(), std::ios::binary);
            s << f.rdbuf();
        }
        m[e.path().string()] = s.str();
    }
    return m;
}

// Drive C: holds links of every kind; OUT is a host directory outside it,
// Z: a read-only drive with the program a menu directory links to.
class DosLinks : public ::testing::Test {
protected:
    TempDrive d;
    std::string out, z;

    void SetUp() override {
        out = d.root() + ".out";  // beside the drive, on the same file system
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((out + "/SUB").c_str(), 0755), 0);
        put(out + "/F.TXT", "outside");
        put(out + "/H.TXT", "hard");
        z = temp_dir("dosz");
        put(z + "/PELMO.EXE", "program");
        ASSERT_TRUE(dos_map_drive(25, z.c_str(), true));
        // Some tests age the files so a changed time shows.
        struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        for (const char* f : {"/F.TXT", "/H.TXT"}) utimensat(AT_FDCWD, (out + f).c_str(), old, 0);
        utimensat(AT_FDCWD, (z + "/PELMO.EXE").c_str(), old, 0);

        d.mkdir("MENU");
        d.mkdir("DATA");
        d.write("DATA/REAL.TXT", "inside");
        std::string base = d.root().substr(d.root().rfind('/') + 1);
        struct { std::string target, link; } links[] = {
            {z + "/PELMO.EXE", "MENU/PELMO.EXE"},        // what the launcher makes
            {out, "OUT"},                                // a host directory
            {out + "/F.TXT", "F.TXT"},                   // a host file
            {out + "/NEW.TXT", "NEW.TXT"},               // a host file not there yet
            {"../" + base + ".out/F.TXT", "UP.TXT"},     // relative, climbing out
            {"DATA/REAL.TXT", "IN.TXT"},                 // inside the drive
            {d.root() + "/DATA", "INDIR"},               // inside, by absolute path
            {"OUT", "OUT2"},                             // a link to a link that leaves
        };
        for (auto& l : links) ASSERT_EQ(symlink(l.target.c_str(), d.host(l.link).c_str()), 0) << l.link;
        ASSERT_EQ(::link((out + "/H.TXT").c_str(), d.host("H.TXT").c_str()), 0);
    }
    void TearDown() override {
        dos_unmap_drive(25);
        std::error_code ec;
        std::filesystem::remove_all(out, ec);
        std::filesystem::remove_all(z, ec);
    }
};

}  // namespace

TEST_F(DosLinks, WritesNeverLeaveTheDriveOrReachAReadOnlyDrive) {
    struct Case {
        const char* what;
        std::function<int()> op;
        int err = DOSERR_ACCESS_DENIED;
    } cases[] = {
        {"ECHO x > C:\\MENU\\PELMO.EXE", [] { return create_write("C:\\MENU\\PELMO.EXE"); }},
        {"open PELMO.EXE for writing", [] { return open_write("C:\\MENU\\PELMO.EXE", 1); }},
        {"open PELMO.EXE for both", [] { return open_write("C:\\MENU\\PELMO.EXE", 2); }},
        {"read-only attribute on PELMO.EXE", [] { return dos_call(0x43, "C:\\MENU\\PELMO.EXE", 1, DOSATTR_READONLY); }},
        {"file time through a read handle", [] { return set_time_on_read_handle("C:\\MENU\\PELMO.EXE"); }},
        {"create through a file link", [] { return create_write("C:\\F.TXT"); }},
        {"create through a dangling link", [] { return create_write("C:\\NEW.TXT"); }},
        // The link is a name in the directory: DOS says it exists.
        {"create-new through a dangling link", [] { return create_write("C:\\NEW.TXT", 0x5B); }, DOSERR_FILE_EXISTS},
        {"create through a relative link", [] { return create_write("C:\\UP.TXT"); }},
        {"truncate a hard link", [] { return create_write("C:\\H.TXT"); }},
        {"write a hard link", [] { return open_write("C:\\H.TXT", 2); }},
        {"attribute of a hard link", [] { return dos_call(0x43, "C:\\H.TXT", 1, DOSATTR_READONLY); }},
        {"time of a hard link", [] { return set_time_on_read_handle("C:\\H.TXT"); }},
        {"attribute through a file link", [] { return dos_call(0x43, "C:\\F.TXT", 1, DOSATTR_READONLY); }},
        {"create in a linked directory", [] { return create_write("C:\\OUT\\X.TXT"); }},
        {"create-new in a linked directory", [] { return create_write("C:\\OUT\\X.TXT", 0x5B); }},
        {"create through a link to a link", [] { return create_write("C:\\OUT2\\X.TXT"); }},
        {"truncate in a linked directory", [] { return create_write("C:\\OUT\\F.TXT"); }},
        {"write in a linked directory", [] { return open_write("C:\\OUT\\F.TXT", 1); }},
        {"delete in a linked directory", [] { return dos_call(0x41, "C:\\OUT\\F.TXT"); }},
        {"rename out of a linked directory", [] { return dos_call(0x56, "C:\\OUT\\F.TXT", 0, 0, "C:\\G.TXT"); }},
        {"rename into a linked directory", [] { return dos_call(0x56, "C:\\DATA\\REAL.TXT", 0, 0, "C:\\OUT\\R.TXT"); }},
        {"rename inside a linked directory", [] { return dos_call(0x56, "C:\\OUT\\F.TXT", 0, 0, "C:\\OUT\\G.TXT"); }},
        {"make a directory in a linked one", [] { return dos_call(0x39, "C:\\OUT\\D"); }},
        {"remove a directory in a linked one", [] { return dos_call(0x3A, "C:\\OUT\\SUB"); }},
        {"create on Z:", [] { return create_write("Z:\\NEW.TXT"); }},
        {"write on Z:", [] { return open_write("Z:\\PELMO.EXE", 1); }},
        {"truncate on Z:", [] { return create_write("Z:\\PELMO.EXE"); }},
        {"delete on Z:", [] { return dos_call(0x41, "Z:\\PELMO.EXE"); }},
        {"rename on Z:", [] { return dos_call(0x56, "Z:\\PELMO.EXE", 0, 0, "Z:\\P.EXE"); }},
        {"attribute on Z:", [] { return dos_call(0x43, "Z:\\PELMO.EXE", 1, DOSATTR_READONLY); }},
        {"time on Z:", [] { return set_time_on_read_handle("Z:\\PELMO.EXE"); }},
        {"make a directory on Z:", [] { return dos_call(0x39, "Z:\\D"); }},
    };
    auto before_out = snapshot(out), before_z = snapshot(z);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.op(), c.err);
        EXPECT_EQ(snapshot(out), before_out) << "the host directory outside changed";
        EXPECT_EQ(snapshot(z), before_z) << "the read-only drive changed";
    }
}

TEST_F(DosLinks, ACurrentDirectoryThroughALinkIsReadOnly) {
    auto before = snapshot(out);
    ASSERT_EQ(dos_chdir("C:\\OUT"), 0) << "reading through the link is allowed";
    EXPECT_EQ(read_dos("F.TXT"), "outside");
    EXPECT_EQ(create_write("X.TXT"), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(dos_call(0x39, "NEWDIR"), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(dos_call(0x41, "F.TXT"), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(snapshot(out), before);
}

TEST_F(DosLinks, ReadingAndLinksInsideTheDriveKeepWorking) {
    auto before = snapshot(out);
    // Reading follows every link, as running the menu's PELMO.EXE needs.
    EXPECT_EQ(read_dos("C:\\MENU\\PELMO.EXE"), "program");
    EXPECT_EQ(read_dos("C:\\OUT\\F.TXT"), "outside");
    EXPECT_EQ(read_dos("C:\\H.TXT"), "hard");
    EXPECT_EQ(read_dos("Z:\\PELMO.EXE"), "program");
    std::vector<DosFindEntry> found;
    ASSERT_EQ(dos_find("C:\\OUT\\*.TXT", 0, found), 0);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_STREQ(found[0].name, "F.TXT");
    // Writes through links that stay inside the drive reach their target.
    EXPECT_EQ(create_write("C:\\IN.TXT"), 0);
    EXPECT_EQ(d.read("DATA/REAL.TXT"), "dos");
    EXPECT_EQ(create_write("C:\\INDIR\\NEW.TXT"), 0);
    EXPECT_EQ(d.read("DATA/NEW.TXT"), "dos");
    EXPECT_EQ(dos_call(0x56, "C:\\INDIR\\NEW.TXT", 0, 0, "C:\\INDIR\\OLD.TXT"), 0);
    EXPECT_EQ(d.read("DATA/OLD.TXT"), "dos");
    EXPECT_EQ(dos_call(0x43, "C:\\IN.TXT", 1, DOSATTR_READONLY), 0);
    EXPECT_EQ(set_time_on_read_handle("C:\\DATA\\OLD.TXT"), 0);
    // Deleting a link removes the link, never what it points at.
    EXPECT_EQ(dos_call(0x41, "C:\\F.TXT"), 0);
    struct stat st;
    EXPECT_NE(lstat(d.host("F.TXT").c_str(), &st), 0);
    EXPECT_EQ(snapshot(out), before);
}

// The host path a host program gets to write a DOS file in the DOS's stead
// (the editor): only where a DOS write may go, every link resolved.
TEST_F(DosLinks, AHostWriterGetsOnlyWhatADosWriteMayReach) {
    auto before_out = snapshot(out), before_z = snapshot(z);
    struct { const char* path; std::string host; int err; } cases[] = {
        {"C:\\IN.TXT", d.root() + "/DATA/REAL.TXT", 0},         // a link inside: its target
        {"C:\\INDIR\\REAL.TXT", d.root() + "/DATA/REAL.TXT", 0},
        {"C:\\DATA\\NEW.TXT", d.root() + "/DATA/NEW.TXT", 0},   // a new file: where it would be
        {"C:\\MENU\\PELMO.EXE", "", DOSERR_ACCESS_DENIED},      // to Z:
        {"C:\\F.TXT", "", DOSERR_ACCESS_DENIED},                  // a host file outside
        {"C:\\NEW.TXT", "", DOSERR_ACCESS_DENIED},                // a dangling link outside
        {"C:\\UP.TXT", "", DOSERR_ACCESS_DENIED},
        {"C:\\OUT\\F.TXT", "", DOSERR_ACCESS_DENIED},
        {"C:\\OUT2\\X.TXT", "", DOSERR_ACCESS_DENIED},
        {"C:\\H.TXT", "", DOSERR_ACCESS_DENIED},                  // another hard link
        {"Z:\\PELMO.EXE", "", DOSERR_ACCESS_DENIED},
        {"Z:\\NEW.TXT", "", DOSERR_ACCESS_DENIED},
        {"C:\\DATA", "", DOSERR_ACCESS_DENIED},                   // a directory
        {"C:\\PRN", "", DOSERR_ACCESS_DENIED},                    // a device
        {"C:\\NONE\\X.TXT", "", DOSERR_PATH_NOT_FOUND},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        uint16_t err = 0xFFFF;
        EXPECT_EQ(dos_write_host_path(c.path, err), c.host);
        EXPECT_EQ(err, c.err);
    }
    struct stat st;
    EXPECT_NE(lstat(d.host("DATA/NEW.TXT").c_str(), &st), 0) << "nothing is made";
    EXPECT_EQ(d.read("DATA/REAL.TXT"), "inside");
    EXPECT_EQ(snapshot(out), before_out);
    EXPECT_EQ(snapshot(z), before_z);
}

// A directory of the path swapped for a link to the outside between the
// resolution and the write: the write checks again at use, and once the
// check has pinned the directory, a swap after it cannot move the write.
TEST_F(DosLinks, ADirectorySwappedForALinkAfterTheCheckLeadsNowhere) {
    auto before = snapshot(out);
    d.mkdir("WORK");
    DosPath p;
    ASSERT_EQ(dos_resolve("C:\\WORK\\NEW.TXT", p), 0);
    ASSERT_EQ(::rename(d.host("WORK").c_str(), d.host("MOVED").c_str()), 0);
    ASSERT_EQ(symlink(out.c_str(), d.host("WORK").c_str()), 0);
    int fd = -1;
    EXPECT_EQ(write_open(p, O_RDWR, WRITE_TRUNCATE, fd), DOSERR_ACCESS_DENIED) << "swapped before the check";
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(snapshot(out), before);

    ASSERT_EQ(unlink(d.host("WORK").c_str()), 0);
    ASSERT_EQ(::rename(d.host("MOVED").c_str(), d.host("WORK").c_str()), 0);
    WriteTarget t;
    ASSERT_EQ(write_target(p, true, t), 0);
    ASSERT_EQ(::rename(d.host("WORK").c_str(), d.host("MOVED").c_str()), 0);
    ASSERT_EQ(symlink(out.c_str(), d.host("WORK").c_str()), 0);
    fd = openat(t.dir, t.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(d.exists("MOVED/NEW.TXT")) << "the write stays in the directory that was checked";
    EXPECT_EQ(snapshot(out), before);
}

// A DOS has only files and directories. A host entry that is neither (a
// pipe, a device reached through a link) is not listed by find, and opening
// it to read fails as for a missing file: a pipe would wait for a writer
// and a device like /dev/zero reads for ever, and either hangs the session.
TEST_F(DosLinks, AnEntryThatIsNoFileIsNeverOpenedToRead) {
    ASSERT_EQ(mkfifo(d.host("PIPE.TXT").c_str(), 0644), 0);
    // A writer holds the pipe open and writes before every read, so an
    // open or a read that reaches it returns.
    int writer = ::open(d.host("PIPE.TXT").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(symlink("/dev/zero", d.host("ZERO.TXT").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", d.host("NULL.TXT").c_str()), 0);
    for (const char* path : {"C:\\PIPE.TXT", "C:\\pipe.txt", "C:\\ZERO.TXT", "C:\\NULL.TXT"}) {
        SCOPED_TRACE(path);
        std::string piped(256, 'p');  // as much as read_dos asks for
        ASSERT_EQ(::write(writer, piped.data(), piped.size()), (ssize_t)piped.size());
        EXPECT_EQ(read_dos(path), "<error 2>");
        uint16_t err = 0;
        int fd = dos_host_fd(path, 0, err);
        EXPECT_EQ(fd, -1);
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(err, DOSERR_FILE_NOT_FOUND);
    }
    std::vector<DosFindEntry> found;
    EXPECT_EQ(dos_find("C:\\*.TXT", 0, found), 0);
    for (auto& f : found) EXPECT_STRNE(f.name, "PIPE.TXT");
    ::close(writer);
}
