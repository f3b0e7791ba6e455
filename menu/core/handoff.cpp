// The batch hand-off: the exit dispatcher rewrites the running batch file so
// that it runs the chosen commands and then the menu again, and the clean-up
// that every ending of the program passes through.
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "core/handoff.h"
#include "platform/crt.h"
#include "platform/hw.h"
#include "platform/kit.h"
#include "screen/display.h"
#include "screen/dosutil.h"
#include "screen/graphics.h"
#include "screen/settings.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/tfile.h"
#include "screen/window.h"

static const char* const WORK_FILES[] = {
    "name1.dat", "name2.dat", "name3.dat", "name4.dat", "name5.dat", "name6.dat",
    "name7.dat", "name8.dat", "pointer.dat", "TMP.DAT", "TMP.BAK",
};

// ---- the remembered item ------------------------------------------------------------

static uint16_t kit_buffer() {
    static uint16_t off = 0;
    if (!off) off = near_alloc(10);
    return off;
}

void remembered_item_read() {
    remembered_item = 1;
    uint16_t off = kit_buffer();
    if (!off) return;
    kit_file_buffer(data_seg(), off, 10);
    if (!kit_file_ropen(cfg.menu_mem)) return;
    int c = kit_file_getc();
    kit_file_close();
    if (c >= 0) remembered_item = c;
}

void remembered_item_write() {
    uint16_t off = kit_buffer();
    if (!off) return;
    kit_file_buffer(data_seg(), off, 10);
    if (!kit_file_create(cfg.menu_mem)) return;
    kit_file_putc(remembered_item & 0xFF);
    kit_file_close();
}

// ---- writing the batch file ----------------------------------------------------------
// The batch file is rewritten through a slot (a temporary file that replaces
// it on commit). When the temporary file cannot be made, or a line cannot be
// written, the rewrite is discarded and the batch file stays as it was.

static bool batch_ok;         // the rewrite in progress is complete so far
static int32_t batch_bytes;   // bytes it should hold on the disk

static bool batch_open(int slot) {
    batch_ok = tfile_open(cfg.bat_file, 2, slot) == 0;
    batch_bytes = 0;
    return batch_ok;
}

static void batch_line(const char* line, int slot) {
    if (batch_ok && tfile_write(line, slot) != 0) batch_ok = false;
    batch_bytes += (int32_t)strlen(line) + 2;  // CR LF on the disk
}

static void name_with(char* out, size_t size, const char* name, const char* ext) {
    // The slots' rule: the name up to and including its last "." followed by
    // ext, or ext appended to a name without one.
    const char* dot = strrchr(name, '.');
    if (dot) snprintf(out, size, "%.*s%s", (int)(dot - name + 1), name, ext);
    else snprintf(out, size, "%s%s", name, ext);
}

static bool file_exists(const char* path) {
    crt::FILE* f = crt::fopen(path, "r");
    if (!f) return false;
    crt::fclose(f);
    return true;
}

// Commits (or discards) the rewrite in the slot. A commit whose last rename
// fails would leave only the backup; it is put back under the batch file's
// name, since the clean-up deletes the backup.
static int batch_close(int slot) {
    // The size on the disk shows a write that the stream's buffer hid (a
    // full disk reports only when the buffer is written out).
    if (batch_ok && tfile_size(slot) != batch_bytes) batch_ok = false;
    if (!batch_ok) {
        tfile_close(2, slot);
        return -1;
    }
    int r = tfile_close(0, slot);
    if (r != 0) {
        char bak[40], tmp[40];
        name_with(bak, sizeof bak, cfg.bat_file, "bak");
        name_with(tmp, sizeof tmp, cfg.bat_file, "$$$");
        if (!file_exists(cfg.bat_file)) crt::rename(bak, cfg.bat_file);
        crt::remove(tmp);  // the text that did not make it: nothing runs it
    }
    return r == 0 ? 0 : -1;
}

static void batch_head(int slot) {
    batch_line("@echo off", slot);
    batch_line("PELMO.EXE", slot);
}

// The quit form as it lies on the disk. It is also the start of every other
// form, so a batch file the menu wrote can always be cut back to it in place,
// without a free byte on the disk.
static const char QUIT_FORM[] = "@echo off\r\nPELMO.EXE\r\n";

// After a rewrite that could not be written: the batch file is cut back to
// the quit form, so that no command of an earlier hand-off runs again.
static void batch_drop_commands() { tfile_overwrite(cfg.bat_file, QUIT_FORM); }

// True when the batch file begins with the quit form's bytes and holds more.
static bool batch_holds_more_than_quit_form() {
    crt::FILE* f = crt::fopen(cfg.bat_file, "rb");
    if (!f) return false;
    char head[sizeof QUIT_FORM];  // the quit form and one byte more
    size_t n = crt::fread(head, 1, sizeof head, f);
    crt::fclose(f);
    return n == sizeof head && memcmp(head, QUIT_FORM, sizeof QUIT_FORM - 1) == 0;
}

// The interpreter reads on after the PELMO.EXE line when the program ends,
// and until the program writes a new form the batch file still holds the
// commands that ran before it. It is cut back to the quit form at start (one
// truncation, no free byte needed), so an end that writes nothing (a kill, a
// crash) ends the cycle instead of running them a second time. A batch file
// that does not begin with the menu's two lines is not one the menu wrote
// and stays as it is.
void batch_cut_at_start() {
    if (batch_holds_more_than_quit_form()) tfile_overwrite(cfg.bat_file, QUIT_FORM);
}

int batch_quit() {
    int r = -1;
    if (batch_open(1)) {
        batch_head(1);
        r = batch_close(1);
    }
    tfile_close_all(0);
    if (r != 0) r = tfile_overwrite(cfg.bat_file, QUIT_FORM);
    return r;
}

int batch_restart() {
    crt::system("DASUK /GCLS");
    int r = -1;
    if (batch_open(1)) {
        batch_head(1);
        batch_line(cfg.bat_file, 1);
        r = batch_close(1);
    }
    tfile_close(0, 1);
    if (r != 0) {
        // In place when the old file has room for it; else the quit form
        // (the menu then ends instead of coming back).
        char form[80];
        snprintf(form, sizeof form, "%s%s\r\n", QUIT_FORM, cfg.bat_file);
        r = tfile_overwrite(cfg.bat_file, form);
        if (r != 0) batch_drop_commands();
    }
    return r;
}

static void lines_skip(int slot, int n, bool ok) {
    for (int i = 0; i < n && ok; i++)
        if (line_read(line_buf, slot) != 0) break;
}

// A work file's line as a number (an empty line, or a missing one, is 0).
static int line_value(const char* s) {
    int sign = 1, n = 0;
    while (*s == ' ') s++;
    if (*s == '-') sign = -1, s++;
    while (*s >= '0' && *s <= '9' && n < 100000) n = n * 10 + (*s++ - '0');
    return sign * n;
}

// Reads lines 1 to n + 1 of the slot; gives the values of lines n and n + 1.
static void bounds_read(int slot, bool ok, int n, int* start, int* end) {
    *start = *end = 0;
    if (!ok) return;
    for (int i = 1; i <= n + 1; i++) {
        if (line_read(line_buf, slot) != 0) break;
        if (i == n) *start = line_value(line_buf);
        if (i == n + 1) *end = line_value(line_buf);
    }
}

// Copies lines start + 1 to end - 1 of slot 1 into the batch file in slot 3;
// with stop_at_title a line holding "TITLE" ends the copy.
static void commands_copy(bool src, int start, int end, bool stop_at_title) {
    lines_skip(1, start, src);
    for (int n = start + 1; src && n <= end - 1; n++) {
        if (line_read(line_buf, 1) != 0) break;
        if (stop_at_title && strstr(line_buf, "TITLE")) break;
        batch_line(line_buf, 3);
    }
}

static void batch_tail(int slot) {
    batch_line("DASUK /GCLS", slot);
    batch_line(cfg.bat_file, slot);
}

// Lines g and g + 1 of name8.dat, the SUBMENU lines of entry g and of the
// entry after it as the start-up found them ("" for none); false when the
// file cannot be read.
static bool entry_lines_read(int g, char* line_g, char* line_next) {
    line_g[0] = line_next[0] = 0;
    if (tfile_open("name8.dat", 1, 4) != 0) return false;
    for (int i = 1; i <= g + 1; i++) {
        if (line_read(line_buf, 4) != 0) break;
        if (i == g) strcpy(line_g, line_buf);
        if (i == g + 1) strcpy(line_next, line_buf);
    }
    tfile_close(0, 4);
    return true;
}

// The menu file may have been edited since the start-up took its line
// numbers (in another window, while the menu is up): an entry whose SUBMENU
// line, or the one after its commands, is not where it was, or one with a
// SUBMENU line put in among its commands, would hand off other lines than
// the chosen entry's. True when the file still has the entry where the
// numbers say; the command lines are then copied as the file has them now.
static bool entry_copy(bool src, int g, int start, int end) {
    static char line_g[128], line_next[128];
    if (!src || start <= 0 || !entry_lines_read(g, line_g, line_next)) {
        commands_copy(src, start, end, true);  // nothing to check against
        return true;
    }
    lines_skip(1, start - 1, true);
    if (line_read(line_buf, 1) != 0 || strcmp(line_buf, line_g) != 0) return false;
    bool title = false;
    for (int n = start + 1; n <= end - 1; n++) {
        if (line_read(line_buf, 1) != 0) return false;
        if (strstr(line_buf, "SUBMENU")) return false;
        if (strstr(line_buf, "TITLE")) title = true;  // the copy stops before it
        if (!title) batch_line(line_buf, 3);
    }
    if (end <= 0) return true;
    return line_read(line_buf, 1) == 0 && strcmp(line_buf, line_next) == 0;
}

int handoff_entry(int g) {
    bool src = tfile_open(cfg.menu_dat, 1, 1) == 0;
    bool idx = tfile_open("name2.dat", 1, 2) == 0;
    int r = -1;
    if (batch_open(3)) {
        int start, end;
        bounds_read(2, idx, g, &start, &end);
        batch_head(3);
        batch_line("MOVBAT /U >NUL", 3);
        if (entry_copy(src, g, start, end)) {
            batch_tail(3);
            r = batch_close(3);
        } else {
            tfile_close(2, 3);  // the batch file stays as it was
            r = 1;
        }
    }
    tfile_close_all(0);
    if (r < 0) batch_drop_commands();
    return r;
}

int fkey_key_number(uint16_t key) {
    int s = key >> 8;
    if (s >= 0x62 && s <= 0x6B) return s - 0x61;
    if (s >= 0x82 && s <= 0x8B) return s - 0x77;
    if (s >= 0x92 && s <= 0x9B) return s - 0x7D;
    return 0;
}

// The key's label place: a panel (style 1 sunken, 0 raised) filled with colour.
static void fkey_panel(int k, int style, int colour) {
    if (k < 1 || k > 30) return;
    int p = (k - 1) % 10 + 1;
    if (p <= 5) {
        gpanel(56 * p - 26, 384, 56 * p + 26, 399, style, 0);
        gbox_fill(56 * p - 24, 386, 56 * p + 24, 397, colour);
    } else {
        int q = p - 5;
        gpanel(56 * q + 278, 384, 56 * q + 330, 399, style, 0);
        gbox_fill(56 * q + 280, 386, 56 * q + 328, 397, colour);
    }
}

void fkey_mark(int k) { fkey_panel(k, 1, 1); }

// A FUNC line's label, as the start-up took it for name6.dat.
static void fkey_label_of(const char* line, char* label) { mid_copy(label, line, 7, 10); }

// As entry_copy, for function key k: its FUNC line and the next key's must
// still carry the labels the start-up read (lines k and k + 1 of
// name6.dat), with no FUNC line among its commands.
static bool fkey_copy(bool src, int k, int start, int end) {
    static char label_k[128], label_next[128], label[128];
    label_k[0] = label_next[0] = 0;
    bool labels = start > 0 && tfile_open("name6.dat", 1, 4) == 0;
    for (int i = 1; labels && i <= k + 1; i++) {
        if (line_read(line_buf, 4) != 0) break;
        if (i == k) strcpy(label_k, line_buf);
        if (i == k + 1) strcpy(label_next, line_buf);
    }
    tfile_close(0, 4);
    if (!src || !labels) {
        commands_copy(src, start, end, false);  // nothing to check against
        return true;
    }
    lines_skip(1, start - 1, true);
    if (line_read(line_buf, 1) != 0 || !strstr(line_buf, "FUNC")) return false;
    fkey_label_of(line_buf, label);
    if (strcmp(label, label_k) != 0) return false;
    for (int n = start + 1; n <= end - 1; n++) {
        if (line_read(line_buf, 1) != 0 || strstr(line_buf, "FUNC")) return false;
        batch_line(line_buf, 3);
    }
    if (end <= 0) return true;
    if (line_read(line_buf, 1) != 0 || !strstr(line_buf, "FUNC")) return false;
    fkey_label_of(line_buf, label);
    return strcmp(label, label_next) == 0;
}

int handoff_fkey() {
    bool src = tfile_open(cfg.func_dat, 1, 1) == 0;
    bool idx = tfile_open("name5.dat", 1, 2) == 0;
    bool bat = batch_open(3);
    int k = fkey_key_number(fkey_pressed);
    fkey_mark(k);
    int start, end;
    bounds_read(2, idx && k > 0, k, &start, &end);

    if (main_result == KEY_K) {
        // The K prompt: edit the key's lines instead of running them. The
        // rewrite is dropped; the restart form replaces the batch file next.
        if (bat) tfile_close(2, 3);
        tfile_close_all(0);
        char cmd[128];
        snprintf(cmd, sizeof cmd, "ELIS %s+%d", cfg.func_dat, start);
        run_external(cmd);
        last_key = CMD_RESTART;
        return 1;
    }
    int r = -1;
    if (bat) {
        batch_head(3);
        batch_line("MOVBAT /U >NUL", 3);
        if (fkey_copy(src && k > 0, k, start, end)) {
            batch_tail(3);
            r = batch_close(3);
        } else {
            tfile_close(2, 3);  // the batch file stays as it was
            r = 2;
        }
    }
    tfile_close_all(0);
    if (r != 0) {
        if (r < 0) batch_drop_commands();
        fkey_panel(k, 0, 2);  // the menu stays: the label as the main screen has it
        return r == 2 ? 2 : -1;
    }
    return 0;
}

// ---- external commands and the screen ---------------------------------------------------

void run_external(const char* line) {
    tfile_close_all(0);
    screen_leave();
    lines_30();
    crt::system(line);
}

void screen_leave() {
    // After an external command the screen is already given back; the
    // clean-up that follows does not give it back a second time.
    if (!screen_held) return;
    screen_held = false;
    lib.date_on = 0;
    lib.time_on = 0;
    kit_mouse_hide();
    kit_mouse_end();
    lib_end();
}

void lines_25() {
    if (kit_30line_detect() != 6) return;
    kit_30line_set_rows(25);
    kit_30line_set_mode(0xB100);
}

void lines_30() {
    if (kit_30line_detect() != 6) return;
    kit_30line_set_rows(30);
    kit_30line_set_mode(0xB190);
    kit_console_clear();
}

// ---- clean-up -----------------------------------------------------------------------------

void work_files_delete() {
    for (const char* name : WORK_FILES) crt::remove(name);
    // The batch file's backup: the name less its three-letter extension,
    // then "BAK"; a name without one gets the backup the slots make. With
    // the batch file gone (a commit cut short where the disk cannot keep the
    // old name) the backup is the only copy of its text and stays.
    if (!file_exists(cfg.bat_file)) return;
    char bak[40];
    size_t n = strlen(cfg.bat_file);
    if (n >= 4 && cfg.bat_file[n - 4] == '.')
        snprintf(bak, sizeof bak, "%.*sBAK", (int)(n - 3), cfg.bat_file);
    else if (n > 0)
        name_with(bak, sizeof bak, cfg.bat_file, "bak");
    else
        return;
    crt::remove(bak);
}

void line_mode_choose() {
    static char kept[128];
    strcpy(kept, "");
    if (tfile_open(cfg.bat_file, 1, 1) == 0) {
        while (line_read(line_buf, 1) == 0) {
            if (strstr(line_buf, ".COM") || strstr(line_buf, ".EXE") || strstr(line_buf, "CALL")) {
                const char* s = line_buf;
                while (*s == ' ' || *s == '\t') s++;
                snprintf(kept, sizeof kept, "%s", s);
            }
        }
    }
    bool list = tfile_open(cfg.exedat30, 1, 2) == 0;
    for (;;) {
        if (!list || line_read(line_buf, 2) != 0 || line_buf[0] == 0) {
            lines_30();
            break;
        }
        if (strstr(kept, line_buf)) {
            lines_25();
            break;
        }
    }
    tfile_close_all(0);
}

void exit_cleanup_steps() {
    work_files_delete();
    screen_leave();
    line_mode_choose();
    if (cfg.bat_file[0] && cfg.bat_file[1] == ':') {
        char dir[4];
        mid_copy(dir, cfg.bat_file, 0, 3);
        dir_change(dir);
    }
    cursor_locate(1, 1);
}

void exit_cleanup() {
    exit_cleanup_steps();
    crt::exit(0);
}

// ---- the exit dispatcher --------------------------------------------------------------------

// A quit is done when the batch file ends after the menu, whether the menu
// wrote that just now or it already was so (a write-protected disk).
static bool batch_is_quit_form() {
    bool quit = false;
    if (tfile_open(cfg.bat_file, 1, 1) == 0) {
        static char l1[128], l2[128];
        quit = line_read(l1, 1) == 0 && line_read(l2, 1) == 0 && line_read(line_buf, 1) != 0 &&
               strcmp(l1, "@echo off") == 0 && strcmp(l2, "PELMO.EXE") == 0;
    }
    tfile_close(0, 1);
    return quit;
}

// The menu file changed since the start: the menu says so and starts again
// on what the file holds now. "メニューファイルが変更されました"
static void menu_file_changed() {
    ask_yes_no(0, 0, 0, VERSION_LINE,
               "\x83\x81\x83\x6A\x83\x85\x81\x5B\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA"
               "\x95\xCF\x8D\x58\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD", 2);
}

// Nothing could be written: the menu says so and stays up.
static void batch_not_written() {
    // "バッチファイルに書き込めません": the batch file cannot be written
    ask_yes_no(0, 0, 0, VERSION_LINE,
               "\x83\x6F\x83\x62\x83\x60\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9"
               "\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1", 2);
}

int exit_dispatch(int global_entry) {
    for (;;) {
        remembered_item_write();
        switch (last_key) {
        case KEY_ESC:
            // With no batch file named the menu never wrote one: there is
            // nothing to give back, and staying would leave no way out.
            if (!cfg.bat_file[0]) break;
            if (batch_quit() != 0 && !batch_is_quit_form()) {
                batch_not_written();
                return 1;
            }
            break;
        case KEY_K: return 0;
        case CMD_RUN_ENTRY: {
            int r = handoff_entry(global_entry);
            if (r == 1) {
                menu_file_changed();
                last_key = CMD_RESTART;
                continue;
            }
            if (r != 0) {
                batch_not_written();
                return 1;
            }
            break;
        }
        case CMD_RUN_FKEY: {
            int r = handoff_fkey();
            if (r == 1) continue;  // the editor ran: write the restart form
            if (r == 2) {
                menu_file_changed();
                last_key = CMD_RESTART;
                continue;
            }
            if (r != 0) {
                batch_not_written();
                return 1;
            }
            break;
        }
        case CMD_RESTART: batch_restart(); break;
        default: return 0;
        }
        exit_cleanup();
    }
}
