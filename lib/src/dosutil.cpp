// DOS, drive and file utilities: the environment, the program's own path,
// changing drive and directory, copying a file, parking the disk heads, and
// the system panel's free memory, DOS version and processor.
#include "screen/dosutil.h"

#include <cstring>

#include "dosbuf.h"
#include "platform/hw.h"
#include "screen/workarea.h"

namespace {

char env_value[256];
char prog_path[128];

uint16_t psp_seg() {
    Regs r;
    r.ah = 0x62;
    dos_call(r);
    return r.bx;
}

uint16_t env_seg() { return peekw(psp_seg(), 0x2C); }

int current_drive() {
    Regs r;
    r.ah = 0x19;
    dos_call(r);
    return r.al;
}

void select_drive(int d) {
    Regs r;
    r.ah = 0x0E;
    r.dl = (uint8_t)d;
    dos_call(r);
}

}  // namespace

int env_get(const char* name, char* dst) {
    uint16_t seg = env_seg();
    if (!seg) return 0;
    size_t len = strlen(name);
    uint32_t off = 0;
    while (off < 0x8000 && peekb(seg, (uint16_t)off) != 0) {
        uint32_t start = off;
        size_t i = 0;
        while (i < len && peekb(seg, (uint16_t)(start + i)) == (uint8_t)name[i]) i++;
        if (i == len) {
            uint32_t p = start + (uint32_t)len;
            for (uint8_t b; (b = peekb(seg, (uint16_t)p)) == '=' || b == ' ' || b == '\t';) p++;
            size_t n = 0;
            for (uint8_t b; n < sizeof env_value - 1 && (b = peekb(seg, (uint16_t)p)) != 0; p++) env_value[n++] = (char)b;
            env_value[n] = 0;
            strcpy(dst, env_value);
            return 1;
        }
        while (off < 0x8000 && peekb(seg, (uint16_t)off) != 0) off++;
        off++;  // past this string's zero
    }
    return 0;
}

const char* prog_path_get() {
    prog_path[0] = 0;
    uint16_t seg = env_seg();
    if (!seg) return prog_path;
    uint32_t off = 0;
    // the first two consecutive zero bytes end the strings
    while (off + 1 < 0x8000 && !(peekb(seg, (uint16_t)off) == 0 && peekb(seg, (uint16_t)(off + 1)) == 0)) off++;
    if (off + 1 >= 0x8000) return prog_path;
    off += 2 + 2;  // the two zeros and the string count
    size_t n = 0;
    for (uint8_t b; n < sizeof prog_path - 1 && (b = peekb(seg, (uint16_t)(off + n))) != 0;) prog_path[n++] = (char)b;
    prog_path[n] = 0;
    return prog_path;
}

int dir_change(const char* path) {
    int before = current_drive();
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
    int d = letter - 'A';
    bool usable = false;
    if (d >= 0 && d < 26) {
        Regs cd;
        cd.ax = 0x150B;
        cd.cx = (uint16_t)d;
        int86(0x2F, cd);
        if (cd.bx == 0xADAD && cd.ax != 0) {
            usable = true;
        } else {
            char nul[8] = {(char)('A' + d), ':', '\\', 'N', 'U', 'L', 0};
            int h = handle_open(nul, 0);
            if (h >= 0) {
                handle_close((uint16_t)h);
                usable = true;
            }
        }
    }
    if (usable) {
        select_drive(d);
        if (path[1] == 0 || path[2] == 0) return 1;
        Regs c;
        c.ah = 0x3B;
        if (path_call(c, path) && !c.carry()) return 1;
    }
    select_drive(before);
    return 0;
}

// ---- file copy ----------------------------------------------------------------------------
namespace {

// The transfer block: 64 KB, or the largest DOS can give; 0 when DOS has
// no more than 8 KB. *paras is the block's size in paragraphs.
uint16_t transfer_block(uint16_t* paras) {
    uint16_t largest = 0;
    *paras = 4096;
    uint16_t seg = block_alloc(4096, &largest);
    if (!seg && largest > 0) {
        *paras = largest;
        seg = block_alloc(largest);
    }
    if (seg && *paras <= 512) {
        block_free(seg);
        seg = 0;
    }
    return seg;
}

// The attributes of the file at path, found with a transfer area of its own
// (the program's is put back); -1 when it is not there.
int file_attr(const char* path) {
    FarBuf dta = farbuf_new(128);
    if (!dta) return -1;
    Regs g;
    g.ah = 0x2F;
    dos_call(g);
    FarAddr old_dta = make_far(g.es, g.bx);
    Regs s;
    s.ah = 0x1A;
    s.ds = dta.seg;
    s.dx = dta.off;
    dos_call(s);
    Regs ff;
    ff.ah = 0x4E;
    ff.cx = 0x16;  // hidden, system, directory
    bool found = path_call(ff, path) && !ff.carry();
    uint8_t attr = peekb(dta.seg, (uint16_t)(dta.off + 0x15));
    Regs rs;
    rs.ah = 0x1A;
    rs.ds = far_seg(old_dta);
    rs.dx = far_off(old_dta);
    dos_call(rs);
    farbuf_free(dta);
    return found ? attr : -1;
}

// The source's date and time onto the copy (AX=5700h, AX=5701h).
void time_copy(uint16_t from, uint16_t to) {
    Regs gt;
    gt.ax = 0x5700;
    gt.bx = from;
    dos_call(gt);
    Regs st;
    st.ax = 0x5701;
    st.bx = to;
    st.cx = gt.cx;
    st.dx = gt.dx;
    dos_call(st);
}

enum CopyEnd { COPY_DONE, COPY_ERROR, COPY_DISK_FULL };

// Reads and writes through the block at seg:0, chunk bytes at a time,
// until the source ends.
CopyEnd handles_copy(uint16_t hs, uint16_t ht, uint16_t seg, uint16_t chunk) {
    for (;;) {
        int got = handle_read(hs, seg, 0, chunk);
        if (got < 0) return COPY_ERROR;
        if (got == 0) return COPY_DONE;
        int put = handle_write(ht, seg, 0, (uint16_t)got);
        if (put < 0) return COPY_ERROR;
        if (put < got) return COPY_DISK_FULL;
    }
}

// The copy between the two paths through the transfer block: 1 copied, 0
// not (nothing of the copy is left), -1 the disk filled up.
int copy_through(const char* src, const char* dst, uint16_t seg, uint16_t chunk) {
    int attr = file_attr(src);
    if (attr < 0) return 0;
    int hs = handle_open(src, 0);
    if (hs < 0) return 0;
    int ht = handle_create(dst, (uint16_t)(attr & 0x27));  // a file's own attributes, not directory or label
    if (ht < 0) {
        handle_close((uint16_t)hs);
        return 0;
    }
    switch (handles_copy((uint16_t)hs, (uint16_t)ht, seg, chunk)) {
    case COPY_DONE:
        time_copy((uint16_t)hs, (uint16_t)ht);
        handle_close((uint16_t)hs);
        handle_close((uint16_t)ht);
        return 1;
    case COPY_DISK_FULL:
        // The partial copy goes; the source is left at its start.
        handle_close((uint16_t)ht);
        file_delete(dst);
        handle_rewind((uint16_t)hs);
        handle_close((uint16_t)hs);
        return -1;
    case COPY_ERROR:
        break;
    }
    // A read or write error: no half-copied destination is left behind.
    handle_close((uint16_t)hs);
    handle_close((uint16_t)ht);
    file_delete(dst);
    return 0;
}

}  // namespace

int file_copy(const char* src, const char* dst) {
    uint16_t paras;
    uint16_t seg = transfer_block(&paras);
    if (!seg) return 0;
    int r = copy_through(src, dst, seg, paras);  // bytes per read: the block's size in paragraphs
    block_free(seg);
    return r;
}

int head_retract() {
    int result = 1;
    auto retract = [&](uint8_t unit) {
        Regs r;
        r.ah = 0x0F;
        r.al = unit;
        int86(0x1B, r);
        if (r.carry()) result = 0;
    };
    uint8_t sasi = peekb(BIOS_SEG, BIOS_SASI_UNITS);
    for (int u = 0; u < 4; u++)
        if (sasi & (1 << u)) retract((uint8_t)(0x80 + u));
    for (int id = 0; id < 7; id++)
        if (peekw(BIOS_SEG, (uint16_t)(BIOS_SCSI_UNITS + 4 * id)) != 0) retract((uint8_t)(0xA0 + id));
    return result;
}

int free_kb() {
    Regs r;
    r.ah = 0x52;
    dos_call(r);
    uint16_t seg = peekw(r.es, (uint16_t)(r.bx - 2));
    uint16_t own_cs = code_seg();
    uint32_t own = 0, largest = 0;
    // from the block after the first one
    seg = (uint16_t)(seg + peekw(seg, 3) + 1);
    for (int guard = 0; guard < 4096; guard++) {
        uint8_t sig = peekb(seg, 0);
        if (sig != 'M' && sig != 'Z') break;
        uint16_t owner = peekw(seg, 1), size = peekw(seg, 3);
        if ((uint16_t)(owner + 0x10) == own_cs) own += size;
        if (owner == 0 && size >= largest) largest = size;
        if (sig == 'Z') break;
        uint32_t next = (uint32_t)seg + size + 1;
        if (next > 0xFFFF) break;
        seg = (uint16_t)next;
    }
    return (int)((largest + 1 + own) / 64);
}

uint16_t dos_version() {
    Regs r;
    r.cl = 0x12;
    int86(0xDC, r);
    return r.ax;
}

int cpu_type() {
    if (cpu_flags_read() & 0x8000) {
        if (cpu_shr(1, 32) != 0) return 0x18;
        if ((cpu_aad(0x0100, 0) & 0xFF) != 0) return 0x30;
        return cpu_push_sp_same() ? 0x33 : 0x86;
    }
    uint16_t f = cpu_flags_read();
    if (!(cpu_flags_write_read((uint16_t)(f | 0x4000)) & 0x4000)) {
        cpu_flags_write_read(f);
        return 0x28;
    }
    cpu_flags_write_read(f);
    uint32_t e = f;
    uint32_t got = cpu_eflags_write_read(e | 0x40000);
    cpu_eflags_write_read(e);
    return (got & 0x40000) ? 0x48 : 0x38;
}

int drive_current() {
    int d = current_drive();
    return d > 25 ? 25 : d;
}
