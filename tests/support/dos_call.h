// Test support: INT 21h calls that take DOS paths, made the way a program
// makes them (the strings in its data segment).
#pragma once
#include <cstdint>
#include <string>

#include "platform/hw.h"

namespace testsupport {

// A string in the running program's data segment, freed with the object.
struct DosStr {
    uint16_t off;
    explicit DosStr(const std::string& s) {
        off = near_alloc((uint16_t)(s.size() + 1));
        far_write(data_seg(), off, s.c_str(), s.size() + 1);
    }
    ~DosStr() { near_free(off); }
    DosStr(const DosStr&) = delete;
    DosStr& operator=(const DosStr&) = delete;
};

// INT 21h function ah with DS:DX at path and ES:DI at path2, AL and CX as
// given: the registers after the call.
inline Regs path_call(uint8_t ah, const std::string& path, const std::string& path2 = "", uint8_t al = 0,
                      uint16_t cx = 0) {
    DosStr a(path), b(path2);
    Regs r;
    r.ah = ah;
    r.al = al;
    r.cx = cx;
    r.ds = r.es = data_seg();
    r.dx = a.off;
    r.di = b.off;
    int86(0x21, r);
    return r;
}

}  // namespace testsupport
