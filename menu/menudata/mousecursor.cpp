// The mouse pointer's shape, read from "mouse.dat" in the program directory.
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/kit.h"
#include "core/state.h"
#include "menudata/menudata.h"

// The number at the start of s, within at most `len` characters: leading
// blanks and a sign allowed, reading stops at the first non-digit; 0 when
// there is none.
static long field_number(const char* s, int len)
{
    int i = 0;
    while (i < len && s[i] && (s[i] == ' ' || s[i] == '\t'))
        i++;
    int neg = 0;
    if (i < len && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    long v = 0;
    while (i < len && s[i] >= '0' && s[i] <= '9') {
        if (v < 1000000)
            v = v * 10 + (s[i] - '0');
        i++;
    }
    return neg ? -v : v;
}

// Parses the six lines of a shape file into its colours and 32 pattern words.
void mouse_shape_parse(char lines[6][80], int* colour1, int* colour2, uint16_t pattern[32])
{
    *colour1 = (int)(field_number(lines[0], 79) & 15);
    *colour2 = (int)(field_number(lines[1], 79) & 15);
    for (int g = 0; g < 4; g++) {
        const char* l = lines[g + 2];
        int n = (int)strlen(l);
        for (int j = 0; j < 8; j++) {
            int at = 7 * j + 1;   // columns 7j+2 to 7j+7, 1-based
            pattern[8 * g + j] = at < n ? (uint16_t)field_number(l + at, 6) : 0;
        }
    }
}

void mouse_cursor_load()
{
    char path[160];
    snprintf(path, sizeof path, "%smouse.dat", prog_dir);
    crt::FILE* f = crt::fopen(path, "r");
    if (!f) {
        // no shape file: the kit's own arrow, white with a black edge
        kit_mouse_start(14, 15);
        kit_mouse_range(0, 0, 623, 383);
        kit_mouse_move(278, 144);
        return;
    }

    char lines[6][80];
    for (int i = 0; i < 6; i++) {
        lines[i][0] = 0;
        if (!crt::fgets(lines[i], 80, f))
            continue;
        size_t n = strlen(lines[i]);
        if (n && lines[i][n - 1] == '\n') {
            lines[i][n - 1] = 0;
        } else if (n == 79) {
            // an over-long line is cut: drop the rest of it
            int c;
            while ((c = crt::fgetc(f)) != -1 && c != '\n') {
            }
        }
    }
    crt::fclose(f);

    int c1, c2;
    uint16_t pattern[32];
    mouse_shape_parse(lines, &c1, &c2, pattern);
    kit_mouse_start(c1, c2);
    kit_mouse_shape(0, 0, c1, c2, pattern);
    kit_mouse_range(0, 0, 623, 383);
    kit_mouse_move(278, 144);
}
