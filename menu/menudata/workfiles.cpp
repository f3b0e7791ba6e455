// The menu definition and function-key files compiled into the work files
// name1.dat to name8.dat and pointer.dat, one field per line, and the entry
// image (name8.dat in memory).
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "menudata/menudata.h"
#include "platform/hw.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/tfile.h"

int16_t item_count;
uint16_t entry_image;
bool workfiles_failed;

static char num_buf[10];

// n in decimal, as "%d" prints it (the work files hold thousands of them).
static void number_write(int n, int slot) {
    char digits[12];
    int i = (int)sizeof digits;
    unsigned v = n < 0 ? 0u - (unsigned)n : (unsigned)n;
    digits[--i] = 0;
    do digits[--i] = (char)('0' + v % 10); while ((v /= 10) != 0);
    if (n < 0) digits[--i] = '-';
    size_t len = sizeof digits - 1 - (size_t)i;
    if (len > sizeof num_buf - 1) len = sizeof num_buf - 1;  // cut as the buffer cuts it
    memcpy(num_buf, digits + i, len);
    num_buf[len] = 0;
    tfile_write(num_buf, slot);
}

// A work file that cannot be made or written whole keeps what it had (the
// text-file slot commits nothing then); the start-up says so.
static void output_open(const char* name, int slot) {
    if (tfile_open(name, 2, slot) != 0) workfiles_failed = true;
}
static void output_close(int slot) {
    if (tfile_close(0, slot) != 0) workfiles_failed = true;
}
static void outputs_close() {
    if (tfile_close_all(0) != 0) workfiles_failed = true;
}

// Opens the source in slot 1; a file that cannot be opened reads as empty, so
// the outputs are still made (empty).
static bool source_open(const char* name) { return tfile_open(name, 1, 1) == 0; }

void build_title_files() {
    memset(line_buf, 0, sizeof line_buf);
    memset(num_buf, 0, sizeof num_buf);
    bool src = source_open(cfg.menu_dat);
    output_open("name1.dat", 2);
    output_open("name7.dat", 3);
    int line = 1, titles = 0;
    char field[81];
    while (src && line_read(line_buf, 1) == 0) {
        if (strstr(line_buf, "TITLE")) {
            mid_copy(field, line_buf, 6, 80);
            tfile_write(field, 2);
            number_write(line, 3);
            titles++;
        }
        line++;
    }
    item_count = (int16_t)(titles - 1);
    outputs_close();
}

// The image is one segment: at most 65535 bytes and the NUL that ends them.
// A name8.dat that would pass that is cut after its last whole line, and the
// entries beyond the cut point at the NUL (an empty text) in pointer.dat.
static const uint32_t IMAGE_MAX = 0xFFFF;

void build_entry_files() {
    bool src = source_open(cfg.menu_dat);
    output_open("name2.dat", 2);
    output_open("name8.dat", 3);
    int line = 1, entries = 0;
    uint32_t size = 0;  // bytes of name8.dat as written (CR LF counted)
    while (src && line_read(line_buf, 1) == 0) {
        if (strstr(line_buf, "SUBMENU")) {
            number_write(line, 2);
            tfile_write(line_buf, 3);
            size += (uint32_t)strlen(line_buf) + 2;
            entries++;
        }
        line++;
    }
    output_close(3);

    bool cut = size > IMAGE_MAX;
    uint32_t load = cut ? IMAGE_MAX : size;
    uint16_t seg = mem_alloc(load);
    uint32_t image_len = 0;
    if (seg) {
        image_len = load ? file_load("name8.dat", (uint16_t)load, seg) : 0;
        if (image_len > load) image_len = load;
        pokeb(seg, (uint16_t)image_len, 0);
        if (cut) {
            // Drop the partial last line: the image ends after its last LF.
            uint32_t end = image_len;
            while (end > 0 && peekb(seg, (uint16_t)(end - 1)) != '\n') end--;
            image_len = end;
            pokeb(seg, (uint16_t)image_len, 0);
        }
    } else {
        // No room for the image: a one-paragraph block with the NUL alone,
        // so every entry reads as an empty text instead of stray memory.
        seg = mem_alloc(0);
        if (seg) pokeb(seg, 0, 0);
        cut = true;
    }
    entry_image = seg;

    // Each entry's line in the image. cfg_find_line gives 0 both for a line
    // at offset 0 and for none left; beyond the end of a cut image (or with
    // no image) the entries point at the NUL, an empty text.
    output_open("pointer.dat", 3);
    uint16_t start = 0;
    bool beyond = seg == 0;
    const uint8_t* img = seg ? far_ptr(seg, 0, (size_t)image_len + 1) : nullptr;
    for (int i = 0; i < entries; i++) {
        uint16_t off = beyond ? 0 : cfg_find_line(seg, start, "SUBMENU");
        if (cut && (beyond || image_len == 0 || (off == 0 && i > 0))) {
            beyond = true;
            off = (uint16_t)image_len;
        }
        number_write(off, 3);
        if (beyond) continue;
        // Go on after the line found: from its second byte on, an indented
        // line would be found again at each of its leading blanks.
        start = (uint16_t)(off + 1);
        if (img)
            while (img[start] != 0 && img[start - 1] != '\n') start++;
        else
            while (peekb(seg, start) != 0 && peekb(seg, (uint16_t)(start - 1)) != '\n') start++;
    }
    outputs_close();
}

void build_outline_files() {
    bool src = source_open(cfg.menu_dat);
    output_open("name3.dat", 2);
    char field[81];
    while (src && line_read(line_buf, 1) == 0) {
        if (strstr(line_buf, "TITLE") || strstr(line_buf, "SUBMENU")) {
            mid_copy(field, line_buf, 0, 80);
            tfile_write(field, 2);
        }
    }
    output_close(2);

    bool outline = tfile_open("name3.dat", 1, 2) == 0;
    output_open("name4.dat", 3);
    int line = 1;
    while (outline && line_read(line_buf, 2) == 0) {
        if (strstr(line_buf, "TITLE")) number_write(line, 3);
        line++;
    }
    outputs_close();
}

void build_fkey_lines() {
    bool src = source_open(cfg.func_dat);
    output_open("name5.dat", 2);
    int line = 1;
    while (src && line_read(line_buf, 1) == 0) {
        if (strstr(line_buf, "FUNC")) number_write(line, 2);
        line++;
    }
    outputs_close();
}

void build_fkey_labels() {
    bool src = source_open(cfg.func_dat);
    output_open("name6.dat", 2);
    char label[11];
    while (src && line_read(line_buf, 1) == 0) {
        if (strstr(line_buf, "FUNC")) {
            mid_copy(label, line_buf, 7, 10);
            tfile_write(label, 2);
        }
    }
    outputs_close();
    fkey_labels_forget();
}

void colour_by_name(const char* name) {
    static const struct { char name[3]; uint8_t colour; } table[] = {
        {"BL", 3}, {"RD", 4}, {"MG", 12}, {"GR", 13}, {"CN", 11}, {"YL", 6}, {"WT", 15},
    };
    for (const auto& c : table)
        if (name[0] == c.name[0] && name[0] && name[1] == c.name[1]) {
            lib.title_face = c.colour;
            return;
        }
}
