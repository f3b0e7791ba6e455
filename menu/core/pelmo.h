// PELMO's shared state and the operations its areas call in one another.
#pragma once
#include <cstdint>

#include "screen/keys.h"

// ---- configuration (PELMO.cfg) ----------------------------------------------------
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
constexpr uint16_t CMD_RUN_ENTRY = 0x1245;
constexpr uint16_t CMD_RUN_FKEY = 0x1655;
constexpr uint16_t CMD_RESTART = 0x2B43;
extern uint16_t last_key;
extern uint16_t fkey_pressed;
extern int remembered_item;     // 1-255
extern int cursor_entry;        // entry under the cursor at TAB in a submenu
extern uint16_t main_result;    // result of the last main selection

// ---- start-up and main loop (core) ----------------------------------------------------
void startup(int argc, char** argv);
void config_read(const char* path);    // PELMO.cfg into cfg
int16_t page1_count_of(const char* s); // leading decimal digits, else 0
extern bool screen_held;               // lib_start done and screen_leave not yet
[[noreturn]] void main_loop();
void remembered_item_read();
void remembered_item_write();
// Exit dispatcher: for last_key 0x244B it returns; otherwise it ends the program.
// Ends the program after a hand-off; returns 0 for the K prompt's end (and
// keys it does not know), 1 when the batch file could not be written: the
// user has been told and the menu goes on.
int exit_dispatch(int global_entry);
void run_external(const char* line);   // close slots, screen_leave, lines_30, system()
void screen_leave();
void lines_25();
void lines_30();
// Reads one whole line of a slot into a 128-byte buffer: a longer line is cut
// to 127 bytes (never in the middle of a double-byte character) and its rest
// dropped, so that line numbers stay those of the file. 0 a line, 1 end.
int line_read(char* buf, int slot);
// The exit dispatcher's steps, one by one (the dispatcher runs them in order).
int batch_quit();                      // the two-line form; 0, or -1 when left as it was
int batch_restart();                   // "DASUK /GCLS", then the restart form
int handoff_entry(int global_entry);   // the entry's commands into the batch file
int handoff_fkey();                    // 1: K prompt path ran the editor, last_key = CMD_RESTART; -1 not written
int fkey_key_number(uint16_t key);     // 1-30 from the scan code, 0 for none
void fkey_mark(int key_number);        // the key's label panel drawn sunken
void work_files_delete();
void line_mode_choose();               // lines_25 or lines_30 for what the batch runs next
void exit_cleanup_steps();             // clean-up without the program's end
[[noreturn]] void exit_cleanup();      // clean-up, then exit code 0

// ---- main screen (core) --------------------------------------------------------------
void main_palette_set();
void main_screen_draw();
void arrow_right_draw(int x, int y, int length, int half, int fill, int outline);
void arrow_left_draw(int x, int y, int length, int half, int fill, int outline);
void arrow_down_draw(int x, int y, int half, int length, int fill, int outline);
void clock_face_draw();
void clock_tick();
void clock_tips_get(int16_t out[6]);      // tip offsets last drawn: second, minute, hour (dx, dy)
const char* dos_version_text(unsigned v); // "5.00A" ... "?????"

// ---- menu data (menudata) -------------------------------------------------------------
extern int16_t item_count;
extern uint16_t entry_image;    // segment of name8.dat in memory
extern int sub_title_line, sub_next_line, entry_count, entry_offset;
void build_title_files();
void build_entry_files();
void build_outline_files();
void build_fkey_lines();
void build_fkey_labels();
void colour_by_name(const char* name);
uint16_t main_menu_show();
void main_page_draw(int page);
void menu_boxes_draw(int n, int colour);
void item_redraw(int col, int row);
uint16_t submenu_show();
void entry_page_draw();
void entry_redraw(int col, int row);
uint16_t main_select(int16_t* pos, int count, int lcol, int rcol, int row1, int step);
uint16_t submenu_select(int16_t* pos, int count, int lcol, int rcol, int row1, int step);
int page_tag_has(const char* tag);  // reads the page tag back from the screen
void fkey_labels_show(int set);
int fkey_number(uint16_t key);      // 1-30, or 0 for no function key
void mouse_cursor_load();
void mouse_shape_parse(char lines[6][80], int* colour1, int* colour2, uint16_t pattern[32]);

// ---- calendar (calendar) ---------------------------------------------------------------
// How the main loop uses these:
//   every pass:  memo_extract_build() first, then test last_key (0x1F44 → memo_table_reopen();
//                0x3420 / 0x1352 / 0x2A58 → calendar_draw(6, 5) etc.).
//   L:  memo_table(); it returns with last_key 0x1F44 (D: date changed, start a pass),
//       0x3420 (closed: start a pass) or CMD_RESTART (P printed: restart through the
//       exit dispatcher). memo_table_reopen() returns the same way.
//   W:  memo_edit() runs the editor; then the main loop restarts.
//   X:  month_next(); pass (last_key still 0x2A58).   Y: month_prev(); pass (sets 0x2A58).
//   R:  date_setting(); pass.
//   T:  time_setting() (dialog, calendar_draw, clock_face_draw, clock_tick); selection.
extern int cur_year, cur_month, cur_day, cur_weekday;   // today (the system date)
extern int edit_v1, edit_v2, edit_v3;                   // edit values
int leap_year(int year);
int weekday_of(int clock_year, int month, int day);
int clock_year_of(int year);
void memo_extract_build();
void calendar_draw(int col, int row);
void memo_page_draw();
void memo_row_draw(int y);
void memo_table();
void memo_table_reopen();
void memo_edit();
void month_next();
void month_prev();
void date_setting();
void time_setting();
void datetime_dialog();
int field_select(int* field, int nfields, int col1, int col2, int row1, int step);
void set_date(int year, int month, int day);
void set_time(int hour, int minute, int second);
