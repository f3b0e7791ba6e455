// The program's near heap: first-fit blocks in its 64 KB data segment, each
// preceded by a 2-byte header (size with bit 0 = in use). Offset 0 is never
// handed out, so 0 can mean failure.
#include "machine/machine.h"

namespace pc98 {

namespace {
constexpr uint32_t HEAP_START = 16;   // offsets below stay unused (0 = failure)
constexpr uint32_t HEAP_END = 0x10000;

uint8_t* heap_base() { return process().ds ? &process().conv[(uint32_t)process().ds << 4] : nullptr; }
uint16_t hdr_get(uint8_t* b, uint32_t o) { return (uint16_t)(b[o] | (b[o + 1] << 8)); }
void hdr_set(uint8_t* b, uint32_t o, uint16_t v) { b[o] = (uint8_t)v; b[o + 1] = (uint8_t)(v >> 8); }
}  // namespace

// Block headers hold the block's total size (header included, even) in bits
// 1-15 and "in use" in bit 0; a size of 0 marks the end (the rest is free).
void near_heap_init(uint16_t ds) {
    process().ds = ds;
    uint8_t* b = heap_base();
    if (!b || ((uint32_t)ds << 4) + HEAP_END > LIN_CONV_END) { process().ds = 0; return; }
    hdr_set(b, HEAP_START, 0);
}

}  // namespace pc98

using namespace pc98;

uint16_t data_seg() { return process().ds; }
uint16_t code_seg() { return (uint16_t)(process().psp + 0x10); }

uint16_t near_alloc(uint16_t n) {
    uint8_t* b = heap_base();
    if (!b || n == 0) return 0;
    uint32_t need = ((uint32_t)n + 2 + 1) & ~1u;
    uint32_t o = HEAP_START;
    while (o + 2 <= HEAP_END) {
        uint16_t h = hdr_get(b, o);
        uint32_t size = h & ~1u;
        if (size == 0) {                      // end: take from the free tail
            if (o + need + 2 > HEAP_END) return 0;
            hdr_set(b, o, (uint16_t)(need | 1));
            hdr_set(b, o + need, 0);
            return (uint16_t)(o + 2);
        }
        if (!(h & 1) && size >= need) {
            if (size - need >= 4) {           // split
                hdr_set(b, o, (uint16_t)(need | 1));
                hdr_set(b, o + need, (uint16_t)(size - need));
            } else {
                hdr_set(b, o, (uint16_t)(size | 1));
            }
            return (uint16_t)(o + 2);
        }
        o += size;
    }
    return 0;
}

void near_free(uint16_t off) {
    uint8_t* b = heap_base();
    if (!b || off < HEAP_START + 2) return;
    uint32_t o = off - 2u;
    hdr_set(b, o, (uint16_t)(hdr_get(b, o) & ~1u));
    // Coalesce: merge runs of free blocks; a free run before the end becomes the end.
    for (uint32_t p = HEAP_START; p + 2 <= HEAP_END;) {
        uint16_t h = hdr_get(b, p);
        uint32_t size = h & ~1u;
        if (size == 0) break;
        if (h & 1) { p += size; continue; }
        uint32_t q = p + size;
        uint16_t hq = hdr_get(b, q);
        if ((hq & ~1u) == 0) { hdr_set(b, p, 0); break; }
        if (!(hq & 1)) { hdr_set(b, p, (uint16_t)(size + hq)); continue; }
        p = q;
    }
}
