// INT 21h calls for the internal commands (see doscall.h).
#include "command/doscall.h"

#include "dos/dos.h"
#include "platform/hw.h"

namespace pc98 {
namespace doscall {

namespace {

// A zero-terminated string in the data segment for the length of one call.
struct NearStr {
    uint16_t off;
    explicit NearStr(const std::string& s) {
        // One extra byte holds the closing zero. An offset of 0 means the allocation failed, so
        // users of the struct test off before they pass it on.
        off = near_alloc((uint16_t)(s.size() + 1));
        if (off) far_write(data_seg(), off, s.c_str(), s.size() + 1);
    }
    ~NearStr() { if (off) near_free(off); }
};

// Carry marks a failed call. A failure that leaves AX at 0 would read as success, so it becomes
// DOSERR_FUNCTION.
uint16_t result(const Regs& r) { return r.carry() ? (r.ax ? r.ax : (uint16_t)DOSERR_FUNCTION) : 0; }

// Only AX, DS and DX are set here. The caller loads whatever else the function takes into r
// beforehand (CX, ES:DI) and finds the returned registers there afterwards.
uint16_t path_call(uint16_t ax, const std::string& path, Regs& r) {
    NearStr s(path);
    if (!s.off) return DOSERR_NO_MEMORY;
    r.ax = ax;
    r.ds = data_seg();
    r.dx = s.off;
    int86(0x21, r);
    return result(r);
}

}  // namespace

uint16_t remove(const std::string& path) { Regs r; return path_call(0x4100, path, r); }
uint16_t mkdir(const std::string& path) { Regs r; return path_call(0x3900, path, r); }
uint16_t rmdir(const std::string& path) { Regs r; return path_call(0x3A00, path, r); }

uint16_t rename(const std::string& from, const std::string& to) {
    // The new name must stay allocated until path_call returns, since ES:DI points at it during
    // the interrupt.
    NearStr t(to);
    if (!t.off) return DOSERR_NO_MEMORY;
    Regs r;
    r.es = data_seg();
    r.di = t.off;
    return path_call(0x5600, from, r);
}

uint16_t create_new(const std::string& path, int& h) {
    Regs r;
    r.cx = 0;
    uint16_t e = path_call(0x5B00, path, r);
    // AX is a handle only on success; otherwise it holds the error code.
    h = e ? -1 : r.ax;
    return e;
}

uint16_t get_attr(const std::string& path, uint8_t& attr) {
    Regs r;
    uint16_t e = path_call(0x4300, path, r);
    attr = e ? 0 : (uint8_t)r.cx;
    return e;
}

uint16_t seek(int h, int32_t off, int whence, uint32_t& pos) {
    Regs r;
    r.ah = 0x42;
    r.al = (uint8_t)whence;
    r.bx = (uint16_t)h;
    // CX:DX carry the signed offset as two halves: -2 goes in as FFFFh:FFFEh.
    r.cx = (uint16_t)((uint32_t)off >> 16);
    r.dx = (uint16_t)off;
    int86(0x21, r);
    pos = ((uint32_t)r.dx << 16) | r.ax;
    return result(r);
}

uint16_t get_ftime(int h, uint16_t& time, uint16_t& date) {
    Regs r;
    r.ax = 0x5700;
    r.bx = (uint16_t)h;
    int86(0x21, r);
    time = r.cx;
    date = r.dx;
    return result(r);
}

uint16_t set_ftime(int h, uint16_t time, uint16_t date) {
    Regs r;
    r.ax = 0x5701;
    r.bx = (uint16_t)h;
    r.cx = time;
    r.dx = date;
    int86(0x21, r);
    return result(r);
}

int64_t free_bytes(int drive) {
    Regs r;
    r.ah = 0x36;
    // DOS counts from 1 here, with 0 for the current drive, so A (0) is passed as 1.
    r.dl = (uint8_t)(drive + 1);
    int86(0x21, r);
    if (r.ax == 0xFFFF) return -1;
    // Sectors per cluster, bytes per sector and free clusters: 4 * 1024 * 1000 gives 4096000. The
    // cast comes first so that the whole product is computed in 64 bits.
    return (int64_t)r.ax * r.cx * r.bx;
}

Date get_date() {
    Regs r;
    r.ah = 0x2A;
    int86(0x21, r);
    return Date{r.cx, r.dh, r.dl, r.al};
}

bool set_date(int year, int month, int day) {
    Regs r;
    r.ah = 0x2B;
    r.cx = (uint16_t)year;
    r.dh = (uint8_t)month;
    r.dl = (uint8_t)day;
    int86(0x21, r);
    return r.al == 0;
}

Time get_time() {
    Regs r;
    r.ah = 0x2C;
    int86(0x21, r);
    return Time{r.ch, r.cl, r.dh, r.dl};
}

bool set_time(int hour, int minute, int second, int hundredths) {
    Regs r;
    r.ah = 0x2D;
    r.ch = (uint8_t)hour;
    r.cl = (uint8_t)minute;
    r.dh = (uint8_t)second;
    r.dl = (uint8_t)hundredths;
    int86(0x21, r);
    return r.al == 0;
}

Country country() {
    Country c;
    uint16_t off = near_alloc(34);
    // Without memory, or when the call fails, the caller gets the defaults of Country.
    if (!off) return c;
    Regs r;
    r.ax = 0x3800;
    r.ds = data_seg();
    r.dx = off;
    int86(0x21, r);
    if (!r.carry()) {
        uint8_t b[34];
        far_read(data_seg(), off, b, sizeof b);
        c.code = r.bx;
        c.date_format = b[0] | (b[1] << 8);
        // Each separator is a zero-terminated string in the block; only its first byte is used.
        c.thousands = (char)b[7];
        c.decimal = (char)b[9];
        c.date_sep = (char)b[11];
        c.time_sep = (char)b[13];
        c.clock24 = (b[17] & 1) != 0;
    }
    near_free(off);
    return c;
}

bool get_verify() {
    Regs r;
    r.ah = 0x54;
    int86(0x21, r);
    return r.al != 0;
}

void set_verify(bool on) {
    Regs r;
    r.ah = 0x2E;
    r.al = on ? 1 : 0;
    int86(0x21, r);
}

bool get_break() {
    Regs r;
    r.ax = 0x3300;
    int86(0x21, r);
    return r.dl != 0;
}

void set_break(bool on) {
    Regs r;
    r.ax = 0x3301;
    r.dl = on ? 1 : 0;
    int86(0x21, r);
}

namespace {

bool stdin_is_file() {
    Regs q;
    q.ax = 0x4400;  // device information of handle 0: bit 7 set for a device
    q.bx = 0;
    int86(0x21, q);
    // A failed query counts as "not a file", so the read is left to DOS.
    return !q.carry() && !(q.dx & 0x80);
}

bool stdin_at_end() {
    uint32_t here = 0, end = 0;
    if (seek(0, 0, 1, here) || seek(0, 0, 2, end)) return true;
    // Finding the size moved the file pointer to the end; without this step back the next read
    // would miss the remaining input.
    seek(0, (int32_t)here, 0, here);
    return here >= end;
}

}  // namespace

std::string read_line(size_t max, bool& eof) {
    eof = false;
    if (max > 254) max = 254;
    if (stdin_is_file() && stdin_at_end()) { eof = true; return ""; }
    // Room for the size byte, the count byte, max characters and the CR. The size byte counts the
    // CR too, hence the limit of 254: 254 + 1 still fits in a byte.
    uint16_t off = near_alloc((uint16_t)(max + 3));
    if (!off) { eof = true; return ""; }
    pokeb(data_seg(), off, (uint8_t)(max + 1));
    Regs r;
    r.ah = 0x0A;
    r.ds = data_seg();
    r.dx = off;
    int86(0x21, r);
    // DOS puts the number of characters read, without the CR, in the second byte.
    uint8_t n = peekb(data_seg(), (uint16_t)(off + 1));
    std::string s(n, '\0');
    far_read(data_seg(), (uint16_t)(off + 2), s.data(), n);
    near_free(off);
    return s;
}

char read_key(bool& eof) {
    eof = stdin_is_file() && stdin_at_end();
    if (eof) return 0x1A;
    Regs r;
    r.ah = 0x07;  // no Ctrl-C check: a ^C is the interpreter's to read
    int86(0x21, r);
    return (char)r.al;
}

}  // namespace doscall
}  // namespace pc98
