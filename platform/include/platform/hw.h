// Program-facing primitives of the virtual PC-9801: what a real-mode program
// has and nothing more. Memory by segment:offset over a 1 MiB address space,
// byte I/O ports, software interrupts through the vector table, the
// interrupt flag, and the processor probes.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- registers -----------------------------------------------------------
// One register set, used in and out by int86 (the call updates it in place).
struct Regs {
    union { uint16_t ax; struct { uint8_t al, ah; }; };
    union { uint16_t bx; struct { uint8_t bl, bh; }; };
    union { uint16_t cx; struct { uint8_t cl, ch; }; };
    union { uint16_t dx; struct { uint8_t dl, dh; }; };
    uint16_t si = 0, di = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;                 // bit 0 carry, bit 6 zero
    Regs() : ax(0), bx(0), cx(0), dx(0) {}
    bool carry() const { return flags & 1; }
    void set_carry(bool c) { flags = (uint16_t)(c ? (flags | 1) : (flags & ~1)); }
};

constexpr uint16_t FLAG_CARRY = 0x0001;
constexpr uint16_t FLAG_ZERO = 0x0040;

// Issue software interrupt n with the registers r (in and out).
void int86(uint8_t n, Regs& r);

// ---- memory ----------------------------------------------------------------
// Linear address = seg * 16 + off, wrapped to 1 MiB. Writes to the graphics
// planes go through the graphic charger when it is on.
uint8_t peekb(uint16_t seg, uint16_t off);
uint16_t peekw(uint16_t seg, uint16_t off);
void pokeb(uint16_t seg, uint16_t off, uint8_t v);
void pokew(uint16_t seg, uint16_t off, uint16_t v);

// Block moves between any two places of the address space (byte by byte
// through the memory map, so device memory behaves as for single writes).
void movedata(uint16_t srcseg, uint16_t srcoff, uint16_t dstseg, uint16_t dstoff, size_t n);
// Copy between the address space and a program buffer.
void far_read(uint16_t seg, uint16_t off, void* dst, size_t n);
void far_write(uint16_t seg, uint16_t off, const void* src, size_t n);

// A direct pointer for block moves in ordinary memory (conventional memory,
// text VRAM, work areas): valid for n bytes that do not leave the region.
// Returns nullptr for device memory that needs the map (graphics planes).
uint8_t* far_ptr(uint16_t seg, uint16_t off, size_t n = 1);

// Far address as stored in the vector table: segment in the high word.
using FarAddr = uint32_t;
constexpr FarAddr make_far(uint16_t seg, uint16_t off) { return ((FarAddr)seg << 16) | off; }
constexpr uint16_t far_seg(FarAddr a) { return (uint16_t)(a >> 16); }
constexpr uint16_t far_off(FarAddr a) { return (uint16_t)a; }

// ---- the program's data segment ---------------------------------------------
// A real-mode program hands interrupts DS-relative addresses of its own data
// (file names, DTA, records, transfer buffers). Here the program's data
// segment is a 64 KB DOS block in its conventional memory; system code puts
// such buffers there through the near heap (the run-time's small-model
// malloc) and copies with far_read/far_write or far_ptr.
uint16_t data_seg();                 // DS of the program
uint16_t code_seg();                 // CS of the program (its PSP + 10h)
uint16_t near_alloc(uint16_t n);     // offset in DS of n bytes, 0 when full
void near_free(uint16_t off);

// ---- I/O ports ------------------------------------------------------------
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t v);

// ---- interrupt flag --------------------------------------------------------
// cli takes the machine's interrupt lock, sti releases it. Nested cli is a
// no-op, as on the processor.
void cli();
void sti();
bool irq_enabled();

// ---- interrupt vectors ------------------------------------------------------
FarAddr getvect(uint8_t n);
void setvect(uint8_t n, FarAddr a);
// A program's own interrupt handler: returns the far address that stands for
// fn in the vector table of this program.
using IntHandler = void (*)(Regs&);
FarAddr handler_address(IntHandler fn);

// ---- processor probes ------------------------------------------------------
// The instructions a processor-kind test executes, with the result the
// configured processor gives.
uint16_t cpu_flags_read();                  // PUSHF; POP
uint16_t cpu_flags_write_read(uint16_t v);  // PUSH v; POPF; PUSHF; POP
uint32_t cpu_eflags_write_read(uint32_t v); // 32-bit PUSHFD/POPFD round trip
uint16_t cpu_shr(uint16_t v, uint8_t cl);   // SHR v, CL
uint16_t cpu_aad(uint16_t ax, uint8_t base);// AAD base
bool cpu_push_sp_same();                    // PUSH SP; POP AX; CMP AX, SP
