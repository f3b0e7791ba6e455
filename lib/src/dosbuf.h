// Library-internal: buffers in the machine's address space for the DOS and
// BIOS calls that take a far pointer (DS:DX, ES:BX), and small wrappers of
// the DOS call.
#pragma once
#include <cstdint>

#include "platform/hw.h"

// A buffer of the program that DOS can see: in the data segment when the near
// heap has room, else in a DOS memory block of its own.
struct FarBuf {
    uint16_t seg = 0, off = 0;
    uint8_t block = 0;  // 1 when it is a DOS block
    explicit operator bool() const { return seg != 0; }
};

FarBuf farbuf_new(uint32_t bytes);
void farbuf_free(FarBuf& b);
// A buffer holding s and then the terminator byte (NUL, or '$' for AH=09h).
FarBuf farbuf_string(const char* s, char term = 0);

inline void dos_call(Regs& r) { int86(0x21, r); }
