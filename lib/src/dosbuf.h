// Library-internal: buffers in the machine's address space for the DOS and
// BIOS calls that take a far pointer (DS:DX, ES:BX), and the small DOS calls
// that more than one file of the library makes, one register set-up each.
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

// ---- small DOS calls (INT 21h) ----------------------------------------------------------
// Handles and byte counts come back as int, -1 on a DOS error.

// The call r with path in DS:DX; false when no buffer could be had for it.
bool path_call(Regs& r, const char* path);
int handle_open(const char* path, uint8_t mode);                        // AH=3Dh, AL mode
int handle_create(const char* path, uint16_t attr);                     // AH=3Ch
void handle_close(uint16_t h);                                          // AH=3Eh
int handle_read(uint16_t h, uint16_t seg, uint16_t off, uint16_t n);    // AH=3Fh
int handle_write(uint16_t h, uint16_t seg, uint16_t off, uint16_t n);   // AH=40h
void handle_rewind(uint16_t h);                                         // AX=4200h, to 0
// AH=48h: a block of paras paragraphs, 0 when refused (then *largest, if
// given, is the most DOS has).
uint16_t block_alloc(uint16_t paras, uint16_t* largest = nullptr);
bool block_free(uint16_t seg);                                          // AH=49h
// The file goes even when it is read-only: AX=4301h clears its
// attributes, then AH=41h.
void file_delete(const char* path);
