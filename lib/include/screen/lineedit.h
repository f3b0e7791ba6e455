// Line editor.
#pragma once
#include <cstdint>

// Declares one call that takes a screen position and a writable text buffer and returns an
// unsigned 16-bit value.
uint16_t line_edit(int x, int y, char* buf, int n, int start, int overwrite);
