// The terminal itself: what it can do (from its terminfo description, the
// environment and the locale), its modes (raw input, the alternate screen,
// mouse reports), its size, and the signals that concern it.
#pragma once
#include <signal.h>
#include <termios.h>

#include <string>

namespace pc98 {

struct TermCaps {
    // Colours: 0 none (NO_COLOR, or a terminal without colours), 8, 16, 256
    // or 1 << 24 (direct colour).
    int colours = 1 << 24;
    bool utf8 = true;           // the locale's charset is UTF-8
    std::string codeset;        // the locale's charset (nl_langinfo)
    bool box = true;            // box-drawing characters one cell wide in this locale
    bool blocks = true;         // block elements one cell wide (half blocks, quadrants)
    bool sextants = false;      // sextant block characters shown (terminals known to draw them)
    bool mouse = true;          // the terminal reports the mouse
    // Sequences: the alternate screen, the cursor hidden and shown, auto-margins.
    std::string enter_screen = "\x1b[?1049h", leave_screen = "\x1b[?1049l";
    std::string cursor_off = "\x1b[?25l", cursor_on = "\x1b[?25h";
    std::string wrap_off = "\x1b[?7l", wrap_on = "\x1b[?7h";

    // From the environment (TERM, COLORTERM, NO_COLOR) and terminfo for the
    // terminal on fd, and from the running locale (LC_CTYPE).
    static TermCaps probe(int fd);
};

// Signals while the front end runs: SIGINT/SIGTERM/SIGHUP/SIGQUIT end it,
// SIGWINCH notes a resize, SIGCONT a continue after a stop; a fatal signal
// puts the terminal back before the process dies.
struct TermSignals {
    TermSignals();
    ~TermSignals();
    static int stop_signal();
    static bool take_resized();
    static bool take_continued();
    // While a host program has the terminal, its ^C and ^\ are the program's.
    static void set_handed_over(bool on);
    // The display's wake-up: a program that finished a frame signals the
    // front end (SIGURG) while its loop sleeps. The signal is held back
    // outside the sleep, so one that comes before it ends the sleep at once.
    static bool take_woken();
    static const sigset_t* sleep_mask();

private:
    struct Saved;
    Saved* saved_;
};

class Terminal {
public:
    ~Terminal();
    // in_fd < 0: standard input/output when they are a terminal, else /dev/tty.
    bool open(int in_fd, int out_fd, std::string& err);
    const TermCaps& caps() const { return caps_; }
    int in_fd() const { return fd_; }
    int out_fd() const { return out_fd_; }

    // Raw mode, the alternate screen, mouse reports (and `extra` after them).
    void enter(const std::string& extra);
    // Back as it was (with `extra` written before).
    void leave(const std::string& extra);
    bool active() const { return active_; }
    // What the fatal-signal handler writes before the usual leave sequence.
    void set_leave_extra(const char* s);

    // Writes all of s; false when the terminal has gone away.
    bool write_all(const std::string& s);
    // The size in cells; false when the terminal does not say.
    bool size(int& cols, int& rows) const;

private:
    int fd_ = -1, out_fd_ = -1;
    bool own_fd_ = false;
    bool active_ = false;
    struct termios saved_ = {};
    TermCaps caps_;
};

}  // namespace pc98
