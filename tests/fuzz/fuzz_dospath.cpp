// DOS path resolution and the calls that write, under properties rather than
// only crashes. Each line of the input is one call: its first byte picks the
// call, the rest is the DOS path (a byte 01h separates the second path of a
// rename). Drive C: holds links out of the drive (to a host directory, to a
// host file, climbing with ".."), a link that stays inside, and Z: is
// mapped read-only. After every call:
//   - a path that resolves lies inside its drive's root;
//   - nothing outside drive C: and nothing on Z: has changed;
//   - a file that was created round-trips whole: its host name is the last
//     component of its canonical DOS path byte for byte, find-first finds it
//     by that name, and opening that name reads back what was written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "platform/hw.h"
#include "support/temp_drive.h"

using namespace pc98;

namespace {

[[noreturn]] void broken(const char* what, const std::string& path) {
    std::fprintf(stderr, "property broken: %s (path %zu bytes:", what, path.size());
    for (size_t i = 0; i < path.size() && i < 200; i++) std::fprintf(stderr, " %02x", (uint8_t)path[i]);
    std::fprintf(stderr, ")\n");
    std::abort();
}

struct Fixture {
    testsupport::TempDrive* drive;
    std::string root, out, z;
};

void put(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f << content;
}

Fixture& fixture() {
    static Fixture* fx = [] {
        auto* f = new Fixture;
        f->drive = new testsupport::TempDrive();
        f->root = f->drive->root();
        f->out = f->root + ".out";
        f->z = f->root + ".z";
        mkdir(f->out.c_str(), 0755);
        mkdir(f->z.c_str(), 0755);
        put(f->out + "/F.TXT", "outside");
        put(f->z + "/PELMO.EXE", "program");
        dos_map_drive(25, f->z.c_str(), true);
        return f;
    }();
    return *fx;
}

// Names, modes, times and contents under a host directory.
std::string snapshot(const std::string& dir) {
    std::ostringstream s;
    std::map<std::string, std::string> m;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st;
        lstat(e.path().c_str(), &st);
        std::ostringstream v;
        v << st.st_mode << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << ' ' << st.st_size;
        m[e.path().string()] = v.str();
    }
    for (auto& [k, v] : m) s << k << '=' << v << '\n';
    std::ifstream f(dir + "/F.TXT", std::ios::binary);
    s << f.rdbuf();
    return s.str();
}

// Empties drive C:, makes its links afresh (a call may have renamed or
// deleted them) and goes back to its root.
void reset_drive() {
    Fixture& f = fixture();
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(f.root)) std::filesystem::remove_all(e.path(), ec);
    const std::string& r = f.root;
    mkdir((r + "/DATA").c_str(), 0755);
    std::string base = r.substr(r.rfind('/') + 1);
    symlink(f.out.c_str(), (r + "/OUT").c_str());
    symlink((f.out + "/F.TXT").c_str(), (r + "/F.TXT").c_str());
    symlink(("../" + base + ".out").c_str(), (r + "/UP").c_str());
    symlink((f.z + "/PELMO.EXE").c_str(), (r + "/PELMO.EXE").c_str());
    symlink("DATA", (r + "/IN").c_str());
    link((f.out + "/F.TXT").c_str(), (r + "/HARD.TXT").c_str());
    dos_set_current_drive(2);
    dos_chdir("C:\\");
}

std::string last_component(const std::string& dos) {
    size_t s = dos_last_sep(dos);
    return s == std::string::npos ? dos : dos.substr(s + 1);
}

void check_resolve(const std::string& path) {
    DosPath p;
    if (dos_resolve(path.c_str(), p) != 0 || p.device) return;
    std::string root = dos_drive_root(p.drive);
    if (p.host != root && p.host.compare(0, root.size() + 1, root + "/") != 0) broken("resolved outside the root", path);
    if (p.dos.size() < 3 || p.dos[1] != ':' || p.dos[2] != '\\') broken("canonical path malformed", path);
}

// The last component of a DOS path as the user wrote it, in upper case: a
// lead byte (81h-9Fh, E0h-FCh) and the byte after it are one character,
// never a separator and never upper-cased. "" when it is "." or "..", or
// longer than 8.3 (DOS would cut it).
std::string written_name(const std::string& path) {
    std::string comp;
    for (size_t i = path.size() >= 2 && path[1] == ':' ? 2 : 0; i < path.size(); i++) {
        uint8_t c = (uint8_t)path[i];
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < path.size()) {
            comp += path.substr(i++, 2);
        } else if (c == '\\' || c == '/') {
            comp.clear();
        } else {
            comp += (char)(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
    }
    size_t dot = comp.find('.');
    size_t base = dot == std::string::npos ? comp.size() : dot;
    size_t ext = dot == std::string::npos ? 0 : comp.size() - dot - 1;
    if (comp == "." || comp == ".." || base == 0 || base > 8 || ext > 3 || (dot != std::string::npos && ext == 0))
        return "";
    return comp;
}

// Creates the file and checks that its name round-trips whole.
void create_round_trip(const std::string& path) {
    DosPath before;
    if (dos_resolve(path.c_str(), before) != 0 || before.device || before.exists) {
        int h = dos_create(path.c_str());
        if (h >= 0) dos_close(h);
        return;
    }
    int h = dos_create(path.c_str());
    if (h < 0) return;
    const std::string data = "round trip";
    dos_write(h, data.data(), data.size());
    dos_close(h);
    DosPath p;
    if (dos_resolve(path.c_str(), p) != 0 || !p.exists) broken("created file not found again", path);
    std::string name = last_component(p.dos);
    std::string wrote = written_name(path);
    if (!wrote.empty() && wrote != name) broken("the name was not kept whole", path);
    struct stat st;
    if (lstat(p.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;  // reached through an inside link
    std::string seen;
    if (!dos_name_of_host(p.host.substr(p.host.rfind('/') + 1), seen) || seen != name)
        broken("DOS does not see the host entry under the name it made", path);
    std::vector<DosFindEntry> found;
    if (dos_find(p.dos.c_str(), 0, found) != 0 || found.size() != 1 || name != found[0].name)
        broken("find-first does not return the name", path);
    h = dos_open(p.dos.c_str(), 0);
    if (h < 0) broken("the canonical name does not open", path);
    char buf[32];
    long n = dos_read(h, buf, sizeof buf);
    dos_close(h);
    if (n != (long)data.size() || std::string(buf, (size_t)n) != data) broken("read back differs", path);
}

int int21_path(uint8_t ah, const std::string& a, uint8_t al = 0, uint16_t cx = 0, const std::string& b = "") {
    // INT 21h reads at most 260 bytes of a name, as from a program's buffer.
    std::string sa = a.substr(0, 1000), sb = b.substr(0, 1000);
    uint16_t oa = near_alloc((uint16_t)(sa.size() + 1)), ob = near_alloc((uint16_t)(sb.size() + 1));
    if (!oa || !ob) return -1;
    far_write(data_seg(), oa, sa.c_str(), sa.size() + 1);
    far_write(data_seg(), ob, sb.c_str(), sb.size() + 1);
    Regs r;
    r.ah = ah;
    r.al = al;
    r.cx = cx;
    r.ds = r.es = data_seg();
    r.dx = oa;
    r.di = ob;
    int86(0x21, r);
    near_free(ob);
    near_free(oa);
    return r.carry() ? r.ax : 0;
}

void run_line(uint8_t op, const std::string& path) {
    size_t sep = path.find('\x01');
    std::string a = path.substr(0, sep), b = sep == std::string::npos ? "" : path.substr(sep + 1);
    a = a.substr(0, a.find('\0'));  // a DOS name ends at its NUL
    b = b.substr(0, b.find('\0'));
    check_resolve(a);
    switch ((uint8_t)(op - '0') % 10) {  // "0" to "9" in a readable input
    case 0: create_round_trip(a); break;
    case 1: { int h = dos_open(a.c_str(), 2); if (h >= 0) { dos_write(h, "w", 1); dos_close(h); } break; }
    case 2: int21_path(0x41, a); break;                            // delete
    case 3: int21_path(0x56, a, 0, 0, b); check_resolve(b); break; // rename
    case 4: int21_path(0x39, a); break;                            // make directory
    case 5: int21_path(0x3A, a); break;                            // remove directory
    case 6: int21_path(0x43, a, 1, DOSATTR_READONLY); int21_path(0x43, a, 1, 0); break;
    case 7: dos_chdir(a.c_str()); check_resolve("."); break;
    case 8: { std::vector<DosFindEntry> v; dos_find(a.c_str(), DOSATTR_DIR, v); break; }
    case 9: int21_path(0x5B, a); break;                            // create new
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    static const std::string out0 = snapshot(f.out), z0 = snapshot(f.z);
    reset_drive();
    std::string in((const char*)data, size);
    size_t pos = 0;
    for (int lines = 0; pos < in.size() && lines < 64; lines++) {
        size_t nl = in.find('\n', pos);
        if (nl == std::string::npos) nl = in.size();
        std::string line = in.substr(pos, nl - pos);
        pos = nl + 1;
        if (line.empty()) continue;
        run_line((uint8_t)line[0], line.substr(1));
        if (snapshot(f.out) != out0) broken("the host directory outside the drive changed", line);
        if (snapshot(f.z) != z0) broken("the read-only drive changed", line);
    }
    return 0;
}
