// Writes kept inside their drive. Reading follows host links anywhere (a menu
// directory's PELMO.EXE is a link to the built program on the read-only
// drive Z:), but a call that changes something must not reach a host file
// outside its drive's root, nor anything on a read-only drive.
//
// The host path that dos_resolve found is walked again from the drive's
// root, one component at a time, each directory opened relative to the one
// before without following links; a link on the way is read and its target
// walked in its place, and any step that climbs out of the root refuses the
// call. The write then acts on the last component relative to the directory
// descriptor that the walk holds, again without following links, so a
// component replaced by a link after the check cannot lead the write
// elsewhere: the kernel sees only descriptors that were checked.
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos_internal.h"

namespace pc98 {

namespace {

constexpr int MAX_LINKS = 32;  // links followed in one walk, as the kernel's own limit

std::deque<std::string> components(const std::string& path) {
    std::deque<std::string> out;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

bool under(const std::string& path, const std::string& dir) {
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                           (dir.back() == '/' || path[dir.size()] == '/'));
}

// Directories opened on the way down from the root, with their names.
struct Walk {
    std::vector<int> fds;
    std::vector<std::string> names;
    ~Walk() { for (int fd : fds) close(fd); }
    void pop() { close(fds.back()); fds.pop_back(); names.pop_back(); }
    void push(int fd, const std::string& n) { fds.push_back(fd); names.push_back(n); }
};

}  // namespace

WriteTarget::~WriteTarget() {
    if (dir >= 0) close(dir);
}

uint16_t write_target(const DosPath& p, bool follow_last, WriteTarget& t) {
    if (!dos_drive_mapped(p.drive) || machine().dos.readonly[p.drive]) return DOSERR_ACCESS_DENIED;
    const std::string root = dos_drive_root(p.drive);
    if (!under(p.host, root)) return DOSERR_ACCESS_DENIED;
    std::deque<std::string> todo = components(p.host.substr(root.size()));
    if (todo.empty()) return DOSERR_ACCESS_DENIED;  // the root itself is never written

    Walk w;
    int rfd = open(root.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (rfd < 0) return DOSERR_ACCESS_DENIED;
    w.push(rfd, "");
    int links = 0;
    std::string last;
    while (!todo.empty()) {
        std::string c = todo.front();
        todo.pop_front();
        if (c == ".") continue;
        if (c == "..") {
            if (w.fds.size() == 1) return DOSERR_ACCESS_DENIED;  // above the root
            w.pop();
            continue;
        }
        bool final = todo.empty();
        if (!final) {
            // Most directories on the way are directories: opened straight
            // away (a link or anything else is refused by the flags, and
            // looked at below).
            int fd = openat(w.fds.back(), c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                w.push(fd, c);
                continue;
            }
        }
        struct stat st;
        if (fstatat(w.fds.back(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (final && errno == ENOENT) { last = c; t.exists = false; break; }  // a new entry
            return errno == ENOENT || errno == ENOTDIR ? DOSERR_PATH_NOT_FOUND : DOSERR_ACCESS_DENIED;
        }
        if (S_ISLNK(st.st_mode) && (!final || follow_last)) {
            if (++links > MAX_LINKS) return DOSERR_ACCESS_DENIED;
            char buf[PATH_MAX];
            ssize_t n = readlinkat(w.fds.back(), c.c_str(), buf, sizeof buf);
            if (n <= 0 || n >= (ssize_t)sizeof buf) return DOSERR_ACCESS_DENIED;
            std::string target(buf, (size_t)n);
            if (target[0] == '/') {
                // An absolute link may only name a place inside the root.
                if (!under(target, root)) return DOSERR_ACCESS_DENIED;
                target = target.substr(root.size());
                while (w.fds.size() > 1) w.pop();
            }
            std::deque<std::string> more = components(target);
            todo.insert(todo.begin(), more.begin(), more.end());
            continue;
        }
        if (final) {
            last = c;
            t.exists = true;
            t.st = st;
            break;
        }
        if (!S_ISDIR(st.st_mode)) return DOSERR_PATH_NOT_FOUND;
        int fd = openat(w.fds.back(), c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return DOSERR_ACCESS_DENIED;  // replaced by a link since the check
        w.push(fd, c);
    }
    if (last.empty()) return DOSERR_ACCESS_DENIED;  // a link to a directory above

    std::string real = root;
    for (size_t i = 1; i < w.names.size(); i++) real += "/" + w.names[i];
    real += "/" + last;
    // A read-only drive mapped inside this one stays read-only.
    for (int d = 0; d < 26; d++)
        if (d != p.drive && dos_drive_mapped(d) && machine().dos.readonly[d] && under(real, dos_drive_root(d)))
            return DOSERR_ACCESS_DENIED;

    if (t.dir >= 0) close(t.dir);
    t.dir = w.fds.back();
    w.fds.pop_back();
    w.names.pop_back();
    t.name = last;
    t.real = real;
    return 0;
}

bool sole_regular_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

uint16_t write_open(const DosPath& p, int flags, WriteHow how, int& fd) {
    fd = -1;
    WriteTarget t;
    uint16_t e = write_target(p, true, t);
    if (e) return e;
    const int base = flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // An existing entry is opened without waiting (a pipe would wait for a
    // writer); a new one is made exclusively, so it is a new empty regular
    // file, nothing that could wait. A file to be cut to nothing that the
    // walk found missing is made first, and opened as it is when it came
    // in the meantime.
    bool made = false;
    auto make = [&] {
        fd = openat(t.dir, t.name.c_str(), base | O_CREAT | O_EXCL, 0666);
        made = fd >= 0;
    };
    auto existing = [&] { fd = openat(t.dir, t.name.c_str(), base | O_NONBLOCK); };
    if (how == WRITE_NEW) {
        make();
    } else if (how == WRITE_TRUNCATE && !t.exists) {
        make();
        if (fd < 0 && errno == EEXIST) existing();
    } else {
        existing();
        if (fd < 0 && errno == ENOENT && how == WRITE_TRUNCATE) make();
    }
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST && how == WRITE_NEW) return DOSERR_FILE_EXISTS;
        if (err == ENOENT) return DOSERR_FILE_NOT_FOUND;
        if (err == EMFILE || err == ENFILE) return DOSERR_TOO_MANY_FILES;
        return DOSERR_ACCESS_DENIED;  // a link put in since the walk (ELOOP), a device, ...
    }
    // A device, a pipe, a file with another hard link (which may lie outside
    // the drive) or a read-only file is never written.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || !(st.st_mode & S_IWUSR)) {
        close(fd);
        fd = -1;
        return DOSERR_ACCESS_DENIED;
    }
    // Made just now: empty, and opened without O_NONBLOCK. A cut of it would
    // change nothing but cost the file system (ext4 writes a file that was
    // cut to nothing out at its close).
    if (made) return 0;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (how == WRITE_TRUNCATE && ftruncate(fd, 0) != 0) {
        close(fd);
        fd = -1;
        return DOSERR_ACCESS_DENIED;
    }
    return 0;
}

bool may_modify(const DosPath& p, int fd) {
    WriteTarget t;
    if (write_target(p, true, t) != 0) return false;
    struct stat a, b;
    return fstat(fd, &a) == 0 && S_ISREG(a.st_mode) && a.st_nlink == 1 &&
           fstatat(t.dir, t.name.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string dos_write_host_path(const char* dos_path, uint16_t& err) {
    DosPath p;
    err = dos_resolve(dos_path, p);
    if (err == DOSERR_INVALID_DRIVE) err = DOSERR_PATH_NOT_FOUND;
    if (err) return "";
    if (p.device || p.wild || p.is_dir) {
        err = p.wild ? DOSERR_PATH_NOT_FOUND : DOSERR_ACCESS_DENIED;
        return "";
    }
    WriteTarget t;
    if ((err = write_target(p, true, t))) return "";
    if (p.exists) {
        // Opened for writing by the DOS's rules and closed again (nothing
        // is cut or written): the same refusals as a program's open.
        int fd = -1;
        if ((err = write_open(p, O_WRONLY, WRITE_EXISTING, fd))) return "";
        bool same = may_modify(p, fd);
        close(fd);
        if (!same) {
            err = DOSERR_ACCESS_DENIED;
            return "";
        }
    }
    return t.real;
}

}  // namespace pc98
