// The function keys: their numbering and the label row on the bottom line.
#include <cstring>

#include "menudata/menudata.h"
#include "screen/datetime.h"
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

// The label file as last read: its first 30 labels, cut. The row is shown
// on every pass of the loops, many times a second; the file is read for the
// first show, again at the first show in each new second (so a change made
// by another program shows within the second, as the clock moves on), and
// at once after the program has written it itself.
static const int LABELS = 30;
static struct {
    bool valid;
    long second;                // the second of the day of the read
    unsigned version;           // counts the reads that found other labels
    char label[LABELS][11];
} labels;

// The row as the last show left it: its set, the labels' version, and the
// cells from column 5 to 80. Writing the same labels over the same cells
// again would change nothing, so a show that finds them there writes
// nothing (the labels overlap: each rewrite of one field would otherwise
// change the cells the next one covers, and make a new picture every pass).
static const int ROW_FIRST = 5, ROW_CELLS = 80 - ROW_FIRST + 1;
static struct {
    bool valid;
    int set;
    unsigned version;
    uint16_t chars[ROW_CELLS], attrs[ROW_CELLS];
} row_shown;

void fkey_labels_forget()
{
    labels.valid = false;
    row_shown.valid = false;
}

static long second_of_day()
{
    int h, m, s;
    time_get(&h, &m, &s);
    return h * 3600L + m * 60L + s;
}

static void labels_read(long second)
{
    char line[128];
    bool changed = !labels.valid;
    int open = tfile_open("name6.DAT", 1, 1) == 0;
    for (int i = 0; i < LABELS; i++) {
        line[0] = 0;
        if (open && tfile_read(line, 1, sizeof line) != 0) {
            line[0] = 0;
            open = 0;   // at the end: the labels after it are empty too
        }
        label_cut(line);
        if (strcmp(labels.label[i], line) != 0) {
            strcpy(labels.label[i], line);
            changed = true;
        }
    }
    tfile_close(0, 1);
    labels.valid = true;
    labels.second = second;
    if (changed)
        labels.version++;
}

static bool row_still_shown(int set)
{
    if (!row_shown.valid || row_shown.set != set || row_shown.version != labels.version)
        return false;
    uint16_t chars[ROW_CELLS], attrs[ROW_CELLS];
    text_cells_get(ROW_FIRST, 25, ROW_CELLS, chars, attrs);
    return memcmp(chars, row_shown.chars, sizeof chars) == 0 && memcmp(attrs, row_shown.attrs, sizeof attrs) == 0;
}

void fkey_labels_show(int set)
{
    long second = second_of_day();
    if (!labels.valid || second != labels.second)
        labels_read(second);

    if (row_still_shown(set))
        return;
    int colour = set == 11 ? 5 : set == 21 ? 4 : 6;
    int first = set > 0 ? set - 1 : 0;
    for (int p = 1; p <= 10; p++) {
        int col = p <= 5 ? 7 * p - 2 : 7 * p + 1;
        // over its whole field, blanks included, so that no longer label of
        // the other set shows through; the next label covers the tail
        text_printf(col, 25, colour, 0, "%-10s", labels.label[first + p - 1]);
    }
    row_shown.valid = true;
    row_shown.set = set;
    row_shown.version = labels.version;
    text_cells_get(ROW_FIRST, 25, ROW_CELLS, row_shown.chars, row_shown.attrs);
}
