// A machine with DOS, drive C: over a fresh temporary directory that is also
// the current directory, and the library state the menu screens draw with.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <memory>

#include "dos/dos.h"
#include "support/lib_state.h"
#include "support/temp_drive.h"
#include "machine/machine.h"
#include "menudata/menudata.h"
#include "screen/graphics.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/tfile.h"

namespace menutest {

using testsupport::civil_us;

class MenuMachine : public ::testing::Test {
protected:
    pc98::Config cfg;
    std::unique_ptr<testsupport::TempDrive> drive;
    std::string dir;  // host directory of C:

    void SetUp() override
    {
        machine_start();
    }
    void TearDown() override
    {
        drive.reset();
    }

    void machine_start()
    {
        testsupport::TempDriveOptions opt;
        opt.cfg = cfg;
        opt.dos_path = "C:\\PELMO.EXE";
        opt.env = {"COMSPEC=Z:\\COMMAND.COM", "TMP=C:\\"};
        drive.reset();
        drive = std::make_unique<testsupport::TempDrive>(opt);
        dir = drive->root();
        tfile_init();
        fkey_labels_forget();   // the label file of the test before is not this one's
        testsupport::lib_state_reset();
        lib.graphics = 1;
        lib.c_dark = 9;
        lib.c_light = 10;
        lib.c_lamp_on = 13;
        lib.c_lamp_off = 9;
        lib.double_frame = 0;
        lib.inset_h = 4;
        lib.inset_v = 6;
        pc98::Video& v = pc98::machine().video;
        graph_start();   // 16 colours, the GDC ready for lines
        memset(v.planes, 0, sizeof v.planes);
        text_clear(1, 1, 80, 25);
    }

    void sim_time(int y, int mo, int d, int h, int mi, int s)
    {
        pc98::machine().clock.mode = pc98::CLOCK_SIM;
        pc98::clock_set_us(civil_us(y, mo, d, h, mi, s));
    }

    // Graphic colour number of a pixel of the page drawn.
    static int pixel(int x, int y)
    {
        const pc98::Video& v = pc98::machine().video;
        int off = y * 80 + x / 8, bit = 7 - x % 8, c = 0;
        for (int p = 0; p < 4; p++)
            if (v.planes[v.page_draw][p][off] >> bit & 1)
                c |= 1 << p;
        return c;
    }

    // Text of n bytes from (x, y), Shift-JIS.
    static std::string text_at(int x, int y, int n)
    {
        char buf[200];
        text_read(x, y, n, buf);
        return buf;
    }

    static uint8_t attr_at(int x, int y)
    {
        return pc98::machine().video.text[0x2000 + (y - 1) * 160 + (x - 1) * 2];
    }

    void write_file(const char* name, const std::string& content)
    {
        std::string p = dir + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
};

}  // namespace menutest
