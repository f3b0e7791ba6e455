// Library start and stop: the library's switches on the command line, the
// settings files (the shared QK.def and the program's own .def), and the
// display set-up and give-back in their order.
#include "screen/settings.h"

#include <cstring>

#include "dosbuf.h"
#include "platform/hw.h"
#include "screen/datetime.h"
#include "screen/display.h"
#include "screen/dosutil.h"
#include "screen/graphics.h"
#include "screen/state.h"
#include "screen/text.h"

namespace {

// Brings the library up from the command line, the environment and two settings files, and later
// takes it down again. lib_start runs in a fixed order: defaults first, then switches, directories
// and the files, because each step reads or overrides what the earlier ones left in lib, and the
// display is set up last from the result. Each settings file lies as text in its own DOS block and
// is searched anew on every look-up, so entries can be read until lib_end frees the blocks.
constexpr uint16_t SETTINGS_SIZE = 30720;

// Copies at most size - 1 bytes and terminates.
void copy_cut(char* dst, const char* src, size_t size) {
    // size must be at least 1, since size - 1 would wrap at 0. With a size of 16, 15 characters
    // are kept.
    size_t n = strlen(src);
    if (n > size - 1) n = size - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

void append_cut(char* dst, const char* src, size_t size) {
    size_t n = strlen(dst);
    if (n < size) copy_cut(dst + n, src, size - n);
}

// Clears the whole state, so the segments, names and own_first start at 0. It has to run before
// read_switches, whose results it would wipe out.
void reset_state() {
    memset(&lib, 0, sizeof lib);
    lib.graphics = 1;
    lib.rows = lib_options.init_rows;
    lib.line_height = lib_options.init_height;
    strcpy(lib.shared_name, "QK.def");
    lib.c_dark = 9;
    lib.c_light = 10;
    lib.c_title_slot = 11;
    lib.c_lamp_on = 12;
    lib.c_lamp_off = 13;
    lib.c_shadow = 14;
    lib.title_face = 11;
    lib.time_on = 0;
    lib.time_x = 73;
    lib.time_y = 2;
    lib.date_on = 0;
    lib.date_x = 62;
    lib.date_y = 2;
    lib.clock_colour = 7;
    lib.clock_mode = 0;
    // the chooser's colours and the frame insets keep their defaults too
    lib.ch_frame = 6;
    lib.ch_item = 7;
    lib.ch_high = 3;
    lib.inset_h = 4;
    lib.inset_v = 6;
}

// Goes from the last argument to the first, so of two contradicting switches the leftmost wins.
// The result works the same way: 1 for an argument that is no switch, -1 for an unknown switch,
// and known switches leave it alone. "/Q FILE" first gives 1, then -1, which is returned.
int16_t read_switches(int argc, char** argv) {
    int16_t result = 0;
    for (int i = argc - 1; i >= 1; i--) {
        const char* a = argv[i];
        if (a[0] != '/' && a[0] != '-') {
            result = 1;
            continue;
        }
        // A lone "/" ends at a[1], so a[2] is read only when a[1] is a real character.
        char third = a[1] ? a[2] : 0;
        switch (a[1]) {
        case '@': lib.keep_screen = 1; break;
        case 'D': case 'd': lib.own_first = third == '-' ? 0 : 1; break;
        // The extra 10 marks a choice made by switch, so that graphics_from_settings can tell it
        // from the default 1. There 10 becomes 0 and 11 becomes 1.
        case 'G': case 'g': lib.graphics = third == '+' ? 11 : 10; break;
        case 'N': case 'n': lib.alt_palette = third == '-' ? 0 : 1; break;
        default: result = -1; break;
        }
    }
    return result;
}

// Program directory (up to and including the last backslash of the
// program's path) and the own settings file name (the file name without its
// extension, then ".def").
void program_names() {
    const char* path = prog_path_get();
    const char* bs = strrchr(path, '\\');
    // Without a backslash both names stay empty, as reset_state left them.
    if (!bs) return;
    size_t dlen = (size_t)(bs - path) + 1;
    if (dlen > sizeof lib.prog_dir - 1) return;
    memcpy(lib.prog_dir, path, dlen);
    lib.prog_dir[dlen] = 0;
    char base[16];
    copy_cut(base, bs + 1, sizeof base);
    char* dot = strrchr(base, '.');
    if (dot) *dot = 0;
    copy_cut(lib.own_name, base, sizeof lib.own_name - 4);
    strcat(lib.own_name, ".def");
}

void settings_directory() {
    char v[256];
    if (!env_get("QKDEF", v)) {
        copy_cut(lib.settings_dir, lib.prog_dir, sizeof lib.settings_dir);
        return;
    }
    char dir[256];
    if (!strchr(v, '.')) {
        copy_cut(dir, v, sizeof dir);
    } else {
        char* bs = strrchr(v, '\\');
        if (bs) {
            // a value that ends in a backslash names no file: QK.def stays
            if (bs[1]) copy_cut(lib.shared_name, bs + 1, sizeof lib.shared_name);
            // Cuts behind the backslash, so the directory part keeps it.
            bs[1] = 0;
            copy_cut(dir, v, sizeof dir);
        } else {
            copy_cut(lib.shared_name, v, sizeof lib.shared_name);
            dir[0] = 0;
        }
    }
    char out[256];
    out[0] = 0;
    if (dir[0] == 0 || dir[1] != ':') {
        // On the program's drive: its drive, colon and root backslash, the
        // backslash left out when the text brings its own.
        size_t n = strlen(lib.prog_dir);
        if (n > 3) n = 3;
        if (dir[0] == '\\' && n == 3) n = 2;
        memcpy(out, lib.prog_dir, n);
        out[n] = 0;
    }
    append_cut(out, dir, sizeof out);
    size_t n = strlen(out);
    // load_one joins directory and name directly, so the directory must end in a backslash.
    // Trailing blanks go first, or they would end up in front of it.
    if (n == 0 || out[n - 1] != '\\') {
        while (n > 0 && out[n - 1] == ' ') out[--n] = 0;
        append_cut(out, "\\", sizeof out);
    }
    copy_cut(lib.settings_dir, out, sizeof lib.settings_dir);
}

// Loads one settings file into seg: settings directory first, then the
// program directory. The marker: 2, 1, or 0 when neither worked.
uint8_t load_one(uint16_t seg, const char* name) {
    // A NUL at offset 0 makes the block an empty text for the look-ups.
    pokeb(seg, 0, 0);
    char path[300];
    copy_cut(path, lib.settings_dir, sizeof path);
    append_cut(path, name, sizeof path);
    // file_load returns the byte count, so an empty file counts as not loaded and the program
    // directory is tried next.
    if (file_load(path, SETTINGS_SIZE, seg)) return 2;
    copy_cut(path, lib.prog_dir, sizeof path);
    append_cut(path, name, sizeof path);
    if (file_load(path, SETTINGS_SIZE, seg)) return 1;
    pokeb(seg, 0, 0);
    return 0;
}

// A missing entry gives -1 and so the default, as does a value above 127, which int8_t can't hold.
// An entry that is present but empty counts as 0, not as the default.
int8_t number_or(const char* key, int8_t def) {
    int n = setting_number(key);
    return n < 0 || n > 127 ? def : (int8_t)n;
}

void load_settings() {
    // mem_alloc rounds up to 1921 paragraphs, 30736 bytes, so the NUL that file_load puts behind
    // the text fits even after a full 30720-byte read.
    lib.shared_seg = mem_alloc(SETTINGS_SIZE);
    if (!lib.shared_seg) return;
    lib.shared_from = load_one(lib.shared_seg, lib.shared_name);
    lib.own_seg = mem_alloc(SETTINGS_SIZE);
    if (!lib.own_seg) return;
    lib.own_from = load_one(lib.own_seg, lib.own_name);

    // Must come before the other entries, because own_first sets the order in which setting_get
    // searches the files for them.
    if (!lib.own_first) lib.own_first = (uint8_t)setting_flag("DF+", "DF-");

    lib.title_color = number_or("TITLE_COLOR", 5);
    lib.back_r = number_or("BACK_COLOR_R", 0);
    lib.back_g = number_or("BACK_COLOR_G", lib_options.back_g);
    lib.back_b = number_or("BACK_COLOR_B", lib_options.back_b);
    lib.line_color = number_or("LINE_COLOR", 4);
    lib.dir_color = number_or("DIR_COLOR", 5);
    lib.hidden_color = number_or("HIDDEN_COLOR", 0);
    lib.system_color = number_or("SYSTEM_COLOR", 6);
    lib.r_only_color = number_or("R_ONLY_COLOR", 3);
    lib.normal_color = number_or("NORMAL_COLOR", 7);
    lib.vol_color = number_or("VOL_COLOR", 6);
    lib.info_color = number_or("INFO_COLOR", 7);
    lib.info_data_color = number_or("INFO_DATA_COLOR", 5);
    lib.func_command = number_or("FUNC_COMMAND", 5);
    lib.under_title = number_or("UNDER_TITLE", 7);
    lib.error_mes = number_or("ERROR_MES", 2);
    lib.warning_mes = number_or("WARNING_MES", 4);
    lib.guide_mes = number_or("GUIDE_MES", 7);
    lib.win_title = number_or("WIN_TITLE", 6);
    lib.saver_time = number_or("SAVER_TIME", 0);

    // 81 bytes is what lookup may write. setting_get empties v first, so a missing entry yields an
    // empty string.
    char v[81];
    setting_get("QK_EDITOR", v);
    copy_cut(lib.qk_editor, v, sizeof lib.qk_editor);
    setting_get("SAVER_PRO", v);
    copy_cut(lib.saver_pro, v, sizeof lib.saver_pro);
    setting_get("PRINTER_DEF", v);
    copy_cut(lib.printer_def, v, sizeof lib.printer_def);

    lib.key_click = (uint8_t)setting_flag("B+", "B-");
    lib.flag_e = (uint8_t)setting_flag("E+", "E-");
    lib.flag_i = (uint8_t)setting_flag("I+", "I-");
}

// The graphics mode flag after the settings: a G switch (10 or 11) wins;
// else the G- entry turns graphics off.
void graphics_from_settings(bool loaded) {
    if (lib.graphics >= 10) lib.graphics = (uint8_t)(lib.graphics - 10);
    else if (loaded && setting_flag("G-", "G+") == 1) lib.graphics = 0;
    else if (lib.graphics) lib.graphics = 1;
}

// setting_get's look-up in one file: 1 when found.
int lookup(uint16_t seg, const char* key, char* out) {
    char v[256];
    // The return value is the offset past the value, which is not 0 once a key has matched.
    if (!cfg_get_value(seg, 0, key, v, sizeof v)) return 0;
    const char* p = v;
    while (*p == ' ' || *p == '\t') p++;
    copy_cut(out, p, 81);
    return 1;
}

}  // namespace

int16_t lib_start(int argc, char** argv) {
    reset_state();
    int16_t result = read_switches(argc, argv);
    program_names();
    settings_directory();
    load_settings();
    graphics_from_settings(lib.own_seg != 0);

    // 2 stands for graphics that the options ask for although switch or settings turned them off.
    // It still counts as on below, and lib_end tests for it.
    if (lib_options.graphics && lib.graphics == 0) lib.graphics = 2;
    if (lib_options.rows) {
        lib.rows = (uint8_t)lines_count();
        lib.line_height = (uint8_t)line_height();
        if (lib_options.rows == 2 && lib.rows > 25) {
            lib.graphics = 0;
            lib_options.graphics = 0;
        }
    } else {
        lines_normal();
    }
    // Keeps the division below from dividing by 0.
    if (lib.line_height == 0) lib.line_height = 16;
    // The rows must fit into 400 pixel lines: 25 rows of 16 just fit, while 25 rows of 20 need 500
    // and are cut to 20.
    if (lib.graphics && lib.rows * lib.line_height > 400) lib.rows = (uint8_t)(400 / lib.line_height);

    break_hooks_install();
    ckeys_set();
    cursor_show(0);
    fkey_row(0);

    if (lib.graphics) {
        graph_start();
        int page = lib_options.graphics == 3 ? 0 : 1;
        gpage_draw(page);
        gpage_show(page);
        if (lib_options.clear == 1) {
            if (lib.keep_screen) gclear(0);
            else graph_reset();
        }
        palette_init();
    }
    if (lib_options.clear == 1) text_clear(1, 1, 80, lib.rows);
    return result;
}

void lib_end() {
    // The segments are set to 0 after freeing, so a second call frees nothing twice and
    // setting_get no longer finds a file to search.
    if (lib.shared_seg) mem_free(lib.shared_seg);
    if (lib.own_seg) mem_free(lib.own_seg);
    lib.shared_seg = lib.own_seg = 0;
    lib.shared_from = lib.own_from = 0;

    // drain the DOS console input
    for (int i = 0; i < 4096; i++) {
        // Function 06h with DL = FFh fetches a character without waiting and sets the zero flag
        // when there is none. The loop's limit ends it even if input keeps coming.
        Regs r;
        r.ah = 0x06;
        r.dl = 0xFF;
        dos_call(r);
        if (r.flags & FLAG_ZERO) break;
    }

    if (lib_options.clear == 1) text_clear(1, 1, 80, lib.rows);
    if (lib.graphics) {
        if (lib.keep_screen) {
            if (lib_options.clear == 1) gclear(0);
            if (lib.graphics == 2) {
                gpage_draw(0);
                gpage_show(0);
            }
            graph_stop();
        } else {
            if (lib_options.clear == 1) graph_reset();
            gpage_draw(0);
            gpage_show(0);
            palette_default();
            palette_digital();
            graph_stop();
        }
    }
    lines_restore();
    cursor_locate(1, 1);
    break_hooks_remove();
    // With keep_screen the cursor, the control keys and the function key row stay as lib_start set
    // them.
    if (!lib.keep_screen) {
        cursor_show(1);
        ckeys_restore();
        fkey_row(1);
    }
}

// out needs 81 bytes and is empty when nothing is found. The result names the file, 1 for the
// shared and 2 for the program's own, whichever is searched first, as the code moves along with
// its entry in the swap.
int setting_get(const char* key, char* out) {
    out[0] = 0;
    struct { uint16_t seg; uint8_t from; int code; } order[2] = {
        {lib.shared_seg, lib.shared_from, 1},
        {lib.own_seg, lib.own_from, 2},
    };
    if (lib.own_first) {
        auto t = order[0];
        order[0] = order[1];
        order[1] = t;
    }
    for (auto& f : order)
        if (f.seg && f.from && lookup(f.seg, key, out)) return f.code;
    return 0;
}

// Reads decimal digits up to the first other character. A letter A to F adds 10 to 15 and "+" adds
// 10, and both end the number: "5+" gives 15 and "1A" gives 11. Text without a number gives 0;
// only a missing entry gives -1.
int setting_number(const char* key) {
    char v[81];
    if (!setting_get(key, v)) return -1;
    int n = 0;
    for (const char* p = v; *p; p++) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            n = 10 * n + (c - '0');
            // Holding n at 9999 also keeps a long row of digits from overflowing the int.
            if (n > 9999) n = 9999;  // far past every entry's range
        } else if (c >= 'A' && c <= 'F') {
            n += c - 'A' + 10;
            break;
        } else if (c == '+') {
            n += 10;
            break;
        } else {
            break;
        }
    }
    return n;
}

// Only the presence of the entries counts, not their values. A result from the shared file is
// weighed before one from the own file, and first before second. With "B+" found only in the own
// file and "B-" in neither, a is 2 and b is 0, so the flag is 1.
int setting_flag(const char* first, const char* second) {
    char v[81];
    int a = setting_get(first, v);
    int b = setting_get(second, v);
    if (a == 1) return 1;
    if (b == 1) return 0;
    if (a == 2) return 1;
    return 0;
}
