// The PC-9801 utility kit that the menu program calls: 30-line detection and
// switching, one-file buffered access, the program path, directory search,
// and the bus mouse with its graphic pointer. Built on the program-facing
// primitives only; the pointer is drawn by the display from the kit's state.
#pragma once
#include <cstdint>

// 30-line drivers: bit 7 first kind, bit 1 second kind, bit 2 second kind in
// its extended mode; high byte 0.
uint16_t kit_30line_detect();
void kit_30line_set_rows(int rows);      // 25 or 30
void kit_30line_set_mode(uint16_t mode); // B100h (25 rows), B190h (30 rows)
void kit_console_clear();                // ESC [ 2 J through INT 29h

// One-file buffered access (one file at a time, caller's buffer).
void kit_file_buffer(uint16_t seg, uint16_t off, uint16_t size);
int kit_file_ropen(const char* path);    // 1 opened, 0 not
int kit_file_create(const char* path);   // 1 created, 0 not
int kit_file_getc();                     // 0..255, -1 at end or error
void kit_file_putc(int c);
void kit_file_close();

// Full path of the running program from its environment block ("" if none).
void kit_program_path(char* buf, int size);

// Directory search. Record: time, date (16 bits each), size (32 bits),
// name (13 bytes, NUL-ended), attribute (8 bits): 22 bytes.
struct KitFindRecord {
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
    uint8_t attr;
} __attribute__((packed));
static_assert(sizeof(KitFindRecord) == 22);
int kit_file_find(const char* pattern, int attr, KitFindRecord* recs, int max);

// Bus mouse and pointer.
void kit_mouse_start(int colour1, int colour2);
void kit_mouse_shape(int hot_x, int hot_y, int colour1, int colour2, const uint16_t pattern[32]);
void kit_mouse_range(int x1, int y1, int x2, int y2);
void kit_mouse_move(int x, int y);
// State word: bit 0 left down, 1 right down, 2 moved, 3 no movement and no
// button change, 4 left pressed, 5 left released, 6 right pressed,
// 7 right released.
uint16_t kit_mouse_poll();
int kit_mouse_x();
int kit_mouse_y();
void kit_mouse_show();                   // counter +1, drawn while >= 0
void kit_mouse_hide();                   // counter -1 (starts at -1)
void kit_mouse_end();
