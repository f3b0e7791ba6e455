// Shared by the fuzz targets: one in-process machine with drive C: over a
// temporary directory, the library state the menu program runs with, and a
// way to put the input into a file of the drive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The menu areas the fuzz targets drive.
#include "calendar/calendar.h"
#include "core/handoff.h"
#include "core/startup.h"
#include "core/state.h"
#include "menudata/menudata.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/tfile.h"
#include "support/lib_state.h"
#include "support/temp_drive.h"

namespace fuzzsupport {

inline testsupport::TempDrive& drive() {
    static testsupport::TempDrive* d = [] {
        testsupport::TempDriveOptions o;
        o.dos_path = "C:\\PELMO.EXE";
        auto* t = new testsupport::TempDrive(o);
        return t;
    }();
    return *d;
}

// Fresh library and menu state for one input: 25 rows of text over the
// graphics planes, slots free, configuration naming files of drive C:.
inline void reset() {
    drive();
    pc98::machine().clock.mode = pc98::CLOCK_SIM;
    tfile_init();
    testsupport::lib_state_reset();
    lib.graphics = 1;
    lib.c_dark = 9;
    lib.c_light = 10;
    lib.c_lamp_on = 12;
    lib.c_lamp_off = 13;
    lib.inset_h = 4;
    lib.inset_v = 6;
    memset(&cfg, 0, sizeof cfg);
    strcpy(cfg.bat_file, "C:\\MENU.BAT");
    strcpy(cfg.menu_dat, "C:\\MENU.DAT");
    strcpy(cfg.func_dat, "C:\\FKEY.DAT");
    strcpy(cfg.cale_dat, "C:\\CALE.DAT");
    strcpy(cfg.menu_mem, "C:\\MENU.MEM");
    strcpy(cfg.exedat30, "C:\\30EXE.DAT");
    strcpy(prog_dir, "C:\\");
    page1_count = 8;
}

inline void put(const char* name, const uint8_t* data, size_t size) {
    drive().write(name, std::string((const char*)data, size));
}

}  // namespace fuzzsupport
