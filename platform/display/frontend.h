// What the display module's parts share: the front ends, the graphics layer
// alone, and the characters of text cells.
#pragma once
#include <string>
#include <vector>

#include "display/display.h"

namespace pc98 {

int tty_run(const FrontOptions& opt, const std::function<bool()>& should_stop);
int tty_stop_signal();  // the signal that ended the last run, 0 when none
// The terminal front end on the given terminal (tests: a pseudo-terminal);
// in_fd < 0 takes standard input/output when they are a terminal, else /dev/tty.
int tty_run_on(int in_fd, int out_fd, const FrontOptions& opt, const std::function<bool()>& should_stop);
#ifdef PC98_HAVE_SDL2
bool window_probe();
int window_run(const FrontOptions& opt, const std::function<bool()>& should_stop);
int window_stop_signal();
#endif

// The graphics layer with the mouse pointer, without the text layer
// (black when the graphics display is off): SCREEN_W x SCREEN_H, or only
// its lines y0..y1-1.
void render_graphics(const Machine& m, uint8_t* rgb, int y0 = 0, int y1 = SCREEN_H);
// The text layer (with the cursor) over what rgb holds, on its first
// `lines` lines (SCREEN_W wide), or only its text rows row0..row1-1;
// nothing when the text display is off.
void render_text_layer(const Machine& m, uint8_t* rgb, int64_t now_us, bool with_cursor, int lines = SCREEN_H,
                       int row0 = 0, int row1 = 30);
// The same layers as colour numbers, a byte a pixel (SCREEN_W a line), for
// front ends that look at which colours a block of pixels holds: the
// graphics' colour numbers 0-15 (the pointer's included), PIXEL_BLANK while
// the graphics display is off, and the text's set pixels (without the
// cursor) as PIXEL_TEXT + the digital colour (1 blue, 2 red, 4 green). With
// `cols` (80 flags a text row, from row0) only the cells flagged are drawn.
// render_number_colours gives each number's colour as 0xRRGGBB, as
// render_graphics and render_text_layer draw it.
enum { PIXEL_TEXT = 16, PIXEL_BLANK = 24, PIXEL_NUMBERS = 25 };
void render_graphics_numbers(const Machine& m, uint8_t* px, int y0 = 0, int y1 = SCREEN_H);
void render_text_numbers(const Machine& m, uint8_t* px, int64_t now_us, int lines = SCREEN_H, int row0 = 0,
                         int row1 = 30, const uint8_t* cols = nullptr);
void render_number_colours(const Machine& m, uint32_t rgb[PIXEL_NUMBERS]);
// What the picture is made of: the page shown, the text, palettes, modes,
// the cursor, the pointer and the glyphs remembered on the page. True when
// it equals `copy` (kept by the caller from its last call), which it then
// replaces. Programs rewrite the same pixels all the time (a clock redraws
// its hands every pass); the front ends compose only real changes.
bool picture_unchanged(const Machine& m, std::vector<uint8_t>& copy);

// Blink phase of the text and the cursor at machine time now_us.
inline bool blink_phase_on(int64_t now_us) { return (now_us / 533333) % 2 == 0; }

// The character the kana lock gives a key, by the key's ASCII character
// (the PC-9801's kana layout); 0 when the key has none.
uint8_t kana_for_key(uint8_t ch, bool shift);

// UTF-8 of the character in a text cell, as in the text dump.
void text_single_utf8(std::string& out, uint8_t code);            // single-byte code
const std::string& text_jis_utf8(uint8_t j1, uint8_t j2);         // full-width JIS ("?" when none)
void text_half_utf8(std::string& out, uint8_t j1, uint8_t j2);    // half-width rows 29h-2Bh

// The Shift-JIS bytes of a full-width character given in UTF-8 (one code
// point), as an input method hands a typed character over: false when
// Shift-JIS has no such character. A character with two codes gets the
// standard one, and the forms Unicode has twice (the wave dash and the
// full-width tilde, and the like) both find it.
bool text_utf8_sjis(const std::string& u8, uint8_t& s1, uint8_t& s2);

}  // namespace pc98
