// The picture of the virtual PC-9801, its snapshots and dumps, and the front
// ends that show it (terminal, window).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "machine/machine.h"

namespace pc98 {

// The graphics are 640 x 400. The picture is as high as the text rows the
// text GDC shows, at least the 400 lines of graphics: a 30-line driver
// keeps 16 raster lines a row and lengthens the display to 480 lines (it
// shortens the blanking), the graphics staying on the first 400.
constexpr int SCREEN_W = 640, SCREEN_H = 400, SCREEN_H_MAX = 480;

// Lines of the picture the machine shows now: the rows shown times the text
// GDC's raster lines a row, held to 400-480.
int screen_height(const Machine& m);

// Compose the picture the machine shows now into rgb (row-major, r g b per
// pixel): SCREEN_W * screen_height(m) pixels, so the buffer holds
// SCREEN_W*SCREEN_H_MAX*3 bytes. The machine's state is only read.
//  - Graphics: the page shown (Video::page_show) through the analog palette
//    (levels 0-15 as 0-255) in 16-colour mode, else through the 8-colour
//    digital palette (the intensity plane not shown); black while the
//    graphics display is off. Lines below 400 are black.
//  - The kit's mouse pointer (while Pointer::show >= 0) over the graphics
//    like a sprite: the first bitmap's set bits in colour1, then the
//    second's in colour2, through the palette, top-left at x - hot_x,
//    y - hot_y. Text covers it as it covers the graphics.
//  - Text (while Video::text_on): rows of the text GDC's raster lines a row
//    (TextGdc::lines_per_row: 16, 20 in the 20-line mode) from the top; the
//    glyph's 16 lines at the top of the row (sampled down when the row is
//    lower). A cell's set pixels show its colour
//    (attribute bits 5 blue, 6 red, 7 green), the others let the graphics
//    through; underline sets the glyph's last line, vertical line the left
//    column, reverse inverts the cell; secret (bit 0 clear) shows nothing;
//    blink shows the cell only in the visible phase. A full-width
//    character's right half is shown from the left cell's code in the next
//    cell, with that cell's attribute.
//  - The text cursor (Video::cursor_shown, at byte offset cursor_offset)
//    inverts raster lines cursor_top..cursor_bottom of its cell, blinking
//    when cursor_blink is set.
// now_us (machine time) sets the blink phases: the text blink attribute and
// the blinking cursor toggle every 533 ms, counted from the machine's
// power-on (video.blink_origin_us): visible in the even phases.
void render_frame(const Machine& m, uint8_t* rgb, int64_t now_us);

// Write an 8-bit RGB PNG (w*h*3 bytes). False on any error (file not written
// completely).
bool png_write(const char* path, const uint8_t* rgb, int w, int h);

// render_frame at the machine's clock + png_write (640 x screen_height).
bool snapshot_png(const Machine& m, const char* path);

// Text dump: the characters of the rows shown (Video::rows), one line per row,
// each followed by '\n'. Every line covers exactly the 80 cells, trailing
// blanks kept. Encoding UTF-8, per cell:
//  - 20h-7Eh as ASCII (5Ch as '\', 7Eh as '~'); 00h-1Fh, 7Fh, A0h as ' ';
//  - A1h-DFh as half-width katakana U+FF61-U+FF9F;
//  - 80h-9Fh, the PC-9801 graphic characters, as the font's table has them
//    (platform/machine/graphic_chars.h): 80h ' ', 81h-87h lower blocks
//    U+2581-U+2587, 88h U+2588, 89h-8Fh left blocks U+2589-U+258F, 90h '┼',
//    91h '┴', 92h '┤', 93h '├', 94h '┬', 95h '─', 96h '│', 97h '▔', 98h '┌',
//    99h '┐', 9Ah '└', 9Bh '┘', 9Ch '╭', 9Dh '╮', 9Eh '╰', 9Fh '╯';
//  - E0h-FFh: E0h-EFh '═' '╞' '╪' '╡' '◢' '◣' '◥' '◤' '♠' '♥' '♦' '♣' '●' '○'
//    '╱' '╲', F0h '╳', F1h-F7h '円' '年' '月' '日' '時' '分' '秒', FCh '\',
//    the others '?';
//  - a full-width (two-cell) character (left cell: low byte j1 - 20h, high
//    byte j2; the right cell is shown from the left cell's code whatever it
//    holds) once, converted from JIS through iconv (EUC-JP-MS, else EUC-JP);
//    its right cell adds nothing, so such a line has fewer than 80 code
//    points; a code iconv cannot convert as "??"; a left half in column 80
//    as its character; a right half (high byte bit 7) with no left half
//    before it as ' ';
//  - the one-cell characters of JIS rows 29h-2Bh (Shift-JIS 85h/86h): row
//    29h as ASCII j2, row 2Ah j2 21h-5Fh as katakana U+FF61 onward, row 2Bh
//    as the font's line-drawing table (2B28h, Shift-JIS 86h 47h, is '─');
//    anything else '?'.
std::string text_dump(const Machine& m);

// Attribute dump: for each row shown one line of the 80 cells' attribute
// bytes as two upper-case hex digits, cells separated by one blank (no blank
// after the last), each line followed by '\n'.
std::string attr_dump(const Machine& m);

enum class FrontKind { Window, Tty };
struct FrontOptions {
    int scale = 2;    // window: pixel scale
    int frames = -1;  // tty: -1 from the locale (box-drawing one cell wide in it -> 0), 0 box-drawing, 1 one-cell '+' '-' '|'
    int blocks = -1;  // tty graphics: -1 auto (an image where the terminal takes one, else the finest blocks it has),
                      // 0 none, 1 half, 2 quadrant, 3 sextant blocks, 4 an image (kitty graphics protocol)
    // A descriptor that becomes readable when should_stop() may have become
    // true (the launcher's: its child's pidfd), so that a front end at rest
    // sleeps until something happens; -1 when there is none.
    int stop_fd = -1;
};

// Where the window front end's module is (the launcher's layout says).
void frontend_window_module(const std::string& path);
// The window module there and loadable, and a display there.
bool window_available();

// Runs the front end until should_stop() returns true (the session ended) or
// the user closes it (window closed, terminal hang-up, SIGINT/SIGTERM/SIGHUP
// to the terminal front end): returns 0, or 1 when the user ended it. Feeds
// input into the machine, shows the picture, handles the terminal hand-over
// for host programs (Session::handoff: the terminal front end lets the
// terminal go while it is odd; the window only acknowledges).
//
// Keys of both front ends: F1-F10 f.1-f.10, with SHIFT or CTRL the SHIFT/CTRL
// f.1-f.10 codes; F11 and End HELP; F12 toggles the kana lock (in the window
// also the Katakana/Hiragana key); Home HOME/CLR; Page Up ROLL UP; Page Down
// ROLL DOWN; Insert INS; Delete DEL; the cursor keys, Esc, Tab, Enter,
// Backspace; characters as typed (ASCII and half-width katakana). The window
// keeps the shift byte current from the host's SHIFT, CTRL, CAPS LOCK and Alt
// (GRPH); the terminal does so when it speaks the kitty keyboard protocol,
// otherwise SHIFT/CTRL are set for 150 ms around the keys that carry them.
//
// The window saves a screenshot (PNG of what it shows, at the window's size)
// to the path in the environment variable PC98_WINDOW_SHOT whenever the file
// of that path + ".req" appears (the request file is then removed). The
// terminal front end does the same with PC98_TTY_SHOT, saving the machine's
// picture (640 x 400) of the moment it brought the terminal up to date.
int frontend_run(FrontKind kind, const FrontOptions& opt, const std::function<bool()>& should_stop);
// The signal (SIGINT, SIGTERM, SIGHUP) that ended the last frontend_run, 0
// when none did.
int frontend_stop_signal(FrontKind kind);

}  // namespace pc98
