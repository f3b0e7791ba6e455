// `pc98 demo`: the demo drive laid out in the user's data directory and
// started. The drive (demo/ of the source tree) is copied file by file; a
// file the user has changed is never overwritten, one the user has not
// touched follows the demo's newer version (a manifest remembers what was
// copied). The menu directory gets its PELMO.EXE as a link to the built one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/launcher.h"
#include "launcher/layout.h"

namespace pc98 {
namespace {

bool is_dir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// FNV-1a over the file's bytes; 0 when it cannot be read.
uint64_t file_hash(const std::string& p) {
    int fd = open(p.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    uint64_t h = 0xcbf29ce484222325ull;
    unsigned char buf[8192];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; i++) h = (h ^ buf[i]) * 0x100000001b3ull;
    close(fd);
    return h | 1;
}

bool copy_file(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY);
    if (in < 0) return false;
    struct stat st;
    fstat(in, &st);
    std::string tmp = to + ".pc98-new";
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, (st.st_mode & 0777) | 0600);
    if (out < 0) { close(in); return false; }
    char buf[8192];
    ssize_t n;
    bool ok = true;
    while ((n = read(in, buf, sizeof buf)) > 0)
        if (write(out, buf, (size_t)n) != n) { ok = false; break; }
    close(in);
    ok = close(out) == 0 && ok && n == 0;
    if (ok) ok = rename(tmp.c_str(), to.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

using Manifest = std::map<std::string, uint64_t>;  // relative path -> hash of the copied file

Manifest manifest_read(const std::string& path) {
    Manifest m;
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return m;
    char line[4200];
    while (fgets(line, sizeof line, f)) {
        char* sp = strchr(line, ' ');
        if (!sp) continue;
        *sp = 0;
        std::string rel = sp + 1;
        while (!rel.empty() && (rel.back() == '\n' || rel.back() == '\r')) rel.pop_back();
        m[rel] = strtoull(line, nullptr, 16);
    }
    fclose(f);
    return m;
}

void manifest_write(const std::string& path, const Manifest& m) {
    std::string tmp = path + ".new";
    FILE* f = fopen(tmp.c_str(), "w");
    if (!f) return;
    for (auto& e : m) fprintf(f, "%016llx %s\n", (unsigned long long)e.second, e.first.c_str());
    if (fclose(f) == 0) rename(tmp.c_str(), path.c_str());
    else unlink(tmp.c_str());
}

// Copies the tree src into dst: new files are copied; a file the user has
// not changed since it was copied is brought up to date; anything else stays.
bool sync_tree(const std::string& src, const std::string& dst, const std::string& rel, Manifest& man) {
    DIR* d = opendir((src + rel).c_str());
    if (!d) return false;
    bool ok = make_dirs(dst + rel);
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;  // .keep and the like
        std::string r = rel + "/" + e->d_name;
        std::string s = src + r, t = dst + r;
        if (is_dir(s)) { ok = sync_tree(src, dst, r, man) && ok; continue; }
        uint64_t hs = file_hash(s);
        if (!exists(t)) {
            if (copy_file(s, t)) man[r] = hs;
            else ok = false;
            continue;
        }
        auto it = man.find(r);
        if (it == man.end() || it->second == hs) continue;  // the user's own file, or unchanged demo
        if (file_hash(t) == it->second) {                   // untouched copy of an older demo
            if (copy_file(s, t)) man[r] = hs;
            else ok = false;
        }
    }
    closedir(d);
    return ok;
}


}  // namespace

std::string data_dir() {
    const char* x = getenv("XDG_DATA_HOME");
    if (x && *x == '/') return std::string(x) + "/pc98menu";
    const char* h = getenv("HOME");
    return std::string(h && *h ? h : ".") + "/.local/share/pc98menu";
}

bool make_dirs(const std::string& path) {
    for (size_t p = 1; p <= path.size(); p++) {
        if (p == path.size() || path[p] == '/') {
            std::string part = path.substr(0, p);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return is_dir(path);
}

std::string self_dir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    char* slash = strrchr(buf, '/');
    if (slash) *slash = 0;
    return buf;
}

bool demo_prepare(Options& o, const std::string& dos_dir) {
    if (o.has_line) { fprintf(stderr, "pc98: pc98 demo takes no command line\n"); return false; }
    std::string src = layout().demo;
    if (src.empty()) { fprintf(stderr, "pc98: the demo drive (demo/) is not there\n"); return false; }
    std::string data = data_dir(), drive = data + "/C";
    if (!make_dirs(drive)) {
        fprintf(stderr, "pc98: cannot create %s: %s\n", drive.c_str(), strerror(errno));
        return false;
    }
    Manifest man = manifest_read(data + "/demo.manifest");
    bool ok = sync_tree(src, drive, "", man);
    manifest_write(data + "/demo.manifest", man);
    if (!ok) fprintf(stderr, "pc98: some demo files could not be copied to %s\n", drive.c_str());
    make_dirs(drive + "/TMP");

    // The menu directory holds its own PELMO.EXE, as installed on the
    // machine: a link to the built program. A real file there is the user's.
    make_dirs(drive + "/MENU");
    bool have_pelmo = access((dos_dir + "/PELMO.EXE").c_str(), X_OK) == 0;
    if (have_pelmo) menu_link_program(drive, dos_dir, true);

    if (have_pelmo) {
        menu_session(o, drive);
    } else {
        bool c_given = false;
        for (auto& d : o.drives) c_given |= d.first == 'C';
        if (!c_given) o.drives.insert(o.drives.begin(), {'C', drive});
        fprintf(stderr, "pc98: PELMO.EXE is not built yet; starting the prompt on the demo drive\n");
    }
    o.menu_dir = drive;
    return true;
}

}  // namespace pc98
