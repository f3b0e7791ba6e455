// PELMO's shared state.
#include "pelmo.h"

ProgramConfig cfg;
char prog_dir[128];
int16_t page1_count;
char line_buf[128];
int pelmo_argc;
char** pelmo_argv;
uint16_t last_key;
uint16_t fkey_pressed;
int remembered_item = 1;
int cursor_entry;
uint16_t main_result;
