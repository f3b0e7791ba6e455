// The menu's start-up file work alone, in this process over a temporary
// drive: PELMO.cfg read, then the five builds of the work files in C:\TMP
// from a menu of 20 items of 10 entries and 30 function keys (MENU.DAT read
// three times, FKEY.DAT twice, name3.dat once, ten work files written
// through the text-file slots).
//  - BM_workfiles/0: the work files are not there (the first start): each
//    is made through its temporary file.
//  - BM_workfiles/1: they are there with the same text (every start after
//    the first): each is compared, none written.
// The figure is the time of one start's file work (microseconds); before
// each, the DOS is made to know no more than a new process would.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/startup.h"
#include "core/state.h"
#include "dos/dos.h"
#include "dos/lookup.h"
#include "machine/machine.h"
#include "menudata/menudata.h"
#include "screen/text.h"
#include "screen/tfile.h"

namespace {

bool put(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

// Shift-JIS full-width letters, digits and blanks, as the generated menus
// of the other benchmarks have them.
std::string full_width(const char* ascii) {
    std::string s;
    for (const char* p = ascii; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c >= '0' && c <= '9') s += "\x82", s += (char)(0x4F + c - '0');
        else if (c >= 'A' && c <= 'Z') s += "\x82", s += (char)(0x60 + c - 'A');
        else s += "\x81\x40";
    }
    return s;
}

struct FilesDrive {
    std::string root;
    bool ok = false;

    FilesDrive() {
        const char* t = getenv("TMPDIR");
        std::string base = std::string(t && *t == '/' ? t : "/tmp") + "/pc98-files-bench-XXXXXX";
        std::vector<char> tmpl(base.begin(), base.end());
        tmpl.push_back(0);
        if (!mkdtemp(tmpl.data())) return;
        root = tmpl.data();
        if (mkdir((root + "/MENU").c_str(), 0755) != 0 || mkdir((root + "/TMP").c_str(), 0755) != 0) return;
        std::string menu, fkeys;
        char buf[64];
        for (int i = 1; i <= 20; i++) {
            snprintf(buf, sizeof buf, " ITEM %02d OF THE MENU", i);
            menu += "TITLE CN " + full_width(buf) + "\r\n";
            for (int e = 1; e <= 10; e++) {
                snprintf(buf, sizeof buf, " ENTRY %02d OF ITEM %02d", e, i);
                menu += "SUBMENU WT " + full_width(buf) + "\r\ntrue\r\n";
            }
        }
        menu += "TITLE WT end\r\nSUBMENU WT end\r\n";
        for (int k = 1; k <= 30; k++) {
            snprintf(buf, sizeof buf, "FUNC%02d KEY%02d\r\ntrue\r\n", k, k);
            fkeys += buf;
        }
        fkeys += "FUNC31 end\r\n";
        ok = put(root + "/MENU/MENU.DAT", menu) && put(root + "/MENU/FKEY.DAT", fkeys) &&
             put(root + "/MENU/PELMO.cfg",
                 "bat_file:C:\\MENU.BAT\r\nmenu_dat:C:\\MENU\\MENU.DAT\r\nfunc_dat:C:\\MENU\\FKEY.DAT\r\n"
                 "cale_dat:C:\\MENU\\CALE.DAT\r\nmenu_mem:C:\\MENU\\MENU.MEM\r\n1menu_no:10\r\n"
                 "shutter_:SHUTTER\r\n30exedat:C:\\MENU\\30EXE.DAT\r\n");
        if (!ok) return;
        pc98::machine_create_local(pc98::Config{});
        ok = pc98::dos_map_drive(2, root.c_str(), false) && pc98::dos_set_current_drive(2);
        pc98::DosStart st;
        st.dos_path = "C:\\MENU\\PELMO.EXE";
        st.env = {"COMSPEC=Z:\\COMMAND.COM", "TMP=C:\\TMP"};
        pc98::dos_process_start(st);
        ok = ok && pc98::dos_chdir("C:\\TMP") == 0;
        tfile_init();
    }

    ~FilesDrive() {
        pc98::dos_process_end();
        pc98::machine_detach();
        if (!root.empty()) {
            std::string cmd = "rm -rf '" + root + "'";
            if (system(cmd.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", root.c_str());
        }
    }

    // What a new process has not: directories remembered from the lookups
    // before, descriptors kept of the files read before (their mode is
    // changed back and forth, so that they are other files to the DOS).
    void as_a_new_process(int turn) {
        pc98::dos_settle();
        pc98::dir_cache_clear();
        for (const char* dir : {"/MENU", "/TMP"}) {
            DIR* d = opendir((root + dir).c_str());
            if (!d) continue;
            while (struct dirent* e = readdir(d))
                if (e->d_name[0] != '.') chmod((root + dir + "/" + e->d_name).c_str(), turn % 2 ? 0640 : 0644);
            closedir(d);
        }
    }

    void remove_work_files() {
        pc98::dos_settle();
        for (const char* n : {"NAME1", "NAME2", "NAME3", "NAME4", "NAME5", "NAME6", "NAME7", "NAME8", "POINTER"})
            for (const char* e : {".DAT", ".BAK"}) unlink((root + "/TMP/" + n + e).c_str());
    }
};

void start_files() {
    config_read("C:\\MENU\\PELMO.cfg");
    build_title_files();
    build_entry_files();
    build_outline_files();
    build_fkey_lines();
    build_fkey_labels();
    mem_free(entry_image);
}

void BM_workfiles(benchmark::State& st) {
    FilesDrive d;
    if (!d.ok) { st.SkipWithError("cannot lay the drive out"); return; }
    bool there = st.range(0) == 1;
    start_files();  // the work files made once
    int turn = 0;
    for (auto _ : st) {
        st.PauseTiming();
        if (!there) d.remove_work_files();
        d.as_a_new_process(++turn);
        st.ResumeTiming();
        start_files();
    }
    if (workfiles_failed || item_count != 20) st.SkipWithError("the work files were not made");
}
BENCHMARK(BM_workfiles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
