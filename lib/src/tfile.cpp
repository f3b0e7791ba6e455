// The four text-file slots: line-oriented files read, rewritten or appended
// through the run-time's buffered streams. A rewrite goes to a temporary
// file beside the target and replaces the target only when committed. The
// rewrite of a file that is there is held in memory until the commit: the
// same text again (the menu's work files, made anew at every start) is no
// commit and touches no file.
#include "screen/tfile.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dosbuf.h"
#include "platform/crt.h"

uint16_t tfile_read_limit = 1024;

namespace {

struct Slot {
    crt::FILE* f;
    int mode;
    const char* name;  // the caller's string, kept until the slot is closed
    bool failed;       // a write did not go out: a rewrite is not committed
    bool held;         // a rewrite held in `text`, as its bytes go on the disk
    std::string text;
    bool open() const { return f || held; }
};
Slot slots[5];

// name up to and including its last ".", then ext ("$$$" or "bak"); the name
// with ext appended when it has no ".". Only a "." of the file name itself
// counts, not one in a directory name before it. Cut to fit the buffer.
void sibling_name(char* out, size_t size, const char* name, const char* ext) {
    const char* dot = strrchr(name, '.');
    const char* bs = strrchr(name, '\\');
    if (dot && bs && dot < bs) dot = nullptr;
    size_t keep = dot ? (size_t)(dot - name) + 1 : strlen(name);
    size_t elen = strlen(ext);
    if (keep + elen + 1 > size) keep = size - elen - 1;
    memcpy(out, name, keep);
    memcpy(out + keep, ext, elen + 1);
}

void remove_writable(const char* path) {
    crt::chmod(path, crt::MODE_READ | crt::MODE_WRITE);
    crt::remove(path);
}

// True when the file can be read and holds the bytes of text.
bool same_text(const char* path, const std::string& text) {
    crt::FILE* f = crt::fopen(path, "rb");
    if (!f) return false;
    size_t at = 0;
    bool same = true;
    while (same) {
        char b[2048];
        size_t n = crt::fread(b, 1, sizeof b, f);
        same = !crt::ferror(f) && n <= text.size() - at && memcmp(b, text.data() + at, n) == 0;
        at += n;
        if (n < sizeof b) break;
    }
    crt::fclose(f);
    return same && at == text.size();
}

// Writes a held rewrite to the temporary file; true when all of it went out.
bool write_held(const char* tmp, const std::string& text) {
    crt::FILE* f = crt::fopen(tmp, "wb");
    if (!f) return false;
    bool whole = crt::fwrite(text.data(), 1, text.size(), f) == text.size();
    return crt::fclose(f) == 0 && whole;
}

}  // namespace

void tfile_init() {
    for (int i = 1; i <= 4; i++) {
        if (slots[i].f) crt::fclose(slots[i].f);
        slots[i] = Slot{};
    }
    tfile_read_limit = 1024;
}

int tfile_open(const char* name, int mode, int slot) {
    if (slot < 1 || slot > 4) return 1;
    if (slots[slot].open()) return 2;
    crt::FILE* f = nullptr;
    if (mode == 1) {
        f = crt::fopen(name, "r");
        if (!f) return 10;
    } else if (mode == 2) {
        char tmp[160];
        sibling_name(tmp, sizeof tmp, name, "$$$");
        crt::FILE* old = crt::fopen(tmp, "r");
        if (old) {
            crt::fclose(old);
            remove_writable(tmp);
        }
        crt::FILE* target = crt::fopen(name, "rb");
        if (target) {
            crt::fclose(target);
            slots[slot] = Slot{nullptr, mode, name, false, true, std::string()};
            return 0;
        }
        f = crt::fopen(tmp, "a+");
        if (!f) return 21;
    } else if (mode == 3) {
        f = crt::fopen(name, "a+");
        if (!f) return 10;
    } else {
        return 99;
    }
    slots[slot] = Slot{f, mode, name, false, false, std::string()};
    return 0;
}

// A slot that is not open reads as an empty file, so callers that read on
// after a failed open see end of file at once. A line longer than the
// buffer (or the read limit) is cut there and the rest of it dropped, so the
// next read starts at the next line and line counts stay those of the file.
int tfile_read(char* buf, int slot, int size) {
    if (size <= 0) return 1;
    buf[0] = 0;
    if (slot < 1 || slot > 4 || !slots[slot].f) return 1;
    crt::FILE* f = slots[slot].f;
    int limit = tfile_read_limit < size ? tfile_read_limit : size;
    if (limit < 1) limit = 1;
    // A piece at a time through the run-time's line reader. A NUL in the
    // file is kept as any byte is: where the first NUL of a piece is not
    // after a LF and the piece is not full, the piece's length is told by the
    // NUL that the reader put after it, the last one in a piece filled with
    // LFs before.
    char piece[128];
    int n = 0;
    bool any = false;
    for (;;) {
        memset(piece, '\n', sizeof piece);
        if (!crt::fgets(piece, (int)sizeof piece, f)) break;
        any = true;
        int len = (int)strlen(piece);
        bool ends = len > 0 && piece[len - 1] == '\n';
        if (!ends && len < (int)sizeof piece - 1) {
            len = (int)sizeof piece - 1;
            while (piece[len] != 0) len--;
            ends = len > 0 && piece[len - 1] == '\n';
        }
        int fit = std::min(ends ? len - 1 : len, limit - 1 - n);
        if (fit > 0) {
            memcpy(buf + n, piece, (size_t)fit);
            n += fit;
        }
        if (ends || len < (int)sizeof piece - 1) break;  // the line's end, or the file's
    }
    buf[n] = 0;
    return any ? 0 : 1;
}

int tfile_write(const char* line, int slot) {
    if (slot < 1 || slot > 4 || !slots[slot].open()) return -1;
    size_t n = strlen(line);
    if (n > 1024) n = 1024;
    if (slots[slot].held) {
        // as the text stream writes it: every LF as CR LF
        std::string& t = slots[slot].text;
        const char* p = line;
        const char* end = line + n;
        while (const char* lf = (const char*)memchr(p, '\n', (size_t)(end - p))) {
            t.append(p, (size_t)(lf - p));
            t += "\r\n";
            p = lf + 1;
        }
        t.append(p, (size_t)(end - p));
        t += "\r\n";
        return 0;
    }
    char out[1026];
    memcpy(out, line, n);
    out[n] = '\n';
    out[n + 1] = 0;
    if (crt::fputs(out, slots[slot].f) >= 0) return 0;
    slots[slot].failed = true;
    return -1;
}

int tfile_close(int how, int slot) {
    if (slot < 1 || slot > 4 || !slots[slot].open()) return 0;
    Slot s = std::move(slots[slot]);
    slots[slot] = Slot{};
    if (s.held && how == 2) return 0;
    // The same text again is no commit: replacing a file costs the disk a
    // flush of the new one.
    if (s.held && same_text(s.name, s.text)) return 0;
    char tmp[160];
    sibling_name(tmp, sizeof tmp, s.name, "$$$");
    int r = s.held ? (write_held(tmp, s.text) ? 0 : -1) : crt::fclose(s.f);
    if (s.mode != 2) return r;
    // A rewrite that lost lines (a full disk, an I/O error) would put a cut
    // file in the target's place: the target keeps its text instead.
    bool lost = s.failed || r != 0;
    if (how == 2 || lost) {
        crt::chmod(tmp, crt::MODE_READ | crt::MODE_WRITE);
        int d = crt::remove(tmp);
        return lost ? -1 : d;
    }
    // A target that was not there when the rewrite began is most likely not
    // there now: the temporary file takes its name at once (a rename to a
    // name that is there is refused and changes nothing; then as below).
    if (!s.held && crt::rename(tmp, s.name) == 0) return 0;
    char bak[160];
    sibling_name(bak, sizeof bak, s.name, "bak");
    // The old backup makes way only for the target itself: when the target
    // is missing (an earlier commit was cut short between its two renames)
    // the backup is the only copy of the older text and stays.
    crt::FILE* target = crt::fopen(s.name, "r");
    if (target) {
        crt::fclose(target);
        crt::FILE* old = crt::fopen(bak, "r");
        if (old) {
            crt::fclose(old);
            remove_writable(bak);
        }
        crt::rename(s.name, bak);
    }
    return crt::rename(tmp, s.name);
}

int tfile_close_all(int how) {
    int r = 0;
    for (int s = 1; s <= 4; s++)
        if (tfile_close(how, s) != 0) r = -1;
    return r;
}

int32_t tfile_size(int slot) {
    if (slot < 1 || slot > 4 || !slots[slot].open()) return 0;
    if (slots[slot].held) return (int32_t)slots[slot].text.size();
    crt::FILE* f = slots[slot].f;
    if (crt::fseek(f, 0, 2) != 0) return 0;
    long pos = crt::ftell(f);
    if (crt::fseek(f, 0, 0) != 0) return 0;
    return pos > 0 ? (int32_t)pos : 0;
}

// ---- rewriting in place ----------------------------------------------------------------

namespace {

// One DOS handle call on the far buffer b: read (3Fh) or write (40h) n bytes
// at the file's position; the count done, or -1.
int handle_io(uint8_t fn, int h, const FarBuf& b, uint16_t n) {
    Regs r;
    r.ah = fn;
    r.bx = (uint16_t)h;
    r.cx = n;
    r.ds = b.seg;
    r.dx = b.off;
    dos_call(r);
    return r.carry() ? -1 : r.ax;
}

bool handle_seek(int h, uint16_t pos) {
    Regs r;
    r.ax = 0x4200;
    r.bx = (uint16_t)h;
    r.cx = 0;
    r.dx = pos;
    dos_call(r);
    return !r.carry();
}

// Writes n bytes of b at pos and cuts the file there (a write of no bytes
// sets the end); true when all of it went to the disk.
bool write_at_and_cut(int h, const FarBuf& b, uint16_t n, uint16_t pos) {
    return handle_seek(h, pos) && handle_io(0x40, h, b, n) == n && handle_io(0x40, h, b, 0) == 0;
}

}  // namespace

int tfile_overwrite(const char* name, const char* text) {
    constexpr uint16_t MAX = 2048;
    size_t len = strlen(text);
    if (len > MAX) return -1;
    FarBuf fname = farbuf_string(name);
    FarBuf old = farbuf_new(MAX + 1);
    FarBuf now = farbuf_string(text);
    int result = -1;
    Regs r;
    r.ax = 0x3D02;  // open for reading and writing
    r.ds = fname.seg;
    r.dx = fname.off;
    if (fname && old && now) dos_call(r);
    if (fname && old && now && !r.carry()) {
        int h = r.ax;
        // The old bytes are kept to put back: the whole file when it is
        // short enough, else nothing is changed.
        int had = handle_io(0x3F, h, old, MAX + 1);
        uint8_t* p = far_ptr(old.seg, old.off, MAX + 1);
        if (had >= (int)len && p && memcmp(p, text, len) == 0) {
            // The text is there already (every batch form starts with the
            // same two lines): cutting the file is all, and it is one step.
            if (handle_seek(h, (uint16_t)len) && handle_io(0x40, h, now, 0) == 0) result = 0;
        } else if (had >= 0 && had <= MAX) {
            if (write_at_and_cut(h, now, (uint16_t)len, 0)) result = 0;
            else write_at_and_cut(h, old, (uint16_t)had, 0);
        }
        Regs c;
        c.ah = 0x3E;
        c.bx = (uint16_t)h;
        dos_call(c);
    }
    farbuf_free(now);
    farbuf_free(old);
    farbuf_free(fname);
    return result;
}
