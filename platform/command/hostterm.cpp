// Host programs on an emulated terminal drawn onto the text screen.
#include "command/hostterm.h"
#include "command/hostrun.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <unordered_map>

#include <vterm.h>

#include "bios/keyboard.h"
#include "dos/codeset.h"
#include "dos/dos.h"
#include "machine/graphic_chars.h"
#include "machine/machine.h"
#include "platform/hw.h"

namespace pc98 {
namespace {

constexpr int COLS = 80;
constexpr uint8_t ATTR_SHOWN = 0x01, ATTR_BLINK = 0x02, ATTR_REVERSE = 0x04, ATTR_UNDERLINE = 0x08;
constexpr uint8_t WHITE = 7;
const char HINT[] = " STOP (the Pause key): end the program ";

// ---- characters -------------------------------------------------------------------
// Shift-JIS of one Unicode character ("" when it has none).
std::string sjis_of(uint32_t ch) {
    static std::unordered_map<uint32_t, std::string> cache;
    auto it = cache.find(ch);
    if (it != cache.end()) return it->second;
    const char in[4] = {(char)ch, (char)(ch >> 8), (char)(ch >> 16), (char)(ch >> 24)};
    std::string out;
    if (!codeset_convert("CP932", "UTF-32LE", std::string(in, 4), out)) out.clear();
    return cache[ch] = out;
}

// One-cell graphic characters: the ANK codes 81h-9Fh, then the half-width
// line-drawing row.
bool graphic_glyph(uint32_t ch, VramGlyph& g) {
    for (int i = 1; i < 32; i++)
        if (ANK_GRAPHIC_UNICODE[i] == ch) { g = {{(uint16_t)(0x80 + i), 0}, 1}; return true; }
    for (int i = 0; i < HALF_GRAPHIC_COUNT; i++)
        if (HALF_GRAPHIC_UNICODE[i] == ch) {
            g = {{(uint16_t)((HALF_GRAPHIC_ROW - 0x20) | (0x21 + i) << 8), 0}, 1};
            return true;
        }
    return false;
}

// The Unicode text of a text VRAM cell (for the emulator's first screen);
// `skip` is set for the right half of a full-width character.
std::string cell_text(uint16_t code, bool& skip) {
    skip = false;
    uint8_t lo = (uint8_t)code, hi = (uint8_t)(code >> 8);
    if (hi == 0) {
        if (lo >= 0x20 && lo < 0x7F) return std::string(1, (char)lo);
        if (uint16_t u = ank_graphic_unicode(lo)) {
            char b[4];
            if (u < 0x800) return {(char)(0xC0 | u >> 6), (char)(0x80 | (u & 0x3F))};
            b[0] = (char)(0xE0 | u >> 12), b[1] = (char)(0x80 | ((u >> 6) & 0x3F)), b[2] = (char)(0x80 | (u & 0x3F));
            return std::string(b, 3);
        }
        if (lo >= 0xA1 && lo <= 0xDF) return sjis_to_utf8(std::string(1, (char)lo));
        return " ";
    }
    if (hi & 0x80) { skip = (lo >= 0x01 && lo < 0x09) || lo >= 0x0C; return skip ? "" : " "; }
    uint8_t s1, s2;
    jis_to_sjis((uint8_t)(lo + 0x20), hi, s1, s2);
    std::string u = sjis_to_utf8(std::string{(char)s1, (char)s2});
    return u.empty() || u == "?" ? " " : u;
}

}  // namespace

VramGlyph vram_glyph_for(uint32_t ch, int width) {
    VramGlyph g = {{0x20, 0x20}, width > 1 ? 2 : 1};
    if (ch == 0 || ch < 0x20 || ch == 0x7F) return g;
    if (ch < 0x7F) { g.code[0] = (uint16_t)ch; return g; }
    if (width <= 1 && graphic_glyph(ch, g)) return g;
    std::string s = sjis_of(ch);
    if (s.size() == 1) {                       // half-width katakana
        g.code[0] = (uint8_t)s[0];
        return g;
    }
    if (s.size() != 2) { g.code[0] = '?'; return g; }
    uint8_t j1, j2;
    sjis_to_jis((uint8_t)s[0], (uint8_t)s[1], j1, j2);
    uint16_t lo = (uint8_t)(j1 - 0x20);
    if (j1 >= 0x29 && j1 <= 0x2B) {           // the half-width rows: one cell
        g.code[0] = (uint16_t)(lo | j2 << 8);
        return g;
    }
    if (width < 2) {                           // full-width here, one cell there
        if (graphic_glyph(ch, g)) return g;
        g.code[0] = '?';
        return g;
    }
    g.code[0] = (uint16_t)(lo | j2 << 8);
    g.code[1] = (uint16_t)(lo | (j2 | 0x80) << 8);
    return g;
}

namespace {

// ---- colours --------------------------------------------------------------------
// PC-9801 text colours: bit 0 blue, bit 1 red, bit 2 green.
uint8_t pc98_colour(const VTermScreen* screen, VTermColor c) {
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) {
        static const uint8_t ansi[8] = {0, 2, 4, 6, 1, 3, 5, 7};  // black red green yellow blue magenta cyan white
        return ansi[c.indexed.idx & 7];
    }
    vterm_screen_convert_color_to_rgb(screen, &c);
    return (uint8_t)((c.rgb.blue >= 0x80 ? 1 : 0) | (c.rgb.red >= 0x80 ? 2 : 0) | (c.rgb.green >= 0x80 ? 4 : 0));
}

uint8_t cell_attr(const VTermScreen* screen, const VTermScreenCell& c) {
    uint8_t fg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? WHITE : pc98_colour(screen, c.fg);
    bool reverse = c.attrs.reverse;
    if (!VTERM_COLOR_IS_DEFAULT_BG(&c.bg)) {
        uint8_t bg = pc98_colour(screen, c.bg);
        if (bg != 0) { fg = bg; reverse = !reverse; }  // no background colours: the cell in reverse
    }
    uint8_t a = (uint8_t)(fg << 5 | ATTR_SHOWN);
    if (reverse) a |= ATTR_REVERSE;
    if (c.attrs.underline) a |= ATTR_UNDERLINE;
    if (c.attrs.blink) a |= ATTR_BLINK;
    return a;
}

// ---- the screen -------------------------------------------------------------------
struct Screen {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int rows = 24;
    int master = -1;
    bool dirty[32] = {};
    bool any_dirty = false;
    VTermPos cursor = {0, 0};
    bool cursor_visible = true;

    static int on_damage(VTermRect r, void* user) {
        Screen* s = (Screen*)user;
        for (int i = r.start_row; i < r.end_row && i < 32; i++) s->dirty[i] = true;
        s->any_dirty = true;
        return 1;
    }
    static int on_cursor(VTermPos pos, VTermPos, int visible, void* user) {
        Screen* s = (Screen*)user;
        s->cursor = pos;
        s->cursor_visible = visible;
        s->any_dirty = true;
        return 1;
    }
    static int on_bell(void*) {
        outp(0x37, 0x06);
        outp(0x37, 0x07);
        return 1;
    }
    static void on_output(const char* p, size_t n, void* user) {
        Screen* s = (Screen*)user;
        while (n > 0 && s->master >= 0) {
            ssize_t w = write(s->master, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;
            p += w;
            n -= (size_t)w;
        }
    }

    bool open(int r) {
        rows = r;
        vt = vterm_new(rows, COLS);
        if (!vt) return false;
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(vt, on_output, this);
        screen = vterm_obtain_screen(vt);
        static VTermScreenCallbacks cb = {};
        cb.damage = on_damage;
        cb.movecursor = on_cursor;
        cb.bell = on_bell;
        vterm_screen_set_callbacks(screen, &cb, this);
        vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_ROW);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
        return true;
    }
    ~Screen() {
        if (vt) vterm_free(vt);
    }

    void feed(const char* p, size_t n) { vterm_input_write(vt, p, n); }

    // The console's text as the emulator's first screen: the rows up to the
    // cursor's, so that the program's output goes on where the console was.
    void seed(int con_row, int con_col) {
        int first = con_row >= rows ? con_row - rows + 1 : 0;
        std::string t = "\x1b[H";
        for (int r = first; r <= con_row; r++) {
            if (r > first) t += "\r\n";
            for (int c = 0; c < COLS; c++) {
                bool skip;
                std::string ch = cell_text(peekw(0xA000, (uint16_t)(r * 160 + c * 2)), skip);
                if (!skip) t += ch;
            }
        }
        t += "\x1b[" + std::to_string(con_row - first + 1) + ";" + std::to_string(con_col + 1) + "H";
        feed(t.data(), t.size());
        vterm_screen_flush_damage(screen);
    }

    void draw_row(int r) {
        for (int c = 0; c < COLS;) {
            VTermScreenCell cell;
            if (!vterm_screen_get_cell(screen, VTermPos{r, c}, &cell)) break;
            int w = cell.width > 1 && c + 1 < COLS ? 2 : 1;
            VramGlyph g = vram_glyph_for(cell.chars[0], w);
            uint8_t a = cell_attr(screen, cell);
            for (int k = 0; k < w; k++) {
                uint16_t off = (uint16_t)(r * 160 + (c + k) * 2);
                pokew(0xA000, off, k < g.cells ? g.code[k] : 0x20);
                pokew(0xA200, off, a);
            }
            c += w;
        }
    }

    void draw() {
        vterm_screen_flush_damage(screen);
        if (!any_dirty) return;
        for (int r = 0; r < rows; r++)
            if (dirty[r]) { draw_row(r); dirty[r] = false; }
        any_dirty = false;
        Video& v = machine().video;
        v.cursor_offset = (uint16_t)(cursor.row * 160 + cursor.col * 2);
        v.cursor_shown = cursor_visible;
        v.frame++;
    }
};

void draw_hint(int row) {
    for (int c = 0; c < COLS; c++) {
        uint16_t off = (uint16_t)(row * 160 + c * 2);
        uint8_t ch = c < (int)sizeof HINT - 1 ? (uint8_t)HINT[c] : ' ';
        pokew(0xA000, off, ch);
        pokew(0xA200, off, c < (int)sizeof HINT - 1 ? (uint8_t)(WHITE << 5 | ATTR_SHOWN | ATTR_REVERSE)
                                                      : (uint8_t)(WHITE << 5 | ATTR_SHOWN));
    }
    machine().video.frame++;
}

// ---- the program -----------------------------------------------------------------
[[noreturn]] void exec_on_slave(const std::vector<std::string>& argv, const std::string& cwd, const HostIo& io,
                                int slave, int rows, pid_t parent) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(io.in >= 0 ? io.in : slave, 0);
    dup2(io.out >= 0 ? io.out : slave, 1);
    dup2(slave, 2);
    setenv("TERM", "xterm", 1);
    setenv("COLUMNS", "80", 1);
    setenv("LINES", std::to_string(rows).c_str(), 1);
    host_child_exec(argv, cwd, parent);
}

// Whether the program in the terminal's foreground waits for input: blocked
// in a read, poll or select (its system call, from /proc), or waiting for a
// child that does. A program that sleeps or computes is busy, not waiting for
// keys. Where /proc cannot tell, a quiet program counts as waiting.
#if defined(__x86_64__)
const long INPUT_CALLS[] = {0, 7, 23, 232, 270, 271, 281};  // read (first) poll select epoll_wait pselect6 ppoll epoll_pwait
const long CHILD_WAITS[] = {61, 247};                        // wait4 waitid
#elif defined(__aarch64__)
const long INPUT_CALLS[] = {63, 72, 73, 22};                 // read (first) pselect6 ppoll epoll_pwait
const long CHILD_WAITS[] = {260, 95};                        // wait4 waitid
#else
const long INPUT_CALLS[] = {-2};
const long CHILD_WAITS[] = {-2};
#endif

// 1 waits for input, 0 busy, -1 cannot tell. A read counts only when it
// reads the terminal (a shell reading its script file is busy).
int process_waits(pid_t pid, int depth, const std::string& tty) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/syscall", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    long nr = -1;
    unsigned long fd = 0;
    int got = fscanf(f, "%ld %lx", &nr, &fd);
    fclose(f);
    if (got < 1) return 0;                                  // "running"
    if (nr == INPUT_CALLS[0]) {
        if (got < 2) return 0;
        char link[64], target[256];
        snprintf(link, sizeof link, "/proc/%d/fd/%lu", (int)pid, fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n < 0) return -1;
        return std::string(target, (size_t)n) == tty ? 1 : 0;
    }
    for (long c : INPUT_CALLS)
        if (nr == c) return 1;
    bool waits_child = false;
    for (long c : CHILD_WAITS) waits_child |= nr == c;
    if (!waits_child || depth > 8) return 0;
    snprintf(path, sizeof path, "/proc/%d/task/%d/children", (int)pid, (int)pid);
    f = fopen(path, "r");
    if (!f) return -1;
    int child, result = 0;
    while (fscanf(f, "%d", &child) == 1) {
        int r = process_waits(child, depth + 1, tty);
        if (r != 0) { result = r; break; }
    }
    fclose(f);
    return result;
}

bool waits_for_input(int master, const std::string& tty) {
    // Without /proc's system calls nothing can be told: quiet is waiting.
    static const bool proc_tells = access("/proc/self/syscall", R_OK) == 0;
    if (!proc_tells) return true;
    pid_t pg = tcgetpgrp(master);
    if (pg <= 0) return false;
    // A process that went away while it was looked at was busy.
    return process_waits(pg, 0, tty) == 1;
}

double mono_s() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// Ends the program on STOP: hang-up first (what closing a terminal does),
// then TERM, then KILL, a second apart.
struct Ender {
    pid_t pid;
    double asked = 0;
    int step = 0;
    void ask() {
        if (step) return;
        kill(-pid, SIGHUP);
        kill(-pid, SIGCONT);
        asked = mono_s();
        step = 1;
    }
    void tick() {
        if (!step || mono_s() - asked < 1.0 * step) return;
        kill(-pid, step == 1 ? SIGTERM : SIGKILL);
        step++;
    }
};

}  // namespace

bool host_key_type(VTerm* vt, uint16_t keycode, uint8_t shift) {
    uint8_t scan = (uint8_t)(keycode >> 8), ch = (uint8_t)keycode;
    int mod = VTERM_MOD_NONE;
    if (shift & SHIFT_SHIFT) mod |= VTERM_MOD_SHIFT;
    if (shift & SHIFT_CTRL) mod |= VTERM_MOD_CTRL;
    if (shift & SHIFT_GRPH) mod |= VTERM_MOD_ALT;
    VTermModifier m = (VTermModifier)mod;
    VTermKey key = VTERM_KEY_NONE;
    switch (scan) {
    case 0x00: key = VTERM_KEY_ESCAPE; break;
    case 0x0E: key = VTERM_KEY_BACKSPACE; break;
    case 0x0F: key = VTERM_KEY_TAB; break;
    case 0x1C: key = VTERM_KEY_ENTER; break;
    case 0x36: key = VTERM_KEY_PAGEDOWN; break;   // ROLL UP: the page moves up, the next one shows
    case 0x37: key = VTERM_KEY_PAGEUP; break;     // ROLL DOWN
    case 0x38: key = VTERM_KEY_INS; break;
    case 0x39: key = VTERM_KEY_DEL; break;
    case 0x3A: key = VTERM_KEY_UP; break;
    case 0x3B: key = VTERM_KEY_LEFT; break;
    case 0x3C: key = VTERM_KEY_RIGHT; break;
    case 0x3D: key = VTERM_KEY_DOWN; break;
    case 0x3E: key = VTERM_KEY_HOME; break;       // HOME/CLR
    case 0x3F: key = VTERM_KEY_END; break;        // HELP sits where End is
    default: break;
    }
    if (scan == 0x00 && ch != 0x1B) key = VTERM_KEY_NONE;
    // f.1-f.10, and with SHIFT and CTRL (their own scan codes)
    if (scan >= 0x62 && scan <= 0x6B) key = (VTermKey)VTERM_KEY_FUNCTION(scan - 0x61);
    if (scan >= 0x82 && scan <= 0x8B) { key = (VTermKey)VTERM_KEY_FUNCTION(scan - 0x81); m = (VTermModifier)(m | VTERM_MOD_SHIFT); }
    if (scan >= 0x92 && scan <= 0x9B) { key = (VTermKey)VTERM_KEY_FUNCTION(scan - 0x91); m = (VTermModifier)(m | VTERM_MOD_CTRL); }
    if (key != VTERM_KEY_NONE) {
        // The control characters of these keys are what the key sends; CTRL
        // on them is already in the character.
        if (key == VTERM_KEY_ENTER || key == VTERM_KEY_TAB || key == VTERM_KEY_BACKSPACE || key == VTERM_KEY_ESCAPE)
            m = (VTermModifier)(m & ~VTERM_MOD_CTRL);
        vterm_keyboard_key(vt, key, m);
        return true;
    }
    if (ch == 0) return false;                    // STOP, COPY, XFER, shift keys...
    if (ch < 0x20 || ch == 0x7F) {                // CTRL with a letter: the control character itself
        vterm_keyboard_unichar(vt, ch, VTERM_MOD_NONE);
        return true;
    }
    uint32_t u = ch;
    if (ch >= 0xA1 && ch <= 0xDF) u = 0xFF61 + (ch - 0xA1);  // half-width katakana
    else if (ch >= 0x80) return false;
    vterm_keyboard_unichar(vt, u, (VTermModifier)(m & ~(VTERM_MOD_SHIFT | VTERM_MOD_CTRL)));
    return true;
}

int run_on_emulated_terminal(const std::vector<std::string>& argv, const std::string& cwd, const HostIo& io) {
    Machine& mach = machine();
    int text_rows = mach.video.rows >= 20 ? mach.video.rows : 25;
    int rows = text_rows - 1;                     // the last row tells how to end the program
    Screen s;
    if (!s.open(rows)) return -1;
    struct winsize ws = {};
    ws.ws_row = (unsigned short)rows;
    ws.ws_col = COLS;
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return -1;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    s.master = master;
    const char* pts = ptsname(master);
    std::string tty_name = pts ? pts : "";

    // What the last row held comes back afterwards.
    uint16_t saved_chars[COLS], saved_attrs[COLS];
    for (int c = 0; c < COLS; c++) {
        saved_chars[c] = peekw(0xA000, (uint16_t)(rows * 160 + c * 2));
        saved_attrs[c] = peekw(0xA200, (uint16_t)(rows * 160 + c * 2));
    }
    int con_row, con_col;
    dos_console_cursor(con_row, con_col);
    if (con_row >= text_rows) con_row = text_rows - 1;
    s.seed(con_row, con_col);

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) exec_on_slave(argv, cwd, io, slave, rows, parent);
    close(slave);
    if (pid < 0) { close(master); return -1; }
    mach.session.running_pid.store(pid);
    mach.session.program_starts++;

    draw_hint(rows);
    s.draw();
    Ender ender{pid};
    char buf[8192];
    int st = 0;
    bool ended = false;
    double quiet_since = mono_s();
    for (;;) {
        struct pollfd fd = {master, POLLIN, 0};
        int r = poll(&fd, 1, ended ? 0 : 15);
        bool got = false;
        if (r > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                s.feed(buf, (size_t)n);
                got = true;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (ended || n == 0 || errno == EIO) {
                if (ended) break;                 // every writer of the pseudo-terminal has closed it
            }
        }
        s.draw();
        uint16_t key;
        bool typed = false;
        while (kbd_buffer_get(&key, true)) {
            typed = true;
            if ((key >> 8) == HOST_END_SCAN) ender.ask();
            else host_key_type(s.vt, key, kbd_shift_get());
        }
        ender.tick();
        // A program waiting for its input counts as a program polling an
        // empty keyboard (a script's `wait idle` sees it).
        if (got || typed) quiet_since = mono_s();
        else if (mono_s() - quiet_since > 0.03 && waits_for_input(master, tty_name)) mach.input.empty_polls.fetch_add(1);
        if (!ended && waitpid(pid, &st, WNOHANG) == pid) ended = true;
        if (ended && !got) break;                 // drained; what it left running keeps its own
    }
    close(master);
    if (!ended)
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    mach.session.running_pid.store(0);

    s.draw();
    for (int c = 0; c < COLS; c++) {
        pokew(0xA000, (uint16_t)(rows * 160 + c * 2), saved_chars[c]);
        pokew(0xA200, (uint16_t)(rows * 160 + c * 2), saved_attrs[c]);
    }
    // The console goes on below the program's last line of text.
    VTermPos cur = s.cursor;
    dos_console_place(cur.row, cur.col);
    return st;
}

}  // namespace pc98
