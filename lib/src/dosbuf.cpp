// Far buffers for DOS and BIOS calls, and the small DOS calls.
#include "dosbuf.h"

#include <cstring>

FarBuf farbuf_new(uint32_t bytes) {
    FarBuf b;
    // A zero-byte request still gets a real buffer, so a null segment in the result means only
    // that allocation failed.
    if (bytes == 0) bytes = 1;
    if (bytes < 0xFFF0 && data_seg()) {
        uint16_t off = near_alloc((uint16_t)bytes);
        if (off) {
            b.seg = data_seg();
            b.off = off;
            return b;
        }
    }
    // The division rounds down and the added paragraph covers the remainder: 15 bytes take 1
    // paragraph, 16 take 2. The count must fit BX, so it is checked before the cast.
    uint32_t paras = bytes / 16 + 1;
    if (paras > 0xFFFF) return b;
    b.seg = block_alloc((uint16_t)paras);
    b.block = b.seg != 0;
    return b;
}

void farbuf_free(FarBuf& b) {
    if (!b.seg) return;
    if (b.block) {
        block_free(b.seg);
    } else {
        near_free(b.off);
    }
    // Clearing the caller's copy makes a second free of the same FarBuf do nothing.
    b = FarBuf();
}

FarBuf farbuf_string(const char* s, char term) {
    size_t n = strlen(s);
    // Longer text is cut here, so that with its terminator it takes at most FF01h bytes and
    // offsets within it fit 16 bits.
    if (n > 0xFF00) n = 0xFF00;
    FarBuf b = farbuf_new((uint32_t)n + 1);
    if (!b) return b;
    far_write(b.seg, b.off, s, n);
    pokeb(b.seg, (uint16_t)(b.off + n), (uint8_t)term);
    return b;
}

// ---- small DOS calls ------------------------------------------------------------------------
bool path_call(Regs& r, const char* path) {
    FarBuf b = farbuf_string(path);
    if (!b) return false;
    r.ds = b.seg;
    r.dx = b.off;
    dos_call(r);
    farbuf_free(b);
    return true;
}

int handle_open(const char* path, uint8_t mode) {
    Regs r;
    r.ah = 0x3D;
    r.al = mode;
    // The carry flag means something only once the call has been made, so path_call is tested
    // first.
    return path_call(r, path) && !r.carry() ? r.ax : -1;
}

int handle_create(const char* path, uint16_t attr) {
    Regs r;
    r.ah = 0x3C;
    r.cx = attr;
    return path_call(r, path) && !r.carry() ? r.ax : -1;
}

void handle_close(uint16_t h) {
    Regs r;
    r.ah = 0x3E;
    r.bx = h;
    dos_call(r);
}

static int handle_io(uint8_t ah, uint16_t h, uint16_t seg, uint16_t off, uint16_t n) {
    Regs r;
    r.ah = ah;
    r.bx = h;
    r.cx = n;
    r.ds = seg;
    r.dx = off;
    dos_call(r);
    // AX widens unsigned, so a count of FFFFh comes back as 65535 and not as -1.
    return r.carry() ? -1 : r.ax;
}

int handle_read(uint16_t h, uint16_t seg, uint16_t off, uint16_t n) { return handle_io(0x3F, h, seg, off, n); }
int handle_write(uint16_t h, uint16_t seg, uint16_t off, uint16_t n) { return handle_io(0x40, h, seg, off, n); }

void handle_rewind(uint16_t h) {
    Regs r;
    r.ax = 0x4200;
    r.bx = h;
    dos_call(r);
}

uint16_t block_alloc(uint16_t paras, uint16_t* largest) {
    Regs r;
    r.ah = 0x48;
    r.bx = paras;
    dos_call(r);
    if (!r.carry() && r.ax != 0) return r.ax;
    // BX holds the largest free size only when DOS sets carry.
    if (largest) *largest = r.carry() ? r.bx : 0;
    return 0;
}

bool block_free(uint16_t seg) {
    Regs r;
    r.ah = 0x49;
    r.es = seg;
    dos_call(r);
    return !r.carry();
}

// Neither result is checked, so a missing file passes silently.
void file_delete(const char* path) {
    Regs a;
    a.ax = 0x4301;
    a.cx = 0;
    path_call(a, path);
    Regs d;
    d.ah = 0x41;
    path_call(d, path);
}
