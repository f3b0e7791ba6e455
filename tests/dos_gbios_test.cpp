// The graphics BIOS in both forms: the ROM's entry table and its calls
// through vectors A0h-AFh, and INT 1Dh; each call's effect on the machine.
#include <gtest/gtest.h>

#include "platform/hw.h"
#include "support/temp_drive.h"

using namespace pc98;
using testsupport::TempDrive;
using testsupport::TempDriveOptions;

namespace {

// Calls vector n (or INT 1Dh with AH = n) with the parameter bytes at DS:BX.
Regs gcall(uint8_t vec, std::vector<uint8_t> params, uint8_t ah = 0) {
    uint16_t off = near_alloc(32);
    if (!params.empty()) far_write(data_seg(), off, params.data(), params.size());
    Regs r;
    r.ah = ah;
    r.ds = data_seg();
    r.bx = off;
    int86(vec, r);
    near_free(off);
    return r;
}

std::vector<uint8_t> xy(uint16_t x, uint16_t y, int colour = -1) {
    std::vector<uint8_t> p = {(uint8_t)x, (uint8_t)(x >> 8), (uint8_t)y, (uint8_t)(y >> 8)};
    if (colour >= 0) p.push_back((uint8_t)colour);
    return p;
}

TempDriveOptions with(uint8_t gbios, uint8_t colors16) {
    TempDriveOptions o;
    o.cfg.gbios = gbios;
    o.cfg.colors16 = colors16;
    return o;
}

// Points vectors A0h-AFh at the ROM's table as a program does.
void rom_vectors() {
    for (int i = 0; i < 16; i++)
        setvect((uint8_t)(0xA0 + i), make_far(peekw(0xF990, (uint16_t)(8 + 4 * i)), peekw(0xF990, (uint16_t)(6 + 4 * i))));
}

}  // namespace

TEST(GraphicsRom, TableLeadsToTheCallsAndTheyActOnTheMachine) {
    TempDrive d(with(0, 1));
    EXPECT_TRUE(peekb(0, 0x53C) & 0x80);
    rom_vectors();
    Video& v = machine().video;
    v.gmode_lines = 0x80;
    EXPECT_EQ(gcall(0xA0, {}).ah, 0);
    EXPECT_EQ(v.gmode_lines, 0xC0) << "init: 640 x 400";
    // 16 colours through the colour call, then a pixel of colour 8 reads back.
    EXPECT_EQ(gcall(0xA3, {0, 0, 0, 7, 2}).ah, 0);
    EXPECT_EQ(v.mode16, 1);
    EXPECT_EQ(gcall(0xA6, xy(0, 0, 8)).ah, 0);
    EXPECT_EQ(v.planes[0][PLANE_INTENSITY][0], 0x80);
    EXPECT_EQ(gcall(0xAF, xy(0, 0)).al, 8);
    EXPECT_EQ(gcall(0xA6, xy(9, 399, 5)).ah, 0);
    EXPECT_EQ(v.planes[0][PLANE_BLUE][399 * 80 + 1], 0x40);
    EXPECT_EQ(v.planes[0][PLANE_GREEN][399 * 80 + 1], 0x40);
    EXPECT_EQ(gcall(0xAF, xy(9, 399)).al, 5);
    EXPECT_EQ(gcall(0xAF, xy(640, 0)).al, 0xFF);
    EXPECT_EQ(gcall(0xA6, xy(0, 0, 0)).ah, 0);
    EXPECT_EQ(gcall(0xAF, xy(0, 0)).al, 0);
    // Screen: draw page 1, page 0 shown, display on.
    EXPECT_EQ(gcall(0xA1, {3, 0, 1, 1}).ah, 0);
    EXPECT_EQ(v.page_draw, 1);
    EXPECT_EQ(v.page_show, 0);
    EXPECT_EQ(v.graphics_on, 1);
    EXPECT_EQ(gcall(0xA1, {3, 0, 0, 0}).ah, 0);
    EXPECT_EQ(v.graphics_on, 0);
    // Palette: 0GRBh.
    EXPECT_EQ(gcall(0xA4, {9, 0xA5, 0x03}).ah, 0);
    EXPECT_EQ(v.palette[9][0], 0xA);
    EXPECT_EQ(v.palette[9][1], 0x3);
    EXPECT_EQ(v.palette[9][2], 0x5);
    EXPECT_EQ(gcall(0xA4, {16, 0, 0}).ah, 5);
    // Back to 8 colours.
    EXPECT_EQ(gcall(0xA3, {0, 0, 0, 7, 0}).ah, 0);
    EXPECT_EQ(v.mode16, 0);
    // The value at F990:0046h leads to a routine too.
    setvect(0xCE, make_far(0xF990, peekw(0xF990, 0x46)));
    Regs r;
    r.ax = 0x1234;
    int86(0xCE, r);
    EXPECT_EQ(r.ax, 0x1234);
}

TEST(GraphicsRom, WithoutSixteenColoursAPixelOfColourEightReadsNothing) {
    TempDrive d(with(0, 0));
    rom_vectors();
    gcall(0xA0, {});
    gcall(0xA3, {0, 0, 0, 7, 2});
    EXPECT_EQ(machine().video.mode16, 0);
    gcall(0xA6, xy(0, 0, 8));
    EXPECT_EQ(gcall(0xAF, xy(0, 0)).al, 0);
}

TEST(GraphicsInt1Dh, FunctionsActOnTheMachine) {
    TempDrive d(with(1, 1));
    EXPECT_FALSE(peekb(0, 0x53C) & 0x80);
    EXPECT_EQ(peekw(0xF990, 6), 0xFFFF) << "no graphics ROM";
    Video& v = machine().video;
    EXPECT_EQ(gcall(0x1D, {}, 0x00).ah, 0);
    EXPECT_EQ(gcall(0x1D, {0, 0, 0, 1}, 0x01).ah, 0);
    EXPECT_EQ(v.gmode_lines, 0xC0);
    EXPECT_EQ(v.graphics_on, 1);
    EXPECT_EQ(v.page_show, 0);
    EXPECT_EQ(gcall(0x1D, {4, 0x00, 0x0F}, 0x04).ah, 0);
    EXPECT_EQ(v.palette[4][1], 15) << "green";
    EXPECT_EQ(v.palette[4][0], 0);
    EXPECT_EQ(gcall(0x1D, {0, 7}, 0x03).ah, 0);
    EXPECT_EQ(gcall(0x1D, {}, 0x13).ah, 0);
    EXPECT_EQ(gcall(0x1D, {}, 0x02).ah, 1) << "a call this BIOS does not have";
}
