// Display mode control: cursor, function-key row, text line modes and the
// 30-line drivers, cursor-key definitions, the full graphics reset.
#pragma once

int cursor_show(int on);
void cursor_locate(int x, int y);
void cursor_form();
void fkey_row(int on);
int lines_count();
int line_height();
void lines_normal();
void lines_restore();
void ckeys_set();
void ckeys_restore();
void graph_reset();
