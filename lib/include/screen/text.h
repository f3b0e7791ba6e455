// Text screen and output primitives, and the shared string, number and
// memory operations.
#pragma once
#include <cstdint>

void text_write(int x, int y, const char* s);
void text_putc(int x, int y, uint8_t code);
void text_put(int x, int y, int colour, int mode, const char* s);
void text_printf(int x, int y, int colour, int mode, const char* fmt, ...) __attribute__((format(printf, 5, 6)));
void text_attr_fill(int x1, int y1, int x2, int y2, int colour, int mode);
void text_clear(int x1, int y1, int x2, int y2);
void text_attr_get(int x, int y, int* colour, int* mode);
void text_read(int x, int y, int length, char* buf);  // buf holds length + 1 bytes
// The character and attribute words of n cells from (x, y) on, as VRAM holds them.
void text_cells_get(int x, int y, int n, uint16_t* chars, uint16_t* attrs);
void title_put(int x, int y, const char* s);
void gtext_put(const char* s, int x, int y, int colour_flags);
void gchar_put(const char* pair, int x, int y, int colour_flags);  // colour + 16 = bold
void dos_print(const char* s);

// The 512-byte formatting buffer of text_printf, shared with the list chooser.
extern char text_fmt_buf[512];

// Shift-JIS <-> JIS X 0208 (standard mapping).
void sjis_to_jis(uint8_t s1, uint8_t s2, uint8_t* j1, uint8_t* j2);
void jis_to_sjis(uint8_t j1, uint8_t j2, uint8_t* s1, uint8_t* s2);
int sjis_lead(uint8_t b);

int mid_copy(char* dst, const char* src, int start, int length);
void fill_tail(char* buf, int n, int start, char c);
uint16_t cfg_find_line(uint16_t seg, uint16_t off, const char* key);
// The value is cut to fit `outsize` bytes (terminator included).
uint16_t cfg_get_value(uint16_t seg, uint16_t off, const char* key, char* out, int outsize = 81);
uint16_t cfg_get_rest(uint16_t seg, uint16_t off, const char* key, char* out, int outsize = 81);
uint16_t line_copy(uint16_t seg, uint16_t off, char* out);  // out holds 128 bytes
uint16_t mem_alloc(uint32_t size);
int mem_free(uint16_t seg);
uint16_t file_load(const char* path, uint16_t size, uint16_t seg);
void num_9digits(uint32_t v, char* out);  // out holds 10 bytes
