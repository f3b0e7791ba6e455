// The terminal front end: the machine's screen in a terminal, keys and mouse
// from the terminal into the machine.
//
// The text layer is written as UTF-8 characters in the text colours; where
// no character stands, the graphics show as 24-bit colours, two pixel rows
// per cell with the upper half block (fg = upper half, bg = lower half).
// A shadow of what the terminal shows keeps the output to the cells that
// changed. Keys come from the terminal's escape sequences, or from the kitty
// keyboard protocol when the terminal answers its query (then modifier keys
// pressed alone keep the shift byte current). The mouse comes by SGR 1006
// reports.
//
// Keys: F1-F10 f.1-f.10 (with SHIFT/CTRL the SHIFT/CTRL codes), F11 and End
// HELP, F12 toggles the kana lock, Home HOME/CLR, PgUp ROLL UP, PgDn ROLL
// DOWN, Insert INS, Delete DEL, the cursor keys, ESC, Tab, Enter, Backspace.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "display/frontend.h"
#include "bios/keyboard.h"
#include "machine/font.h"

namespace pc98 {

namespace {

// ---- terminal state and signals ------------------------------------------------

const char ENTER_SEQ[] =
    "\x1b[?1049h\x1b[?25l\x1b[?7l"          // alternate screen, cursor off, no auto-wrap
    "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h"  // mouse: buttons, motion, SGR reports
    "\x1b[0m\x1b[2J";
const char KITTY_QUERY[] = "\x1b[?u\x1b[c";   // kitty flags query, then primary attributes
const char KITTY_PUSH[] = "\x1b[>31u";         // disambiguate, events, alternates, all keys, text
const char KITTY_POP[] = "\x1b[<u";
const char LEAVE_SEQ[] =
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"
    "\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l";

volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_winch = 0;
// For the fatal-signal handler: what it must undo.
volatile sig_atomic_t g_active = 0;   // raw mode and alternate screen on
volatile sig_atomic_t g_kitty = 0;
int g_fd = -1;
struct termios g_saved;

void write_all_raw(int fd, const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= (size_t)w;
    }
}

void restore_terminal_now() {  // async-signal-safe
    if (!g_active) return;
    if (g_kitty) write_all_raw(g_fd, KITTY_POP, sizeof KITTY_POP - 1);
    write_all_raw(g_fd, LEAVE_SEQ, sizeof LEAVE_SEQ - 1);
    tcsetattr(g_fd, TCSAFLUSH, &g_saved);
    g_active = 0;
}

volatile sig_atomic_t g_handed_over = 0;  // a host program has the terminal
volatile sig_atomic_t g_continued = 0;

void on_stop_signal(int sig) {
    // Ctrl-C and Ctrl-\ typed for a host program are the program's.
    if (g_handed_over && (sig == SIGINT || sig == SIGQUIT)) return;
    g_stop_signal = sig;
}
void on_winch(int) { g_winch = 1; }
void on_cont(int) { g_continued = 1; }
void on_fatal_signal(int sig) {
    restore_terminal_now();
    signal(sig, SIG_DFL);
    raise(sig);
}

const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct SignalScope {
    struct sigaction old_stop[4], old_fatal[5], old_winch, old_cont;
    SignalScope() {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = on_stop_signal;
        for (int i = 0; i < 4; i++) sigaction(STOP_SIGNALS[i], &sa, &old_stop[i]);
        sa.sa_handler = on_fatal_signal;
        sa.sa_flags = SA_RESETHAND;
        for (int i = 0; i < 5; i++) sigaction(FATAL_SIGNALS[i], &sa, &old_fatal[i]);
        sa.sa_handler = on_winch;
        sa.sa_flags = 0;
        sigaction(SIGWINCH, &sa, &old_winch);
        sa.sa_handler = on_cont;
        sigaction(SIGCONT, &sa, &old_cont);
    }
    ~SignalScope() {
        for (int i = 0; i < 4; i++) sigaction(STOP_SIGNALS[i], &old_stop[i], nullptr);
        for (int i = 0; i < 5; i++) sigaction(FATAL_SIGNALS[i], &old_fatal[i], nullptr);
        sigaction(SIGWINCH, &old_winch, nullptr);
        sigaction(SIGCONT, &old_cont, nullptr);
    }
};

int64_t mono_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

// CJK locales show the box-drawing characters (East Asian ambiguous width)
// two cells wide.
bool cjk_locale() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* n : names) {
        const char* v = getenv(n);
        if (v && *v) return !strncmp(v, "ja", 2) || !strncmp(v, "zh", 2) || !strncmp(v, "ko", 2);
    }
    return false;
}

// ---- what one terminal cell shows ------------------------------------------------

enum : uint8_t { CELL_UNDERLINE = 1, CELL_WIDE = 2, CELL_RIGHT = 4, CELL_UNSURE = 8 };

struct TCell {
    char ch[12] = {' ', 0};
    uint8_t len = 1;
    uint8_t flags = 0;
    uint32_t fg = 0, bg = 0;
    bool operator==(const TCell& o) const {
        return len == o.len && flags == o.flags && fg == o.fg && bg == o.bg && !memcmp(ch, o.ch, len);
    }
    void set(const char* s, size_t n) {
        if (n > sizeof ch) n = sizeof ch;
        memcpy(ch, s, n);
        len = (uint8_t)n;
    }
};

// The colour a graphic colour number shows in, as 0xRRGGBB.
uint32_t glyph_rgb(const Video& v, uint8_t c) {
    if (v.mode16) {
        const uint8_t* p = v.palette[c & 15];
        return (uint32_t)((p[0] & 15) * 17) << 16 | (uint32_t)((p[1] & 15) * 17) << 8 | (uint32_t)((p[2] & 15) * 17);
    }
    return (c & 2 ? 0xFF0000u : 0) | (c & 4 ? 0x00FF00u : 0) | (c & 1 ? 0x0000FFu : 0);
}

uint32_t average(const uint8_t* rgb, int x0, int y0, int w, int h) {
    if (h <= 0) return 0;
    unsigned r = 0, g = 0, b = 0;
    for (int y = y0; y < y0 + h; y++) {
        const uint8_t* p = rgb + ((size_t)y * SCREEN_W + x0) * 3;
        for (int x = 0; x < w; x++, p += 3) r += p[0], g += p[1], b += p[2];
    }
    unsigned n = (unsigned)(w * h);
    return (r / n) << 16 | (g / n) << 8 | (b / n);
}

bool glyph_empty(const uint8_t* rows, int stride) {
    for (int i = 0; i < 16; i++)
        if (rows[i * stride]) return false;
    return true;
}

// One-cell stand-ins for the graphic characters in frames mode 1.
char ascii_frame(uint8_t code) {
    switch (code) {
    case 0x95: case 0x94: return '-';
    case 0x96: case 0x97: return '|';
    case 0x8F: case 0x90: case 0x91: case 0x92: case 0x93:
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F: return '+';
    default: return code < 0x8F ? '#' : '?';
    }
}

// Code points that every terminal shows two cells wide.
bool surely_wide(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
           (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF01 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6);
}

uint32_t first_cp(const std::string& s) {
    const unsigned char* p = (const unsigned char*)s.data();
    if (s.empty()) return 0;
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xE0) == 0xC0 && s.size() >= 2) return (uint32_t)(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    if ((p[0] & 0xF0) == 0xE0 && s.size() >= 3)
        return (uint32_t)(p[0] & 0x0F) << 12 | (uint32_t)(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    if (s.size() >= 4)
        return (uint32_t)(p[0] & 0x07) << 18 | (uint32_t)(p[1] & 0x3F) << 12 | (uint32_t)(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    return 0;
}

// ---- the front end -------------------------------------------------------------------

class Tty {
public:
    Tty(const FrontOptions& opt) {
        frames_ascii_ = opt.frames < 0 ? cjk_locale() : opt.frames == 1;
    }
    ~Tty() {
        if (active_) leave();
        if (own_fd_) close(fd_);
    }

    bool open_terminal(int in_fd, int out_fd, std::string& err) {
        if (in_fd >= 0) {
            fd_ = in_fd;
            out_fd_ = out_fd;
        } else if (isatty(0) && isatty(1)) {
            fd_ = 0;
            out_fd_ = 1;
        } else {
            fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0) {
                err = "no terminal to show the screen in";
                return false;
            }
            out_fd_ = fd_;
            own_fd_ = true;
        }
        if (tcgetattr(fd_, &saved_) != 0) {
            err = "cannot read the terminal settings";
            return false;
        }
        return true;
    }

    int run(const std::function<bool()>& should_stop) {
        Machine& m = machine();
        enter();
        int64_t next_frame = mono_us();
        int result = 0;
        while (true) {
            if (should_stop()) break;
            if (g_stop_signal || hung_up_) {
                result = 1;
                break;
            }
            uint32_t h = m.session.handoff.load();
            if (h != m.session.handoff_ack.load()) {
                if (h & 1) {
                    if (active_) leave();
                    g_handed_over = 1;
                } else if (!active_) {
                    g_handed_over = 0;
                    enter();
                }
                m.session.handoff_ack.store(h);
            }
            if (g_continued) {  // stopped and continued: the shell may have reset the terminal
                g_continued = 0;
                if (active_) {
                    leave();
                    enter();
                }
            }
            int64_t now = mono_us();
            int timeout_ms = (int)((next_frame - now + 999) / 1000);  // rounded up: no spinning
            if (timeout_ms < 0) timeout_ms = 0;
            if (!inbuf_.empty() && inbuf_[0] == 0x1b) timeout_ms = timeout_ms < 25 ? timeout_ms : 25;
            if (active_) {
                struct pollfd pfd = {fd_, POLLIN, 0};
                int r = poll(&pfd, 1, timeout_ms);
                if (r > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR))) read_input();
            } else {
                struct timespec ts = {0, (long)timeout_ms * 1000000};
                nanosleep(&ts, nullptr);
            }
            now = mono_us();
            if (active_) {
                parse_input(now);
                feed_keys(now);
            }
            if (now >= next_frame) {
                // "Active" means the picture really changed: a program that
                // rewrites the same pixels keeps the slower rate.
                if (active_ && update(m, now)) active_at_ = now;
                // 30 frames a second while things happen, 15 when all is still
                next_frame = now + (now - active_at_ < 2000000 ? 33000 : 66000);
            }
        }
        if (active_) leave();
        return result;
    }

private:
    // ---- terminal modes ----
    void enter() {
        struct termios raw = saved_;
        raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw.c_oflag &= ~OPOST;
        raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        g_fd = out_fd_;
        g_saved = saved_;
        tcsetattr(fd_, TCSAFLUSH, &raw);
        active_ = true;
        g_active = 1;
        out_ = ENTER_SEQ;
        if (kitty_) out_ += KITTY_PUSH;
        else out_ += KITTY_QUERY;
        flush();
        inbuf_.clear();
        invalidate();
    }

    void leave() {
        out_.clear();
        if (kitty_) out_ += KITTY_POP;
        out_ += LEAVE_SEQ;
        flush();
        tcsetattr(fd_, TCSAFLUSH, &saved_);
        active_ = false;
        g_active = 0;
        // keys held when the terminal went away are let go; keys not yet
        // taken in are dropped (the host program gets what is typed now)
        pending_.clear();
        held_ = held_left_ = held_right_ = pulse_ = 0;
        hold_until_ = 0;
        apply_shift();
    }

    void invalidate() {
        shadow_.clear();
        cur_row_ = cur_col_ = -1;
        sgr_valid_ = false;
        cursor_state_ = -1;
        cursor_shape_ = -1;
        cursor_visible_ = false;  // the enter sequence hides it
        size_known_ = false;
    }

    void flush() {
        size_t off = 0;
        while (off < out_.size()) {
            ssize_t w = write(out_fd_, out_.data() + off, out_.size() - off);
            if (w < 0 && errno == EINTR) {
                if (g_stop_signal) break;
                continue;
            }
            if (w < 0 && errno == EAGAIN) {
                struct pollfd pfd = {out_fd_, POLLOUT, 0};
                poll(&pfd, 1, 100);
                continue;
            }
            if (w <= 0) {
                hung_up_ = true;
                break;
            }
            off += (size_t)w;
        }
        out_.clear();
    }

    // ---- input ----
    void read_input() {
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) {
            active_at_ = mono_us();
            if (inbuf_.empty()) esc_since_ = active_at_;
            inbuf_.append(buf, (size_t)n);
            if (inbuf_.size() > 65536) inbuf_.erase(0, inbuf_.size() - 65536);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            hung_up_ = true;  // the terminal went away
        }
    }

    void parse_input(int64_t now) {
        size_t i = 0;
        while (i < inbuf_.size()) {
            size_t used = parse_one(i, now);
            if (used == 0) break;  // incomplete sequence: wait for more
            i += used;
        }
        inbuf_.erase(0, i);
        if (!inbuf_.empty()) {
            if (esc_since_ == 0) esc_since_ = now;
        } else {
            esc_since_ = 0;
        }
    }

    // Parses one event at offset i; returns the bytes used, 0 when more are needed.
    size_t parse_one(size_t i, int64_t now) {
        const std::string& s = inbuf_;
        unsigned char c = (unsigned char)s[i];
        if (c != 0x1b) return parse_char(i);
        bool stale = esc_since_ && now - esc_since_ > 30000;
        if (i + 1 >= s.size()) {
            if (!stale) return 0;
            named("ESC", 0);
            return 1;
        }
        unsigned char c1 = (unsigned char)s[i + 1];
        if (c1 == '[') {
            size_t j = i + 2;
            while (j < s.size() && (unsigned char)s[j] >= 0x20 && (unsigned char)s[j] < 0x40) j++;
            if (j >= s.size()) {
                if (!stale) return 0;
                named("ESC", 0);
                return 1;
            }
            unsigned char fin = (unsigned char)s[j];
            if (fin == '[' && j == i + 2) {  // Linux console F1-F5: ESC [ [ A..E
                if (j + 1 >= s.size()) return stale ? 3 : 0;
                unsigned char k = (unsigned char)s[j + 1];
                if (k >= 'A' && k <= 'E') fkey(k - 'A' + 1, 0);
                return 4;
            }
            csi(s.substr(i + 2, j - (i + 2)), (char)fin);
            return j - i + 1;
        }
        if (c1 == 'O') {
            if (i + 2 >= s.size()) {
                if (!stale) return 0;
                named("ESC", 0);
                return 1;
            }
            ss3((char)s[i + 2], 0);
            return 3;
        }
        // ESC followed by anything else: the ESC key, then the rest as typed.
        named("ESC", 0);
        return 1;
    }

    size_t parse_char(size_t i) {
        const std::string& s = inbuf_;
        unsigned char c = (unsigned char)s[i];
        if (c < 0x80) {
            ascii(c, 0);
            return 1;
        }
        // UTF-8: half-width katakana come as U+FF61-U+FF9F; others are not typed
        int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (i + len > s.size()) return esc_since_ && mono_us() - esc_since_ > 30000 ? s.size() - i : 0;
        uint32_t cp = first_cp(s.substr(i, len));
        if (cp >= 0xFF61 && cp <= 0xFF9F) char_key((uint8_t)(cp - 0xFF61 + 0xA1), 0, 1);
        return (size_t)len;
    }

    static std::vector<std::vector<int>> params(const std::string& p) {
        std::vector<std::vector<int>> out(1, std::vector<int>(1, -1));
        for (char ch : p) {
            if (ch >= '0' && ch <= '9') {
                int& v = out.back().back();
                v = (v < 0 ? 0 : v) * 10 + (ch - '0');
                if (v > 10000000) v = 10000000;
            } else if (ch == ';') {
                out.emplace_back(1, -1);
            } else if (ch == ':') {
                out.back().push_back(-1);
            }
        }
        return out;
    }
    static int pv(const std::vector<std::vector<int>>& p, size_t i, size_t j, int def) {
        if (i >= p.size() || j >= p[i].size() || p[i][j] < 0) return def;
        return p[i][j];
    }
    // xterm/kitty modifier parameter (1 + bits) to shift byte bits.
    static uint8_t mods_of(int m) {
        if (m < 1) return 0;
        m -= 1;
        uint8_t b = 0;
        if (m & 1) b |= SHIFT_SHIFT;
        if (m & 2) b |= SHIFT_GRPH;
        if (m & 4) b |= SHIFT_CTRL;
        if (m & 64) b |= SHIFT_CAPS;
        return b;
    }

    void csi(const std::string& body, char fin) {
        char prefix = 0;
        std::string p = body;
        if (!p.empty() && (p[0] == '<' || p[0] == '?' || p[0] == '>' || p[0] == '=')) {
            prefix = p[0];
            p.erase(0, 1);
        }
        auto pr = params(p);
        if (prefix == '<' && (fin == 'M' || fin == 'm')) {
            mouse(pv(pr, 0, 0, 0), pv(pr, 1, 0, 1), pv(pr, 2, 0, 1), fin == 'M');
            return;
        }
        if (prefix == '?' && fin == 'u') {  // the kitty protocol answered
            if (!kitty_) {
                kitty_ = true;
                g_kitty = 1;
                out_ += KITTY_PUSH;
                flush();
            }
            return;
        }
        if (prefix) return;  // device attributes and other reports
        int mod = pv(pr, 1, 0, 1);
        int ev = pv(pr, 1, 1, 1);
        uint8_t mods = mods_of(mod);
        switch (fin) {
        case 'A': key_event_named("UP", mods, ev); return;
        case 'B': key_event_named("DOWN", mods, ev); return;
        case 'C': key_event_named("RIGHT", mods, ev); return;
        case 'D': key_event_named("LEFT", mods, ev); return;
        case 'H': key_event_named("HOME", mods, ev); return;
        case 'F': key_event_named("HELP", mods, ev); return;
        case 'P': fkey(1, mods, ev); return;
        case 'Q': fkey(2, mods, ev); return;
        case 'R': fkey(3, mods, ev); return;
        case 'S': fkey(4, mods, ev); return;
        case 'Z': key_event_named("TAB", (uint8_t)(mods | SHIFT_SHIFT), ev); return;
        case '~': tilde(pv(pr, 0, 0, 0), mods, ev); return;
        case 'u': kitty_key(pr); return;
        default: return;
        }
    }

    void ss3(char k, uint8_t mods) {
        switch (k) {
        case 'A': named("UP", mods); break;
        case 'B': named("DOWN", mods); break;
        case 'C': named("RIGHT", mods); break;
        case 'D': named("LEFT", mods); break;
        case 'H': named("HOME", mods); break;
        case 'F': named("HELP", mods); break;
        case 'P': case 'Q': case 'R': case 'S': fkey(k - 'P' + 1, mods); break;
        case 'M': named("RETURN", mods); break;
        default: break;
        }
    }

    void tilde(int n, uint8_t mods, int ev) {
        switch (n) {
        case 1: case 7: key_event_named("HOME", mods, ev); break;
        case 2: key_event_named("INS", mods, ev); break;
        case 3: key_event_named("DEL", mods, ev); break;
        case 4: case 8: key_event_named("HELP", mods, ev); break;
        case 5: key_event_named("ROLLUP", mods, ev); break;
        case 6: key_event_named("ROLLDOWN", mods, ev); break;
        case 11: case 12: case 13: case 14: case 15: fkey(n - 10, mods, ev); break;
        case 17: case 18: case 19: case 20: case 21: fkey(n - 11, mods, ev); break;
        case 23: fkey(11, mods, ev); break;
        case 24: fkey(12, mods, ev); break;
        default: break;
        }
    }

    void fkey(int n, uint8_t mods, int ev = 1) {
        if (n == 11) {
            key_event_named("HELP", mods, ev);
            return;
        }
        if (n == 12) {
            if (ev == 1) {
                kana_ = !kana_;
                apply_shift();
            }
            return;
        }
        char name[8];
        snprintf(name, sizeof name, "%sF%d", (mods & SHIFT_CTRL) ? "C-" : (mods & SHIFT_SHIFT) ? "S-" : "", n);
        key_event_named(name, mods, ev);
    }

    // kitty: CSI code[:shifted[:base]] ; mods[:event] ; text u
    void kitty_key(const std::vector<std::vector<int>>& pr) {
        int code = pv(pr, 0, 0, 0);
        int shifted = pv(pr, 0, 1, 0);
        int mod = pv(pr, 1, 0, 1);
        int ev = pv(pr, 1, 1, 1);
        int text = pv(pr, 2, 0, 0);
        uint8_t mods = mods_of(mod);
        // modifier keys alone
        uint8_t bit = 0;
        switch (code) {
        case 57441: case 57447: bit = SHIFT_SHIFT; break;
        case 57442: case 57448: bit = SHIFT_CTRL; break;
        case 57443: case 57449: bit = SHIFT_GRPH; break;
        case 57358: caps_ = (mods & SHIFT_CAPS) != 0; apply_shift(); return;
        default: break;
        }
        if (bit) {
            int side = (code >= 57447) ? 1 : 0;
            uint8_t& h = side ? held_right_ : held_left_;
            if (ev == 3) h &= (uint8_t)~bit;
            else h |= bit;
            held_ = held_left_ | held_right_;
            apply_shift();
            return;
        }
        switch (code) {
        case 27: key_event_named("ESC", mods, ev); return;
        case 13: case 57414: key_event_named("RETURN", mods, ev); return;
        case 9: key_event_named("TAB", mods, ev); return;
        case 127: case 8: key_event_named("BS", mods, ev); return;
        case 57417: key_event_named("LEFT", mods, ev); return;
        case 57418: key_event_named("RIGHT", mods, ev); return;
        case 57419: key_event_named("UP", mods, ev); return;
        case 57420: key_event_named("DOWN", mods, ev); return;
        case 57421: key_event_named("ROLLUP", mods, ev); return;
        case 57422: key_event_named("ROLLDOWN", mods, ev); return;
        case 57423: key_event_named("HOME", mods, ev); return;
        case 57424: key_event_named("HELP", mods, ev); return;
        case 57425: key_event_named("INS", mods, ev); return;
        case 57426: key_event_named("DEL", mods, ev); return;
        default: break;
        }
        if (code >= 57399 && code <= 57416) {  // keypad digits and operators
            static const char kp[] = "0123456789./*-+\r=,";
            code = (unsigned char)kp[code - 57399];
            if (code == '\r') {
                key_event_named("RETURN", mods, ev);
                return;
            }
        }
        if (code >= 57344) return;  // other functional keys
        int ch = code;
        if (text > 0) ch = text;
        else if ((mods & SHIFT_SHIFT) && shifted > 0) ch = shifted;
        else if ((mods & SHIFT_SHIFT) && code >= 'a' && code <= 'z') ch = code - 32;
        if (ch >= 0xFF61 && ch <= 0xFF9F) ch = ch - 0xFF61 + 0xA1;
        else if (ch > 0x7E) return;
        char_key((uint8_t)ch, mods, ev);
    }

    void mouse(int b, int x, int y, bool press) {
        int rows = rows_ ? rows_ : 25;
        int lh = (SCREEN_H + rows / 2) / rows;
        int px = (x - 1) * 8 + 4, py = (y - 1) * lh + lh / 2;
        if (px > SCREEN_W - 1) px = SCREEN_W - 1;
        if (py > SCREEN_H - 1) py = SCREEN_H - 1;
        if (px < 0) px = 0;
        if (py < 0) py = 0;
        if (!(b & 64) && !(b & 32)) {  // a button changed (wheel events are ignored)
            uint8_t bit = (b & 3) == 0 ? 1 : (b & 3) == 2 ? 2 : 0;
            if (press) buttons_ |= bit;
            else buttons_ &= (uint8_t)~bit;
        }
        if (b & 64) return;
        mouse_set(px, py, buttons_);
    }

    // A control byte or ASCII character from the terminal (legacy input).
    void ascii(unsigned char c, uint8_t mods) {
        switch (c) {
        case 0x0D: case 0x0A: named("RETURN", mods); return;
        case 0x09: named("TAB", mods); return;
        case 0x7F: case 0x08: named("BS", mods); return;
        case 0x1B: named("ESC", mods); return;
        default: break;
        }
        if (c < 0x20) {  // CTRL with a letter (or @ [ \ ] ^ _)
            char_key(c, (uint8_t)(mods | SHIFT_CTRL), 1);
            return;
        }
        // characters typed with SHIFT on the PC-9801 keyboard
        if ((c >= 'A' && c <= 'Z') || strchr("!\"#$%&'()=`|~{+*}<>?_", c)) mods |= SHIFT_SHIFT;
        char_key(c, mods, 1);
    }

    void char_key(uint8_t ch, uint8_t mods, int ev) {
        if ((mods & SHIFT_CTRL) && ((ch >= 'a' && ch <= 'z') || (ch >= '@' && ch <= '_'))) ch &= 0x1F;
        if (kana_ && ch >= 0x20 && ch < 0x7F) {
            uint8_t k = kana_for_key(ch, (mods & SHIFT_SHIFT) != 0);
            if (k) ch = k;
        }
        uint16_t code;
        if (ch == ' ') {
            if (!kbd_code_by_name("SPACE", &code)) return;
        } else if (!kbd_code_for_char(ch, &code)) {
            return;
        }
        key_event(code, mods, ev);
    }

    void named(const char* name, uint8_t mods) { key_event_named(name, mods, 1); }
    void key_event_named(const char* name, uint8_t mods, int ev) {
        uint16_t code;
        if (kbd_code_by_name(name, &code)) key_event(code, mods, ev);
    }

    // A key of the PC-9801 keyboard: pressed (1), repeated (2) or released (3).
    void key_event(uint16_t code, uint8_t mods, int ev) {
        if (kitty_) {
            held_ = (uint8_t)(mods & (SHIFT_SHIFT | SHIFT_CTRL | SHIFT_GRPH));
            held_left_ = held_, held_right_ = 0;
            caps_ = (mods & SHIFT_CAPS) != 0;
            apply_shift();
            if (ev == 3) {
                kbd_release((uint8_t)(code >> 8));
                return;
            }
            if (ev == 2 && !pending_.empty()) return;  // no backlog of repeats
            pending_.push_back({code, 0, false});
        } else {
            if (pending_.size() < 256) pending_.push_back({code, (uint8_t)(mods & ~SHIFT_CAPS), true});
        }
    }

    struct Pending {
        uint16_t code;
        uint8_t mods;
        bool release;  // legacy input: the key is let go at once
    };

    // Keys go into the BIOS buffer as it has room, so pasted text is not lost.
    void feed_keys(int64_t now) {
        if (hold_until_ && now >= hold_until_) {
            hold_until_ = 0;
            pulse_ = 0;
            apply_shift();
        }
        while (!pending_.empty() && kbd_buffer_count() < 16) {
            Pending k = pending_.front();
            pending_.pop_front();
            if (!kitty_) {
                // SHIFT/CTRL carried by the key stay in the shift byte a moment
                pulse_ = k.mods;
                apply_shift();
                hold_until_ = k.mods ? now + 150000 : 0;
            }
            kbd_press(k.code);
            if (k.release) kbd_release((uint8_t)(k.code >> 8));
        }
    }

    void apply_shift() {
        uint8_t b = (uint8_t)(held_ | pulse_);
        if (caps_) b |= SHIFT_CAPS;
        if (kana_) b |= SHIFT_KANA;
        if (b != shift_sent_ || !shift_known_) {
            kbd_shift_set(b);
            shift_sent_ = b;
            shift_known_ = true;
        }
    }

    // ---- output ----
    // Brings the terminal up to date; true when cells were written.
    bool update(Machine& m, int64_t now_mono) {
        // SIGWINCH tells of a resize; a check each second also catches
        // terminals that are not ours to get the signal from.
        if (g_winch || !size_known_ || now_mono - size_checked_ > 1000000) {
            g_winch = 0;
            size_checked_ = now_mono;
            struct winsize ws;
            if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col && ws.ws_row) {
                if (ws.ws_col != term_cols_ || ws.ws_row != term_rows_) {
                    too_small_shown_ = false;
                    term_cols_ = ws.ws_col;
                    term_rows_ = ws.ws_row;
                    shadow_.clear();
                }
            } else if (!size_known_) {
                term_cols_ = 80, term_rows_ = 25;
            }
            size_known_ = true;
        }
        if (!buzzer_known_) {
            buzzer_seen_ = m.input.buzzer_count;
            buzzer_known_ = true;
        }
        if (m.input.buzzer_count != buzzer_seen_) {
            if (now_mono - bell_at_ > 100000) {
                out_ += '\a';
                bell_at_ = now_mono;
            }
            buzzer_seen_ = m.input.buzzer_count;
        }
        const Video& v = m.video;
        int rows = v.rows ? v.rows : 25;
        if (rows > 30) rows = 30;
        int need_rows = rows < 25 ? 25 : rows;
        if (term_cols_ < 80 || term_rows_ < need_rows) {
            if (!too_small_shown_ || shadow_.size()) {
                char msg[200];
                snprintf(msg, sizeof msg,
                         "\x1b[0m\x1b[2J\x1b[H The terminal is %dx%d; the PC-9801 screen needs at least 80x%d."
                         "\r\n Please make the terminal larger.",
                         term_cols_, term_rows_, need_rows);
                out_ += msg;
                too_small_shown_ = true;
                shadow_.clear();
                sgr_valid_ = false;
                cur_row_ = -1;
                cursor_state_ = -1;
                cursor_visible_ = false;
                out_ += "\x1b[?25l";
            }
            flush();
            return false;
        }
        if (too_small_shown_) {
            too_small_shown_ = false;
            out_ += "\x1b[0m\x1b[2J";
            sgr_valid_ = false;
        }
        int64_t now = clock_now_us();
        Key key{v.frame, m.input.pointer.x, m.input.pointer.y, m.input.pointer.show, blink_phase_on(now),
                rows, v.cursor_offset, v.cursor_shown};
        bool full_check = now_mono - last_compose_ > 1000000;
        if (!shadow_.empty() && key == last_key_ && !full_check) {
            flush();
            return false;
        }
        bool same_content = picture_unchanged(m, content_);
        if (!shadow_.empty() && same_content && !full_check) {
            Key k = key;
            k.frame = last_key_.frame;
            if (k == last_key_) {
                last_key_ = key;
                flush();
                return false;
            }
        }
        last_key_ = key;
        last_compose_ = now_mono;
        rows_ = rows;
        compose(m, rows, now);
        bool wrote = emit(rows);
        place_cursor(v, rows);
        flush();
        return wrote;
    }

    std::vector<uint8_t> content_;

    struct Key {
        uint32_t frame;
        int16_t px, py, show;
        bool blink;
        int rows;
        uint16_t cursor;
        uint8_t cursor_shown;
        bool operator==(const Key& o) const {
            return frame == o.frame && px == o.px && py == o.py && show == o.show && blink == o.blink &&
                   rows == o.rows && cursor == o.cursor && cursor_shown == o.cursor_shown;
        }
    };

    void compose(const Machine& m, int rows, int64_t now) {
        const Video& v = m.video;
        gfx_.resize((size_t)SCREEN_W * SCREEN_H * 3);
        pic_.resize(gfx_.size());
        render_graphics(m, gfx_.data());
        memcpy(pic_.data(), gfx_.data(), gfx_.size());
        // The cursor is the terminal's own; compose the text without it.
        render_text_layer(m, pic_.data(), now, false);
        const int lh = (SCREEN_H + rows / 2) / rows;
        const bool blink_on = blink_phase_on(now);
        cells_.assign((size_t)rows * 80, TCell());
        std::string s;
        for (int row = 0; row < rows; row++) {
            int y0 = row * lh;
            int h = y0 + lh > SCREEN_H ? SCREEN_H - y0 : lh;
            for (int col = 0; col < 80; col++) {
                TCell& t = cells_[(size_t)row * 80 + col];
                int cell = row * 80 + col;
                uint8_t lo = v.text[cell * 2], hi = v.text[cell * 2 + 1];
                uint8_t attr = v.text[0x2000 + cell * 2];
                bool visible = v.text_on && (attr & 1) && (!(attr & 2) || blink_on);
                s.clear();
                int width = 1;
                bool has_glyph = false;
                bool unsure = false;
                if (visible) {
                    if (hi == 0) {
                        has_glyph = !glyph_empty(font_ank(lo), 1);
                        if (has_glyph) {
                            if (frames_ascii_ && ((lo >= 0x80 && lo < 0xA0) || lo >= 0xE0)) s = ascii_frame(lo);
                            else text_single_utf8(s, lo);
                            uint32_t cp = first_cp(s);
                            if (cp >= 0x3000 && !(cp >= 0xFF61 && cp <= 0xFF9F)) s = "?";  // wide in one cell
                        }
                    } else {
                        uint8_t j1 = (uint8_t)(lo + 0x20), j2 = hi & 0x7F;
                        const uint8_t* k = font_kanji(j1, j2);
                        if (j1 >= 0x29 && j1 <= 0x2B) {
                            has_glyph = !glyph_empty(k, 2);
                            if (has_glyph) {
                                if (frames_ascii_ && j1 == 0x2B) s = (j2 == 0x28) ? "-" : "+";
                                else text_half_utf8(s, j1, j2);
                            }
                        } else if (!(hi & 0x80) && col < 79) {
                            has_glyph = !glyph_empty(k, 2) || !glyph_empty(k + 1, 2);
                            if (has_glyph) {
                                s = text_jis_utf8(j1, j2);
                                width = 2;
                                unsure = !surely_wide(first_cp(s));
                            }
                        }
                    }
                }
                bool underline = visible && (attr & 8);
                if (visible && (has_glyph || underline)) {
                    if (s.empty()) s = " ";
                    uint32_t tc = (attr & 0x40 ? 0xFF0000u : 0) | (attr & 0x80 ? 0x00FF00u : 0) | (attr & 0x20 ? 0x0000FFu : 0);
                    uint32_t gc = average(gfx_.data(), col * 8, y0, 8 * width, h);
                    t.set(s.data(), s.size());
                    t.fg = (attr & 4) ? gc : tc;
                    t.bg = (attr & 4) ? tc : gc;
                    t.flags = (uint8_t)((underline ? CELL_UNDERLINE : 0) | (width == 2 ? CELL_WIDE : 0) |
                                        (unsure ? CELL_UNSURE : 0));
                    if (width == 2) {
                        TCell& r = cells_[(size_t)row * 80 + col + 1];
                        r = t;
                        r.flags = CELL_RIGHT;
                        r.set("", 0);
                        col++;
                    }
                    continue;
                }
                // A character drawn on the graphics from the font (a title or
                // a menu item): the character itself over its two cells, in its
                // colour on the graphics behind it, where no text stands.
                if (col < 79) {
                    const GlyphCell* g = glyph_at(v, v.page_show, row, col);
                    uint16_t next = (uint16_t)(v.text[(cell + 1) * 2] | v.text[(cell + 1) * 2 + 1] << 8);
                    if (g && (next == 0x0020 || next == 0) && v.graphics_on) {
                        const std::string& u = text_jis_utf8(g->j1, g->j2);
                        t.set(u.data(), u.size());
                        t.fg = glyph_rgb(v, g->colour);
                        t.bg = average(gfx_.data(), col * 8, y0, 16, h);
                        t.flags = (uint8_t)(CELL_WIDE | (surely_wide(first_cp(u)) ? 0 : CELL_UNSURE));
                        TCell& r = cells_[(size_t)row * 80 + col + 1];
                        r = t;
                        r.flags = CELL_RIGHT;
                        r.set("", 0);
                        col++;
                        continue;
                    }
                }
                // graphics (and text-layer blocks) as half blocks
                int top = h / 2;
                uint32_t up = average(pic_.data(), col * 8, y0, 8, top);
                uint32_t down = average(pic_.data(), col * 8, y0 + top, 8, h - top);
                if (frames_ascii_ || up == down) {
                    t.set(" ", 1);
                    t.fg = 0;
                    t.bg = frames_ascii_ ? average(pic_.data(), col * 8, y0, 8, h) : up;
                } else {
                    t.set("\xe2\x96\x80", 3);  // ▀
                    t.fg = up;
                    t.bg = down;
                }
            }
        }
    }

    void sgr(const TCell& t) {
        bool ul = t.flags & CELL_UNDERLINE;
        char buf[64];
        bool fg_matters = ul || !(t.len == 1 && t.ch[0] == ' ');
        if (!sgr_valid_ || (t.fg != fg_ && fg_matters)) {
            snprintf(buf, sizeof buf, "\x1b[38;2;%u;%u;%um", t.fg >> 16, t.fg >> 8 & 255, t.fg & 255);
            out_ += buf;
            fg_ = t.fg;
        }
        if (!sgr_valid_ || t.bg != bg_) {
            snprintf(buf, sizeof buf, "\x1b[48;2;%u;%u;%um", t.bg >> 16, t.bg >> 8 & 255, t.bg & 255);
            out_ += buf;
            bg_ = t.bg;
        }
        if (!sgr_valid_ || ul != ul_) {
            out_ += ul ? "\x1b[4m" : "\x1b[24m";
            ul_ = ul;
        }
        sgr_valid_ = true;
    }

    void move_to(int row, int col) {
        if (row == cur_row_ && col == cur_col_) return;
        char buf[24];
        if (row == cur_row_) snprintf(buf, sizeof buf, "\x1b[%dG", col + 1);
        else snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
        out_ += buf;
        cur_row_ = row;
        cur_col_ = col;
    }

    bool emit(int rows) {
        const size_t n = (size_t)rows * 80;
        bool full = shadow_.size() != n;
        if (full) {
            out_ += "\x1b[0m\x1b[2J";
            sgr_valid_ = false;
            cur_row_ = -1;
            shadow_.assign(n, TCell());
        }
        std::vector<uint8_t> dirty(n, full ? 1 : 0);
        if (!full) {
            for (size_t i = 0; i < n; i++) dirty[i] = !(cells_[i] == shadow_[i]);
            // A changed half of a wide character redraws its other half.
            for (size_t i = 0; i < n; i++) {
                if (!dirty[i]) continue;
                bool left = (shadow_[i].flags & CELL_WIDE) || (cells_[i].flags & CELL_WIDE);
                bool right = (shadow_[i].flags & CELL_RIGHT) || (cells_[i].flags & CELL_RIGHT);
                if (left && i % 80 < 79) dirty[i + 1] = 1;
                if (right && i % 80 > 0) dirty[i - 1] = 1;
            }
            for (size_t i = n; i-- > 0;) {
                if (dirty[i] && ((shadow_[i].flags & CELL_RIGHT) || (cells_[i].flags & CELL_RIGHT)) && i % 80 > 0)
                    dirty[i - 1] = 1;
            }
        }
        bool any = false;
        for (size_t i = 0; i < n; i++) {
            if (!dirty[i]) continue;
            const TCell& t = cells_[i];
            int row = (int)(i / 80), col = (int)(i % 80);
            if (t.flags & CELL_RIGHT) {
                // shown by its left half; if that was not written now, blank it
                if (!(i % 80 > 0 && dirty[i - 1] && (cells_[i - 1].flags & CELL_WIDE))) {
                    if (!any) out_ += "\x1b[?2026h";
                    any = true;
                    move_to(row, col);
                    TCell blank = t;
                    blank.flags = 0;
                    sgr(blank);
                    out_ += ' ';
                    cur_col_ = col + 1;
                }
                shadow_[i] = t;
                continue;
            }
            if (!any) out_ += "\x1b[?2026h";
            any = true;
            move_to(row, col);
            sgr(t);
            if (t.flags & CELL_UNSURE) {
                // A character some terminals show one cell wide: clear both
                // cells, write it, then place the cursor explicitly.
                out_ += "  ";
                char buf[16];
                snprintf(buf, sizeof buf, "\x1b[%dG", col + 1);
                out_ += buf;
                out_.append(t.ch, t.len);
                snprintf(buf, sizeof buf, "\x1b[%dG", col + 3);
                out_ += buf;
            } else {
                out_.append(t.ch, t.len);
            }
            cur_col_ = col + ((t.flags & CELL_WIDE) ? 2 : 1);
            if (cur_col_ >= 80) cur_row_ = -1;  // the cursor's place after the last column varies
            shadow_[i] = t;
        }
        if (any) {
            out_ += "\x1b[?2026l";
            cursor_state_ = -1;
        }
        return any;
    }

    void place_cursor(const Video& v, int rows) {
        int cell = v.cursor_offset / 2;
        bool show = v.text_on && v.cursor_shown && cell < rows * 80;
        int lh = (SCREEN_H + rows / 2) / rows;
        int shape = v.tgdc.cursor_top >= lh / 2 ? (v.tgdc.cursor_blink ? 3 : 4) : (v.tgdc.cursor_blink ? 1 : 2);
        int state = show ? cell * 8 + shape : -2;
        if (state == cursor_state_) return;
        if (show) {
            move_to(cell / 80, cell % 80);
            if (shape != cursor_shape_) {
                char buf[24];
                snprintf(buf, sizeof buf, "\x1b[%d q", shape);
                out_ += buf;
                cursor_shape_ = shape;
            }
            if (!cursor_visible_) out_ += "\x1b[?25h";
            cursor_visible_ = true;
        } else if (cursor_visible_) {
            out_ += "\x1b[?25l";
            cursor_visible_ = false;
        }
        cursor_state_ = state;
    }

    int fd_ = -1, out_fd_ = -1;
    bool own_fd_ = false;
    struct termios saved_;
    bool active_ = false;
    bool hung_up_ = false;
    bool kitty_ = false;
    bool frames_ascii_ = false;
    std::string out_;
    std::string inbuf_;
    int64_t esc_since_ = 0;
    int64_t active_at_ = 0;

    // keyboard state
    std::deque<Pending> pending_;
    uint8_t held_ = 0, held_left_ = 0, held_right_ = 0, pulse_ = 0;
    bool caps_ = false, kana_ = false;
    uint8_t shift_sent_ = 0;
    bool shift_known_ = false;
    int64_t hold_until_ = 0;
    uint8_t buttons_ = 0;

    // screen state
    int term_cols_ = 0, term_rows_ = 0;
    bool size_known_ = false, too_small_shown_ = false;
    int64_t size_checked_ = 0;
    int rows_ = 25;
    std::vector<uint8_t> gfx_, pic_;
    std::vector<TCell> cells_, shadow_;
    int cur_row_ = -1, cur_col_ = -1;
    bool sgr_valid_ = false, ul_ = false;
    uint32_t fg_ = 0, bg_ = 0;
    int cursor_state_ = -1, cursor_shape_ = -1;
    bool cursor_visible_ = false;
    Key last_key_{};
    int64_t last_compose_ = 0;
    uint32_t buzzer_seen_ = 0;
    bool buzzer_known_ = false;
    int64_t bell_at_ = 0;
};

}  // namespace

// The kana lock's characters of the keys, by the unshifted ASCII character.
uint8_t kana_for_key(uint8_t ch, bool shift) {
    static const char keys[] = "1234567890-^\\qwertyuiop@[asdfghjkl;:]zxcvbnm,./_";
    static const uint8_t kana[] = {0xC7, 0xCC, 0xB1, 0xB3, 0xB4, 0xB5, 0xD4, 0xD5, 0xD6, 0xDC, 0xCE, 0xCD, 0xB0,
                                   0xC0, 0xC3, 0xB2, 0xBD, 0xB6, 0xDD, 0xC5, 0xC6, 0xD7, 0xBE, 0xDE, 0xDF,
                                   0xC1, 0xC4, 0xBC, 0xCA, 0xB7, 0xB8, 0xCF, 0xC9, 0xD8, 0xDA, 0xB9, 0xD1,
                                   0xC2, 0xBB, 0xBF, 0xCB, 0xBA, 0xD0, 0xD3, 0xC8, 0xD9, 0xD2, 0xDB};
    static const char skeys[] = "34567890ez,./[]";
    static const uint8_t skana[] = {0xA7, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xA6, 0xA8, 0xAF, 0xA4, 0xA1, 0xA5, 0xA2, 0xA3};
    if (ch >= 'A' && ch <= 'Z') ch = (uint8_t)(ch - 'A' + 'a');
    if (shift)
        for (int i = 0; skeys[i]; i++)
            if (skeys[i] == ch) return skana[i];
    for (int i = 0; keys[i]; i++)
        if (keys[i] == ch) return kana[i];
    return 0;
}

int tty_run_on(int in_fd, int out_fd, const FrontOptions& opt, const std::function<bool()>& should_stop) {
    g_stop_signal = 0;
    g_winch = 0;
    g_handed_over = 0;
    g_continued = 0;
    SignalScope signals;
    Tty tty(opt);
    std::string err;
    if (!tty.open_terminal(in_fd, out_fd, err)) {
        fprintf(stderr, "pc98: %s\n", err.c_str());
        return 1;
    }
    return tty.run(should_stop);
}

int tty_stop_signal() { return g_stop_signal; }

int tty_run(const FrontOptions& opt, const std::function<bool()>& should_stop) {
    return tty_run_on(-1, -1, opt, should_stop);
}

}  // namespace pc98
