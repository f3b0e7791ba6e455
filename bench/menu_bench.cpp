// The menu's speed as a user meets it, with the real programs as separate
// processes on a machine file of their own (as a headless session runs
// them, simulated clock):
//  - BM_pelmo_startup: PELMO.EXE started (fork and exec, the whole process)
//    until its main screen has settled, for a generated menu of 20 items of
//    10 entries and all 30 function keys: configuration, the five builds of
//    the work files, the first full redraw, up to the selection's first
//    empty key poll. Target: under 10 ms.
//  - BM_tty_first_screen: the terminal front end's part of the first
//    screen: the settled main screen composed as terminal cells and
//    written whole.
//  - BM_menu_cycle: the batch cycle through the command interpreter: RETURN
//    on an entry whose command is the host's `true`, until the menu that the
//    batch file starts again has settled with the same item highlighted
//    (MOVBAT, the host command, DASUK /GCLS, the batch file's restart and
//    PELMO's start-up included). Target: under 100 ms.
// Both report the figure as manual time per iteration (milliseconds); the
// start-up also reports the process's CPU time. The programs are looked for
// in the build's program directory (PC98_DOS_DIR overrides it).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/tty_output.h"
#include "display/tty_picture.h"
#include "dos/dos.h"
#include "bios/keyboard.h"
#include "machine/machine.h"

#ifndef PC98_SOURCE_DIR
#define PC98_SOURCE_DIR "."
#endif
#ifndef PC98_BUILD_DIR
#define PC98_BUILD_DIR "."
#endif

namespace {

using namespace pc98;

double now_s() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

std::string dos_dir() {
    const char* d = getenv("PC98_DOS_DIR");
    return d && *d ? d : PC98_BUILD_DIR "/dos";
}

bool write_file(const std::string& path, const std::string& data) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

std::string read_file(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

// Shift-JIS: the full-width blank, letters and digits.
const char FW_BLANK[] = "\x81\x40";
std::string fw_text(const char* ascii) {
    std::string s;
    for (const char* p = ascii; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c >= '0' && c <= '9') s += "\x82", s += (char)(0x4F + c - '0');
        else if (c >= 'A' && c <= 'Z') s += "\x82", s += (char)(0x60 + c - 'A');
        else s += FW_BLANK;
    }
    return s;
}

std::string dos_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines) s += l + "\r\n";
    return s;
}

// A drive C: with the menu in C:\MENU as the demo lays it out: 20 items of
// 10 entries each (every entry runs the host's `true`), 30 function keys
// with the end marker, the demo's calendar, settings and cursor.
struct Drive {
    std::string root;

    bool make(const std::string& dir) {
        root = dir;
        std::string menu = root + "/MENU", demo = PC98_SOURCE_DIR "/demo/MENU";
        if (mkdir(menu.c_str(), 0755) != 0 || mkdir((root + "/TMP").c_str(), 0755) != 0) return false;
        bool ok = write_file(root + "/MENU.BAT", dos_lines({"@echo off", "PELMO.EXE"}));
        ok = ok && write_file(menu + "/PELMO.cfg",
                              dos_lines({"bat_file:C:\\MENU.BAT", "menu_dat:C:\\MENU\\MENU.DAT",
                                         "func_dat:C:\\MENU\\FKEY.DAT", "cale_dat:C:\\MENU\\CALE.DAT",
                                         "menu_mem:C:\\MENU\\MENU.MEM", "1menu_no:10", "shutter_:SHUTTER",
                                         "30exedat:C:\\MENU\\30EXE.DAT"}));
        std::vector<std::string> m;
        char buf[64];
        for (int i = 1; i <= 20; i++) {
            snprintf(buf, sizeof buf, " ITEM %02d OF THE MENU", i);
            m.push_back(std::string("TITLE CN ") + fw_text(buf));
            for (int e = 1; e <= 10; e++) {
                snprintf(buf, sizeof buf, " ENTRY %02d OF ITEM %02d", e, i);
                m.push_back(std::string("SUBMENU WT ") + fw_text(buf));
                m.push_back("true");
            }
        }
        m.push_back("TITLE WT end");
        m.push_back("SUBMENU WT end");
        ok = ok && write_file(menu + "/MENU.DAT", dos_lines(m));
        std::vector<std::string> f;
        for (int k = 1; k <= 30; k++) {
            snprintf(buf, sizeof buf, "FUNC%02d KEY%02d", k, k);
            f.push_back(buf);
            f.push_back("true");
        }
        f.push_back("FUNC31 end");
        ok = ok && write_file(menu + "/FKEY.DAT", dos_lines(f));
        for (const char* n : {"CALE.DAT", "QK.def", "PELMO.def", "mouse.dat", "30EXE.DAT"}) {
            std::string d = read_file(demo + "/" + n);
            ok = ok && !d.empty() && write_file(menu + "/" + n, d);
        }
        ok = ok && symlink((dos_dir() + "/PELMO.EXE").c_str(), (menu + "/PELMO.EXE").c_str()) == 0;
        return ok;
    }
};

void remove_tree(const std::string& dir) {
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", dir.c_str());
}

// One session: a machine file with C: (the generated drive) and Z: (the
// program directory), simulated clock, no front end.
struct Session {
    std::string dir, machine_file, error;
    Drive drive;

    bool up() {
        prctl(PR_SET_TIMERSLACK, 1UL);  // the watcher's naps as short as asked
        const char* t = getenv("TMPDIR");
        std::string base = std::string(t && *t == '/' ? t : "/tmp") + "/pc98-bench-XXXXXX";
        std::vector<char> b(base.begin(), base.end());
        b.push_back(0);
        if (!mkdtemp(b.data())) { error = "cannot create a temporary directory"; return false; }
        dir = b.data();
        machine_file = dir + "/machine";
        if (mkdir((dir + "/c").c_str(), 0755) != 0 || !drive.make(dir + "/c")) {
            error = "cannot lay the drive out (is the demo drive there, PELMO.EXE built?)";
            return false;
        }
        if (access((dos_dir() + "/PELMO.EXE").c_str(), X_OK) != 0) { error = "PELMO.EXE is not built"; return false; }
        if (!machine_create_file(machine_file.c_str(), Config{})) { error = "cannot create the machine file"; return false; }
        if (!dos_map_drive(2, drive.root.c_str(), false) || !dos_map_drive(25, dos_dir().c_str(), true)) {
            error = "cannot map the drives";
            return false;
        }
        dos_set_current_drive(2);
        Machine& m = machine();
        m.clock.mode = CLOCK_SIM;
        time_t now = time(nullptr);
        struct tm lt;
        localtime_r(&now, &lt);
        m.clock.sim_us = ((int64_t)now + lt.tm_gmtoff) * 1000000;
        m.clock.sim_limit_us = 0;  // time runs as the programs wait
        m.session.frontend = 0;
        return true;
    }

    ~Session() {
        if (machine_ready()) machine_detach();
        if (!dir.empty()) remove_tree(dir);
    }

    // Starts a DOS program of the program directory (or the menu's PELMO.EXE)
    // as COMMAND would: its own DOS path, the DOS environment, the tail.
    pid_t spawn(const std::string& host_exe, const std::string& dos_path, const std::string& tail) {
        pid_t pid = fork();
        if (pid != 0) return pid;
        int nul = open("/dev/null", O_RDWR);
        if (nul >= 0) { dup2(nul, 0); dup2(nul, 1); dup2(nul, 2); }
        setenv("PC98_MACHINE", machine_file.c_str(), 1);
        setenv("PC98_DOS_PATH", dos_path.c_str(), 1);
        setenv("PC98_DOS_ENV", "COMSPEC=Z:\\COMMAND.COM\nPATH=C:\\MENU;Z:\\\nTMP=C:\\TMP\n", 1);
        setenv("PC98_DOS_TAIL", tail.c_str(), 1);
        setenv("PC98_PRINT_FILE", (dir + "/print.txt").c_str(), 1);
        unsetenv("PC98_DOS_HANDLES");
        std::vector<std::string> args = dos_split_tail(tail);
        std::vector<char*> av;
        av.push_back((char*)host_exe.c_str());
        for (auto& a : args) av.push_back((char*)a.c_str());
        av.push_back(nullptr);
        execv(host_exe.c_str(), av.data());
        _exit(127);
    }
};

// Waits until the running program has polled the empty key buffer since
// `polls` was read (or `pid` has ended, or `limit_s` passed). True on a poll.
// The watcher looks every 20 µs, leaving the processor to the programs.
void nap() {
    struct timespec t = {0, 20000};
    nanosleep(&t, nullptr);
}

bool wait_poll(uint32_t polls, pid_t pid, double limit_s) {
    Machine& m = machine();
    double end = now_s() + limit_s;
    for (int n = 0; m.input.empty_polls.load() == polls || kbd_buffer_count() > 0; n++) {
        nap();
        if (n % 64 == 63 && ((pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) || now_s() > end)) return false;
    }
    return true;
}

void press(uint16_t k) {
    kbd_press(k);
    kbd_release((uint8_t)(k >> 8));
}

uint16_t key_of(char c) {
    uint16_t k = 0;
    kbd_code_for_char((uint8_t)c, &k);
    return k;
}

constexpr uint16_t KEY_ESC = 0x001B, KEY_RETURN = 0x1C0D;

// Ends a menu that is waiting at its main page: ESC, then yes.
bool quit_menu(pid_t pid) {
    uint32_t p = machine().input.empty_polls.load();
    press(KEY_ESC);
    if (!wait_poll(p, pid, 5)) return false;
    press(key_of('Y'));
    double end = now_s() + 5;
    while (waitpid(pid, nullptr, WNOHANG) != pid)
        if (now_s() > end) return false;
    return true;
}

// The highlighted box of the main page: the one whose lamp is lit, judged
// from the picture (the lamp's centre pixel of boxes 1-10; the lit one is
// the odd one out).
int highlighted_box() {
    static std::vector<uint8_t> rgb(SCREEN_W * SCREEN_H_MAX * 3);
    render_frame(machine(), rgb.data(), clock_now_us());
    auto px = [&](int n) {
        const uint8_t* p = &rgb[((size_t)(32 * n + 25) * SCREEN_W + 314) * 3];
        return p[0] << 16 | p[1] << 8 | p[2];
    };
    int lit = 0;
    for (int n = 1; n <= 10; n++) {
        int c = px(n), others = 0;
        for (int o = 1; o <= 10; o++) others += o != n && px(o) == c;
        if (others == 0) {
            if (lit) return -1;
            lit = n;
        }
    }
    return lit;
}

void BM_pelmo_startup(benchmark::State& st) {
    Session s;
    if (!s.up()) { st.SkipWithError(s.error.c_str()); return; }
    std::string pelmo = s.drive.root + "/MENU/PELMO.EXE";
    struct rusage ru0;
    getrusage(RUSAGE_CHILDREN, &ru0);
    double cpu = ru0.ru_utime.tv_sec + ru0.ru_utime.tv_usec / 1e6 + ru0.ru_stime.tv_sec + ru0.ru_stime.tv_usec / 1e6;
    for (auto _ : st) {
        uint32_t p = machine().input.empty_polls.load();
        double t0 = now_s();
        pid_t pid = s.spawn(pelmo, "C:\\MENU\\PELMO.EXE", "");
        if (!wait_poll(p, pid, 10)) { st.SkipWithError("PELMO did not settle"); return; }
        st.SetIterationTime(now_s() - t0);
        st.PauseTiming();
        if (highlighted_box() != 1) { st.SkipWithError("the main page is not on the screen"); kill(pid, SIGKILL); return; }
        if (!quit_menu(pid)) { st.SkipWithError("PELMO did not quit"); kill(pid, SIGKILL); return; }
        st.ResumeTiming();
    }
    // getrusage of the children: PELMO's whole CPU time (start-up and quit).
    struct rusage ru;
    getrusage(RUSAGE_CHILDREN, &ru);
    cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6 - cpu;
    st.counters["pelmo_cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_pelmo_startup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The terminal front end's part of the first screen: PELMO's main screen,
// as it stands once it has settled, composed as terminal cells (80 x 25,
// the finest blocks: sextants; and quadrants) and written whole, as the
// terminal gets it at the start: by a new front end (its buffers made on
// the way), and by one that has composed before (as the terminal's first
// look at the start leaves it: the second argument 1).
void BM_tty_first_screen(benchmark::State& st) {
    Session s;
    if (!s.up()) { st.SkipWithError(s.error.c_str()); return; }
    uint32_t p = machine().input.empty_polls.load();
    pid_t pid = s.spawn(s.drive.root + "/MENU/PELMO.EXE", "C:\\MENU\\PELMO.EXE", "");
    if (!wait_poll(p, pid, 10)) { st.SkipWithError("PELMO did not settle"); return; }
    kill(pid, SIGSTOP);  // the screen as it stands (its clock would run on, the saver come)
    TermCaps caps;
    caps.colours = 256;
    caps.codeset = "UTF-8";
    const bool warm = st.range(1) != 0;
    TtyPicture kept(caps, 0, (int)st.range(0));
    kept.layout(80, 25, 25);
    if (warm) {
        std::vector<TCell> first;
        kept.compose(machine(), clock_now_us(), first);
    }
    size_t bytes = 0;
    for (auto _ : st) {
        std::unique_ptr<TtyPicture> fresh;
        if (!warm) {
            fresh.reset(new TtyPicture(caps, 0, (int)st.range(0)));
            fresh->layout(80, 25, 25);
        }
        TtyPicture& pic = warm ? kept : *fresh;
        std::vector<TCell> cells;  // (no cells yet: all composed)
        pic.compose(machine(), clock_now_us(), cells);
        ScreenWriter w(256);
        std::string out;
        w.write(cells, 80, 25, out);
        bytes += out.size();
    }
    st.counters["bytes"] = benchmark::Counter((double)bytes, benchmark::Counter::kAvgIterations);
    kill(pid, SIGCONT);
    if (!quit_menu(pid)) kill(pid, SIGKILL);
}
BENCHMARK(BM_tty_first_screen)
    ->Args({BLOCKS_SEXTANT, 0})
    ->Args({BLOCKS_QUADRANT, 0})
    ->Args({BLOCKS_SEXTANT, 1})
    ->Unit(benchmark::kMillisecond);

// For comparison: the cost of any DOS program of the machine, start to end
// (MOVBAT.EXE does nothing): exec, attach to the machine file, the DOS
// process start, the exit.
void BM_program_start(benchmark::State& st) {
    Session s;
    if (!s.up()) { st.SkipWithError(s.error.c_str()); return; }
    std::string exe = dos_dir() + "/MOVBAT.EXE";
    for (auto _ : st) {
        double t0 = now_s();
        pid_t pid = s.spawn(exe, "Z:\\MOVBAT.EXE", "");
        waitpid(pid, nullptr, 0);
        st.SetIterationTime(now_s() - t0);
    }
}
BENCHMARK(BM_program_start)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The pid of the program now running, when it is PELMO.
bool running_pelmo(pid_t* pid) {
    pid_t r = machine().session.running_pid.load();
    if (r <= 0) return false;
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/%d/exe", (int)r);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    const char* b = strrchr(target, '/');
    if (!b || strcmp(b + 1, "PELMO.EXE") != 0) return false;
    *pid = r;
    return true;
}

// Waits for a PELMO other than `old` to run and settle.
bool wait_new_menu(pid_t old, pid_t command, double limit_s) {
    double end = now_s() + limit_s;
    pid_t p = 0;
    for (int n = 0; !running_pelmo(&p) || p == old; n++) {
        nap();
        if (n % 64 == 63 && (waitpid(command, nullptr, WNOHANG) == command || now_s() > end)) return false;
    }
    // The new menu's start-up takes milliseconds: its first empty poll
    // comes after this read.
    return wait_poll(machine().input.empty_polls.load(), command, end - now_s());
}

void BM_menu_cycle(benchmark::State& st) {
    Session s;
    if (!s.up()) { st.SkipWithError(s.error.c_str()); return; }
    pid_t command = s.spawn(dos_dir() + "/COMMAND.COM", "Z:\\COMMAND.COM", "/C C:\\MENU.BAT");
    if (!wait_new_menu(0, command, 10)) { st.SkipWithError("the menu did not come up"); return; }
    // Item 3 highlighted: the cycle must bring it back.
    uint32_t p = machine().input.empty_polls.load();
    press(key_of('3'));
    wait_poll(p, command, 5);
    for (auto _ : st) {
        pid_t menu = 0;
        running_pelmo(&menu);
        p = machine().input.empty_polls.load();
        press(KEY_RETURN);  // item 3's submenu
        if (!wait_poll(p, command, 5)) { st.SkipWithError("no submenu"); break; }
        double t0 = now_s();
        press(KEY_RETURN);  // its first entry: `true`
        if (!wait_new_menu(menu, command, 10)) { st.SkipWithError("the menu did not come back"); break; }
        st.SetIterationTime(now_s() - t0);
        st.PauseTiming();
        if (highlighted_box() != 3) { st.SkipWithError("item 3 is not highlighted after the cycle"); break; }
        st.ResumeTiming();
    }
    pid_t menu = 0;
    if (running_pelmo(&menu)) {
        uint32_t q = machine().input.empty_polls.load();
        press(KEY_ESC);
        if (wait_poll(q, command, 5)) press(key_of('Y'));
    }
    double end = now_s() + 5;
    while (waitpid(command, nullptr, WNOHANG) != command) {
        if (now_s() > end) {
            kill(command, SIGKILL);
            waitpid(command, nullptr, 0);
            break;
        }
    }
}
BENCHMARK(BM_menu_cycle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
