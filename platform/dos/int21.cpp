// INT 21h, the DOS services, and the small interrupts around it (20h, 23h,
// 24h, 28h, 2Fh).
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "dos/dos_internal.h"
#include "dos/fault.h"

namespace pc98 {

namespace {

int g_child_exit = 0;  // for AH=4Dh

// ---- register helpers ----------------------------------------------------------------
void ok(Regs& r) { r.set_carry(false); }
void fail(Regs& r, uint16_t err) {
    r.ax = err;
    r.set_carry(true);
}
void done(Regs& r, uint16_t err) {
    if (err) fail(r, err);
    else ok(r);
}

std::string read_str(uint16_t seg, uint16_t off, size_t max = 260) {
    std::string s;
    for (size_t i = 0; i < max; i++) {
        uint8_t c = peekb(seg, (uint16_t)(off + i));
        if (!c) break;
        s += (char)c;
    }
    return s;
}

bool drive_readonly(int d) { return d >= 0 && d < 26 && machine().dos.readonly[d]; }

// ---- character functions -------------------------------------------------------------
void echo(uint8_t c) {
    char ch = (char)c;
    stdout_write(&ch, 1);
}

// Reads from standard input; Ctrl-C runs INT 23h and the read starts again.
uint8_t read_checked(bool with_echo) {
    for (;;) {
        bool eof;
        uint8_t c = stdin_getch(eof);
        if (c == 0x03 && !eof) {
            stdout_write("^C\r\n", 4);
            Regs r;
            int86(0x23, r);
            continue;
        }
        if (with_echo) echo(c);
        return c;
    }
}

void print_dollar(uint16_t seg, uint16_t off) {
    std::string s;
    for (uint32_t i = 0; i < 0x10000; i++) {
        uint8_t c = peekb(seg, (uint16_t)(off + i));
        if (c == '$') break;
        s += (char)c;
    }
    stdout_write(s.data(), s.size());
}

void char_input(Regs& r, uint8_t fn) {
    switch (fn) {
    case 0x01: r.al = read_checked(true); break;
    case 0x06: {
        uint8_t c;
        bool eof;
        if (stdin_ready()) {
            c = stdin_getch(eof);
            r.al = c;
            r.flags &= (uint16_t)~FLAG_ZERO;
        } else {
            r.al = 0;
            r.flags |= FLAG_ZERO;
            machine().input.empty_polls.fetch_add(1);  // a program polling an empty keyboard
            machine_console_look();
        }
        break;
    }
    case 0x07: { bool eof; r.al = stdin_getch(eof); break; }
    case 0x08: r.al = read_checked(false); break;
    case 0x0A: line_input(r.ds, r.dx); break;
    default: break;
    }
}

// ---- find first / next ------------------------------------------------------------------
struct Search {
    uint16_t id = 0;
    std::vector<DosFindEntry> entries;
};
constexpr int SEARCHES = 16;
Search g_search[SEARCHES];
uint16_t g_search_next = 1;

const uint8_t DTA_MARK[4] = {'P', '9', '8', 'S'};

void dta_entry(const DosFindEntry& e) {
    uint16_t s = dta_seg(), o = dta_off();
    pokeb(s, (uint16_t)(o + 21), e.attr);
    pokew(s, (uint16_t)(o + 22), e.time);
    pokew(s, (uint16_t)(o + 24), e.date);
    pokew(s, (uint16_t)(o + 26), (uint16_t)e.size);
    pokew(s, (uint16_t)(o + 28), (uint16_t)(e.size >> 16));
    for (int i = 0; i < 13; i++) pokeb(s, (uint16_t)(o + 30 + i), (uint8_t)e.name[i]);
}

uint16_t find_first(const std::string& pattern, uint8_t attr) {
    Search& s = g_search[g_search_next % SEARCHES];
    s.id = g_search_next++;
    if (g_search_next == 0) g_search_next = 1;
    uint16_t e = dos_find(pattern.c_str(), attr, s.entries);
    uint16_t seg = dta_seg(), off = dta_off();
    // The search state in the DTA's reserved bytes.
    DosPath p;
    dos_resolve(pattern.c_str(), p);
    pokeb(seg, off, (uint8_t)(p.drive + 1));
    pokeb(seg, (uint16_t)(off + 12), attr);
    pokew(seg, (uint16_t)(off + 13), 1);
    pokew(seg, (uint16_t)(off + 15), s.id);
    for (int i = 0; i < 4; i++) pokeb(seg, (uint16_t)(off + 17 + i), DTA_MARK[i]);
    if (e) {
        s.entries.clear();
        return e == DOSERR_PATH_NOT_FOUND ? e : (uint16_t)DOSERR_NO_MORE_FILES;
    }
    dta_entry(s.entries[0]);
    return 0;
}

uint16_t find_next() {
    uint16_t seg = dta_seg(), off = dta_off();
    for (int i = 0; i < 4; i++)
        if (peekb(seg, (uint16_t)(off + 17 + i)) != DTA_MARK[i]) return DOSERR_NO_MORE_FILES;
    uint16_t id = peekw(seg, (uint16_t)(off + 15));
    uint16_t index = peekw(seg, (uint16_t)(off + 13));
    Search& s = g_search[id % SEARCHES];
    if (s.id != id || index >= s.entries.size()) return DOSERR_NO_MORE_FILES;
    dta_entry(s.entries[index]);
    pokew(seg, (uint16_t)(off + 13), (uint16_t)(index + 1));
    return 0;
}

// ---- files by name ---------------------------------------------------------------------
uint16_t resolve_existing(const std::string& path, DosPath& p) {
    uint16_t e = dos_resolve(path.c_str(), p);
    if (e == DOSERR_INVALID_DRIVE) return DOSERR_PATH_NOT_FOUND;
    if (e) return e;
    if (!p.exists) return DOSERR_FILE_NOT_FOUND;
    return 0;
}

// The calls below change the drive only through write_target, which keeps
// them inside the drive's root and off read-only drives (confine.cpp).
uint16_t delete_file(const std::string& path) {
    DosPath p;
    uint16_t e = resolve_existing(path, p);
    if (e) return e;
    if (p.device || p.is_dir || drive_readonly(p.drive)) return DOSERR_ACCESS_DENIED;
    // Read-only (links followed): the resolution's stat says so.
    struct stat st;
    mode_t mode = p.id.mode;
    if (mode == 0 && stat(p.host.c_str(), &st) == 0) mode = st.st_mode;
    if (mode != 0 && !(mode & S_IWUSR)) return DOSERR_ACCESS_DENIED;
    // A link is deleted itself; what it points at stays.
    WriteTarget t;
    if ((e = write_target(p, false, t))) return e;
    if (!t.exists) return DOSERR_FILE_NOT_FOUND;
    if (S_ISDIR(t.st.st_mode)) return DOSERR_ACCESS_DENIED;
    if (dos_fault_before(DosOp::Delete, p.host)) return DOSERR_ACCESS_DENIED;
    if (unlinkat(t.dir, t.name.c_str(), 0) != 0) return DOSERR_ACCESS_DENIED;
    dos_fault_after(DosOp::Delete, p.host);
    return 0;
}

// rename(2) that never replaces an existing entry: the DOS refuses an
// existing target, and one that appeared since the check stays.
int rename_new(int from_dir, const char* from, int to_dir, const char* to) {
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, from_dir, from, to_dir, to, 1 /* RENAME_NOREPLACE */) == 0) return 0;
    if (errno != ENOSYS && errno != EINVAL) return -1;
#endif
    struct stat st;
    if (fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) { errno = EEXIST; return -1; }
    return renameat(from_dir, from, to_dir, to);
}

// The name that the last rename freed is taken first, so that a rename into
// it replaces the file in one step (replace.cpp); for DOS it is gone. When
// that rename into it fails, the rename that freed it is undone: a commit
// cut short between its two renames leaves the old text under its own name,
// not only under the backup name (which a program may be unable to rename
// back, on a disk that fails the same way again).
uint16_t rename_file(const std::string& from, const std::string& to) {
    std::string held_to;
    std::string held = held_take(&held_to);
    // A refused rename leaves the freed name gone, as a plain rename would
    // have, unless it was to put another file in its place.
    auto settled = [&](uint16_t e) {
        if (held.empty()) return e;
        DosPath t;
        if (dos_resolve(to.c_str(), t) == 0 && !t.device && t.host == held) held_undo(held, held_to);
        else unlink(held.c_str());
        return e;
    };
    DosPath a, b;
    uint16_t e = resolve_existing(from, a);
    if (e) return settled(e);
    if (a.host == held) return settled(DOSERR_FILE_NOT_FOUND);
    e = dos_resolve(to.c_str(), b);
    if (e == DOSERR_INVALID_DRIVE) return settled(DOSERR_PATH_NOT_FOUND);
    if (e) return settled(e);
    if (b.wild) return settled(DOSERR_PATH_NOT_FOUND);
    if (a.drive != b.drive) return settled(DOSERR_NOT_SAME_DEVICE);
    if (a.device || b.device || drive_readonly(a.drive)) return settled(DOSERR_ACCESS_DENIED);
    WriteTarget ta, tb;
    if ((e = write_target(a, false, ta)) || (e = write_target(b, false, tb))) return settled(e);
    bool replaces = !held.empty() && tb.real == held;
    if (b.exists && !replaces) return settled(DOSERR_ACCESS_DENIED);
    if (dos_fault_before(DosOp::Rename, a.host)) return settled(DOSERR_ACCESS_DENIED);
    int rc = 0;
    if (replaces) {
        rc = host_rename(ta.real, tb.real, held);
    } else if (ta.exists && S_ISREG(ta.st.st_mode) &&
               linkat(ta.dir, ta.name.c_str(), tb.dir, tb.name.c_str(), 0) == 0) {
        held_keep(ta.real, tb.real);  // the old name stays until the next call by name
    } else if (rename_new(ta.dir, ta.name.c_str(), tb.dir, tb.name.c_str()) != 0) {
        rc = errno;
    }
    if (rc != 0) return settled(DOSERR_ACCESS_DENIED);
    if (!replaces && !held.empty()) unlink(held.c_str());
    dos_fault_after(DosOp::Rename, a.host);
    return 0;
}

uint16_t attributes(Regs& r, const std::string& path) {
    DosPath p;
    uint16_t e = resolve_existing(path, p);
    if (e) return e;
    if (p.device) return r.al == 0 ? (r.cx = 0, 0) : DOSERR_ACCESS_DENIED;
    struct stat st;
    if (stat(p.host.c_str(), &st) != 0) return DOSERR_FILE_NOT_FOUND;
    if (r.al == 0) {
        r.cx = host_attr(st);
        return 0;
    }
    if (r.al != 1) return DOSERR_FUNCTION;
    if (r.cx & (DOSATTR_VOLUME | DOSATTR_DIR)) return DOSERR_ACCESS_DENIED;
    WriteTarget t;
    if ((e = write_target(p, true, t))) return e;
    // The file itself, held open: a link put in its place since is not followed.
    int fd = openat(t.dir, t.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return DOSERR_ACCESS_DENIED;
    bool is_dir = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (is_dir || !sole_regular_file(fd)) {
        close(fd);
        return is_dir ? 0 : DOSERR_ACCESS_DENIED;  // a directory keeps its attributes
    }
    mode_t m = st.st_mode & 07777;
    if (r.cx & DOSATTR_READONLY) m &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    else m |= S_IWUSR;
    // chmod on the descriptor's own name in /proc reaches exactly the file
    // checked; without /proc the name in the checked directory serves.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    int rc = chmod(self.c_str(), m);
    if (rc != 0 && errno == ENOENT) rc = fchmodat(t.dir, t.name.c_str(), m, 0);
    close(fd);
    return rc == 0 ? 0 : DOSERR_ACCESS_DENIED;
}

uint16_t make_dir(const std::string& path) {
    DosPath p;
    uint16_t e = dos_resolve(path.c_str(), p);
    if (e || p.wild) return DOSERR_PATH_NOT_FOUND;
    if (p.exists || p.device || drive_readonly(p.drive)) return DOSERR_ACCESS_DENIED;
    WriteTarget t;
    if ((e = write_target(p, false, t))) return e;
    return mkdirat(t.dir, t.name.c_str(), 0777) == 0 ? 0 : DOSERR_ACCESS_DENIED;
}

uint16_t remove_dir(const std::string& path) {
    DosPath p;
    uint16_t e = dos_resolve(path.c_str(), p);
    if (e || !p.exists || !p.is_dir || p.device) return DOSERR_PATH_NOT_FOUND;
    if (p.dos.size() == 3) return DOSERR_ACCESS_DENIED;  // the root
    if (p.dos.substr(3) == dos_current_dir(p.drive)) return DOSERR_CURRENT_DIR;
    if (drive_readonly(p.drive)) return DOSERR_ACCESS_DENIED;
    WriteTarget t;
    if ((e = write_target(p, false, t))) return e;
    return unlinkat(t.dir, t.name.c_str(), AT_REMOVEDIR) == 0 ? 0 : DOSERR_ACCESS_DENIED;
}

// ---- handles -------------------------------------------------------------------------------
OpenFile* open_file(uint16_t h) {
    if (h >= MAX_HANDLES) return nullptr;
    return handle_slot(h).get();
}

void seek(Regs& r) {
    OpenFile* f = open_file(r.bx);
    if (!f) return fail(r, DOSERR_INVALID_HANDLE);
    if (r.al > 2) return fail(r, DOSERR_FUNCTION);
    if (f->kind != FK_FILE) { r.ax = r.dx = 0; return ok(r); }
    int32_t off = (int32_t)(((uint32_t)r.cx << 16) | r.dx);
    int64_t base = 0;
    if (r.al == 1) base = f->pos >= 0 ? f->pos : lseek(f->fd, 0, SEEK_CUR);
    else if (r.al == 2) base = lseek(f->fd, 0, SEEK_END);
    int64_t pos = base + (r.al == 0 ? (int64_t)(uint32_t)off : (int64_t)off);
    if (pos < 0 || pos > 0xFFFFFFFFLL) return fail(r, 0x19);  // seek error
    if (f->regular) {
        // Any offset of a regular file is one the host takes: kept until a
        // call needs the host offset (see OpenFile::pos).
        f->pos = pos;
    } else {
        f->pos = -1;
        if (lseek(f->fd, (off_t)pos, SEEK_SET) < 0) return fail(r, 0x19);
    }
    r.ax = (uint16_t)pos;
    r.dx = (uint16_t)(pos >> 16);
    ok(r);
}

void file_time(Regs& r) {
    OpenFile* f = open_file(r.bx);
    if (!f) return fail(r, DOSERR_INVALID_HANDLE);
    if (f->kind != FK_FILE) {
        if (r.al == 0) r.cx = r.dx = 0;
        return ok(r);
    }
    if (r.al == 0) {
        struct stat st;
        if (fstat(f->fd, &st) != 0) return fail(r, DOSERR_ACCESS_DENIED);
        int64_t t = st.st_mtime;
        if (f->written) t = dos_now_host_sec();  // the stamp the close will give
        dos_pack_time(t, r.cx, r.dx);
        return ok(r);
    }
    if (r.al != 1) return fail(r, DOSERR_FUNCTION);
    if (!f->modifiable_known) {
        DosPath p;
        p.drive = f->drive;
        p.host = f->host;
        f->modifiable = may_modify(p, f->fd);
        f->modifiable_known = true;
    }
    if (!f->modifiable) return fail(r, DOSERR_ACCESS_DENIED);  // outside the drive, or read-only
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = (time_t)dos_unpack_time(r.cx, r.dx);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    if (futimens(f->fd, ts) != 0) return fail(r, DOSERR_ACCESS_DENIED);
    f->written = false;  // the stamp set here is the one the file keeps
    ok(r);
}

void ioctl(Regs& r) {
    if (r.al == 0x08) { r.ax = 1; return ok(r); }  // fixed disk
    if (r.al == 0x09) { r.dx = 0; return ok(r); }  // local drive
    OpenFile* f = open_file(r.bx);
    if (!f) return fail(r, DOSERR_INVALID_HANDLE);
    if (r.al == 0x00) {
        if (f->kind == FK_CON) r.dx = 0x80D3;
        else if (f->kind == FK_NUL) r.dx = 0x8084;
        else if (f->kind != FK_FILE) r.dx = 0x80C0;  // a character device
        else r.dx = (uint16_t)((f->drive < 0 ? 2 : f->drive) | (f->written ? 0 : 0x40));
        return ok(r);
    }
    if (r.al == 0x01) return f->kind == FK_FILE ? fail(r, DOSERR_FUNCTION) : ok(r);
    if (r.al == 0x06) { r.al = 0xFF; return ok(r); }  // input status: ready
    if (r.al == 0x07) { r.al = 0xFF; return ok(r); }  // output status: ready
    fail(r, DOSERR_FUNCTION);
}

void disk_free(Regs& r) {
    int d = r.dl == 0 ? dos_current_drive() : r.dl - 1;
    if (!dos_drive_mapped(d)) { r.ax = 0xFFFF; return; }
    uint64_t bytes = 0, total = 0;
    struct statvfs sv;
    if (statvfs(dos_drive_root(d), &sv) == 0) {
        bytes = (uint64_t)sv.f_bavail * sv.f_frsize;
        total = (uint64_t)sv.f_blocks * sv.f_frsize;
    }
    int64_t left = machine().dos.disk_left[d];
    if (left >= 0 && (uint64_t)left < bytes) bytes = (uint64_t)left;
    const uint64_t cluster = 4096;
    r.ax = 8;      // sectors per cluster
    r.cx = 512;    // bytes per sector
    r.bx = (uint16_t)std::min<uint64_t>(bytes / cluster, 0xFFFE);
    r.dx = (uint16_t)std::min<uint64_t>(std::max<uint64_t>(total / cluster, r.bx), 0xFFFE);
}

// ---- date and time --------------------------------------------------------------------------
void get_date(Regs& r) {
    DosTime t = dos_time_from_us(clock_read_us());
    r.cx = (uint16_t)t.year;
    r.dh = (uint8_t)t.month;
    r.dl = (uint8_t)t.day;
    r.al = (uint8_t)t.weekday;
}

void set_date(Regs& r) {
    if (!dos_date_valid(r.cx, r.dh, r.dl)) { r.al = 0xFF; return; }
    DosTime t = dos_time_from_us(clock_now_us());
    int64_t day_us = clock_now_us() - dos_us_from(t.year, t.month, t.day, 0, 0, 0, 0);
    clock_set_us(dos_us_from(r.cx, r.dh, r.dl, 0, 0, 0, 0) + day_us);
    r.al = 0;
}

void get_time(Regs& r) {
    DosTime t = dos_time_from_us(clock_read_us());
    r.ch = (uint8_t)t.hour;
    r.cl = (uint8_t)t.minute;
    r.dh = (uint8_t)t.second;
    r.dl = (uint8_t)t.hundredths;
}

void set_time(Regs& r) {
    if (r.ch > 23 || r.cl > 59 || r.dh > 59 || r.dl > 99) { r.al = 0xFF; return; }
    DosTime t = dos_time_from_us(clock_now_us());
    clock_set_us(dos_us_from(t.year, t.month, t.day, r.ch, r.cl, r.dh, r.dl));
    r.al = 0;
}

// ---- country information ---------------------------------------------------------------------
// AH=38h AL=00h: the current country's information at DS:DX (34 bytes), its
// code in BX. The session's DOS is set up for Japan (81): dates year-month-
// day with "-", times on the 24-hour clock with ":", the yen sign (5Ch in the
// PC-9801's character set) as the currency. Setting a country is refused.
void country_info(Regs& r) {
    if (r.al != 0) return fail(r, DOSERR_INVALID_DATA);
    uint8_t b[34] = {};
    b[0] = 2;                  // date format: year month day
    b[2] = 0x5C;               // currency symbol
    b[7] = ',';                // thousands separator
    b[9] = '.';                // decimal separator
    b[11] = '-';               // date separator
    b[13] = ':';               // time separator
    b[15] = 0;                 // currency before the amount, no blank
    b[16] = 0;                 // digits after the decimal separator in amounts
    b[17] = 1;                 // 24-hour clock
    b[22] = ',';               // data-list separator
    far_write(r.ds, r.dx, b, sizeof b);
    r.bx = 81;
    r.ax = 81;
    ok(r);
}

// ---- program execution ---------------------------------------------------------------------
void exec(Regs& r) {
    if (r.al != 0) return fail(r, DOSERR_FUNCTION);
    std::string path = read_str(r.ds, r.dx);
    DosPath p;
    uint16_t e = resolve_existing(path, p);
    if (e) return fail(r, e);
    if (p.device || p.is_dir) return fail(r, DOSERR_ACCESS_DENIED);
    uint16_t env_seg = peekw(r.es, r.bx);
    uint16_t tail_off = peekw(r.es, (uint16_t)(r.bx + 2)), tail_seg = peekw(r.es, (uint16_t)(r.bx + 4));
    uint8_t len = peekb(tail_seg, tail_off);
    std::string tail;
    // The count byte says how long the tail is, up to the CR; a run-time
    // may hand over more than the classic 126 bytes (a menu line whole).
    for (int i = 0; i < len; i++) {
        uint8_t c = peekb(tail_seg, (uint16_t)(tail_off + 1 + i));
        if (c == 0x0D) break;
        tail += (char)c;
    }
    size_t s = tail.find_first_not_of(" \t");
    tail = s == std::string::npos ? "" : tail.substr(s);
    std::vector<std::string> env;
    if (env_seg == 0) {
        env = dos_environment();
    } else {
        uint32_t off = 0;
        while (off < 0x8000 && peekb(env_seg, (uint16_t)off) != 0) {
            std::string v;
            for (uint8_t c; off < 0x8000 && (c = peekb(env_seg, (uint16_t)off++)) != 0;) v += (char)c;
            env.push_back(v);
        }
    }
    int code = dos_exec(p.host, p.dos, tail, env);
    if (code < 0) return fail(r, DOSERR_FILE_NOT_FOUND);
    g_child_exit = code;
    r.ax = 0;
    ok(r);
}

}  // namespace

void int_21h(Regs& r) {
    uint8_t fn = r.ah;
    switch (fn) {
    case 0x00: dos_terminate(0);
    case 0x01: case 0x06: case 0x07: case 0x08: case 0x0A:
        if (fn == 0x06 && r.dl != 0xFF) { echo(r.dl); r.al = r.dl; break; }
        char_input(r, fn);
        break;
    case 0x02: echo(r.dl); r.al = r.dl; break;
    case 0x09: print_dollar(r.ds, r.dx); r.al = '$'; break;
    case 0x0B:
        r.al = stdin_ready() ? 0xFF : 0x00;
        if (!r.al) {
            machine().input.empty_polls.fetch_add(1);
            machine_console_look();
        }
        break;
    case 0x0C: {
        uint8_t then = r.al;
        con_flush_input();
        if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A) {
            if (then == 0x06 && r.dl != 0xFF) { echo(r.dl); break; }
            char_input(r, then);
        }
        break;
    }
    case 0x0D: break;  // disk reset: writes are not held back
    case 0x0E: dos_set_current_drive(r.dl); r.al = 26; break;
    case 0x19: r.al = (uint8_t)dos_current_drive(); break;
    case 0x1A: dta_set(r.ds, r.dx); break;
    case 0x25: setvect(r.al, make_far(r.ds, r.dx)); break;
    case 0x2A: get_date(r); break;
    case 0x2B: set_date(r); break;
    case 0x2C: get_time(r); break;
    case 0x2D: set_time(r); break;
    case 0x2E: machine().dos.verify = r.al ? 1 : 0; break;
    case 0x2F: r.es = dta_seg(); r.bx = dta_off(); break;
    case 0x30: {
        // The version of the DOS the machine has (its extension's value
        // 1xxh is a DOS 5 kind, else 3.3), as VER and programs ask it.
        bool five = (machine().cfg.dos_version & 0xFF00) == 0x100;
        r.al = five ? 5 : 3;
        r.ah = five ? 0 : 30;
        r.bh = 0, r.bl = 0, r.cx = 0;
        break;
    }
    case 0x33:
        switch (r.al) {
        case 0: r.dl = machine().dos.break_check; break;
        case 1: machine().dos.break_check = r.dl ? 1 : 0; break;
        case 2: { uint8_t old = machine().dos.break_check; machine().dos.break_check = r.dl ? 1 : 0; r.dl = old; break; }
        case 5: r.dl = 3; break;
        case 6: r.bl = 3; r.bh = 30; r.dx = 0; break;
        default: r.al = 0xFF; break;
        }
        break;
    case 0x35: { FarAddr a = getvect(r.al); r.es = far_seg(a); r.bx = far_off(a); break; }
    case 0x36: disk_free(r); break;
    case 0x38: country_info(r); break;
    case 0x39: done(r, make_dir(read_str(r.ds, r.dx))); break;
    case 0x3A: done(r, remove_dir(read_str(r.ds, r.dx))); break;
    case 0x3B: done(r, dos_chdir(read_str(r.ds, r.dx).c_str())); break;
    case 0x3C: case 0x5B: {
        int h = -1;
        uint16_t e = file_create(read_str(r.ds, r.dx).c_str(), (uint8_t)r.cx, fn == 0x5B, h);
        if (e) fail(r, e); else { r.ax = (uint16_t)h; ok(r); }
        break;
    }
    case 0x3D: {
        int h = -1;
        uint16_t e = file_open(read_str(r.ds, r.dx).c_str(), r.al, h);
        if (e) fail(r, e); else { r.ax = (uint16_t)h; ok(r); }
        break;
    }
    case 0x3E: done(r, file_close(r.bx)); break;
    case 0x3F: {
        std::vector<uint8_t> buf(r.cx);
        uint32_t got = 0;
        uint16_t e = file_read(r.bx, buf.data(), r.cx, got);
        if (e) { fail(r, e); break; }
        if (got) far_write(r.ds, r.dx, buf.data(), got);
        r.ax = (uint16_t)got;
        ok(r);
        break;
    }
    case 0x40: {
        std::vector<uint8_t> buf(r.cx);
        if (r.cx) far_read(r.ds, r.dx, buf.data(), r.cx);
        uint32_t n = 0;
        uint16_t e = file_write(r.bx, buf.data(), r.cx, n);
        if (e) { fail(r, e); break; }
        r.ax = (uint16_t)n;
        ok(r);
        break;
    }
    case 0x41: done(r, delete_file(read_str(r.ds, r.dx))); break;
    case 0x42: seek(r); break;
    case 0x43: { uint16_t e = attributes(r, read_str(r.ds, r.dx)); done(r, e); break; }
    case 0x44: ioctl(r); break;
    case 0x45: { int h = dos_dup(r.bx); if (h < 0) fail(r, (uint16_t)-h); else { r.ax = (uint16_t)h; ok(r); } break; }
    case 0x46: { int h = dos_dup2(r.bx, r.cx); if (h < 0) fail(r, (uint16_t)-h); else ok(r); break; }
    case 0x47: {
        int d = r.dl == 0 ? dos_current_drive() : r.dl - 1;
        if (!dos_drive_mapped(d)) { fail(r, DOSERR_INVALID_DRIVE); break; }
        std::string cwd = dos_current_dir(d).substr(0, 63);
        far_write(r.ds, r.si, cwd.c_str(), cwd.size() + 1);
        r.ax = 0x0100;
        ok(r);
        break;
    }
    case 0x48: {
        uint16_t res = 0;
        uint16_t e = mcb_alloc(r.bx, process().psp, res);
        if (e) { if (e == DOSERR_NO_MEMORY) r.bx = res; fail(r, e); }
        else { r.ax = res; ok(r); }
        break;
    }
    case 0x49: done(r, mcb_free(r.es)); break;
    case 0x4A: {
        uint16_t largest = 0;
        uint16_t e = mcb_resize(r.es, r.bx, largest);
        if (e == DOSERR_NO_MEMORY) r.bx = largest;
        done(r, e);
        break;
    }
    case 0x4B: exec(r); break;
    case 0x31: case 0x4C: dos_terminate(r.al);
    case 0x4D: r.ax = (uint16_t)(g_child_exit & 0xFF); ok(r); break;
    case 0x4E: done(r, find_first(read_str(r.ds, r.dx), (uint8_t)r.cx)); break;
    case 0x4F: done(r, find_next()); break;
    case 0x51: case 0x62: r.bx = process().psp; break;
    case 0x52: r.es = DOS_DATA_SEG; r.bx = LOL_OFF; break;
    case 0x54: r.al = machine().dos.verify; break;
    case 0x56: done(r, rename_file(read_str(r.ds, r.dx), read_str(r.es, r.di))); break;
    case 0x57: file_time(r); break;
    case 0x58:
        if (r.al == 0) { r.ax = g_alloc_strategy; ok(r); }
        else if (r.al == 1 && r.bx <= 2) { g_alloc_strategy = (uint8_t)r.bx; ok(r); }
        else fail(r, DOSERR_FUNCTION);
        break;
    default:
        fail(r, DOSERR_FUNCTION);
        r.al = 0;
        break;
    }
}

// ---- the interrupts around DOS -----------------------------------------------------------------
static void int_20h(Regs&) { dos_terminate(0); }
static void int_23h(Regs&) { dos_terminate(0); }        // Ctrl-C: the program ends
static void int_24h(Regs& r) { r.al = 3; }              // critical error: fail the call
static void int_28h(Regs&) { machine_idle(false); }  // an idle moment, not a finished frame

static void int_2fh(Regs& r) {
    uint32_t cd = machine().cfg.cdrom_drives;
    if (!cd) return;  // no CD-ROM extension resident
    if (r.ax == 0x1500) {
        int n = 0, first = -1;
        for (int d = 0; d < 26; d++)
            if (cd & (1u << d)) { n++; if (first < 0) first = d; }
        r.bx = (uint16_t)n;
        r.cx = (uint16_t)first;
    } else if (r.ax == 0x150B) {
        r.ax = (r.cx < 26 && (cd & (1u << r.cx))) ? 0x5AD8 : 0;
        r.bx = 0xADAD;
    }
}

void dos_int_routines() {
    rom_routine(0x20, int_20h);
    rom_routine(0x21, int_21h);
    rom_routine(0x23, int_23h);
    rom_routine(0x24, int_24h);
    rom_routine(0x28, int_28h);
    rom_routine(0x29, int_29h);
    rom_routine(0x2F, int_2fh);
    rom_routine(0xDC, int_dch);
}

}  // namespace pc98
