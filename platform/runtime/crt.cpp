// The DOS compiler's run-time over INT 21h: buffered streams (4 KB buffers
// in the program's near heap, text mode translating CR LF and ending at
// Ctrl-Z), printf to handle 1, system() through COMSPEC, the 15-bit rand,
// and exit.
#include "platform/crt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hw.h"
#include "runtime/runtime.h"

namespace {

// DOS's values that the run-time checks for and asks with.
constexpr uint16_t DOSERR_FILE_NOT_FOUND = 2, DOSERR_NO_MEMORY = 8;
constexpr uint8_t DOSATTR_READONLY = 0x01;

constexpr size_t BUFSZ = 512;         // a chunk of standard output
constexpr size_t STREAM_BUF = 4096;   // a stream's buffer: a whole menu file in a few DOS reads

// A buffer in the address space that DOS calls can point at: in the data
// segment's near heap, or a DOS block when the heap has no room.
struct FarMem {
    uint16_t seg = 0, off = 0;
    bool block = false;
    explicit operator bool() const { return seg != 0; }
};

FarMem far_alloc(size_t n) {
    FarMem m;
    if (data_seg() && n < 0xFF00) {
        uint16_t o = near_alloc((uint16_t)n);
        if (o) { m.seg = data_seg(); m.off = o; return m; }
    }
    Regs r;
    r.ah = 0x48;
    r.bx = (uint16_t)((n + 15) / 16);
    int86(0x21, r);
    if (!r.carry()) { m.seg = r.ax; m.block = true; }
    return m;
}

void far_free(FarMem& m) {
    if (!m) return;
    if (m.block) {
        Regs r;
        r.ah = 0x49;
        r.es = m.seg;
        int86(0x21, r);
    } else {
        near_free(m.off);
    }
    m = FarMem();
}

// A path string in far memory for the duration of one call.
struct FarStr {
    FarMem m;
    explicit FarStr(const char* s) {
        size_t n = strlen(s) + 1;
        m = far_alloc(n);
        if (m) far_write(m.seg, m.off, s, n);
    }
    ~FarStr() { far_free(m); }
};

bool dos21(Regs& r) {
    int86(0x21, r);
    return !r.carry();
}

bool handle_write(uint16_t h, const void* data, size_t n, size_t& done) {
    done = 0;
    if (n == 0) return true;
    FarMem m = far_alloc(std::min(n, BUFSZ));
    if (!m) return false;
    bool ok = true;
    while (done < n) {
        uint16_t chunk = (uint16_t)std::min(n - done, BUFSZ);
        far_write(m.seg, m.off, (const uint8_t*)data + done, chunk);
        Regs r;
        r.ah = 0x40;
        r.bx = h;
        r.cx = chunk;
        r.ds = m.seg;
        r.dx = m.off;
        if (!dos21(r)) { ok = false; break; }
        done += r.ax;
        if (r.ax < chunk) { ok = false; break; }  // disk full
    }
    far_free(m);
    return ok;
}

// Writes n bytes that are in far memory already (a stream's buffer).
bool handle_write_far(uint16_t h, const FarMem& m, size_t n) {
    Regs r;
    r.ah = 0x40;
    r.bx = h;
    r.cx = (uint16_t)n;
    r.ds = m.seg;
    r.dx = m.off;
    return dos21(r) && r.ax == n;  // fewer: the disk is full
}

bool handle_seek(uint16_t h, int32_t off, uint8_t whence, uint32_t& pos) {
    Regs r;
    r.ah = 0x42;
    r.al = whence;
    r.bx = h;
    r.cx = (uint16_t)((uint32_t)off >> 16);
    r.dx = (uint16_t)off;
    if (!dos21(r)) return false;
    pos = ((uint32_t)r.dx << 16) | r.ax;
    return true;
}

int g_argc = 0;
char** g_argv = nullptr;
std::vector<std::string> g_args;
std::vector<char*> g_argp;
uint32_t g_rand = 1;

}  // namespace

// ---- streams ---------------------------------------------------------------------------------
struct crt::FILE {
    uint16_t h = 0;
    bool text = true, can_read = false, can_write = false, append = false;
    enum State { IDLE, READING, WRITING } state = IDLE;
    FarMem mem;
    uint8_t* buf = nullptr;
    size_t pos = 0, len = 0;  // reading: raw bytes buf[pos..len); writing: buf[0..len)
    bool eof = false, err = false;
};

namespace {

std::vector<crt::FILE*> g_files;

bool flush_write(crt::FILE* f) {
    if (f->state != crt::FILE::WRITING || f->len == 0) return true;
    uint32_t p;
    if (f->append) handle_seek(f->h, 0, 2, p);
    bool ok = handle_write_far(f->h, f->mem, f->len);
    f->len = 0;
    if (!ok) f->err = true;
    return ok;
}

// Leaves reading or writing: written bytes go out, read-ahead is given back
// by moving the handle to the stream's position.
bool to_idle(crt::FILE* f) {
    bool ok = true;
    if (f->state == crt::FILE::WRITING) {
        ok = flush_write(f);
    } else if (f->state == crt::FILE::READING && f->len > f->pos) {
        uint32_t p;
        handle_seek(f->h, -(int32_t)(f->len - f->pos), 1, p);
    }
    f->pos = f->len = 0;
    f->state = crt::FILE::IDLE;
    return ok;
}

bool refill(crt::FILE* f) {
    Regs r;
    r.ah = 0x3F;
    r.bx = f->h;
    r.cx = (uint16_t)STREAM_BUF;
    r.ds = f->mem.seg;
    r.dx = f->mem.off;
    f->pos = f->len = 0;
    if (!dos21(r)) { f->err = true; return false; }
    f->len = r.ax;
    return f->len > 0;
}

int raw_peek(crt::FILE* f) {
    if (f->pos == f->len && !refill(f)) return -1;
    return f->buf[f->pos];
}

int get_char(crt::FILE* f) {
    if (!f->can_read || f->eof) { if (!f->can_read) f->err = true; return -1; }
    if (f->state != crt::FILE::READING) {
        to_idle(f);
        f->state = crt::FILE::READING;
    }
    int c = raw_peek(f);
    if (c < 0) { f->eof = true; return -1; }
    if (f->text) {
        if (c == 0x1A) { f->eof = true; return -1; }  // Ctrl-Z ends a text file
        if (c == '\r') {
            f->pos++;
            if (raw_peek(f) == '\n') { f->pos++; return '\n'; }
            return '\r';
        }
    }
    f->pos++;
    return c;
}

bool put_raw(crt::FILE* f, uint8_t c) {
    f->buf[f->len++] = c;
    if (f->len == STREAM_BUF) return flush_write(f);
    return true;
}

int put_char(crt::FILE* f, int c) {
    if (!f->can_write) { f->err = true; return -1; }
    if (f->state != crt::FILE::WRITING) {
        to_idle(f);
        f->state = crt::FILE::WRITING;
    }
    if (f->text && c == '\n' && !put_raw(f, '\r')) return -1;
    if (!put_raw(f, (uint8_t)c)) return -1;
    return (uint8_t)c;
}

// The bytes that reading can hand over as they are, from the buffer's
// position on (at most max): all of them in binary mode; in text mode those
// before the first CR (which may start a CR LF) or Ctrl-Z (the end). When
// stop_at_lf, a LF ends the run and is counted in it. Zero when get_char has
// to look at the next byte (a buffer to fill, a mode to change, the end).
size_t plain_run(crt::FILE* f, size_t max, bool stop_at_lf) {
    if (!f->can_read || f->eof || f->state != crt::FILE::READING || f->pos >= f->len) return 0;
    const uint8_t* p = f->buf + f->pos;
    size_t n = std::min(f->len - f->pos, max);
    if (!f->text) {
        const void* lf = stop_at_lf ? memchr(p, '\n', n) : nullptr;
        return lf ? (size_t)((const uint8_t*)lf - p) + 1 : n;
    }
    const void* cr = memchr(p, '\r', n);
    if (cr) n = (size_t)((const uint8_t*)cr - p);
    const void* eof = memchr(p, 0x1A, n);
    if (eof) n = (size_t)((const uint8_t*)eof - p);
    const void* lf = stop_at_lf ? memchr(p, '\n', n) : nullptr;
    return lf ? (size_t)((const uint8_t*)lf - p) + 1 : n;
}

// Reads up to n bytes (stopping after a LF when stop_at_lf) into d: runs of
// plain bytes straight from the buffer, the rest through get_char. The count
// read.
size_t get_block(crt::FILE* f, uint8_t* d, size_t n, bool stop_at_lf) {
    size_t i = 0;
    while (i < n) {
        size_t k = plain_run(f, n - i, stop_at_lf);
        if (k > 0) {
            memcpy(d + i, f->buf + f->pos, k);
            f->pos += k;
            i += k;
            if (stop_at_lf && d[i - 1] == '\n') break;
            continue;
        }
        int c = get_char(f);
        if (c < 0) break;
        d[i++] = (uint8_t)c;
        if (stop_at_lf && c == '\n') break;
    }
    return i;
}

// Writes n bytes as put_char would one by one, a run at a time: the count
// put (a failed write of the buffer stops it, at the byte that filled it).
size_t put_block(crt::FILE* f, const uint8_t* s, size_t n) {
    if (n == 0) return 0;
    if (!f->can_write) { f->err = true; return 0; }
    if (f->state != crt::FILE::WRITING) {
        to_idle(f);
        f->state = crt::FILE::WRITING;
    }
    size_t i = 0;
    while (i < n) {
        size_t k = std::min(STREAM_BUF - f->len, n - i);
        if (f->text) {
            const void* lf = memchr(s + i, '\n', k);
            if (lf) k = (size_t)((const uint8_t*)lf - (s + i));
        }
        if (k == 0) {  // a LF in text mode: CR LF
            if (put_char(f, '\n') < 0) return i;
            i++;
            continue;
        }
        memcpy(f->buf + f->len, s + i, k);
        f->len += k;
        i += k;
        if (f->len == STREAM_BUF && !flush_write(f)) return i - 1;
    }
    return i;
}

// Opening for appending in text mode drops a Ctrl-Z that ends the file, so
// that what is added is not hidden behind it.
void drop_trailing_ctrlz(crt::FILE* f) {
    uint32_t end;
    if (!handle_seek(f->h, 0, 2, end) || end == 0) return;
    uint32_t p;
    handle_seek(f->h, -1, 2, p);
    Regs r;
    r.ah = 0x3F;
    r.bx = f->h;
    r.cx = 1;
    r.ds = f->mem.seg;
    r.dx = f->mem.off;
    if (dos21(r) && r.ax == 1 && f->buf[0] == 0x1A) {
        handle_seek(f->h, -1, 2, p);
        Regs t;
        t.ah = 0x40;
        t.bx = f->h;
        t.cx = 0;  // no bytes: the file ends here
        t.ds = f->mem.seg;
        t.dx = f->mem.off;
        dos21(t);
    }
    handle_seek(f->h, 0, 2, p);
}

bool open_handle(const char* path, uint8_t ah, uint8_t al, uint16_t cx, uint16_t& h, uint16_t& err) {
    FarStr s(path);
    if (!s.m) { err = DOSERR_NO_MEMORY; return false; }
    Regs r;
    r.ah = ah;
    r.al = al;
    r.cx = cx;
    r.ds = s.m.seg;
    r.dx = s.m.off;
    if (!dos21(r)) { err = r.ax; return false; }
    h = r.ax;
    return true;
}

void close_handle(uint16_t h) {
    Regs r;
    r.ah = 0x3E;
    r.bx = h;
    int86(0x21, r);
}

int vformat(std::string& out, const char* fmt, va_list ap) {
    va_list aq;
    va_copy(aq, ap);
    char small[512];
    int n = vsnprintf(small, sizeof small, fmt, aq);
    va_end(aq);
    if (n < 0) return n;
    if ((size_t)n < sizeof small) {
        out.assign(small, (size_t)n);
    } else {
        out.resize((size_t)n + 1);
        vsnprintf(out.data(), out.size(), fmt, ap);
        out.resize((size_t)n);
    }
    return n;
}

// What the streams still hold goes out before the program starts another
// or ends.
void crt_flush_all() {
    for (crt::FILE* f : g_files)
        if (f->state == crt::FILE::WRITING) flush_write(f);
}

// Standard output in text mode: '\n' goes out as CR LF.
int stdout_text(const char* s, size_t n) {
    std::string t;
    t.reserve(n + 16);
    for (size_t i = 0; i < n; i++) {
        if (s[i] == '\n') t += '\r';
        t += s[i];
    }
    size_t done;
    return handle_write(1, t.data(), t.size(), done) ? (int)n : -1;
}

}  // namespace

namespace crt {

FILE* fopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    char kind = mode[0];
    bool plus = strchr(mode, '+') != nullptr;
    bool binary = strchr(mode, 'b') != nullptr;
    if (kind != 'r' && kind != 'w' && kind != 'a') return nullptr;
    uint16_t h = 0, err = 0;
    bool ok;
    if (kind == 'r') {
        ok = open_handle(path, 0x3D, plus ? 2 : 0, 0, h, err);
    } else if (kind == 'w') {
        ok = open_handle(path, 0x3C, 0, 0, h, err);
    } else {
        ok = open_handle(path, 0x3D, 2, 0, h, err);
        if (!ok && err == DOSERR_FILE_NOT_FOUND) ok = open_handle(path, 0x3C, 0, 0, h, err);
    }
    if (!ok) return nullptr;
    FILE* f = new FILE();
    f->h = h;
    f->text = !binary;
    f->can_read = kind == 'r' || plus;
    f->can_write = kind != 'r' || plus;
    f->append = kind == 'a';
    f->mem = far_alloc(STREAM_BUF);
    f->buf = f->mem ? far_ptr(f->mem.seg, f->mem.off, STREAM_BUF) : nullptr;
    if (!f->buf) {
        far_free(f->mem);
        close_handle(h);
        delete f;
        return nullptr;
    }
    if (f->append) {
        if (f->text) drop_trailing_ctrlz(f);
        uint32_t p;
        handle_seek(h, 0, 2, p);
    }
    g_files.push_back(f);
    return f;
}

int fclose(FILE* f) {
    if (!f) return -1;
    bool ok = to_idle(f);
    Regs r;
    r.ah = 0x3E;
    r.bx = f->h;
    if (!dos21(r)) ok = false;
    far_free(f->mem);
    g_files.erase(std::remove(g_files.begin(), g_files.end(), f), g_files.end());
    delete f;
    return ok ? 0 : -1;
}

int fgetc(FILE* f) { return f ? get_char(f) : -1; }

char* fgets(char* buf, int n, FILE* f) {
    if (!f || !buf || n <= 0) return nullptr;
    size_t i = get_block(f, (uint8_t*)buf, (size_t)n - 1, true);
    buf[i] = 0;
    if (i == 0 && n > 1) return nullptr;
    return buf;
}

int fputc(int c, FILE* f) { return f ? put_char(f, c) : -1; }

int fputs(const char* s, FILE* f) {
    if (!f || !s) return -1;
    size_t n = strlen(s);
    return put_block(f, (const uint8_t*)s, n) == n ? 0 : -1;
}

size_t fread(void* p, size_t size, size_t n, FILE* f) {
    if (!f || !p || size == 0) return 0;
    return get_block(f, (uint8_t*)p, size * n, false) / size;
}

size_t fwrite(const void* p, size_t size, size_t n, FILE* f) {
    if (!f || !p || size == 0) return 0;
    return put_block(f, (const uint8_t*)p, size * n) / size;
}

int fprintf(FILE* f, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s;
    int n = vformat(s, fmt, ap);
    va_end(ap);
    if (n < 0 || !f) return -1;
    return put_block(f, (const uint8_t*)s.data(), s.size()) == s.size() ? n : -1;
}

int fseek(FILE* f, long off, int whence) {
    if (!f || whence < 0 || whence > 2) return -1;
    long target = off;
    if (whence == 1) {
        long cur = ftell(f);
        if (cur < 0) return -1;
        target = cur + off;
        whence = 0;
    }
    if (!to_idle(f)) return -1;
    if (whence == 0 && target < 0) return -1;
    uint32_t p;
    if (!handle_seek(f->h, (int32_t)target, (uint8_t)whence, p)) return -1;
    f->eof = false;
    return 0;
}

long ftell(FILE* f) {
    if (!f) return -1;
    uint32_t p;
    if (f->state == FILE::WRITING && f->append) {
        if (!handle_seek(f->h, 0, 2, p)) return -1;
        return (long)p + (long)f->len;
    }
    if (!handle_seek(f->h, 0, 1, p)) return -1;
    if (f->state == FILE::READING) return (long)p - (long)(f->len - f->pos);
    if (f->state == FILE::WRITING) return (long)p + (long)f->len;
    return (long)p;
}

int fflush(FILE* f) {
    if (!f) {
        int r = 0;
        for (FILE* g : g_files)
            if (fflush(g) != 0) r = -1;
        return r;
    }
    return to_idle(f) ? 0 : -1;
}

int feof(FILE* f) { return f && f->eof ? 1 : 0; }
int ferror(FILE* f) { return f && f->err ? 1 : 0; }

int remove(const char* path) {
    FarStr s(path);
    if (!s.m) return -1;
    Regs r;
    r.ah = 0x41;
    r.ds = s.m.seg;
    r.dx = s.m.off;
    return dos21(r) ? 0 : -1;
}

int rename(const char* from, const char* to) {
    FarStr a(from), b(to);
    if (!a.m || !b.m) return -1;
    Regs r;
    r.ah = 0x56;
    r.ds = a.m.seg;
    r.dx = a.m.off;
    r.es = b.m.seg;
    r.di = b.m.off;
    return dos21(r) ? 0 : -1;
}

int chmod(const char* path, int mode) {
    FarStr s(path);
    if (!s.m) return -1;
    Regs g;
    g.ax = 0x4300;
    g.ds = s.m.seg;
    g.dx = s.m.off;
    if (!dos21(g)) return -1;
    uint16_t attr = g.cx & 0x27;
    if (mode & MODE_WRITE) attr &= (uint16_t)~DOSATTR_READONLY;
    else attr |= DOSATTR_READONLY;
    Regs r;
    r.ax = 0x4301;
    r.cx = attr;
    r.ds = s.m.seg;
    r.dx = s.m.off;
    return dos21(r) ? 0 : -1;
}

// ---- standard output ------------------------------------------------------------------------
int vprintf(const char* fmt, va_list ap) {
    std::string s;
    int n = vformat(s, fmt, ap);
    if (n < 0) return n;
    return stdout_text(s.data(), s.size());
}

int printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vprintf(fmt, ap);
    va_end(ap);
    return n;
}

int puts(const char* s) {
    std::string t = s ? s : "";
    t += '\n';
    return stdout_text(t.data(), t.size()) < 0 ? -1 : 0;
}

int putchar(int c) {
    char ch = (char)c;
    return stdout_text(&ch, 1) < 0 ? -1 : (uint8_t)c;
}

// ---- the environment and the command interpreter -------------------------------------------
namespace {

// The value of name in the program's environment block (its segment in the
// PSP at 2Ch, the PSP's from INT 21h AH=62h), or "" when it is not there.
std::string env_value(const char* name) {
    Regs r;
    r.ah = 0x62;
    int86(0x21, r);
    uint16_t seg = r.bx ? peekw(r.bx, 0x2C) : 0;
    if (!seg) return "";
    size_t n = strlen(name);
    uint32_t off = 0;
    while (off < 0x8000 && peekb(seg, (uint16_t)off) != 0) {
        std::string v;
        for (uint8_t c; off < 0x8000 && (c = peekb(seg, (uint16_t)off++)) != 0;) v += (char)c;
        if (v.size() > n && v.compare(0, n, name) == 0 && v[n] == '=') return v.substr(n + 1);
    }
    return "";
}

}  // namespace

// COMSPEC /C line through INT 21h AX=4B00h, with the environment segment 0
// (the child gets a copy of ours), and the exit code from AH=4Dh. The
// command tail is a count byte, the text and CR; its count byte lets a
// line of the menu's 127 bytes through whole.
int system(const char* line) {
    std::string comspec = env_value("COMSPEC");
    if (comspec.empty()) return -1;
    std::string tail = "/C";
    if (line && *line) tail += std::string(" ") + line;
    if (tail.size() > 254) tail.resize(254);
    crt_flush_all();
    // One buffer: the program's path, the tail, then the parameter block
    // (environment segment, tail, two FCB pointers).
    size_t path_n = comspec.size() + 1, tail_n = tail.size() + 2;
    FarMem m = far_alloc(path_n + tail_n + 14);
    if (!m) return -1;
    uint16_t path_off = m.off, tail_off = (uint16_t)(m.off + path_n), block = (uint16_t)(tail_off + tail_n);
    far_write(m.seg, path_off, comspec.c_str(), path_n);
    pokeb(m.seg, tail_off, (uint8_t)tail.size());
    far_write(m.seg, (uint16_t)(tail_off + 1), tail.data(), tail.size());
    pokeb(m.seg, (uint16_t)(tail_off + 1 + tail.size()), 0x0D);
    const uint16_t words[7] = {0, tail_off, m.seg, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    for (int i = 0; i < 7; i++) pokew(m.seg, (uint16_t)(block + 2 * i), words[i]);
    Regs r;
    r.ax = 0x4B00;
    r.ds = m.seg;
    r.dx = path_off;
    r.es = m.seg;
    r.bx = block;
    bool started = dos21(r);
    far_free(m);
    if (!started) return -1;
    Regs c;
    c.ah = 0x4D;
    int86(0x21, c);
    return c.al;
}

// ---- the rest -----------------------------------------------------------------------------------
int rand() {
    g_rand = g_rand * 1103515245u + 12345u;
    return (int)((g_rand >> 16) & 0x7FFF);
}

void srand(unsigned seed) { g_rand = seed; }

// The run-time's buffers go out first; then DOS ends the program (AH=4Ch).
void exit(int code) {
    crt_flush_all();
    Regs r;
    r.ah = 0x4C;
    r.al = (uint8_t)code;
    int86(0x21, r);
    std::abort();  // AH=4Ch does not come back
}

int argc() { return g_argc; }
char** argv() { return g_argv; }

}  // namespace crt

namespace pc98 {

void crt_start(int argc, char** argv) {
    g_args.clear();
    g_argp.clear();
    for (int i = 0; i < argc; i++) g_args.push_back(argv[i] ? argv[i] : "");
    for (std::string& a : g_args) g_argp.push_back(a.data());
    g_argp.push_back(nullptr);
    g_argc = argc;
    g_argv = g_argp.data();
    g_rand = 1;
}

}  // namespace pc98
