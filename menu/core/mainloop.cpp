// The main loop: keeps the main screen current, runs the main selection and
// turns each of its results into an action on the spot, an external command
// followed by a restart, or a hand-off to the batch file.
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "core/mainloop.h"
#include "core/handoff.h"
#include "core/mainscreen.h"
#include "menudata/menudata.h"
#include "calendar/calendar.h"
#include "platform/crt.h"
#include "platform/kit.h"
#include "screen/chooser.h"
#include "screen/display.h"
#include "screen/dosutil.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "screen/settings.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/tfile.h"
#include "screen/window.h"

[[noreturn]] static void restart() {
    last_key = CMD_RESTART;
    exit_dispatch(0);
    // The dispatcher ends the program for CMD_RESTART.
    crt::exit(0);
}

// Line n of a work file, as a number.
static int work_line_value(const char* name, int n) {
    int v = 0;
    if (tfile_open(name, 1, 1) == 0) {
        for (int i = 1; i <= n; i++) {
            if (line_read(line_buf, 1) != 0) break;
            if (i == n) sscanf(line_buf, "%d", &v);
        }
    }
    tfile_close(0, 1);
    return v;
}

// "ELIS path+line" through the command interpreter, then a restart.
[[noreturn]] static void edit_at(const char* path, int line) {
    char cmd[128];
    snprintf(cmd, sizeof cmd, "ELIS %s+%d", path, line);
    run_external(cmd);
    restart();
}

static bool fkey_scan(KeyCode k) {
    int s = k >> 8;
    return (s >= 0x62 && s <= 0x6B) || (s >= 0x82 && s <= 0x8B) || (s >= 0x92 && s <= 0x9B);
}

// ---- K: the function-key prompt -----------------------------------------------------------

static void fkey_prompt() {
    text_put(59, 24, 5, 6, "any function key!");
    for (;;) {
        KeyCode k = key_poll();
        if (k == 0) {
            int s = key_shift_state();
            if (s == 1 || s == 3) {
                text_put(1, 25, 5, 6, "+S");
                fkey_labels_show(11);
            } else if (s == 16 || s == 18) {
                text_put(1, 25, 4, 6, "+C");
                fkey_labels_show(21);
            } else {
                text_put(1, 25, 5, 6, " *");
                fkey_labels_show(0);
            }
            continue;
        }
        if (fkey_scan(k)) {
            // The selection's result is still K: the dispatcher opens the
            // editor at the key's line and restarts.
            fkey_pressed = k;
            last_key = CMD_RUN_FKEY;
            if (exit_dispatch(0) == 0) crt::exit(0);
            text_clear(59, 24, 76, 24);
            fkey_labels_show(0);
            return;
        }
        text_clear(59, 24, 76, 24);
        last_key = KEY_K;
        exit_dispatch(0);  // saves the remembered item and comes back
        return;
    }
}

// ---- HELP -----------------------------------------------------------------------------------

static void help_window() {
    static const char* const lines[] = {
        "<TAB> MENU\x95\xD2\x8FW",                                      // <TAB> MENU編集
        " <K>  FUNC KEY\x95\xD2\x8FW",                                  //  <K>  FUNC KEY編集
        " <W>  \x83\x81\x83\x82\x95\xD2\x8FW",                          //  <W>  メモ編集
        " <L>  \x8C\x8E\x95\xCA\x83\x81\x83\x82\x89{\x97\x97",          //  <L>  月別メモ閲覧
        " <D>  <L>\x82\xCC\x8C\xE3\x93\xFA\x95t\x95\xCF\x8DX",          //  <D>  <L>の後日付変更
        " <P>  <L>\x82\xCC\x8C\xE3\xC3\xDE\xB0\xC0\x88\xF3\x8D\xFC",    //  <P>  <L>の後ﾃﾞｰﾀ印刷
        " <R>  \x93\xFA\x95t\x95\xCF\x8DX",                             //  <R>  日付変更
        " <T>  \x8E\x9E\x8D\x8F\x95\xCF\x8DX",                          //  <T>  時刻変更
        " <X>  \x93\xFA\x95t\x81{\x82P\x83\x96\x8C\x8E",                //  <X>  日付＋１ヶ月
        " <Y>  \x93\xFA\x95t\x81|\x82P\x83\x96\x8C\x8E",                //  <Y>  日付－１ヶ月
        " <M>  \xCF\xB3\xBD\xB6\xB0\xBF\xD9\x95\xCF\x8DX",              //  <M>  ﾏｳｽｶｰｿﾙ変更
        " <S>  \xBC\xAC\xAF\xC0\xB0\x8BN\x93\xAE",                      //  <S>  ｼｬｯﾀｰ起動
    };
    win_open(41, 4, 70, 21, 1);
    text_put(51, 5, 6, 0, "<<\x82g\x82""d\x82k\x82o>>");  // <<ＨＥＬＰ>>
    for (int i = 0; i < 12; i++) text_put(45, 7 + i, 5, 0, lines[i]);
    text_printf(44, 20, 6, 0, "%s", VERSION_LINE);
    key_wait(0);
    win_close();
}

// ---- M: the mouse cursor chooser ------------------------------------------------------------

static void writable_remove(const char* path) {
    crt::chmod(path, crt::MODE_READ | crt::MODE_WRITE);
    crt::remove(path);
}

// The chosen shape replaces mouse.dat whole or not at all. It is copied
// beside it first (MOUSE.$$$), then renamed into place as the batch file is
// committed: mouse.dat to MOUSE.BAK, the copy to mouse.dat (which the DOS
// does in one step on the host). So a full disk, a failing write or rename,
// or an end at any moment leaves the old shape or the new one, never a part
// of one. The copy takes the chosen file's attributes; mouse.dat is the
// menu's own file and is left writable, so the next choice replaces it.
// False when the old shape stayed.
static bool shape_install(const char* src) {
    static char dst[150], tmp[150], bak[150];
    snprintf(dst, sizeof dst, "%smouse.dat", prog_dir);
    snprintf(tmp, sizeof tmp, "%sMOUSE.$$$", prog_dir);
    snprintf(bak, sizeof bak, "%sMOUSE.BAK", prog_dir);
    writable_remove(tmp);
    if (file_copy(src, tmp) != 1) {
        writable_remove(tmp);  // the copy removes its own part; a kill's part from before too
        return false;
    }
    crt::chmod(tmp, crt::MODE_READ | crt::MODE_WRITE);
    crt::FILE* old = crt::fopen(dst, "r");
    if (old) {
        crt::fclose(old);
        crt::chmod(dst, crt::MODE_READ | crt::MODE_WRITE);
        writable_remove(bak);
        if (crt::rename(dst, bak) != 0) {  // the old shape stays
            writable_remove(tmp);
            return false;
        }
    }
    if (crt::rename(tmp, dst) != 0) {
        if (old) crt::rename(bak, dst);  // the old shape back
        writable_remove(tmp);
        return false;
    }
    writable_remove(bak);
    return true;
}

// The chosen shape could not be put in place (a full disk, most likely):
// "カーソルファイルを書き込めません", the cursor file cannot be written.
static void shape_not_written() {
    ask_yes_no(0, 0, 0, VERSION_LINE,
               "\x83\x4A\x81\x5B\x83\x5C\x83\x8B\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0"
               "\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1", 2);
}

// 1: a shape was chosen and copied to mouse.dat; 0: cancelled, or the copy
// failed (said, and the menu stays with the old shape).
static int cursor_choose() {
    arrow_down_draw(8, 3, 6, 10, 12, 14);

    static KitFindRecord found[18];
    static char labels[18][15];
    static char pattern[140];
    snprintf(pattern, sizeof pattern, "%s*.MOT", prog_dir);
    int n = kit_file_find(pattern, 0x20, found, 18);
    if (n < 0) n = 0;
    if (n > 18) n = 18;
    static const char keys[] = "1234567890ABCDEFGH";
    for (int k = 0; k < 18; k++) {
        labels[k][0] = 0;
        if (k >= n) continue;
        char base[13];
        int len = (int)strnlen(found[k].name, 12) - 4;
        mid_copy(base, found[k].name, 0, len < 0 ? 0 : len);
        snprintf(labels[k], sizeof labels[k], "%c.%.8s", keys[k], base);
    }

    static ChooserEntry table[20];
    table[0] = {0, "\xCF\xB3\xBD\x91I\x91\xF0", nullptr};  // ﾏｳｽ選択
    for (int k = 0; k < 18; k++) table[k + 1] = {(int16_t)(k + 1), labels[k], nullptr};
    table[19] = {0, nullptr, nullptr};
    lib.ch_frame = 4;
    lib.ch_item = 5;
    lib.ch_high = 6;
    int r = list_choose(1, 48, 6, table);

    int chosen = 0;
    if (r >= 1 && r <= n) {
        char base[9];
        mid_copy(base, labels[r - 1], 2, 8);
        static char src[150];
        snprintf(src, sizeof src, "%s%s.MOT", prog_dir, base);
        if (shape_install(src)) chosen = 1;
        else shape_not_written();
    }
    arrow_down_draw(8, 3, 6, 10, 6, 14);
    return chosen;
}

// ---- a submenu ---------------------------------------------------------------------------------

// Marks entry e (a position on the page) as chosen.
static void entry_mark(int e) {
    gbox_fill(305, 32 * e + 14, 591, 32 * e + 34, 1);
    for (int i = 0; i < 3; i++)
        gframe(304 - i, 32 * e + 13 - i, 592 + i, 32 * e + 35 + i, 9, 9, 10, 10);
    entry_redraw(40, 2 * e + 1);
    glamp_put(304, (2 * e + 1) * lib.line_height, 1, 1);
}

static void submenu() {
    uint16_t r = submenu_show();
    switch (r) {
    case KEY_TAB:
        edit_at(cfg.menu_dat, work_line_value("name2.dat", cursor_entry + entry_offset));
    case KEY_S:
        crt::system(cfg.shutter);
        restart();
    case KEY_F1:
        last_key = CMD_RUN_FKEY;
        if (exit_dispatch(0) == 0) crt::exit(0);
        fkey_labels_show(0);
        return;
    default:
        if (r >= 1 && (int)r <= entry_count) {
            entry_mark(r);
            last_key = CMD_RUN_ENTRY;
            if (exit_dispatch(r + entry_offset) == 0) crt::exit(0);
            return;
        }
        // ESC, and anything that names no entry
        remembered_item_write();
        return;
    }
}

// ---- the passes -------------------------------------------------------------------------------

static void full_redraw() {
    remembered_item_read();
    lib_start(pelmo_argc, pelmo_argv);
    screen_held = true;
    main_palette_set();
    main_screen_draw();
    mouse_cursor_load();
}

enum Next { SELECTION, PASS };

static Next command(uint16_t r) {
    switch (r) {
    case KEY_ESC:
        last_key = KEY_ESC;
        if (exit_dispatch(0) == 0) crt::exit(0);
        return SELECTION;
    case KEY_TAB:
        edit_at(cfg.menu_dat, work_line_value("name7.dat", remembered_item));
    case KEY_W:
        memo_edit();
        restart();
    case KEY_R:
        date_setting();
        last_key = KEY_R;
        return PASS;
    case KEY_T:
        time_setting();
        return SELECTION;
    case KEY_Y:
        month_prev();
        last_key = KEY_X;
        return PASS;
    case KEY_S:  // S: the saver runs over the menu screen as it is
        crt::system(cfg.shutter);
        restart();
    case KEY_K:
        fkey_prompt();
        return SELECTION;
    case KEY_L:
        memo_table();
        if (last_key == CMD_RESTART) restart();
        return PASS;
    case KEY_X:
        month_next();
        last_key = KEY_X;
        return PASS;
    case KEY_M:
        if (cursor_choose()) {
            screen_leave();
            restart();
        }
        return SELECTION;
    case KEY_HELP:
        help_window();
        return SELECTION;
    case KEY_F1:
        last_key = CMD_RUN_FKEY;
        if (exit_dispatch(0) == 0) crt::exit(0);
        fkey_labels_show(0);
        return SELECTION;
    default:
        if (r >= 1 && (int)r <= item_count) submenu();
        return SELECTION;
    }
}

void main_loop() {
    for (;;) {
        memo_extract_build();
        switch (last_key) {
        case KEY_D:  // the memo table again, after a date change made from it
            memo_table_reopen();
            if (last_key == CMD_RESTART) restart();
            continue;
        case KEY_SPACE:
            calendar_draw(6, 5);
            last_key = KEY_L;
            break;
        case KEY_R:
            calendar_draw(6, 5);
            break;
        case KEY_X:
            calendar_draw(6, 5);
            arrow_left_draw(53, 87, 10, 5, 6, 14);
            arrow_right_draw(258, 87, 10, 5, 6, 14);
            break;
        default:
            full_redraw();
            break;
        }
        for (;;) {
            uint16_t r = main_menu_show();
            main_result = r;
            if (command(r) == PASS) break;
        }
    }
}
