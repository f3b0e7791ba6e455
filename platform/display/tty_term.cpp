// The terminal: its description, modes and signals.
#include "display/tty_term.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <curses.h>
#include <term.h>
// term.h defines the capabilities as macros with short common names.
#undef lines
#undef columns
#undef bell

namespace pc98 {

namespace {

const char MOUSE_ON[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";  // buttons, motion, SGR reports
// Switches the same four modes off in the reverse order. open() puts this string at the front of
// the leave sequence and cuts it off by its length, so it has to stay in front there.
const char MOUSE_OFF[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// The handlers do no more than store into these flags; the front end finds them later through the
// static methods of TermSignals.
volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_winch = 0;
volatile sig_atomic_t g_handed_over = 0;  // a host program has the terminal
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_woken = 0;
sigset_t g_sleep_mask;  // the thread's mask with the wake-up let through
// For the fatal-signal handler: what it must undo.
volatile sig_atomic_t g_active = 0;  // raw mode and alternate screen on
int g_fd = -1;
struct termios g_saved;
// Composed in advance by open(), because the fatal-signal handler must not allocate memory or
// build strings.
char g_leave[256];
size_t g_leave_len = 0;
char g_leave_extra[32];
size_t g_leave_extra_len = 0;

// Goes on after a partial write and retries one that a signal interrupted. Any other error ends it
// quietly, since a dying process has nobody to report to.
void write_raw(int fd, const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= (size_t)w;
    }
}

// Does by hand what Terminal::leave() does, from the globals alone. g_active makes it a no-op when
// the terminal was never entered or has already been left.
void restore_terminal_now() {  // async-signal-safe
    if (!g_active) return;
    write_raw(g_fd, g_leave_extra, g_leave_extra_len);
    write_raw(g_fd, g_leave, g_leave_len);
    tcsetattr(g_fd, TCSAFLUSH, &g_saved);
    g_active = 0;
}

void on_stop_signal(int sig) {
    // Ctrl-C and Ctrl-\ typed for a host program are the program's.
    if (g_handed_over && (sig == SIGINT || sig == SIGQUIT)) return;
    // A later signal overwrites an earlier one. SIGTERM and SIGHUP get here even during a
    // hand-over.
    g_stop_signal = sig;
}
void on_winch(int) { g_winch = 1; }
void on_cont(int) { g_continued = 1; }
void on_woken(int) { g_woken = 1; }
void on_fatal_signal(int sig) {
    restore_terminal_now();
    // With the default action back, raising the signal again lets the process die of it, so its
    // parent sees the true cause.
    signal(sig, SIG_DFL);
    raise(sig);
}

const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// tigetstr gives null for a capability the terminal lacks and (char*)-1 for a name that is no
// string capability; both become "". The result is a copy, so it outlives the del_curterm in
// probe(). Needs a successful setupterm first.
std::string cap_str(const char* name) {
    char* s = tigetstr(name);
    if (!s || s == (char*)-1) return "";
    return s;
}

// A variable set to nothing counts as unset: an empty NO_COLOR leaves the colours on.
bool env_set(const char* name) {
    const char* v = getenv(name);
    return v && *v;
}

}  // namespace

// ---- the terminal's description -----------------------------------------------------

TermCaps TermCaps::probe(int fd) {
    // Starts from the defaults in the header; a terminal without a description keeps their escape
    // sequences.
    TermCaps c;
    // The running locale's character type, as the user's environment sets it.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
    if (loc) {
        c.codeset = nl_langinfo_l(CODESET, loc);
        // wcwidth goes by the calling thread's locale, so the user's is put in for the measuring.
        // The old one must be back before freelocale, as a locale in use may not be freed.
        locale_t old = uselocale(loc);
        c.box = wcwidth(0x250C) == 1 && wcwidth(0x2500) == 1;
        c.blocks = wcwidth(0x2580) == 1 && wcwidth(0x2596) == 1;
        uselocale(old);
        freelocale(loc);
    } else {
        c.codeset = "ANSI_X3.4-1968";
        c.box = c.blocks = false;
    }
    c.utf8 = c.codeset == "UTF-8" || c.codeset == "utf8";
    if (!c.utf8 && c.codeset != "EUC-JP" && c.codeset != "SHIFT_JIS" && c.codeset != "SJIS") c.box = c.blocks = false;

    const char* term = getenv("TERM");
    int err = 0;
    // With a place for the error code, setupterm returns on failure; given null it would print a
    // message and end the process.
    bool described = term && *term && setupterm(term, fd, &err) == OK;
    if (described) {
        int n = tigetnum("colors");
        bool rgb = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
        // Rounds down to a supported step: 88 colours become 16. A missing count is negative and
        // gives 0, unless RGB or Tc announces direct colour.
        c.colours = n >= (1 << 24) || rgb ? 1 << 24 : n >= 256 ? 256 : n >= 16 ? 16 : n >= 8 ? 8 : 0;
        std::string s;
        c.enter_screen = cap_str("smcup");
        c.leave_screen = cap_str("rmcup");
        // An empty answer keeps the default here, whereas an empty smcup or rmcup is taken as it
        // is: open() then has the screen cleared on leaving.
        if (!(s = cap_str("civis")).empty()) c.cursor_off = s;
        if (!(s = cap_str("cnorm")).empty()) c.cursor_on = s;
        c.wrap_off = cap_str("rmam");
        c.wrap_on = cap_str("smam");
        c.mouse = !cap_str("kmous").empty();
        del_curterm(cur_term);
    } else if (!term || !*term || !strcmp(term, "dumb")) {
        c.colours = 0;
    } else {
        c.colours = 8;  // a terminal without a description: the eight ANSI colours
    }
    const char* ct = getenv("COLORTERM");
    // Raises the count only where there are colours at all, so a dumb terminal stays without.
    // NO_COLOR comes after it and wins.
    if (c.colours && ct && (!strcmp(ct, "truecolor") || !strcmp(ct, "24bit"))) c.colours = 1 << 24;
    if (env_set("NO_COLOR")) c.colours = 0;
    // Sextants are drawn by the terminal itself in these (no font needed).
    if (term && (!strncmp(term, "xterm-kitty", 11) || !strncmp(term, "foot", 4) || !strncmp(term, "wezterm", 7)))
        c.sextants = c.utf8;
    return c;
}

// ---- signals ------------------------------------------------------------------------

struct TermSignals::Saved {
    // The array sizes must match STOP_SIGNALS and FATAL_SIGNALS, which the loops walk by the same
    // index.
    struct sigaction stop[4], fatal[5], winch, cont, woken;
    sigset_t mask;
};

TermSignals::TermSignals() : saved_(new Saved) {
    g_stop_signal = 0;
    g_winch = 0;
    g_handed_over = 0;
    g_continued = 0;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_stop_signal;
    for (int i = 0; i < 4; i++) sigaction(STOP_SIGNALS[i], &sa, &saved_->stop[i]);
    sa.sa_handler = on_fatal_signal;
    // The handler is dropped on its first run, so a second fault of the same kind while restoring
    // kills the process instead of running it again.
    sa.sa_flags = SA_RESETHAND;
    for (int i = 0; i < 5; i++) sigaction(FATAL_SIGNALS[i], &sa, &saved_->fatal[i]);
    sa.sa_handler = on_winch;
    // Without SA_RESTART a blocking call ends with EINTR, which gives its caller the chance to
    // look at the flags. The stop signals are installed the same way.
    sa.sa_flags = 0;
    sigaction(SIGWINCH, &sa, &saved_->winch);
    sa.sa_handler = on_cont;
    sigaction(SIGCONT, &sa, &saved_->cont);
    g_woken = 0;
    sa.sa_handler = on_woken;
    sigaction(SIGURG, &sa, &saved_->woken);
    sigset_t urg;
    sigemptyset(&urg);
    sigaddset(&urg, SIGURG);
    pthread_sigmask(SIG_BLOCK, &urg, &saved_->mask);
    g_sleep_mask = saved_->mask;
    sigdelset(&g_sleep_mask, SIGURG);
}

TermSignals::~TermSignals() {
    for (int i = 0; i < 4; i++) sigaction(STOP_SIGNALS[i], &saved_->stop[i], nullptr);
    for (int i = 0; i < 5; i++) sigaction(FATAL_SIGNALS[i], &saved_->fatal[i], nullptr);
    sigaction(SIGWINCH, &saved_->winch, nullptr);
    sigaction(SIGCONT, &saved_->cont, nullptr);
    // The mask goes back before SIGURG's old action: a wake-up still pending, if this unblocks it,
    // then lands in on_woken and not in the earlier handler.
    pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr);
    sigaction(SIGURG, &saved_->woken, nullptr);
    delete saved_;
}

int TermSignals::stop_signal() { return g_stop_signal; }
bool TermSignals::take_resized() {
    if (!g_winch) return false;
    // Several resizes before a call count as one. The flag is cleared before the caller acts, so a
    // resize during that work is reported next time.
    g_winch = 0;
    return true;
}
bool TermSignals::take_continued() {
    if (!g_continued) return false;
    g_continued = 0;
    return true;
}
void TermSignals::set_handed_over(bool on) { g_handed_over = on; }
bool TermSignals::take_woken() {
    if (!g_woken) return false;
    g_woken = 0;
    return true;
}
const sigset_t* TermSignals::sleep_mask() { return &g_sleep_mask; }

// ---- modes ---------------------------------------------------------------------------

Terminal::~Terminal() {
    if (active_) leave("");
    // Only a /dev/tty opened by open() is closed; descriptors passed in or inherited stay open.
    if (own_fd_) close(fd_);
}

bool Terminal::open(int in_fd, int out_fd, std::string& err) {
    if (in_fd >= 0) {
        fd_ = in_fd;
        out_fd_ = out_fd;
    } else if (isatty(0) && isatty(1)) {
        fd_ = 0;
        out_fd_ = 1;
    } else {
        fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            err = "no terminal to show the screen in";
            return false;
        }
        out_fd_ = fd_;
        own_fd_ = true;
    }
    // These settings are the base for enter() and what leave() and the fatal-signal handler put
    // back, so they are read before any mode changes.
    if (tcgetattr(fd_, &saved_) != 0) {
        err = "cannot read the terminal settings";
        return false;
    }
    caps_ = TermCaps::probe(out_fd_);
    std::string leave = MOUSE_OFF;
    leave += "\x1b[0m\x1b[0 q" + caps_.wrap_on + caps_.cursor_on;
    leave += caps_.leave_screen.empty() ? std::string("\x1b[H\x1b[2J") : caps_.leave_screen;
    // Takes the 32 bytes of MOUSE_OFF (four sequences of 8) off the front; the -1 leaves out the
    // terminating zero.
    if (!caps_.mouse) leave.erase(0, sizeof MOUSE_OFF - 1);
    g_leave_len = leave.size() < sizeof g_leave ? leave.size() : sizeof g_leave;
    memcpy(g_leave, leave.data(), g_leave_len);
    return true;
}

void Terminal::set_leave_extra(const char* s) {
    size_t n = strlen(s);
    if (n > sizeof g_leave_extra) n = sizeof g_leave_extra;
    g_leave_extra_len = 0;
    memcpy(g_leave_extra, s, n);
    g_leave_extra_len = n;
}

void Terminal::enter(const std::string& extra) {
    struct termios raw = saved_;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    // Without output processing a newline no longer returns to column one, so whatever is drawn
    // must place the cursor itself.
    raw.c_oflag &= ~OPOST;
    // With ISIG off, Ctrl-C typed here arrives as a byte of input and raises no SIGINT.
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // The handler's copies are filled in before g_active is set, since it uses them as soon as
    // that flag is on.
    g_fd = out_fd_;
    g_saved = saved_;
    tcsetattr(fd_, TCSAFLUSH, &raw);
    active_ = true;
    g_active = 1;
    std::string s = caps_.enter_screen + caps_.cursor_off + caps_.wrap_off;
    if (caps_.mouse) s += MOUSE_ON;
    s += "\x1b[0m\x1b[H\x1b[2J";
    s += extra;
    write_all(s);
}

void Terminal::leave(const std::string& extra) {
    std::string s = extra;
    s.append(g_leave, g_leave_len);
    write_all(s);
    // TCSAFLUSH throws away input not yet read, so leftover keys and mouse reports do not reach
    // the shell as typed text.
    tcsetattr(fd_, TCSAFLUSH, &saved_);
    active_ = false;
    g_active = 0;
}

bool Terminal::write_all(const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t w = write(out_fd_, s.data() + off, s.size() - off);
        if (w < 0 && errno == EINTR) {
            // Once a stop signal is noted the rest of s is dropped, yet the result is true: false
            // is kept for a terminal that has gone.
            if (g_stop_signal) return true;
            continue;
        }
        if (w < 0 && errno == EAGAIN) {
            // A non-blocking terminal whose buffer is full: waits up to 100 ms for room, then
            // tries the same bytes again.
            struct pollfd pfd = {out_fd_, POLLOUT, 0};
            poll(&pfd, 1, 100);
            continue;
        }
        if (w <= 0) return false;
        off += (size_t)w;
    }
    return true;
}

bool Terminal::size(int& cols, int& rows) const {
    struct winsize ws;
    // A size of zero means the terminal does not know it. cols and rows are left untouched then.
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || !ws.ws_col || !ws.ws_row) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

}  // namespace pc98
