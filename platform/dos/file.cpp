// File handles: the program's handle table over host files and the DOS
// devices (CON, NUL, the printer and those with nothing attached), with DOS's rules for access, read-only files and a full disk.
// A file read again and again by its name (a batch file, one line at a
// time; a program's own files at its start) costs the host little: the last
// few files read keep their descriptors, and a seek is made on the host only
// when something needs the host offset.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos_internal.h"
#include "dos/fault.h"

namespace pc98 {

namespace {
FilePtr g_handles[MAX_HANDLES];

uint16_t errno_to_dos(int e) {
    switch (e) {
    case ENOENT: return DOSERR_FILE_NOT_FOUND;
    case ENOTDIR: return DOSERR_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return DOSERR_TOO_MANY_FILES;
    case EEXIST: return DOSERR_FILE_EXISTS;
    default: return DOSERR_ACCESS_DENIED;
    }
}

// The PSP's handle table mirrors which handles are open (the index of the
// open file, FFh for a closed handle), as programs that look there expect.
void jft_mark(int h) {
    uint16_t psp = process().psp;
    if (psp && h >= 0 && h < MAX_HANDLES) pokeb(psp, (uint16_t)(0x18 + h), g_handles[h] ? (uint8_t)h : 0xFF);
}

int free_slot() {
    for (int i = 0; i < MAX_HANDLES; i++)
        if (!g_handles[i]) return i;
    return -1;
}

uint16_t install(FilePtr f, int& handle) {
    int h = free_slot();
    if (h < 0) return DOSERR_TOO_MANY_FILES;
    g_handles[h] = std::move(f);
    handle = h;
    jft_mark(h);
    return 0;
}

FilePtr device(FileKind k) {
    auto f = std::make_shared<OpenFile>();
    f->kind = k;
    return f;
}

FileKind device_kind(const std::string& name) {
    if (name == "CON") return FK_CON;
    if (name == "NUL") return FK_NUL;
    if (name == "PRN" || name == "LPT1") return FK_PRN;
    return FK_AUX;
}

bool drive_readonly(int d) { return d >= 0 && d < 26 && machine().dos.readonly[d]; }

// The descriptor of the last file that was opened to read and closed, kept
// open with the file's identity. A program that opens the same file again
// by name (the interpreter opens its batch file for every line) is given it
// when the name, resolved anew, leads to the very same file, readable alike:
// what it reads then is what a fresh open would read, since both read that
// file's current bytes, and the host is spared an open and a close. While
// the descriptor is kept its inode cannot be reused by another file, so an
// equal identity is the same file. A file renamed over, deleted and made
// again, or given another mode or owner has another identity: opened anew.
//
// Opened again by the same DOS path, from a drive's root, it needs not even
// the lookup: once a file that its program said it would open again and
// again (dos_reopen_hint) has been opened a few times by that path, the
// names on the way are watched (NameWatch), and while nothing on the way
// has changed the path still leads to that file. The check that the name leads to the
// kept file comes after the watch is set, so no change can fall between the
// two. A watch that something ends at once (a directory where entries come
// and go all the time) is set again only after a growing number of closes,
// so that it never costs more than it saves.
struct Kept {
    int fd = -1;
    HostId id;
    std::string opened_as;  // the DOS path the file was opened by ("" none)
    DosPath path;           // its resolution
    std::string root;       // the drive's root when the watch was set
    NameWatch watch;
    bool watched = false;
    bool used = false;      // the watch has answered "unchanged" once
    unsigned wait = 0, backoff = 1;
};
Kept g_kept;

// The descriptors of the files read and closed before the last one, kept
// alike (by the same reasoning) with their identities, the oldest first: a
// program that reads a few files again and again (the menu reads its menu
// file three times and each work file twice at its start) opens each of them
// on the host once. Only a few: each keeps its file's inode, and the space
// of a file deleted meanwhile, until it makes way.
struct KeptFd {
    int fd;
    HostId id;
};
constexpr size_t KEPT_BEFORE = 8;
KeptFd g_kept_before[KEPT_BEFORE];
size_t g_kept_before_n = 0;

void kept_before_drop(size_t i) {
    for (size_t j = i + 1; j < g_kept_before_n; j++) g_kept_before[j - 1] = g_kept_before[j];
    g_kept_before_n--;
}

// Puts the descriptor that was the last one kept aside, unless it is of the
// same file as the one that takes its place.
void kept_before_put(int fd, const HostId& id, const HostId& next) {
    if (fd < 0) return;
    if (id == next) { close(fd); return; }
    for (size_t i = 0; i < g_kept_before_n;) {
        if (g_kept_before[i].id == id || g_kept_before[i].id == next) {
            close(g_kept_before[i].fd);
            kept_before_drop(i);
        } else {
            i++;
        }
    }
    if (g_kept_before_n == KEPT_BEFORE) {
        close(g_kept_before[0].fd);
        kept_before_drop(0);
    }
    g_kept_before[g_kept_before_n++] = KeptFd{fd, id};
}

constexpr unsigned OPENS_BEFORE_WATCH = 8;  // a short batch file never gets a watch
std::string g_hinted;                       // the path of dos_reopen_hint
unsigned g_hinted_opens = 0;                // its closes since

// A DOS path whose resolution depends on nothing but the drive map and the
// host's names: a drive letter, then the root.
bool from_root(const char* path) {
    return path && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

void watch_end() {
    if (g_kept.watched && !g_kept.used) {
        g_kept.backoff = std::min(g_kept.backoff * 2, 64u);  // ended before it was any use
        g_kept.wait = g_kept.backoff;
    }
    g_kept.watched = false;
    g_kept.watch.end();
}

void kept_put(OpenFile& f) {
    kept_before_put(g_kept.fd, g_kept.id, f.id);
    bool same_path = !f.opened_as.empty() && f.opened_as == g_kept.opened_as && f.path.host == g_kept.path.host;
    bool same_file = same_path && f.id == g_kept.id;
    g_kept.fd = f.fd;
    g_kept.id = f.id;
    if (same_file && g_kept.watched) return;  // watched since it was kept last
    watch_end();
    if (!same_path) {
        // Remembered; watched when it is opened by this path again.
        g_kept.opened_as = f.opened_as;
        g_kept.path = f.path;
        g_kept.wait = 0;
        g_kept.backoff = 1;
        return;
    }
    g_kept.path = f.path;
    if (f.opened_as != g_hinted || ++g_hinted_opens < OPENS_BEFORE_WATCH) return;
    if (g_kept.wait > 0) { g_kept.wait--; return; }
    if (!dos_drive_mapped(f.path.drive)) return;
    g_kept.root = dos_drive_root(f.path.drive);
    struct stat st;
    g_kept.watched = g_kept.watch.start(g_kept.root, f.path.host) && stat(f.path.host.c_str(), &st) == 0 &&
                     host_id(st) == f.id;
    g_kept.used = false;
    if (!g_kept.watched) g_kept.watch.end();
}

// The kept descriptor when path is the DOS path it was opened by and nothing
// on the way has changed since: -1 otherwise (the path is then resolved).
int kept_unchanged(const char* path, DosPath& p) {
    if (g_kept.fd < 0 || !g_kept.watched || !from_root(path) || g_kept.opened_as != path) return -1;
    if (!dos_drive_mapped(g_kept.path.drive) || dos_drive_root(g_kept.path.drive) != g_kept.root ||
        !g_kept.watch.unchanged()) {
        watch_end();
        return -1;
    }
    g_kept.used = true;
    g_kept.backoff = 1;
    p = g_kept.path;
    int fd = g_kept.fd;
    g_kept.fd = -1;
    return fd;
}

}  // namespace

// The result of an operation that went through: a kill asked for it ends
// the process here (fault.h), when the operation has taken effect.
static uint16_t after_op(uint16_t e, DosOp op, const std::string& host) {
    if (e == 0) dos_fault_after(op, host);
    return e;
}

HostId host_id(const struct stat& st) {
    HostId id;
    id.dev = (uint64_t)st.st_dev;
    id.ino = (uint64_t)st.st_ino;
    id.mode = (uint32_t)st.st_mode;
    id.uid = (uint32_t)st.st_uid;
    id.gid = (uint32_t)st.st_gid;
    return id;
}

int kept_take(const DosPath& p) {
    if (!p.exists || !p.regular) return -1;
    if (g_kept.fd >= 0 && p.id == g_kept.id) {
        int fd = g_kept.fd;
        g_kept.fd = -1;
        return fd;
    }
    for (size_t i = 0; i < g_kept_before_n; i++)
        if (g_kept_before[i].id == p.id) {
            int fd = g_kept_before[i].fd;
            kept_before_drop(i);
            return fd;
        }
    return -1;
}

OpenFile::~OpenFile() {
    if (kind == FK_PRN) printer_close(*this);
    if (kind != FK_FILE || fd < 0) return;
    if (access == 0 && regular && !written && !set_readonly) {
        struct stat st;
        if (!id_known && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            id = host_id(st);
            id_known = true;
        }
        if (id_known) {
            kept_put(*this);
            return;
        }
    }
    if (written && machine_ready()) {
        struct timespec ts[2];
        ts[0].tv_sec = ts[1].tv_sec = (time_t)dos_now_host_sec();
        ts[0].tv_nsec = ts[1].tv_nsec = 0;
        futimens(fd, ts);
    }
    // On the descriptor, not the name: the file that was written is the one
    // that becomes read-only.
    struct stat st;
    if (set_readonly && fstat(fd, &st) == 0) fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    close(fd);
}

FilePtr& handle_slot(int h) { return g_handles[h]; }

FilePtr device_file(const std::string& name) { return device(device_kind(name)); }

const char* device_kind_name(FileKind k) {
    switch (k) {
    case FK_CON: return "CON";
    case FK_NUL: return "NUL";
    case FK_PRN: return "PRN";
    case FK_AUX: return "AUX";
    default: return "";
    }
}

void handles_reset() {
    for (int i = 0; i < MAX_HANDLES; i++) {
        g_handles[i].reset();
        jft_mark(i);
    }
}

void handles_default() {
    handles_reset();
    for (int i = 0; i < 3; i++) g_handles[i] = device(FK_CON);
    g_handles[3] = device(FK_AUX);  // AUX: nothing attached
    g_handles[4] = device(FK_PRN);  // PRN: the printer
}

bool fcntl_ok(int fd) { return fcntl(fd, F_GETFD) != -1; }

bool host_offset_settle(OpenFile& f) {
    if (f.pos < 0) return true;
    bool ok = lseek(f.fd, (off_t)f.pos, SEEK_SET) >= 0;
    f.pos = -1;
    return ok;
}

namespace {

// Opens a host file to read. A DOS has only files and directories: an entry
// that is neither (a pipe, a device a link leads to) reads as a missing file,
// as find does not list it, instead of an open that waits for a pipe's
// writer or a read of /dev/zero that never ends. Opened without waiting, so
// a regular file swapped for a pipe since the lookup is refused too.
// st: the file's identity as it was opened.
int open_to_read(const std::string& host, uint16_t& err, struct stat& st) {
    int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        err = errno_to_dos(errno);
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        err = DOSERR_FILE_NOT_FOUND;
        return -1;
    }
    // The status flags it was opened with, less O_NONBLOCK (the others that
    // F_SETFL sets, O_APPEND and the like, it has none of).
    fcntl(fd, F_SETFL, O_RDONLY);
    return fd;
}

int open_to_read(const std::string& host, uint16_t& err) {
    struct stat st;
    return open_to_read(host, err, st);
}

// A file opened to read on host descriptor fd; reused: the descriptor was
// kept (its identity is p's, and it reads from the start).
// opened: the identity a fresh open found (nullptr: not known).
uint16_t install_read(int fd, const DosPath& p, const char* dos_path, bool reused, const struct stat* opened,
                      int& handle) {
    auto f = std::make_shared<OpenFile>();
    f->fd = fd;
    f->drive = p.drive;
    f->access = 0;
    f->host = p.host;
    f->regular = p.regular;
    if (reused) {
        f->id = p.id;
        f->id_known = true;
        f->pos = 0;  // where a fresh open starts; the host offset is where the last reads left it
    } else if (opened) {
        f->id = host_id(*opened);
        f->id_known = true;
    }
    if (from_root(dos_path)) {
        f->opened_as = dos_path;
        f->path = p;
    }
    // Whether a file opened to read may have its time set takes a walk of
    // the path from the drive's root; most are read and closed, never
    // stamped, so the walk waits until a program asks (file_time).
    f->modifiable = false;
    f->modifiable_known = false;
    return install(f, handle);
}

}  // namespace

uint16_t file_open(const char* path, uint8_t mode, int& handle) {
    DosPath p;
    if ((mode & 7) == 0 && free_slot() >= 0) {
        held_settle();  // as a call by name does, first
        int fd = kept_unchanged(path, p);
        if (fd >= 0) {
            if (int fe = dos_fault_before(DosOp::Open, p.host)) {
                close(fd);
                return errno_to_dos(fe);
            }
            return after_op(install_read(fd, p, path, true, nullptr, handle), DosOp::Open, p.host);
        }
    }
    uint16_t e = dos_resolve(path, p);
    if (e == DOSERR_INVALID_DRIVE) return DOSERR_PATH_NOT_FOUND;
    if (e) return e;
    uint8_t access = mode & 7;
    if (access > 2) return 12;  // invalid access code
    if (p.device) return install(device_file(p.device_name), handle);
    if (!p.exists) return DOSERR_FILE_NOT_FOUND;
    if (p.is_dir) return DOSERR_ACCESS_DENIED;
    if (free_slot() < 0) return DOSERR_TOO_MANY_FILES;
    if (int fe = dos_fault_before(DosOp::Open, p.host)) return errno_to_dos(fe);
    int fd;
    bool reused = false;
    if (access == 0) {
        fd = kept_take(p);
        reused = fd >= 0;
        struct stat st;
        if (!reused) {
            uint16_t oe = 0;
            fd = open_to_read(p.host, oe, st);
            if (fd < 0) return oe;
        }
        return after_op(install_read(fd, p, path, reused, reused ? nullptr : &st, handle), DosOp::Open, p.host);
    } else {
        e = write_open(p, access == 1 ? O_WRONLY : O_RDWR, WRITE_EXISTING, fd);
        if (e) return e;
    }
    auto f = std::make_shared<OpenFile>();
    f->fd = fd;
    f->drive = p.drive;
    f->access = access;
    f->host = p.host;
    f->regular = p.regular;
    f->modifiable = true;
    return after_op(install(f, handle), DosOp::Open, p.host);
}

uint16_t file_create(const char* path, uint8_t attr, bool must_be_new, int& handle) {
    DosPath p;
    uint16_t e = dos_resolve(path, p);
    if (e == DOSERR_INVALID_DRIVE) return DOSERR_PATH_NOT_FOUND;
    if (e) return e;
    if (p.device) return install(device_file(p.device_name), handle);
    if (p.wild) return DOSERR_PATH_NOT_FOUND;
    if (attr & (DOSATTR_DIR | DOSATTR_VOLUME)) return DOSERR_ACCESS_DENIED;
    if (drive_readonly(p.drive)) return DOSERR_ACCESS_DENIED;
    if (free_slot() < 0) return DOSERR_TOO_MANY_FILES;
    if (p.exists && must_be_new) return DOSERR_FILE_EXISTS;
    if (p.is_dir) return DOSERR_ACCESS_DENIED;
    if (int fe = dos_fault_before(DosOp::Create, p.host)) return errno_to_dos(fe);
    int fd;
    e = write_open(p, O_RDWR, must_be_new ? WRITE_NEW : WRITE_TRUNCATE, fd);
    if (e) return e;
    auto f = std::make_shared<OpenFile>();
    f->fd = fd;
    f->drive = p.drive;
    f->access = 2;
    f->written = true;
    f->modifiable = true;
    f->regular = true;
    f->host = p.host;
    f->set_readonly = (attr & DOSATTR_READONLY) ? 1 : 0;
    return after_op(install(f, handle), DosOp::Create, p.host);
}

uint16_t file_close(int h) {
    if (h < 0 || h >= MAX_HANDLES || !g_handles[h]) return DOSERR_INVALID_HANDLE;
    g_handles[h].reset();
    jft_mark(h);
    return 0;
}



uint16_t file_read(int h, void* buf, uint32_t n, uint32_t& got) {
    got = 0;
    if (h < 0 || h >= MAX_HANDLES || !g_handles[h]) return DOSERR_INVALID_HANDLE;
    OpenFile& f = *g_handles[h];
    if (f.kind == FK_NUL || f.kind == FK_PRN || f.kind == FK_AUX) return 0;
    if (f.kind == FK_CON) { got = con_read_cooked(buf, n); return 0; }
    if (f.access == 1) return DOSERR_ACCESS_DENIED;
    while (got < n) {
        ssize_t r = f.pos >= 0 ? pread(f.fd, (uint8_t*)buf + got, n - got, (off_t)f.pos)
                               : read(f.fd, (uint8_t*)buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return got ? 0 : DOSERR_ACCESS_DENIED;
        if (r == 0) break;
        got += (uint32_t)r;
        if (f.pos >= 0) f.pos += r;
    }
    return 0;
}

namespace {
// Writes n bytes at offset at (moved on by what is written), or at the
// host offset when at is -1; a disk that fills takes what it can and says
// nothing (done is then short), as DOS does.
uint16_t write_all(int fd, const void* buf, uint32_t n, uint32_t& done, int64_t& at) {
    while (done < n) {
        ssize_t r = at >= 0 ? pwrite(fd, (const uint8_t*)buf + done, n - done, (off_t)at)
                            : write(fd, (const uint8_t*)buf + done, n - done);
        if (r > 0 && at >= 0) at += r;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            if (done) break;
            return errno == ENOSPC ? 0 : DOSERR_ACCESS_DENIED;
        }
        done += (uint32_t)r;
    }
    return 0;
}
}  // namespace

uint16_t file_write(int h, const void* buf, uint32_t n, uint32_t& done) {
    done = 0;
    if (h < 0 || h >= MAX_HANDLES || !g_handles[h]) return DOSERR_INVALID_HANDLE;
    OpenFile& f = *g_handles[h];
    if (f.kind == FK_NUL || f.kind == FK_AUX) { done = n; return 0; }
    if (f.kind == FK_PRN) { f.spool.append((const char*)buf, n); done = n; return 0; }
    if (f.kind == FK_CON) { con_write((const char*)buf, n); done = n; return 0; }
    if (f.access == 0) return DOSERR_ACCESS_DENIED;
    int64_t* left = (f.drive >= 0 && f.drive < 26) ? &machine().dos.disk_left[f.drive] : nullptr;
    if (left && *left < 0) left = nullptr;
    if (n > 0 && !left) {
        // No free space to keep count of: only the bytes, at a kept seek's
        // offset (which stays kept) or at the host offset.
        f.written = true;
        if (int fe = dos_fault_before(DosOp::Write, f.host)) return fe == ENOSPC ? 0 : errno_to_dos(fe);
        return after_op(write_all(f.fd, buf, n, done, f.pos), DosOp::Write, f.host);
    }
    // The size and the offset: how far the file grows, where a write of no
    // bytes cuts it.
    off_t pos = f.pos;
    if (!host_offset_settle(f)) return DOSERR_ACCESS_DENIED;
    struct stat st;
    if (fstat(f.fd, &st) != 0) return DOSERR_ACCESS_DENIED;
    if (pos < 0) pos = lseek(f.fd, 0, SEEK_CUR);
    if (pos < 0) pos = 0;
    f.written = true;
    if (n == 0) {
        // A write of no bytes sets the file's end at the current position.
        if (left && pos > st.st_size && pos - st.st_size > *left) return 0;
        if (ftruncate(f.fd, pos) != 0) return DOSERR_ACCESS_DENIED;
        if (left && pos > st.st_size) *left -= pos - st.st_size;
        return 0;
    }
    if (int fe = dos_fault_before(DosOp::Write, f.host))
        return fe == ENOSPC ? 0 : errno_to_dos(fe);  // a full disk takes nothing, and says nothing
    uint32_t want = n;
    if (left) {
        int64_t allowed = (int64_t)st.st_size + *left - (int64_t)pos;
        if (allowed < 0) allowed = 0;
        if ((int64_t)want > allowed) want = (uint32_t)allowed;
    }
    int64_t at = -1;
    if (uint16_t e = write_all(f.fd, buf, want, done, at)) return e;
    if (left) {
        int64_t end = (int64_t)pos + done;
        if (end > st.st_size) *left -= end - st.st_size;
    }
    return after_op(0, DosOp::Write, f.host);
}

void dos_set_disk_free(int drive, int64_t bytes) {
    if (drive >= 0 && drive < 26) machine().dos.disk_left[drive] = bytes < 0 ? -1 : bytes;
}

// ---- wrappers for platform code ---------------------------------------------------------
int dos_open(const char* path, int mode) {
    int h = -1;
    uint16_t e = file_open(path, (uint8_t)mode, h);
    return e ? -(int)e : h;
}

int dos_create(const char* path, uint8_t attr) {
    int h = -1;
    uint16_t e = file_create(path, attr, false, h);
    return e ? -(int)e : h;
}

int dos_host_fd(const char* path, int how, uint16_t& err) {
    DosPath p;
    err = dos_resolve(path, p);
    if (err == DOSERR_INVALID_DRIVE) err = DOSERR_PATH_NOT_FOUND;
    if (err) return -1;
    if (p.device) {
        FileKind k = device_file(p.device_name)->kind;
        if (how && k != FK_NUL && k != FK_AUX) { err = DOSERR_ACCESS_DENIED; return -1; }
        int fd = open("/dev/null", (how ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (fd < 0) err = DOSERR_ACCESS_DENIED;
        return fd;
    }
    if (p.wild) { err = DOSERR_PATH_NOT_FOUND; return -1; }
    if (p.is_dir) { err = DOSERR_ACCESS_DENIED; return -1; }
    int fd = -1;
    if (how == 0) {
        if (!p.exists) { err = DOSERR_FILE_NOT_FOUND; return -1; }
        return open_to_read(p.host, err);
    }
    err = write_open(p, O_WRONLY, how == 1 ? WRITE_TRUNCATE : p.exists ? WRITE_EXISTING : WRITE_NEW, fd);
    if (err) return -1;
    if (how == 2) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND);
    return fd;
}

void dos_reopen_hint(const char* dos_path) {
    if (!from_root(dos_path) || g_hinted == dos_path) return;
    g_hinted = dos_path;
    g_hinted_opens = 0;
}

int dos_close(int h) {
    uint16_t e = file_close(h);
    return e ? -(int)e : 0;
}

long dos_read(int h, void* buf, size_t n) {
    uint32_t got;
    uint16_t e = file_read(h, buf, (uint32_t)n, got);
    return e ? -(long)e : (long)got;
}

long dos_write(int h, const void* buf, size_t n) {
    uint32_t done;
    uint16_t e = file_write(h, buf, (uint32_t)n, done);
    return e ? -(long)e : (long)done;
}

int dos_dup(int src) {
    if (src < 0 || src >= MAX_HANDLES || !g_handles[src]) return -DOSERR_INVALID_HANDLE;
    int h = free_slot();
    if (h < 0) return -DOSERR_TOO_MANY_FILES;
    g_handles[h] = g_handles[src];
    jft_mark(h);
    return h;
}

int dos_dup2(int src, int dst) {
    if (src < 0 || src >= MAX_HANDLES || !g_handles[src]) return -DOSERR_INVALID_HANDLE;
    if (dst < 0 || dst >= MAX_HANDLES) return -DOSERR_INVALID_HANDLE;
    g_handles[dst] = g_handles[src];
    jft_mark(dst);
    return dst;
}

}  // namespace pc98
