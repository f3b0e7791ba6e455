// Start-up: the program directory, PELMO.cfg, the title splash, the work
// directory and the compile of the menu files.
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "core/startup.h"
#include "core/handoff.h"
#include "menudata/menudata.h"
#include "platform/kit.h"
#include "screen/display.h"
#include "screen/dosutil.h"
#include "screen/graphics.h"
#include "screen/settings.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/window.h"
#include "screen/tfile.h"

const char VERSION_LINE[] = "Ver 6.90 (C)96 PELMO Works";
// ＯＲＶＡＮＴＥ　ｆｏｒ　Ｈａｒｄ－Ｄｉｓｋ
const char TITLE_TEXT[] =
    "\x82n\x82q\x82u\x82`\x82m\x82s\x82""d\x81@\x82\x86\x82\x8F\x82\x92\x81@"
    "\x82g\x82\x81\x82\x92\x82\x84\x81|\x82""c\x82\x89\x82\x93\x82\x8B";

static const char PROGRAM_NAME[] = "PELMO.EXE";

// The eight keys, in the order they are tested, with their fields.
struct ConfigKey {
    const char* key;
    char* field;
};

static void value_copy(char* field, const char* line) {
    // The value always starts at offset 9, wherever the key stands.
    size_t n = strlen(line);
    field[0] = 0;
    if (n <= 9) return;
    strncpy(field, line + 9, 19);
    field[19] = 0;
}

void config_read(const char* path) {
    const ConfigKey keys[] = {
        {"bat_file:", cfg.bat_file}, {"menu_dat:", cfg.menu_dat}, {"func_dat:", cfg.func_dat},
        {"cale_dat:", cfg.cale_dat}, {"menu_mem:", cfg.menu_mem}, {"1menu_no:", cfg.menu1_no},
        {"shutter_:", cfg.shutter},  {"30exedat:", cfg.exedat30},
    };
    // A configuration file that cannot be opened reads as an empty one.
    if (tfile_open(path, 1, 1) == 0) {
        while (line_read(line_buf, 1) == 0)
            for (const ConfigKey& k : keys)
                if (strstr(line_buf, k.key)) value_copy(k.field, line_buf);
    }
    tfile_close_all(0);
}

// Leading decimal digits; anything else (or nothing) gives 0.
int16_t page1_count_of(const char* s) {
    int n = 0;
    while (*s >= '0' && *s <= '9') {
        n = n * 10 + (*s++ - '0');
        if (n > 32767) n = 32767;
    }
    return (int16_t)n;
}

void startup(int argc, char** argv) {
    pelmo_argc = argc;
    pelmo_argv = argv;
    tfile_init();

    // The program directory is the path less the length of "PELMO.EXE".
    char path[128];
    kit_program_path(path, sizeof path);
    int dir_len = (int)strlen(path) - (int)(sizeof PROGRAM_NAME - 1);
    if (dir_len < 0) dir_len = 0;
    mid_copy(prog_dir, path, 0, dir_len);

    static char cfg_path[128 + 10];
    snprintf(cfg_path, sizeof cfg_path, "%sPELMO.cfg", prog_dir);
    config_read(cfg_path);

    fkey_row(0);
    cursor_show(0);
    text_clear(1, 1, 80, 25);
    lines_25();

    lib_start(argc, argv);
    screen_held = true;
    palette_set(6, 15, 15, 0);
    palette_set(8, 7, 7, 7);

    lib.title_face = 6;
    lib.c_shadow = 8;
    title_put(19, 10, TITLE_TEXT);
    lib.c_shadow = 14;
    text_printf(27, 13, 5, 0, "%s", VERSION_LINE);

    static char tmp[260];
    if (env_get("TMP", tmp)) dir_change(tmp);
    batch_cut_at_start();

    page1_count = page1_count_of(cfg.menu1_no);

    build_title_files();
    build_entry_files();
    build_outline_files();
    build_fkey_lines();
    build_fkey_labels();
    if (workfiles_failed) {
        // "作業ファイルを書き込めません": the work files cannot be written (a
        // full disk, most likely): the menu would come up empty or stale.
        ask_yes_no(0, 0, 0, VERSION_LINE,
                   "\x8D\xEC\x8B\xC6\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0"
                   "\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1", 2);
    }
}
