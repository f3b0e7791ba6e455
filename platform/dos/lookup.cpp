// Name lookups in host directories. DOS names are case-insensitive, host names
// are not, so finding C:\MENU\NAME6.DAT may mean reading a whole directory.
// Each process remembers the directories it has read: the upper-case name of
// every 8.3 entry and the host name it stands for, keyed by the directory's
// device and inode and checked against its change times (mtime and ctime) on
// every lookup. Any entry created, renamed or deleted in the directory, by
// this process, another DOS program or a host program, moves those times, so
// a remembered directory is either still right or read again.
//
// The times have a granularity: two changes within one tick of the clock that
// stamps them leave the same times. So a directory read is trusted next time
// only when its times were already older than the read by more than that
// granularity: a change after the read then stamps a time that differs. A
// directory changed just before it was read is read again (the old cost) until
// it has been still for a moment.
#include "dos/lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <unordered_map>

#include "dos/dos_internal.h"

namespace pc98 {
namespace {

struct Remembered {
    struct timespec mtime = {}, ctime = {};
    bool trusted = false;
    uint64_t used = 0;                                 // for evicting the least recently used
    std::unordered_map<std::string, std::string> names; // DOS name -> host name
};

struct DirKey {
    dev_t dev;
    ino_t ino;
    bool operator==(const DirKey& o) const { return dev == o.dev && ino == o.ino; }
};
struct DirKeyHash {
    size_t operator()(const DirKey& k) const { return std::hash<uint64_t>()((uint64_t)k.ino * 31 + (uint64_t)k.dev); }
};

constexpr size_t MAX_DIRS = 64;           // directories remembered at once
constexpr size_t MAX_NAMES = 65536;       // a bigger directory is read every time

std::unordered_map<DirKey, Remembered, DirKeyHash> g_dirs;
uint64_t g_use = 0;
DirLookupCounts g_counts;

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int64_t ns_of(const struct timespec& t) { return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec; }

// True when a time stamped at t is older than `now` by more than the stamps'
// granularity. Filesystems that keep only whole seconds (their stamps have no
// nanoseconds) may be two seconds coarse; the others are taken as finer than
// 10 ms.
bool settled_before(const struct timespec& t, const struct timespec& now) {
    int64_t grain = t.tv_nsec == 0 ? 2000000000LL : 10000000LL;
    return ns_of(t) + grain < ns_of(now);
}

void evict_one() {
    auto oldest = g_dirs.begin();
    for (auto it = g_dirs.begin(); it != g_dirs.end(); ++it)
        if (it->second.used < oldest->second.used) oldest = it;
    g_dirs.erase(oldest);
}

// Reads the directory into r; false when it cannot be opened. The entries
// come straight from getdents64 into one buffer (opendir would add a stat
// of the directory for its buffer's size).
bool scan(const std::string& dir, Remembered& r) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    g_counts.scans++;
    r.names.clear();
    alignas(8) char buf[32768];
    for (;;) {
        ssize_t n = getdents64(fd, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const struct dirent64* e = (const struct dirent64*)(buf + at);
            at += e->d_reclen;
            std::string name = e->d_name;
            std::string up;
            if (name == "." || name == ".." || !dos_name_of_host(name, up)) continue;
            // The first entry the directory gives for a DOS name, unless one
            // is spelled exactly as a new entry of that name would be.
            auto it = r.names.find(up);
            if (it == r.names.end()) r.names.emplace(std::move(up), std::move(name));
            else if (name == host_name_of_dos(it->first)) it->second = name;
        }
    }
    close(fd);
    return true;
}

bool answer(const Remembered& r, const std::string& want, std::string& found) {
    auto it = r.names.find(want);
    if (it == r.names.end()) return false;
    found = it->second;
    return true;
}

}  // namespace

bool dir_lookup(const std::string& dir, const std::string& want, std::string& found) {
    return dir_lookup(dir, want, found, nullptr, false);
}

bool dir_lookup(const std::string& dir, const std::string& want, std::string& found, const struct stat* dir_st,
                bool skip_spelled) {
    // The clock that stamps file times, read before the directory's times.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    struct stat st;
    if (dir_st) st = *dir_st;
    else if (stat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return false;
    DirKey key{st.st_dev, st.st_ino};
    auto it = g_dirs.find(key);
    if (it != g_dirs.end() && it->second.trusted && same_time(it->second.mtime, st.st_mtim) &&
        same_time(it->second.ctime, st.st_ctim)) {
        it->second.used = ++g_use;
        g_counts.remembered++;
        return answer(it->second, want, found);
    }
    // Not remembered (or changed): the name as DOS spells it needs no scan.
    if (!skip_spelled && dos_83_name(want)) {
        struct stat e;
        std::string spelled = host_name_of_dos(want);
        if (fstatat(AT_FDCWD, (dir + "/" + spelled).c_str(), &e, AT_SYMLINK_NOFOLLOW) == 0) {
            found = spelled;
            return true;
        }
    }
    Remembered fresh;
    if (!scan(dir, fresh)) return false;
    bool ok = answer(fresh, want, found);
    if (fresh.names.size() <= MAX_NAMES) {
        fresh.mtime = st.st_mtim;
        fresh.ctime = st.st_ctim;
        fresh.trusted = settled_before(st.st_mtim, now) && settled_before(st.st_ctim, now);
        fresh.used = ++g_use;
        if (it != g_dirs.end()) {
            it->second = std::move(fresh);
        } else {
            if (g_dirs.size() >= MAX_DIRS) evict_one();
            g_dirs.emplace(key, std::move(fresh));
        }
    } else if (it != g_dirs.end()) {
        g_dirs.erase(it);
    }
    return ok;
}

void dir_cache_clear() {
    g_dirs.clear();
    g_counts = DirLookupCounts();
}

DirLookupCounts dir_lookup_counts() { return g_counts; }

}  // namespace pc98
