// Name lookups in host directories. DOS names are case-insensitive, host names
// are not, so finding C:\MENU\NAME6.DAT may mean reading a whole directory.
// Each process remembers the directories it has read: the upper-case name of
// every 8.3 entry and the host name it stands for, keyed by the directory's
// device and inode (from a stat of its path at every lookup, so a directory
// replaced, moved away or mounted over under the same path is another
// directory).
//
// A remembered directory is kept exact by watching it (inotify): the watch is
// set on the very directory that is then read, before the read, and every
// entry made, removed or renamed in it afterwards, by this process, another
// DOS program or a host program, comes as an event that each lookup applies
// by name before it answers (one read of the events, which finds nothing
// most of the time). Applying an event that came before the read to what the
// read found changes nothing: the last event for a name says what the read
// saw. Whatever the events cannot say for sure (a lost event, the watch gone,
// a name that DOS sees twice in the directory) has the directory read again.
// Only directories on file systems whose every change passes through this
// machine's kernel are watched (a network file system's other clients make
// no events).
//
// Without a watch (no inotify to be had, another kind of file system) a
// remembered directory is checked against its change times (mtime and ctime)
// on every lookup: any entry created, renamed or deleted moves them. They have
// a granularity, though: two changes within one tick of the clock that
// stamps them leave the same times. So such a directory is trusted next time
// only when its times were already older than the read by more than that
// granularity; one changed just before it was read is read again until it
// has been still for a moment.
//
// Closing an instance that holds watches waits for the kernel to retire
// them (a millisecond or more, at the end of the program that holds it). So
// the instance outlives the programs that use it: a DOS program hands its
// instance to the program it starts (PC98_DOS_WATCH), which uses it while
// its parent waits, and the parent forgets what it had watched when the
// child is done (the child read the events). Only the first DOS program of
// a session (the interpreter) pays that wait, once, at its end. A program
// that watches nothing yet sets its first watch only on a directory that it
// sees changing and that has cost more to read again and again than the
// wait would (g_watch_after): a program whose directories keep
// still, or are small, pays nothing at its end.
#include "dos/lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "dos/dos_internal.h"

namespace pc98 {
namespace {

struct Remembered {
    struct timespec mtime = {}, ctime = {};
    bool trusted = false;
    int wd = -1;                                        // its watch, when watched
    size_t last_read = 0, spent = 0;                    // entries of the last read, of all reads since first seen
    uint64_t used = 0;                                  // for evicting the least recently used
    std::unordered_map<std::string, std::string> names; // DOS name -> host name
    std::unordered_set<std::string> twice;              // DOS names with more than one host entry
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
constexpr uint32_t WATCH_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                  IN_MOVE_SELF | IN_UNMOUNT | IN_ONLYDIR;

std::unordered_map<DirKey, Remembered, DirKeyHash> g_dirs;
std::unordered_map<int, DirKey> g_watched;  // watch -> directory
uint64_t g_use = 0;
DirLookupCounts g_counts;

// ---- the watch instance ---------------------------------------------------------------
int g_ifd = -1;           // -1 not yet looked for
bool g_ifd_tried = false; // looked for (and none to be had when g_ifd < 0)
bool g_ifd_handed = false;// handed down by the parent, which holds it too
bool g_watch_allowed = true;
// Entries read from one directory that keeps changing before it is worth a
// watch (DIR_WATCH_AFTER_ENTRIES): reading an entry costs about half a microsecond, the first watch a
// wait of the kernel at the end (1-20 ms, see above). Directories of a few
// entries, however often they change, are read again instead; a directory
// of thousands is watched at its second read.
size_t g_watch_after = DIR_WATCH_AFTER_ENTRIES;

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

void forget(std::unordered_map<DirKey, Remembered, DirKeyHash>::iterator it) {
    if (it->second.wd >= 0) {
        g_watched.erase(it->second.wd);
        if (g_ifd >= 0) inotify_rm_watch(g_ifd, it->second.wd);
    }
    g_dirs.erase(it);
}

// Drops what events cannot keep exact: read again at its next lookup (its
// watch stays).
void unsure(const DirKey& k) {
    auto it = g_dirs.find(k);
    if (it != g_dirs.end()) it->second.trusted = false, it->second.names.clear(), it->second.twice.clear();
}

void evict_one() {
    auto oldest = g_dirs.begin();
    for (auto it = g_dirs.begin(); it != g_dirs.end(); ++it)
        if (it->second.used < oldest->second.used) oldest = it;
    forget(oldest);
}

// The instance handed down by the parent (PC98_DOS_WATCH=fd:parent's pid),
// when it is one: a value left in the environment of a program that the
// parent did not start itself names another process, or no instance.
int inherited_instance() {
    const char* v = getenv("PC98_DOS_WATCH");
    if (!v) return -1;
    char* end = nullptr;
    long fd = strtol(v, &end, 10);
    if (!end || *end != ':' || fd < 0 || fd > 1 << 20) return -1;
    long ppid = strtol(end + 1, &end, 10);
    if (!end || *end != 0 || ppid != (long)getppid()) return -1;
    char link[64], self[32];
    snprintf(self, sizeof self, "/proc/self/fd/%ld", fd);
    ssize_t n = readlink(self, link, sizeof link - 1);
    if (n <= 0) return -1;
    link[n] = 0;
    if (strcmp(link, "anon_inode:inotify") != 0) return -1;
    fcntl((int)fd, F_SETFD, FD_CLOEXEC);  // for this program alone, not for what it runs on the host
    return (int)fd;
}

void discard_events() {
    alignas(inotify_event) char buf[8192];
    while (read(g_ifd, buf, sizeof buf) > 0) {}
}

int instance() {
    if (g_ifd_tried) return g_ifd;
    g_ifd_tried = true;
    g_ifd = inherited_instance();
    if (g_ifd >= 0) {
        g_ifd_handed = true;
        discard_events();  // what the parent and the programs before saw
        return g_ifd;
    }
    g_ifd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);  // none to be had (the user's limit): the times serve
    return g_ifd;
}

// File systems on which every change to a directory passes through this
// kernel (and so makes an event); the answer kept per device.
bool local_fs(int fd, dev_t dev) {
    static std::unordered_map<dev_t, bool> known;
    auto it = known.find(dev);
    if (it != known.end()) return it->second;
    struct statfs sf;
    bool local = false;
    if (fstatfs(fd, &sf) == 0) {
        switch ((unsigned long)sf.f_type) {
        case 0xEF53:       // ext2, ext3, ext4
        case 0x01021994:   // tmpfs
        case 0x858458F6:   // ramfs
        case 0x58465342:   // xfs
        case 0x9123683E:   // btrfs
        case 0xF2F52010:   // f2fs
            local = true;
            break;
        default:
            break;
        }
    }
    known.emplace(dev, local);
    return local;
}

// One event applied to the directory it names.
void apply(const inotify_event& e) {
    if (e.mask & IN_Q_OVERFLOW) {  // events were lost: every watched directory is read again
        for (auto& d : g_dirs)
            if (d.second.wd >= 0) unsure(d.first);
        return;
    }
    auto w = g_watched.find(e.wd);
    if (w == g_watched.end()) return;  // a watch forgotten (or a parent's)
    DirKey key = w->second;
    auto it = g_dirs.find(key);
    if (e.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        // Gone, moved or unmounted: forgotten (a directory moved keeps its
        // entries, but a new look costs little next to being sure).
        if (e.mask & IN_IGNORED) {
            g_watched.erase(w);
            if (it != g_dirs.end()) {
                it->second.wd = -1;
                g_dirs.erase(it);
            }
        } else {
            unsure(key);
        }
        return;
    }
    if (it == g_dirs.end() || !it->second.trusted || e.len == 0) return;
    Remembered& r = it->second;
    std::string host = e.name;  // NUL-padded to len
    std::string up;
    if (!dos_name_of_host(host, up)) return;  // not seen by DOS
    auto n = r.names.find(up);
    if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
        if (n == r.names.end()) {
            r.names.emplace(std::move(up), std::move(host));
            if (r.names.size() > MAX_NAMES) unsure(key);
        } else if (n->second != host) {
            unsure(key);  // DOS sees two entries by this name: which one is for a read to say
        }
    } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
        if (n == r.names.end()) return;
        if (n->second != host || r.twice.count(up)) unsure(key);  // another entry by that name may be there
        else r.names.erase(n);
    }
}

// Applies what has come since the last look: one read, which finds nothing
// while nothing changed.
void take_events() {
    if (g_ifd < 0 || g_watched.empty()) return;  // nothing of this program's watched: no events to mind
    alignas(inotify_event) char buf[8192];
    for (;;) {
        ssize_t n = read(g_ifd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // The instance broke: nothing watched is sure any more.
                for (auto& d : g_dirs) d.second.trusted = d.second.wd < 0 && d.second.trusted;
            }
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const inotify_event* e = (const inotify_event*)(buf + at);
            at += (ssize_t)(sizeof(inotify_event) + e->len);
            apply(*e);
        }
        if ((size_t)n < sizeof buf - sizeof(inotify_event) - NAME_MAX - 1) return;  // all there was
    }
}

// Reads the directory open on fd into r. The entries come straight from
// getdents64 into one buffer (opendir would add a stat of the directory for
// its buffer's size).
void read_entries(int fd, Remembered& r) {
    g_counts.scans++;
    r.names.clear();
    r.twice.clear();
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
            if (it == r.names.end()) {
                r.names.emplace(std::move(up), std::move(name));
            } else {
                r.twice.insert(up);
                if (name == host_name_of_dos(it->first)) it->second = name;
            }
        }
    }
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
    // The events up to now, after the stat: a directory removed before the
    // stat (its inode maybe used again since) has been forgotten.
    take_events();
    DirKey key{st.st_dev, st.st_ino};
    auto it = g_dirs.find(key);
    if (it != g_dirs.end() && it->second.trusted &&
        (it->second.wd >= 0 || (same_time(it->second.mtime, st.st_mtim) && same_time(it->second.ctime, st.st_ctim)))) {
        it->second.used = ++g_use;
        g_counts.remembered++;
        return answer(it->second, want, found);
    }
    // Not remembered (or changed): the name as DOS spells it needs no read.
    if (!skip_spelled && dos_83_name(want)) {
        struct stat e;
        std::string spelled = host_name_of_dos(want);
        if (fstatat(AT_FDCWD, (dir + "/" + spelled).c_str(), &e, AT_SYMLINK_NOFOLLOW) == 0) {
            found = spelled;
            return true;
        }
    }
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // The directory read is the one now at the path, which is not the one
    // stat saw when it was replaced in between: watched and kept by its own
    // identity, from the descriptor.
    // Watched when it was watched, or when it has just changed (the times
    // cannot be trusted) and either this program watches something already
    // (the wait at the end is to be paid anyway) or reading it again and
    // again has cost more than the wait would.
    bool settled = settled_before(st.st_mtim, now) && settled_before(st.st_ctim, now);
    size_t spent = it != g_dirs.end() ? it->second.spent : 0;
    size_t last = it != g_dirs.end() ? it->second.last_read : 0;
    bool was_watched = it != g_dirs.end() && it->second.wd >= 0;
    bool watch = was_watched || (!settled && (!g_watched.empty() || spent + last >= g_watch_after));
    int wd = -1;
    if (g_watch_allowed && watch && instance() >= 0) {
        struct stat ds;
        if (fstat(fd, &ds) == 0) {
            key = DirKey{ds.st_dev, ds.st_ino};
            st = ds;
            if (local_fs(fd, ds.st_dev)) {
                char self[32];
                snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
                wd = inotify_add_watch(g_ifd, self, WATCH_EVENTS);
            }
        }
        it = g_dirs.find(key);
    }
    Remembered fresh;
    read_entries(fd, fresh);
    close(fd);
    bool ok = answer(fresh, want, found);
    if (fresh.names.size() > MAX_NAMES) {
        if (it != g_dirs.end()) forget(it);
        else if (wd >= 0 && !g_watched.count(wd)) inotify_rm_watch(g_ifd, wd);
        return ok;
    }
    fresh.mtime = st.st_mtim;
    fresh.ctime = st.st_ctim;
    fresh.last_read = fresh.names.size();
    fresh.spent = spent + fresh.names.size();
    fresh.trusted = wd >= 0 || (settled_before(st.st_mtim, now) && settled_before(st.st_ctim, now));
    fresh.used = ++g_use;
    if (it == g_dirs.end()) {
        if (g_dirs.size() >= MAX_DIRS) evict_one();
        it = g_dirs.emplace(key, Remembered()).first;
    }
    int old_wd = it->second.wd;
    it->second = std::move(fresh);
    if (wd < 0 && old_wd >= 0) {
        g_watched.erase(old_wd);  // (a watch that could not be set again)
        inotify_rm_watch(g_ifd, old_wd);
    }
    if (wd >= 0) {
        auto other = g_watched.find(wd);
        // The same watch for another key: the directory it was set on went
        // and this one took its inode; that one is forgotten.
        if (other != g_watched.end() && !(other->second == key)) {
            auto o = g_dirs.find(other->second);
            if (o != g_dirs.end()) g_dirs.erase(o);
        }
        g_watched[wd] = key;
    }
    it->second.wd = wd;
    if (wd >= 0) g_counts.watched++;
    return ok;
}

void dir_cache_clear() {
    if (g_ifd >= 0)
        for (auto& w : g_watched) inotify_rm_watch(g_ifd, w.first);
    g_dirs.clear();
    g_watched.clear();
    g_counts = DirLookupCounts();
    if (g_ifd >= 0) discard_events();
}

int dir_watch_for_child() { return instance(); }

void dir_watch_allow(bool allowed, size_t after_entries) {
    g_watch_allowed = allowed;
    g_watch_after = after_entries;
    dir_cache_clear();
}

void dir_watch_adopt() {
    if (!g_ifd_tried && getenv("PC98_DOS_WATCH")) instance();
}

void dir_watch_child_done() {
    // The child read the events and may have removed watches of its own:
    // nothing remembered with a watch is sure. Its watches stay with the
    // instance (removing them would only cost) and are set again as needed.
    if (g_ifd < 0) return;
    for (auto it = g_dirs.begin(); it != g_dirs.end();) {
        if (it->second.wd >= 0) it = g_dirs.erase(it);
        else ++it;
    }
    g_watched.clear();
    discard_events();
}

DirLookupCounts dir_lookup_counts() { return g_counts; }

}  // namespace pc98
