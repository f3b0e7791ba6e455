// PELMO's shared state (state.cpp): the configuration read from PELMO.cfg,
// the program's place, the main loop's state that the areas hand one
// another, and the line reader they share.
#pragma once
#include <cstdint>

#include "screen/keys.h"

// ---- configuration (PELMO.cfg; the two texts are startup.cpp's) -------------------
struct ProgramConfig {
    char bat_file[20];
    char menu_dat[20];
    char func_dat[20];
    char cale_dat[20];
    char menu_mem[20];
    char menu1_no[20];
    char shutter[20];
    char exedat30[20];
};
extern ProgramConfig cfg;
extern char prog_dir[128];      // program directory, ends in a backslash
extern int16_t page1_count;     // items on page 1
extern char line_buf[128];      // the shared line buffer
extern const char VERSION_LINE[]; // "Ver 6.90" and the maker's notice
extern const char TITLE_TEXT[];   // the title in full-width characters
extern int pelmo_argc;
extern char** pelmo_argv;

// ---- main loop state -------------------------------------------------------------
constexpr uint16_t CMD_RUN_ENTRY = KEY_E;
constexpr uint16_t CMD_RUN_FKEY = KEY_U;
constexpr uint16_t CMD_RESTART = KEY_C;
extern uint16_t last_key;
extern uint16_t fkey_pressed;
extern int remembered_item;     // 1-255
extern int cursor_entry;        // entry under the cursor at TAB in a submenu
extern uint16_t main_result;    // result of the last main selection
extern bool screen_held;        // lib_start done and screen_leave not yet

// ---- the shared line reader -------------------------------------------------------
// Reads one whole line of a slot into a 128-byte buffer: a longer line is cut
// to 127 bytes (never in the middle of a double-byte character) and its rest
// dropped, so that line numbers stay those of the file. 0 a line, 1 end.
int line_read(char* buf, int slot);
