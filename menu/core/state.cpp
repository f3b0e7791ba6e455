// PELMO's shared state.
#include "core/state.h"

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

#include <cstring>

#include "screen/text.h"
#include "screen/tfile.h"

// A line is read in pieces of up to 1023 bytes; pieces after the first that
// fills the buffer are the rest of the same line and are dropped.
int line_read(char* buf, int slot) {
    static char piece[1024];
    buf[0] = 0;
    if (tfile_read(piece, slot, sizeof piece) != 0) return 1;
    size_t n = strlen(piece);
    bool longer = n == sizeof piece - 1;
    while (longer) {
        static char rest[1024];
        if (tfile_read(rest, slot, sizeof rest) != 0) break;
        longer = strlen(rest) == sizeof rest - 1;
    }
    if (n > 127) {
        // Keep whole characters: walk the first 127 bytes as Shift-JIS.
        size_t i = 0;
        while (i < 127) {
            size_t w = sjis_lead((uint8_t)piece[i]) ? 2 : 1;
            if (i + w > 127) break;
            i += w;
        }
        n = i;
    }
    memcpy(buf, piece, n);
    buf[n] = 0;
    return 0;
}
bool screen_held;
