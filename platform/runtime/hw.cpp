// The program-facing primitives (platform/hw.h) over the machine: memory by
// segment:offset through the address map, the I/O ports, software
// interrupts through the program's vector table, and the interrupt flag.
// These are what a program's instructions do on the processor; the BIOS
// and DOS routines of the platform use them the same way.
#include <cerrno>
#include <cstring>

#include "machine/machine.h"
#include "platform/hw.h"

using namespace pc98;

// ---- memory ----------------------------------------------------------------------------
uint8_t peekb(uint16_t seg, uint16_t off) { return mem_read(linear(seg, off)); }

uint16_t peekw(uint16_t seg, uint16_t off) {
    if (off != 0xFFFF) return mem_read16(linear(seg, off));
    return (uint16_t)(mem_read(linear(seg, off)) | (mem_read(linear(seg, 0)) << 8));
}

void pokeb(uint16_t seg, uint16_t off, uint8_t v) { mem_write(linear(seg, off), v); }

void pokew(uint16_t seg, uint16_t off, uint16_t v) {
    // A word of a graphics plane in one go (the charger's mode looked at
    // once): frames' sides and the titles' glyph rows are drawn a word a row.
    const uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    if (off != 0xFFFF && mem_plane_run(linear(seg, off), b, 2)) return;
    mem_write(linear(seg, off), (uint8_t)v);
    mem_write(linear(seg, (uint16_t)(off + 1)), (uint8_t)(v >> 8));
}

// Block moves take the direct way when both ends are ordinary memory and
// neither wraps its segment; otherwise byte by byte through the map.
void movedata(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff, size_t n) {
    uint8_t* s = mem_direct(linear(srcseg, srcoff), n);
    uint8_t* d = mem_direct(linear(dstseg, dstoff), n);
    bool whole = (uint32_t)srcoff + n <= 0x10000 && (uint32_t)dstoff + n <= 0x10000;
    if (s && d && whole) {
        memmove(d, s, n);
        return;
    }
    // A graphics plane's run to ordinary memory and back (a window saving
    // what it covers): the plane's bytes as its reads and writes give them.
    if (whole && n && d && mem_plane_read(linear(srcseg, srcoff), d, n)) return;
    if (whole && n && s && mem_plane_run(linear(dstseg, dstoff), s, n)) return;
    for (size_t i = 0; i < n; i++)
        pokeb(dstseg, (uint16_t)(dstoff + i), peekb(srcseg, (uint16_t)(srcoff + i)));
}

void far_read(uint16_t seg, uint16_t off, void* dst, size_t n) {
    if (n == 0) return;
    uint32_t lin = linear(seg, off);
    bool whole = (uint32_t)off + n <= 0x10000;
    // Text VRAM straight, without mem_direct: a read is no change for the
    // display to show (the cells are read back on every pass of a loop).
    if (whole && lin >= LIN_TEXT && lin + n <= LIN_TEXT_END) {
        memcpy(dst, &machine().video.text[lin - LIN_TEXT], n);
        return;
    }
    uint8_t* s = mem_direct(lin, n);
    if (s && whole) { memcpy(dst, s, n); return; }
    uint8_t* d = (uint8_t*)dst;
    for (size_t i = 0; i < n; i++) d[i] = peekb(seg, (uint16_t)(off + i));
}

void far_write(uint16_t seg, uint16_t off, const void* src, size_t n) {
    if (n == 0) return;
    uint8_t* d = mem_direct(linear(seg, off), n);
    if (d && (uint32_t)off + n <= 0x10000) { memcpy(d, src, n); return; }
    if ((uint32_t)off + n <= 0x10000 && mem_plane_run(linear(seg, off), (const uint8_t*)src, n)) return;
    const uint8_t* s = (const uint8_t*)src;
    for (size_t i = 0; i < n; i++) pokeb(seg, (uint16_t)(off + i), s[i]);
}

uint8_t* far_ptr(uint16_t seg, uint16_t off, size_t n) { return mem_direct(linear(seg, off), n); }

// ---- ports -----------------------------------------------------------------------------
uint8_t inp(uint16_t port) { return port_in(port); }
void outp(uint16_t port, uint8_t v) { port_out(port, v); }

// ---- vectors and software interrupts --------------------------------------------------------
FarAddr getvect(uint8_t n) {
    const uint8_t* p = &process().conv[n * 4];
    return make_far((uint16_t)(p[2] | (p[3] << 8)), (uint16_t)(p[0] | (p[1] << 8)));
}

void setvect(uint8_t n, FarAddr a) {
    uint8_t* p = &process().conv[n * 4];
    p[0] = (uint8_t)far_off(a);
    p[1] = (uint8_t)(far_off(a) >> 8);
    p[2] = (uint8_t)far_seg(a);
    p[3] = (uint8_t)(far_seg(a) >> 8);
}

FarAddr handler_address(IntHandler fn) {
    Process& pr = process();
    for (int i = 0; i < pr.nhandlers; i++)
        if (pr.handlers[i] == fn) return make_far(HANDLER_SEG, (uint16_t)(i * 4));
    if (pr.nhandlers >= 256) return 0;
    pr.handlers[pr.nhandlers] = fn;
    return make_far(HANDLER_SEG, (uint16_t)(pr.nhandlers++ * 4));
}

void int86(uint8_t n, Regs& r) {
    FarAddr a = getvect(n);
    uint16_t seg = far_seg(a), off = far_off(a);
    // The processor jumps to a linear address: a ROM routine may be named
    // through another segment (the graphics ROM's table uses F990h).
    uint32_t lin = linear(seg, off), rom = (uint32_t)ROM_SEG << 4;
    if (lin >= rom && lin < rom + 256 * 4) {
        if (Routine fn = rom_routine_at(lin)) fn(r);
        return;
    }
    if (seg == HANDLER_SEG && (off & 3) == 0 && off / 4 < process().nhandlers) {
        process().handlers[off / 4](r);
        return;
    }
    // Any other address: no code there on this machine; acts as IRET.
}

// ---- interrupt flag --------------------------------------------------------------------
void cli() {
    Process& pr = process();
    if (pr.cli_depth++ > 0) return;
    int rc = pthread_mutex_lock(&machine().hdr.irq_lock);
    if (rc == EOWNERDEAD) pthread_mutex_consistent(&machine().hdr.irq_lock);
}

void sti() {
    Process& pr = process();
    if (pr.cli_depth == 0) return;
    pr.cli_depth = 0;
    pthread_mutex_unlock(&machine().hdr.irq_lock);
}

bool irq_enabled() { return process().cli_depth == 0; }
