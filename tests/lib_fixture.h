// The screen library's test machine: an in-process PC-9801 with DOS, drive
// C: over a fresh temporary directory (the current directory), a running
// program with its PSP and environment, and helpers to look at host files,
// VRAM cells, plane pixels and what the library printed through DOS.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "dos/dos.h"
#include "platform/hw.h"
#include "machine/machine.h"
#include "screen/state.h"
#include "support/lib_state.h"
#include "support/temp_drive.h"

namespace libtest {

using testsupport::civil_us;

// Records every string handed to INT 21h AH=09h, then lets DOS run it.
inline std::string* g_printed = nullptr;
inline FarAddr g_dos_vector = 0;
inline void print_spy(Regs& r) {
    if (r.ah == 0x09 && g_printed) {
        for (uint16_t o = r.dx;; o++) {
            char c = (char)peekb(r.ds, o);
            if (c == '$') break;
            g_printed->push_back(c);
        }
    }
    setvect(0x21, g_dos_vector);
    int86(0x21, r);
    setvect(0x21, handler_address(print_spy));
}

class LibMachine : public ::testing::Test {
protected:
    pc98::Config cfg;
    std::unique_ptr<testsupport::TempDrive> drive;
    std::string dir;  // host directory of C:
    std::string printed;
    std::vector<std::string> env = {"COMSPEC=Z:\\COMMAND.COM", "TMP=C:\\"};
    std::string prog = "C:\\PELMO.EXE";

    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    void start() {
        testsupport::TempDriveOptions opt;
        opt.cfg = cfg;
        opt.dos_path = prog;
        opt.env = env;
        drive = std::make_unique<testsupport::TempDrive>(opt);
        dir = drive->root();
        testsupport::lib_state_reset();
        lib.title_color = 5;
    }

    void stop() {
        g_printed = nullptr;
        drive.reset();
        dir.clear();
    }

    // Start over with another configuration, environment or program path.
    void restart() {
        stop();
        start();
    }

    void spy_prints() {
        printed.clear();
        g_printed = &printed;
        g_dos_vector = getvect(0x21);
        setvect(0x21, handler_address(print_spy));
    }

    std::string host(const std::string& rel) const { return drive->host(rel); }
    void write_file(const std::string& rel, const std::string& content) {
        size_t slash = rel.rfind('/');
        if (slash != std::string::npos) {
            std::string cmd = "mkdir -p '" + host(rel.substr(0, slash)) + "'";
            if (std::system(cmd.c_str()) != 0) {}
        }
        drive->write(rel, content);
    }
    std::string read_file(const std::string& rel) const { return drive->read(rel); }
    bool exists(const std::string& rel) const { return drive->exists(rel); }

    // Simulated time standing at the given instant.
    void set_time(int y, int mo, int d, int h, int mi, int s) {
        pc98::machine().clock.mode = pc98::CLOCK_SIM;
        pc98::clock_set_us(civil_us(y, mo, d, h, mi, s));
    }

    // Text VRAM.
    static uint16_t char_word(int x, int y) { return peekw(0xA000, (uint16_t)((y - 1) * 160 + (x - 1) * 2)); }
    static uint16_t attr_word(int x, int y) { return peekw(0xA200, (uint16_t)((y - 1) * 160 + (x - 1) * 2)); }

    // Graphics: the colour number of a pixel on a page, from the four planes.
    static int pixel(int x, int y, int page = -1) {
        pc98::Video& v = pc98::machine().video;
        int pg = page < 0 ? v.page_draw & 1 : page;
        int c = 0;
        for (int p = 0; p < 4; p++)
            if (v.planes[pg][p][y * 80 + x / 8] & (0x80 >> (x & 7))) c |= 1 << p;
        return c;
    }
    static int count_pixels(int page = -1) {
        int n = 0;
        for (int y = 0; y < 400; y++)
            for (int x = 0; x < 640; x++)
                if (pixel(x, y, page)) n++;
        return n;
    }
};

}  // namespace libtest
