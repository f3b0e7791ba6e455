// The function keys: their numbering and the label row on the bottom line.
#include <cstring>

#include "menudata/menudata.h"
#include "screen/text.h"
#include "screen/tfile.h"

int fkey_number(uint16_t key)
{
    int s = key >> 8;
    if (s >= 0x62 && s <= 0x6B)
        return s - 0x61;
    if (s >= 0x82 && s <= 0x8B)
        return s - 0x77;
    if (s >= 0x92 && s <= 0x9B)
        return s - 0x7D;
    return 0;
}

// A label is at most 10 bytes; a longer one is cut, never in the middle of a
// double-byte character.
static void label_cut(char* s)
{
    int n = 0;
    while (s[n] && n < 10) {
        int w = sjis_lead((uint8_t)s[n]) && s[n + 1] ? 2 : 1;
        if (n + w > 10)
            break;
        n += w;
    }
    s[n] = 0;
}

void fkey_labels_show(int set)
{
    int colour = set == 11 ? 5 : set == 21 ? 4 : 6;
    char line[128];
    int open = tfile_open("name6.DAT", 1, 1) == 0;
    for (int i = 1; i < set; i++) {
        if (open)
            tfile_read(line, 1, sizeof line);
    }
    for (int p = 1; p <= 10; p++) {
        line[0] = 0;
        if (open && tfile_read(line, 1, sizeof line) != 0)
            line[0] = 0;
        label_cut(line);
        int col = p <= 5 ? 7 * p - 2 : 7 * p + 1;
        // over its whole field, blanks included, so that no longer label of
        // the other set shows through; the next label covers the tail
        text_printf(col, 25, colour, 0, "%-10s", line);
    }
    tfile_close(0, 1);
}
