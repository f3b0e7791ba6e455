// The screen library's one set of static state, created by lib_start and
// given back by lib_end. Every area of the library reads and writes it here.
#pragma once
#include <cstdint>

// Per-program library options, set by each program before lib_start.
struct LibOptions {
    uint8_t clear = 1;       // clear text and graphics at start and end
    uint8_t rows = 1;        // 0 force 25 lines, 1 measure, 2 measure and drop graphics above 25
    uint8_t graphics = 2;    // non-zero: graphics even when settings turn it off; 3 = page 0
    uint8_t init_rows = 30;  // text row count before lib_start
    uint8_t init_height = 16;
    int8_t back_g = 0, back_b = 0;  // defaults of BACK_COLOR_G / BACK_COLOR_B
};
extern LibOptions lib_options;

struct LibState {
    // switches
    uint8_t own_first;       // settings: own file first
    uint8_t keep_screen;     // switch @
    uint8_t graphics;        // graphics mode flag: 0 text, 1 or 2 graphics (10/11 while switch G pending)
    uint8_t alt_palette;     // switch N
    uint8_t key_click;       // B+ / B-
    uint8_t flag_e, flag_i;  // E+/E-, I+/I- (kept, unused)

    // text screen
    uint8_t rows;            // text row count
    uint8_t line_height;     // raster lines per row
    uint8_t crt_mode_saved;  // remembered CRT mode of lines_normal

    // colours
    uint8_t c_dark, c_light, c_title_slot, c_lamp_on, c_lamp_off, c_shadow;
    uint8_t title_face;      // graphic colour of titles (default 11)

    // frames
    int16_t inset_h, inset_v;
    uint8_t double_frame;

    // clock fields of key_wait
    uint8_t date_on, time_on;
    uint8_t date_x, date_y, time_x, time_y;
    uint8_t clock_colour, clock_mode;

    // settings values (signed 8-bit numbers)
    int8_t title_color, back_r, back_g, back_b, line_color, dir_color, hidden_color,
        system_color, r_only_color, normal_color, vol_color, info_color, info_data_color,
        func_command, under_title, error_mes, warning_mes, guide_mes, win_title;
    int8_t saver_time;
    char qk_editor[31], saver_pro[31], printer_def[13];

    // settings files
    uint16_t shared_seg, own_seg;   // DOS blocks of 30720 bytes (0 = none)
    uint8_t shared_from, own_from;  // 0 not loaded, 1 program directory, 2 settings directory
    char prog_dir[128];
    char own_name[16];
    char shared_name[80];
    char settings_dir[128];

    // list chooser colours
    uint8_t ch_frame, ch_item, ch_high;

    // line editor mode flag (0 insert, 1 overwrite); cursor_form reads it
    uint8_t edit_overwrite;

    // the one window's screen saves (segment 0 = not held)
    uint16_t wtext_seg;             // character words, then attribute words
    uint16_t wtext_start;           // cell offset of the top-left cell
    uint16_t wtext_w, wtext_h;      // cells per row, rows
    uint16_t wgfx_seg[4];           // plane blocks: blue, red, green, intensity
    uint16_t wgfx_start;            // byte offset in a plane of the first byte
    uint16_t wgfx_w, wgfx_rows;     // bytes per pixel row, pixel rows
};
extern LibState lib;
