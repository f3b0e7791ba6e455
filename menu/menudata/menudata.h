// PELMO's menu data: the work files built from the menu and function-key
// files (workfiles.cpp), the main menu and submenu pages (pages.cpp), the
// selection on them (select.cpp), the function-key labels (fkeys.cpp) and
// the mouse cursor shapes (mousecursor.cpp).
#pragma once
#include <cstdint>

extern int16_t item_count;
extern uint16_t entry_image;    // segment of name8.dat in memory
extern bool workfiles_failed;   // a work file could not be written whole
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
void fkey_labels_forget();         // the label file changed: read it at the next show
int fkey_number(uint16_t key);      // 1-30, or 0 for no function key
void mouse_cursor_load();
void mouse_shape_parse(char lines[6][80], int* colour1, int* colour2, uint16_t pattern[32]);
