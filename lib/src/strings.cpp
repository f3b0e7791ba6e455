// Shared string, number and memory operations: substring copies, the
// line-oriented look-ups in text held in a DOS memory block, DOS memory
// blocks, loading a file into one, and a right-aligned number.
#include <cstring>

#include "dosbuf.h"
#include "platform/hw.h"
#include "screen/text.h"

namespace {

// Reading the text of a DOS block: direct when the block lies in ordinary
// memory, else byte by byte through the memory map.
struct SegText {
    uint16_t seg;
    const uint8_t* p;
    uint32_t len;  // bytes reachable directly from offset 0
    uint8_t at(uint16_t off) const { return off < len ? p[off] : peekb(seg, off); }
};

SegText seg_text(uint16_t seg) {
    SegText t{seg, nullptr, 0};
    uint32_t lin = (uint32_t)seg << 4;
    if (lin < 0xA0000) {
        uint32_t n = 0xA0000 - lin;
        if (n > 0x10000) n = 0x10000;
        t.p = far_ptr(seg, 0, n);
        if (t.p) t.len = n;
    }
    return t;
}

// Offset of the first line from `off` on whose text, after blanks and tabs,
// starts with key; `after` gets the offset just past the key. -1 if none.
// A search that starts inside a line (after a line found before, or after a
// value's comment) goes on from the next line, so neither the same line nor
// the text of a comment is taken as a line start.
long find_line(const SegText& t, uint32_t off, const char* key, uint32_t* after) {
    size_t klen = strlen(key);
    if (off > 0 && t.at((uint16_t)(off - 1)) != '\n') {
        while (off < 0x10000) {
            uint8_t b = t.at((uint16_t)off);
            if (b == 0) return -1;
            off++;
            if (b == '\n') break;
        }
    }
    while (off < 0x10000) {
        uint32_t start = off;
        while (off < 0x10000 && (t.at((uint16_t)off) == ' ' || t.at((uint16_t)off) == '\t')) off++;
        if (off >= 0x10000 || t.at((uint16_t)off) == 0) return -1;
        size_t i = 0;
        while (i < klen && off + i < 0x10000 && t.at((uint16_t)(off + i)) == (uint8_t)key[i]) i++;
        if (i == klen) {
            *after = off + (uint32_t)klen;
            return (long)start;
        }
        // on to the byte after this line's LF
        while (off < 0x10000) {
            uint8_t b = t.at((uint16_t)off);
            if (b == 0) return -1;
            off++;
            if (b == '\n') break;
        }
    }
    return -1;
}

// Copies the value after a key; `keep_all` keeps tabs and ";".
uint16_t get_value(uint16_t seg, uint16_t off, const char* key, char* out, int outsize, bool keep_all) {
    if (outsize > 0) out[0] = 0;
    SegText t = seg_text(seg);
    uint32_t p;
    if (find_line(t, off, key, &p) < 0) return 0;
    int n = 0;
    uint32_t next = p;
    while (p < 0x10000) {
        uint8_t b = t.at((uint16_t)p);
        if (b == 0) { next = p; break; }
        if (b == '\r') {
            next = p + 1;
            if (next < 0x10000 && t.at((uint16_t)next) == '\n') next++;
            break;
        }
        if (!keep_all && b == ';') { next = p + 1; break; }
        p++;
        next = p;
        if (!keep_all && b == '\t') continue;
        if (n < outsize - 1) out[n++] = (char)b;
    }
    if (outsize > 0) out[n < outsize ? n : outsize - 1] = 0;
    return (uint16_t)(next > 0xFFFF ? 0xFFFF : next);
}

}  // namespace

int mid_copy(char* dst, const char* src, int start, int length) {
    dst[0] = 0;
    if (start < 0) {
        length += start;
        start = 0;
    }
    if (length <= 0) return 0;
    size_t slen = strlen(src);
    if (slen <= (size_t)start) return 0;
    int n = 0;
    const char* s = src + start;
    while (n < length && s[n]) {
        dst[n] = s[n];
        n++;
    }
    dst[n] = 0;
    return n;
}

void fill_tail(char* buf, int n, int start, char c) {
    if (n < 0) return;
    if (start < 0) start = 0;
    for (int i = start; i < n; i++) buf[i] = c;
    buf[n] = 0;
}

uint16_t cfg_find_line(uint16_t seg, uint16_t off, const char* key) {
    SegText t = seg_text(seg);
    uint32_t after;
    long r = find_line(t, off, key, &after);
    return r < 0 ? 0 : (uint16_t)r;
}

uint16_t cfg_get_value(uint16_t seg, uint16_t off, const char* key, char* out, int outsize) {
    return get_value(seg, off, key, out, outsize, false);
}

uint16_t cfg_get_rest(uint16_t seg, uint16_t off, const char* key, char* out, int outsize) {
    return get_value(seg, off, key, out, outsize, true);
}

uint16_t line_copy(uint16_t seg, uint16_t off, char* out) {
    SegText t = seg_text(seg);
    uint32_t p = off;
    int n = 0;
    while (p < 0x10000) {
        uint8_t b = t.at((uint16_t)p);
        if (b == 0 || b == '\r') break;
        if (n < 127) out[n++] = (char)b;
        p++;
    }
    out[n] = 0;
    if (p >= 0x10000) return 0xFFFF;
    if (t.at((uint16_t)p) == 0) return (uint16_t)p;
    // past the CR and its LF
    p++;
    if (p < 0x10000 && t.at((uint16_t)p) == '\n') p++;
    return (uint16_t)(p > 0xFFFF ? 0xFFFF : p);
}

uint16_t mem_alloc(uint32_t size) {
    uint32_t paras = size / 16 + 1;
    if (paras > 0xFFFF) return 0;
    return block_alloc((uint16_t)paras);
}

int mem_free(uint16_t seg) { return block_free(seg) ? 1 : 0; }

uint16_t file_load(const char* path, uint16_t size, uint16_t seg) {
    int h = handle_open(path, 0);
    if (h < 0) return 0;
    int n = handle_read((uint16_t)h, seg, 0, size);
    handle_close((uint16_t)h);
    if (n < 0) return 0;
    pokeb(seg, (uint16_t)n, 0);
    return (uint16_t)n;
}

void num_9digits(uint32_t v, char* out) {
    if (v >= 655360000u) {
        out[0] = 0;
        return;
    }
    for (int i = 8; i >= 0; i--) {
        if (v == 0 && i < 8) {
            out[i] = ' ';
        } else {
            out[i] = (char)('0' + v % 10);
            v /= 10;
        }
    }
    out[9] = 0;
}
