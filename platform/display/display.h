// The picture of the virtual PC-9801, its snapshots and dumps, and the front
// ends that show it (terminal, window).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/machine/machine.h"

namespace pc98 {

constexpr int SCREEN_W = 640, SCREEN_H = 400;

// Compose the picture the machine shows now into rgb (SCREEN_W*SCREEN_H*3
// bytes, row-major, r g b per pixel): the graphics page shown through the
// palette, the text layer on top, the text cursor and the kit's mouse pointer.
// now_us (machine time) sets the blink phases: the text blink attribute and
// the blinking cursor toggle every 533 ms (phase = now_us / 533333, visible
// in even phases). The machine's state is only read.
void render_frame(const Machine& m, uint8_t* rgb, int64_t now_us);

// Write an 8-bit RGB PNG (w*h*3 bytes). False on any error (file not written
// completely).
bool png_write(const char* path, const uint8_t* rgb, int w, int h);

// render_frame at the machine's clock + png_write.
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
    int frames = -1;  // tty: -1 from the locale (CJK locales -> 1), 0 box-drawing, 1 one-cell '+' '-' '|'
};

// SDL2 built in and a display there.
bool window_available();

// Runs the front end until should_stop() returns true (the session ended) or
// the user closes it (window closed, terminal hang-up): returns 0, or 1 when
// the user ended it. Feeds input into the machine, shows the picture, handles
// the terminal hand-over for host programs (Session::handoff).
// The window saves a screenshot (PNG of the rendered frame, unscaled) to the
// path in the environment variable PC98_WINDOW_SHOT whenever the file named
// there + ".req" appears (the request file is then removed).
int frontend_run(FrontKind kind, const FrontOptions& opt, const std::function<bool()>& should_stop);

}  // namespace pc98
