// The processor probes: what the instructions of a processor-kind test
// give on the configured processor (Config::cpu: 86h 8086, 18h 80186,
// 30h V30, 33h V33, 28h 80286, 38h 80386, 48h 80486).
#include "machine/machine.h"

using namespace pc98;

namespace {

uint8_t kind() { return machine_ready() ? machine().cfg.cpu : 0x48; }
bool class_8086() { uint8_t k = kind(); return k == 0x86 || k == 0x18 || k == 0x30 || k == 0x33; }

// Flags as they read back after POPF in real mode: bit 1 always set, bits
// 3 and 5 always clear; bits 12-15 stuck at 1 on the 8086 class, stuck at
// 0 on the 80286, and bits 12-14 (IOPL, NT) writable from the 80386 on.
uint16_t flags16(uint16_t v) {
    v = (uint16_t)((v & 0xFFD7) | 0x0002);
    if (class_8086()) return (uint16_t)(v | 0xF000);
    if (kind() == 0x28) return (uint16_t)(v & 0x0FFF);
    return (uint16_t)(v & 0x7FFF);
}

}  // namespace

uint16_t cpu_flags_read() { return flags16(0x0002); }

uint16_t cpu_flags_write_read(uint16_t v) { return flags16(v); }

// The 32-bit round trip exists from the 80386 on; the alignment-check bit
// 18 sticks from the 80486 on. Older processors give the 16-bit result.
uint32_t cpu_eflags_write_read(uint32_t v) {
    uint32_t low = flags16((uint16_t)v);
    uint8_t k = kind();
    if (k == 0x38) return low;
    if (k == 0x48) return low | (v & 0x00040000u);
    return low;
}

// The 80186 and later mask the shift count to five bits; the 8086 and the
// V-series shift by the whole count.
uint16_t cpu_shr(uint16_t v, uint8_t cl) {
    unsigned n = cl;
    uint8_t k = kind();
    if (k != 0x86 && k != 0x30 && k != 0x33) n &= 31;
    return n >= 16 ? 0 : (uint16_t)(v >> n);
}

// AAD: AL = AH * base + AL, AH = 0; the V30 ignores the immediate and
// always uses 10.
uint16_t cpu_aad(uint16_t ax, uint8_t base) {
    if (kind() == 0x30) base = 10;
    uint8_t al = (uint8_t)((ax >> 8) * base + (ax & 0xFF));
    return al;
}

// PUSH SP pushes the value before the decrement from the 80286 on (and on
// the V33); the 8086, 80186 and V30 push the decremented value.
bool cpu_push_sp_same() {
    uint8_t k = kind();
    return !(k == 0x86 || k == 0x18 || k == 0x30);
}
