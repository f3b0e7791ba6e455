// The utility kit: 30-line driver detection and switching, the console clear,
// one-file buffered access, the program's path and the directory search.
// Written against the program-facing primitives, as the kit is a library
// that programs link: BIOS and DOS calls, and memory by segment:offset.
#include "platform/kit.h"

#include <cstring>

#include "platform/hw.h"

// ---- 30-line drivers -------------------------------------------------------------------
static bool first_kind() {
    Regs r;
    r.ah = 0x0B;
    r.bx = 0xC0A3;
    int86(0x18, r);
    return r.al & 0x40;
}

static bool second_kind() {
    Regs r;
    r.ax = 0x1800;
    r.bx = 0x5454;
    int86(0x18, r);
    return r.ax == 0x5454;
}

// The second kind's extended mode (AH of 1806h): the driver at work,
// whether it shows 25 rows or more just now.
static bool second_kind_extended() {
    Regs r;
    r.ax = 0x1806;
    r.bx = 0x5454;
    int86(0x18, r);
    return r.ah != 0;
}

// What is loaded, not what is shown: a resident driver stays resident while
// a program has the screen on 25 rows.
uint16_t kit_30line_detect() {
    uint16_t f = 0;
    if (first_kind()) f |= 0x80;
    if (second_kind()) {
        f |= 0x02;
        if (second_kind_extended()) f |= 0x04;
    }
    return f;
}

void kit_30line_set_rows(int rows) {
    Regs r;
    if (first_kind()) {
        r.ax = 0xFF03;
        r.bl = (uint8_t)rows;
        int86(0x18, r);
    } else if (second_kind() && rows >= 20) {
        r = Regs();
        r.ah = 0x18;
        r.al = (uint8_t)rows;
        r.bx = 0x5454;
        int86(0x18, r);
    }
}

void kit_30line_set_mode(uint16_t mode) {
    Regs r;
    r.ax = mode;
    r.bx = 0x5454;
    int86(0x18, r);
}

void kit_console_clear() {
    for (const char* p = "\x1b[2J"; *p; p++) {
        Regs r;
        r.al = (uint8_t)*p;
        int86(0x29, r);
    }
}

// ---- strings for DOS calls ---------------------------------------------------------------
// A NUL-ended copy of s in the data segment (at most 127 characters), or 0;
// given back with near_free after the call.
static uint16_t ds_string(const char* s) {
    uint16_t at = near_alloc(128);
    if (!at) return 0;
    size_t n = strlen(s);
    if (n > 127) n = 127;
    far_write(data_seg(), at, s, n);
    pokeb(data_seg(), (uint16_t)(at + n), 0);
    return at;
}

// ---- one-file buffered access ---------------------------------------------------------
static struct {
    uint16_t seg, off, size;   // the buffer (10 bytes unless the caller gives another)
    int handle;                // -1 when no file is open
    bool writing;
    uint16_t pos, fill;        // next byte, bytes held (reading)
    uint16_t own;              // the kit's own buffer in the data segment (0 = none)
} kf = {0, 0, 0, -1, false, 0, 0, 0};

void kit_file_buffer(uint16_t seg, uint16_t off, uint16_t size) {
    kf.seg = seg;
    kf.off = off;
    kf.size = size;
}

// Without a buffer from the caller the kit takes 10 bytes of the data
// segment for the time the file is open.
static bool have_buffer() {
    if (kf.size) return true;
    kf.own = near_alloc(10);
    if (!kf.own) return false;
    kit_file_buffer(data_seg(), kf.own, 10);
    return true;
}

static int open_with(uint8_t ah, uint16_t cx_or_mode, const char* path) {
    kit_file_close();
    if (!path || !have_buffer()) return 0;
    uint16_t at = ds_string(path);
    if (!at) return 0;
    Regs r;
    r.ah = ah;
    if (ah == 0x3D) r.al = (uint8_t)cx_or_mode;
    else r.cx = cx_or_mode;
    r.ds = data_seg();
    r.dx = at;
    int86(0x21, r);
    near_free(at);
    if (r.carry()) {
        kit_file_close();
        return 0;
    }
    kf.handle = r.ax;
    kf.writing = ah == 0x3C;
    kf.pos = kf.fill = 0;
    return 1;
}

int kit_file_ropen(const char* path) { return open_with(0x3D, 0, path); }
int kit_file_create(const char* path) { return open_with(0x3C, 0x20, path); }

int kit_file_getc() {
    if (kf.handle < 0 || kf.writing) return -1;
    if (kf.pos >= kf.fill) {
        Regs r;
        r.ah = 0x3F;
        r.bx = (uint16_t)kf.handle;
        r.cx = kf.size;
        r.ds = kf.seg;
        r.dx = kf.off;
        int86(0x21, r);
        if (r.carry() || r.ax == 0) return -1;
        kf.fill = r.ax;
        kf.pos = 0;
    }
    return peekb(kf.seg, (uint16_t)(kf.off + kf.pos++));
}

static void flush() {
    if (kf.handle < 0 || !kf.writing || kf.pos == 0) return;
    Regs r;
    r.ah = 0x40;
    r.bx = (uint16_t)kf.handle;
    r.cx = kf.pos;
    r.ds = kf.seg;
    r.dx = kf.off;
    int86(0x21, r);
    kf.pos = 0;
}

void kit_file_putc(int c) {
    if (kf.handle < 0 || !kf.writing) return;
    pokeb(kf.seg, (uint16_t)(kf.off + kf.pos++), (uint8_t)c);
    if (kf.pos >= kf.size) flush();
}

void kit_file_close() {
    if (kf.handle >= 0) {
        flush();
        Regs r;
        r.ah = 0x3E;
        r.bx = (uint16_t)kf.handle;
        int86(0x21, r);
    }
    kf.handle = -1;
    kf.pos = kf.fill = 0;
    if (kf.own) {
        near_free(kf.own);
        kf.own = 0;
        kf.size = 0;
    }
}

// ---- the program's path ------------------------------------------------------------------
// The environment block: NUL-ended strings up to an empty one, then a word
// (the count of strings that follow, 1) and the program's full path.
void kit_program_path(char* buf, int size) {
    if (!buf || size < 1) return;
    buf[0] = 0;
    Regs r;
    r.ah = 0x62;
    int86(0x21, r);
    uint16_t env = peekw(r.bx, 0x2C);
    if (!env) return;
    uint16_t i = 0;
    while (peekb(env, i) || peekb(env, (uint16_t)(i + 1))) {
        if (++i >= 0x7FFE) return;  // no end in 32 KB: no path
    }
    i += 2;
    if (peekw(env, i) == 0) return;
    i += 2;
    int n = 0;
    while (n < size - 1) {
        uint8_t c = peekb(env, (uint16_t)(i + n));
        if (!c) break;
        buf[n++] = (char)c;
    }
    buf[n] = 0;
}

// ---- directory search ---------------------------------------------------------------------
int kit_file_find(const char* pattern, int attr, KitFindRecord* recs, int max) {
    if (!pattern || !recs || max <= 0) return 0;
    uint16_t dta = near_alloc(43), pat = ds_string(pattern);
    if (!dta || !pat) {
        if (dta) near_free(dta);
        if (pat) near_free(pat);
        return 0;
    }

    Regs r;
    r.ah = 0x2F;  // keep the caller's transfer area
    int86(0x21, r);
    uint16_t old_seg = r.es, old_off = r.bx;
    r = Regs();
    r.ah = 0x1A;
    r.ds = data_seg();
    r.dx = dta;
    int86(0x21, r);

    int n = 0;
    r = Regs();
    r.ah = 0x4E;
    r.cx = (uint16_t)attr;
    r.ds = data_seg();
    r.dx = pat;
    int86(0x21, r);
    uint16_t ds = data_seg();
    while (!r.carry() && n < max) {
        KitFindRecord& k = recs[n++];
        k.attr = peekb(ds, (uint16_t)(dta + 0x15));
        k.time = peekw(ds, (uint16_t)(dta + 0x16));
        k.date = peekw(ds, (uint16_t)(dta + 0x18));
        k.size = peekw(ds, (uint16_t)(dta + 0x1A)) | (uint32_t)peekw(ds, (uint16_t)(dta + 0x1C)) << 16;
        far_read(ds, (uint16_t)(dta + 0x1E), k.name, 13);
        k.name[12] = 0;
        r = Regs();
        r.ah = 0x4F;
        int86(0x21, r);
    }
    r = Regs();
    r.ah = 0x1A;
    r.ds = old_seg;
    r.dx = old_off;
    int86(0x21, r);
    near_free(pat);
    near_free(dta);
    return n;
}
