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

// DOS call with a path in DS:DX; false when the buffer could not be had.
bool path_call(Regs& r, const char* path) {
    FarBuf b = farbuf_string(path);
    if (!b) return false;
    r.ds = b.seg;
    r.dx = b.off;
    dos_call(r);
    farbuf_free(b);
    return true;
}

void close_handle(uint16_t h) {
    Regs r;
    r.ah = 0x3E;
    r.bx = h;
    dos_call(r);
}

void delete_file(const char* path) {
    Regs a;
    a.ax = 0x4301;
    a.cx = 0;
    path_call(a, path);
    Regs d;
    d.ah = 0x41;
    path_call(d, path);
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
            Regs o;
            o.ax = 0x3D00;
            if (path_call(o, nul) && !o.carry()) {
                close_handle(o.ax);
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

int file_copy(const char* src, const char* dst) {
    // The transfer block: 64 KB, or the largest DOS can give.
    Regs a;
    a.ah = 0x48;
    a.bx = 4096;
    dos_call(a);
    uint16_t seg = 0, paras = 4096;
    if (!a.carry()) {
        seg = a.ax;
    } else if (a.bx > 0) {
        paras = a.bx;
        Regs a2;
        a2.ah = 0x48;
        a2.bx = paras;
        dos_call(a2);
        if (!a2.carry()) seg = a2.ax;
    }
    auto release = [&] {
        if (seg) {
            Regs f;
            f.ah = 0x49;
            f.es = seg;
            dos_call(f);
        }
    };
    if (!seg || paras <= 512) {
        release();
        return 0;
    }
    uint16_t chunk = paras;  // bytes per read: the block's size in paragraphs

    // Find the source with a private transfer area, to learn its attributes.
    FarBuf dta = farbuf_new(128);
    if (!dta) {
        release();
        return 0;
    }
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
    bool found = path_call(ff, src) && !ff.carry();
    uint8_t attr = peekb(dta.seg, (uint16_t)(dta.off + 0x15));
    Regs rs;
    rs.ah = 0x1A;
    rs.ds = far_seg(old_dta);
    rs.dx = far_off(old_dta);
    dos_call(rs);
    farbuf_free(dta);
    if (!found) {
        release();
        return 0;
    }

    Regs o;
    o.ax = 0x3D00;
    if (!path_call(o, src) || o.carry()) {
        release();
        return 0;
    }
    uint16_t hs = o.ax;
    Regs c;
    c.ah = 0x3C;
    c.cx = (uint16_t)(attr & 0x27);  // a file's own attributes, not directory or label
    if (!path_call(c, dst) || c.carry()) {
        close_handle(hs);
        release();
        return 0;
    }
    uint16_t ht = c.ax;

    for (;;) {
        Regs rd;
        rd.ah = 0x3F;
        rd.bx = hs;
        rd.cx = chunk;
        rd.ds = seg;
        rd.dx = 0;
        dos_call(rd);
        if (rd.carry()) break;
        if (rd.ax == 0) {
            Regs gt;
            gt.ax = 0x5700;
            gt.bx = hs;
            dos_call(gt);
            Regs st;
            st.ax = 0x5701;
            st.bx = ht;
            st.cx = gt.cx;
            st.dx = gt.dx;
            dos_call(st);
            close_handle(hs);
            close_handle(ht);
            release();
            return 1;
        }
        uint16_t got = rd.ax;
        Regs wr;
        wr.ah = 0x40;
        wr.bx = ht;
        wr.cx = got;
        wr.ds = seg;
        wr.dx = 0;
        dos_call(wr);
        if (wr.carry()) break;
        if (wr.ax < got) {
            // Disk full: the partial copy goes.
            close_handle(ht);
            delete_file(dst);
            Regs sk;
            sk.ax = 0x4200;
            sk.bx = hs;
            dos_call(sk);
            close_handle(hs);
            release();
            return -1;
        }
    }
    // A read or write error: no half-copied destination is left behind.
    close_handle(hs);
    close_handle(ht);
    delete_file(dst);
    release();
    return 0;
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
