// DASUK: one display action for batch files — clear the graphics screen,
// show or hide the function-key row or the cursor, or wait for a key.
#include <cstring>

#include "platform/crt.h"
#include "platform/hw.h"
#include "screen/display.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/workarea.h"

// ---- graphics clear ---------------------------------------------------------------------
// The graphics BIOS is started so that it sets up the graphics screen and its
// palette, the library then clears both pages, and the BIOS is stopped again.
// Its calls take DS:BX pointing at their parameter bytes, which are placed at
// the start of the work area.

static const uint16_t ROM_SEG = 0xF990;
static const uint16_t PALETTE[16] = {
    0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF,
    0x777, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xAA0, 0xAAA,
};

struct GraphBios {
    bool rom;          // reached through vectors A0h-AFh (else INT 1Dh)
    uint16_t seg, off; // the work area, where the parameters go
};

static Regs gbios_call(const GraphBios& g, int fn, const uint8_t* params, int n) {
    if (n) far_write(g.seg, g.off, params, n);
    Regs r;
    r.ds = g.seg;
    r.bx = g.off;
    if (g.rom) {
        int86((uint8_t)(0xA0 + fn), r);
    } else {
        r.ah = (uint8_t)fn;
        int86(0x1D, r);
    }
    return r;
}

static void palette_load(const GraphBios& g, int fn) {
    for (int i = 0; i < 16; i++) {
        uint8_t p[3] = {(uint8_t)i, (uint8_t)(PALETTE[i] & 0xFF), (uint8_t)(PALETTE[i] >> 8)};
        gbios_call(g, fn, p, 3);
    }
}

static void point_set(const GraphBios& g, uint8_t colour) {
    uint8_t p[5] = {0, 0, 0, 0, colour};  // x 0, y 0 as words, then the colour
    gbios_call(g, 6, p, 5);
}

static void graphics_clear() {
    GraphBios g;
    g.rom = (peekb(BIOS_SEG, BIOS_GRAPH_ROM) & GRAPH_ROM_PRESENT) != 0;
    uint16_t size = (uint16_t)(0x400 + (g.rom ? 0x1410 : 0x390));
    uint16_t area = near_alloc(size);
    if (area) {
        uint16_t ds = data_seg();
        // Two bytes of return instructions for the vector the BIOS calls back.
        uint16_t stub = area;
        uint8_t ret = g.rom ? 0xCF : 0xCB;  // IRET, or RETF for the 1Dh variant
        pokeb(ds, stub, ret);
        pokeb(ds, (uint16_t)(stub + 1), ret);
        if (g.rom) {
            for (int i = 0; i < 16; i++)
                setvect((uint8_t)(0xA0 + i), make_far(ROM_SEG, peekw(ROM_SEG, (uint16_t)(6 + 4 * i))));
            setvect(0xCE, make_far(ROM_SEG, peekw(ROM_SEG, 0x46)));
            setvect(0xC5, make_far(ds, stub));
            g.seg = ds;
            g.off = (uint16_t)(area + 2);
        } else {
            // Paragraph-aligned work area; the far pointer to the stub sits
            // 100h bytes into it.
            uint32_t lin = (uint32_t)ds * 16 + area + 2;
            g.seg = (uint16_t)((lin + 15) / 16);
            g.off = 0;
            pokew(g.seg, 0x100, stub);
            pokew(g.seg, 0x102, ds);
        }

        gbios_call(g, 0, nullptr, 0);  // init
        if (g.rom) {
            static const uint8_t colour16[5] = {0, 0, 0, 7, 2};
            static const uint8_t colour8[5] = {0, 0, 0, 7, 0};
            gbios_call(g, 3, colour16, 5);
            point_set(g, 8);
            uint8_t p[4] = {0, 0, 0, 0};
            bool sixteen = gbios_call(g, 15, p, 4).al == 8;
            point_set(g, 0);
            if (!sixteen) gbios_call(g, 3, colour8, 5);
            static const uint8_t screen[4] = {3, 0, 0, 1};
            gbios_call(g, 1, screen, 4);
            if (sixteen) palette_load(g, 4);
        } else {
            static const uint8_t screen[4] = {0, 0, 0, 1};
            static const uint8_t colour[2] = {0, 7};
            gbios_call(g, 1, screen, 4);
            palette_load(g, 4);
            gbios_call(g, 3, colour, 2);
        }
    }

    graph_reset();

    if (area) {
        if (!g.rom) gbios_call(g, 0x13, nullptr, 0);
        near_free(area);
    }
}

// ---- help and messages ------------------------------------------------------------------

static void message(const char* s) {
    static char buf[64];
    strncpy(buf, s, sizeof buf - 1);
    dos_print(buf);
}

static void help_screen() {
    static const char* const rows[] = {
        "DASUK /GCLS   \xB8\xDE\xD7\xCC\xA8\xAF\xB8\xB8\xD8\xB1",               // ｸﾞﾗﾌｨｯｸｸﾘｱ
        "DASUK /F0     \xCC\xA7\xDD\xB8\xBC\xAE\xDD\x94\xF1\x95\x5C\x8E\xA6",   // ﾌｧﾝｸｼｮﾝ非表示
        "DASUK /F1     \xCC\xA7\xDD\xB8\xBC\xAE\xDD\x95\x5C\x8E\xA6",           // ﾌｧﾝｸｼｮﾝ表示
        "DASUK /C0     \xB6\xB0\xBF\xD9\x94\xF1\x95\x5C\x8E\xA6",               // ｶｰｿﾙ非表示
        "DASUK /C1     \xB6\xB0\xBF\xD9\x95\x5C\x8E\xA6",                       // ｶｰｿﾙ表示
        "DASUK /PAUSE  Hit any key!",
    };
    text_clear(1, 1, 80, 25);
    text_put(3, 1, 5, 0, "DASUK Ver 1.10  display utility  (C)1996 PELMO Works");
    text_put(6, 2, 3, 0, "<<HELP>>");
    for (int i = 0; i < 6; i++) text_put(3, 3 + i, 6, 0, rows[i]);
    cursor_locate(3, 9);
}

int dos_main(int argc, char** argv) {
    // The library is not started: DASUK works on the screen as it finds it.
    lib_options.clear = 1;
    lib_options.rows = 1;
    lib_options.graphics = 2;
    lib_options.init_rows = 25;
    lib_options.init_height = 16;
    lib.rows = lib_options.init_rows;
    lib.line_height = lib_options.init_height;

    if (argc != 2) {
        help_screen();
        return 1;
    }
    const char* a = argv[1];
    if (strstr(a, "/GCLS")) {
        graphics_clear();
    } else if (strstr(a, "/F0")) {
        fkey_row(0);
    } else if (strstr(a, "/F1")) {
        fkey_row(1);
    } else if (strstr(a, "/C0")) {
        cursor_show(0);
    } else if (strstr(a, "/C1")) {
        cursor_show(1);
    } else if (strstr(a, "/PAUSE")) {
        message("\x1b[36mHit any key!\x1b[m");
        Regs r;
        r.ah = 0x00;
        int86(0x18, r);  // blocking read; the key is consumed
    } else {
        message("\x1b[35m\xBA\xCF\xDD\xC4\xDE\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7\x81I\x1b[m");  // ｺﾏﾝﾄﾞが違います！
    }
    return 0;
}
