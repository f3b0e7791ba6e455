// A menu drive of the user's own: `pc98 new DIR` lays one out, and
// `pc98 menu [DIR]` (like `pc98 demo` on the demo drive) starts the menu on
// it. The layout is the demo's: C:\MENU.BAT runs PELMO.EXE, found through
// PATH in C:\MENU, which also holds PELMO.cfg and the files it names; the
// work files go to C:\TMP.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/codeset.h"
#include "launcher/launcher.h"
#include "launcher/layout.h"

namespace pc98 {

const char* const MENU_DRIVE_PATH = "C:\\MENU;Z:\\";
const char* const MENU_DRIVE_TMP = "C:\\TMP";
const char* const MENU_DRIVE_BATCH = "MENU.BAT";

namespace {

// The new drive's files, written here in UTF-8 with LF line ends; they are
// written out in Shift-JIS with CR LF, as the programs read them. Titles and
// entry texts are full-width and start with a full-width space: the menu
// draws them two bytes to a glyph, and its lamp covers the first glyph.
struct NewFile {
    const char* path;
    const char* text;
};
const NewFile NEW_FILES[] = {
    {"MENU.BAT", "@echo off\nPELMO.EXE\n"},
    {"MENU/PELMO.cfg",
     "; PELMO configuration: each key at the start of its line, value right after the colon\n"
     "bat_file:C:\\MENU.BAT\n"
     "menu_dat:C:\\MENU\\MENU.DAT\n"
     "func_dat:C:\\MENU\\FKEY.DAT\n"
     "cale_dat:C:\\MENU\\CALE.DAT\n"
     "menu_mem:C:\\MENU\\MENU.MEM\n"
     "1menu_no:2\n"
     "shutter_:SHUTTER\n"
     "30exedat:C:\\MENU\\30EXE.DAT\n"},
    {"MENU/MENU.DAT",
     "TITLE CN 　１．ファイル\n"
     "SUBMENU WT 　ファイルの一覧\n"
     "ls -l\n"
     "PAUSE\n"
     "SUBMENU WT 　ディスクの空き\n"
     "df -h\n"
     "PAUSE\n"
     "TITLE GR 　２．時計\n"
     "SUBMENU WT 　今日の日付\n"
     "DATE < NUL\n"
     "PAUSE\n"
     "TITLE WT end of the menu (never shown)\n"
     "SUBMENU WT end of the last entry\n"},
    {"MENU/FKEY.DAT",
     "FUNC01 DATE\n"
     "DATE < NUL\n"
     "PAUSE\n"
     "FUNC02 LS\n"
     "ls -l\n"
     "PAUSE\n"
     "FUNC03\n"},
    {"MENU/CALE.DAT", ""},
    {"MENU/30EXE.DAT", "SHUTTER\nDASUK\n\n"},
    {"MENU/QK.def", "; Settings shared by PELMO, SHUTTER and DASUK\nTITLE_COLOR 5\nWIN_TITLE   6\nGUIDE_MES   7\n"},
    {"MENU/PELMO.def", "; PELMO's own settings (read after QK.def unless DF+ is given)\nLINE_COLOR 4\n"},
    {"MENU/mouse.dat",
     "14 colour of the first pattern\n"
     "15 colour of the second pattern\n"
     "  32768  49152  57344  61440  63488  64512  65024  65280\n"
     "  65408  65472  64512  56832  40448   3840   3840   1536\n"
     "      0      0  16384  24576  28672  30720  31744  32256\n"
     "  32512  30720  27648  19456   1536   1536      0      0\n"},
    {nullptr, nullptr},
};

// UTF-8 text to Shift-JIS with CR LF; false when a character has no
// Shift-JIS form.
bool dos_text(const std::string& utf8, std::string& out) {
    std::string sj;
    if (!codeset_convert("CP932", "UTF-8", utf8, sj)) return false;
    out.clear();
    for (char c : sj) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return true;
}

// Writes a new file; never replaces one that is there.
bool write_new(const std::string& path, const std::string& data) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        fprintf(stderr, "pc98 new: cannot create %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    bool ok = write(fd, data.data(), data.size()) == (ssize_t)data.size();
    ok = close(fd) == 0 && ok;
    if (!ok) fprintf(stderr, "pc98 new: cannot write %s: %s\n", path.c_str(), strerror(errno));
    return ok;
}

bool dir_empty(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool empty = true;
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) { empty = false; break; }
    closedir(d);
    return empty;
}

void new_help() {
    fputs("usage: pc98 new DIR\n"
          "\n"
          "Makes DIR a menu drive of your own, to start with pc98 menu DIR:\n"
          "  MENU.BAT          the batch file that runs the menu\n"
          "  MENU\\PELMO.EXE    the menu program (a link to the built one)\n"
          "  MENU\\PELMO.cfg    the configuration, naming the files below\n"
          "  MENU\\MENU.DAT     a menu of two items; MENU\\FKEY.DAT two function keys\n"
          "  MENU\\CALE.DAT     the calendar (empty); MENU\\30EXE.DAT the line-mode list\n"
          "  MENU\\QK.def, MENU\\PELMO.def  settings; MENU\\mouse.dat the mouse cursor\n"
          "  TMP\\              the work directory\n"
          "Every file is Shift-JIS text with CR LF line ends. DIR must not exist or\n"
          "be empty; nothing that exists is overwritten.\n"
          "\n"
          "Exit codes: 0 made, 2 not made (the message says why).\n",
          stdout);
}

}  // namespace

bool menu_link_program(const std::string& drive, const std::string& dos_dir, bool replace_link) {
    std::string built = dos_dir + "/PELMO.EXE", link = drive + "/MENU/PELMO.EXE";
    if (access(built.c_str(), X_OK) != 0) return false;
    struct stat st;
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode) || !replace_link) return true;  // a real file there is the user's
        unlink(link.c_str());
    }
    if (symlink(built.c_str(), link.c_str()) != 0) {
        fprintf(stderr, "pc98: cannot link %s: %s\n", link.c_str(), strerror(errno));
        return false;
    }
    return true;
}

int new_main(int argc, char** argv) {
    std::string dir;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help") { new_help(); return 0; }
        if (a.size() > 1 && a[0] == '-') {
            fprintf(stderr, "pc98 new: unknown option '%s' (pc98 new --help)\n", a.c_str());
            return 2;
        }
        if (!dir.empty()) {
            fprintf(stderr, "pc98 new: one directory, not also '%s'\n", a.c_str());
            return 2;
        }
        dir = a;
    }
    if (dir.empty()) {
        fprintf(stderr, "pc98 new: which directory? (pc98 new DIR)\n");
        return 2;
    }
    struct stat st;
    if (lstat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            fprintf(stderr, "pc98 new: %s is there and is no directory; nothing was made\n", dir.c_str());
            return 2;
        }
        if (!dir_empty(dir)) {
            fprintf(stderr, "pc98 new: %s is there and not empty; nothing was changed (give a new or empty directory)\n",
                    dir.c_str());
            return 2;
        }
    } else if (!make_dirs(dir)) {
        fprintf(stderr, "pc98 new: cannot create %s: %s\n", dir.c_str(), strerror(errno));
        return 2;
    }
    if (mkdir((dir + "/MENU").c_str(), 0755) != 0 || mkdir((dir + "/TMP").c_str(), 0755) != 0) {
        fprintf(stderr, "pc98 new: cannot create the directories in %s: %s\n", dir.c_str(), strerror(errno));
        return 2;
    }
    for (const NewFile* f = NEW_FILES; f->path; f++) {
        std::string data;
        if (!dos_text(f->text, data)) {
            fprintf(stderr, "pc98 new: cannot convert %s to Shift-JIS (iconv)\n", f->path);
            return 2;
        }
        if (!write_new(dir + "/" + f->path, data)) return 2;
    }
    if (!menu_link_program(dir, layout().dos_dir, false))
        fprintf(stderr, "pc98 new: PELMO.EXE is not built yet: link it into %s/MENU once it is\n", dir.c_str());
    printf("pc98 new: made the menu drive %s; start it with: pc98 menu %s\n", dir.c_str(), dir.c_str());
    return 0;
}

void menu_session(Options& o, const std::string& drive) {
    bool c_given = false;
    for (auto& d : o.drives) c_given |= d.first == 'C';
    if (!c_given) o.drives.insert(o.drives.begin(), {'C', drive});
    o.env.insert(o.env.begin(), std::string("TMP=") + MENU_DRIVE_TMP);
    o.env.insert(o.env.begin(), std::string("PATH=") + MENU_DRIVE_PATH);
    o.has_line = true;
    o.line = MENU_DRIVE_BATCH;
}

}  // namespace pc98
