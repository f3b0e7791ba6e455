// Text-file slots: four numbered line-oriented files; mode 2 rewrites through
// a temporary file that replaces the target on commit.
#pragma once
#include <cstdint>

void tfile_init();
int tfile_open(const char* name, int mode, int slot);  // 0, 1, 2, 10, 21, 99
// Reads one line into buf (newline removed). `size` is the buffer's size: a
// read stores at most `size` bytes (and at most the read limit); a longer line
// is cut there and the rest of that line is dropped. 0 a line, 1 end of file
// (also for a slot that is not open, e.g. after a failed open).
int tfile_read(char* buf, int slot, int size = 128);
int tfile_write(const char* line, int slot);           // 0 or -1
int tfile_close(int how, int slot);                    // how 2 discards a rewrite
int tfile_close_all(int how);
int32_t tfile_size(int slot);
extern uint16_t tfile_read_limit;

// Rewrites the file in place: text (the bytes as they go on the disk) over
// the start of the file, which is then cut after it. Bytes the file already
// has need no free space, so this works on a full disk when the file is at
// least as long as the text. 0, or -1 with the file as it was (a write that
// comes out short puts the old bytes back).
int tfile_overwrite(const char* name, const char* text);
