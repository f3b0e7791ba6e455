// Far buffers for DOS and BIOS calls.
#include "dosbuf.h"

#include <cstring>

FarBuf farbuf_new(uint32_t bytes) {
    FarBuf b;
    if (bytes == 0) bytes = 1;
    if (bytes < 0xFFF0 && data_seg()) {
        uint16_t off = near_alloc((uint16_t)bytes);
        if (off) {
            b.seg = data_seg();
            b.off = off;
            return b;
        }
    }
    uint32_t paras = bytes / 16 + 1;
    if (paras > 0xFFFF) return b;
    Regs r;
    r.ah = 0x48;
    r.bx = (uint16_t)paras;
    dos_call(r);
    if (r.carry() || r.ax == 0) return b;
    b.seg = r.ax;
    b.block = 1;
    return b;
}

void farbuf_free(FarBuf& b) {
    if (!b.seg) return;
    if (b.block) {
        Regs r;
        r.ah = 0x49;
        r.es = b.seg;
        dos_call(r);
    } else {
        near_free(b.off);
    }
    b = FarBuf();
}

FarBuf farbuf_string(const char* s, char term) {
    size_t n = strlen(s);
    if (n > 0xFF00) n = 0xFF00;
    FarBuf b = farbuf_new((uint32_t)n + 1);
    if (!b) return b;
    far_write(b.seg, b.off, s, n);
    pokeb(b.seg, (uint16_t)(b.off + n), (uint8_t)term);
    return b;
}
