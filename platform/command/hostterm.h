// A host program on a pseudo-terminal of its own whose screen a terminal
// emulator (libvterm) draws onto the PC-9801 text screen and whose input is
// the machine's keyboard: the way host programs run with the window and in
// scripted headless sessions, where no real terminal is there to hand over.
//
// The program's screen is the text screen less its last row, which shows how
// to end the program (the STOP key); the terminal it sees is an xterm of 80
// columns. When it ends its last screen stays as the console's text, and the
// console goes on below it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "command/hostrun.h"

struct VTerm;

namespace pc98 {

// Runs argv on the emulated terminal; returns the wait status, -1 when it
// could not be started.
int run_on_emulated_terminal(const std::vector<std::string>& argv, const std::string& cwd, const HostIo& io);

// Types one PC-9801 key (a KeyCode of the BIOS key buffer, with the shift
// keys held as `shift` bits) into the emulator, which sends the bytes a
// terminal sends for it through its output callback. False for a key that
// types nothing (a shift key, STOP, COPY).
bool host_key_type(VTerm* vt, uint16_t keycode, uint8_t shift);

// The text VRAM cell words (one, or two for a full-width character) and
// whether the character is full-width on the PC-9801, for a Unicode
// character that the emulator puts in `width` cells.
struct VramGlyph {
    uint16_t code[2];
    int cells;
};
VramGlyph vram_glyph_for(uint32_t ch, int width);

// The STOP key ends a program that runs on the emulated terminal.
constexpr uint8_t HOST_END_SCAN = 0x60;

}  // namespace pc98
