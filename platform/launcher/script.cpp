// The headless front end's script engine: one step per line, run against the
// session's machine while the command interpreter runs as a child. The
// language is documented in docs/script.md; keep the two in step.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "bios/keyboard.h"
#include "display/display.h"
#include "display/frontend.h"
#include "launcher/launcher.h"
#include "launcher/stdin_keys.h"

namespace pc98 {
namespace {

enum class Op { Key, Type, Hold, Release, Mouse, WaitIdle, WaitTime, WaitExit, WaitText, Clock,
                Screen, Attrs, Snapshot, Expect, ExpectNot, ExpectExit };

struct Step {
    int line = 0;
    Op op;
    std::vector<uint16_t> keys;     // key, type
    uint8_t bits = 0;               // hold, release
    int x = 0, y = 0;               // mouse
    uint8_t buttons = 0;
    int64_t n = 0;                  // wait (µs), clock (µs), expect-exit
    std::string text;               // files, expected text
};

constexpr int IDLE_POLLS = 3;         // empty polls that make a program idle

double host_seconds() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

std::string unquote(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isspace((unsigned char)s[i])) i++;
        size_t j = i;
        while (j < s.size() && !isspace((unsigned char)s[j])) j++;
        if (j > i) w.push_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

bool parse_int(const std::string& s, int64_t lo, int64_t hi, int64_t* v) {
    if (s.empty()) return false;
    char* end;
    errno = 0;
    long long x = strtoll(s.c_str(), &end, 10);
    if (*end || errno || x < lo || x > hi) return false;
    *v = x;
    return true;
}

bool key_token(const std::string& t, uint16_t* code) {
    if (t.size() == 1) return kbd_code_for_char((uint8_t)t[0], code);
    if (t.size() == 6 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        char* end;
        unsigned long v = strtoul(t.c_str() + 2, &end, 16);
        if (*end) return false;
        *code = (uint16_t)v;
        return true;
    }
    return kbd_code_by_name(t.c_str(), code);
}

bool shift_bits(const std::vector<std::string>& w, uint8_t* bits) {
    *bits = 0;
    if (w.size() < 2) return false;
    for (size_t i = 1; i < w.size(); i++) {
        std::string n = w[i];
        for (char& c : n) c = (char)tolower((unsigned char)c);
        if (n == "shift") *bits |= SHIFT_SHIFT;
        else if (n == "ctrl") *bits |= SHIFT_CTRL;
        else if (n == "caps") *bits |= SHIFT_CAPS;
        else if (n == "kana") *bits |= SHIFT_KANA;
        else if (n == "grph") *bits |= SHIFT_GRPH;
        else return false;
    }
    return true;
}

// Parses one line into a step; false with a message in err.
bool parse_step(const std::string& raw, Step& s, std::string& err) {
    size_t sp = raw.find_first_of(" \t");
    std::string cmd = raw.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : raw.substr(sp + 1);
    std::vector<std::string> w = words(raw);
    for (char& c : cmd) c = (char)tolower((unsigned char)c);
    if (cmd == "key") {
        s.op = Op::Key;
        if (w.size() < 2) { err = "key needs at least one key"; return false; }
        for (size_t i = 1; i < w.size(); i++) {
            uint16_t k;
            if (!key_token(w[i], &k)) { err = "unknown key '" + w[i] + "'"; return false; }
            s.keys.push_back(k);
        }
        return true;
    }
    if (cmd == "type") {
        s.op = Op::Type;
        std::string t = rest;
        while (!t.empty() && isspace((unsigned char)t.back())) t.pop_back();
        t = unquote(t);
        if (t.empty()) { err = "type needs a text"; return false; }
        // UTF-8: ASCII and half-width katakana are keys; a full-width
        // character goes in as an input method hands it over.
        for (size_t i = 0; i < t.size();) {
            std::string why;
            size_t used = text_char_keys(t.data() + i, t.size() - i, s.keys, why);
            if (used == 0) {  // a character cut off at the end
                char b[80];
                snprintf(b, sizeof b, "no key gives the character 0x%02X", (unsigned char)t[i]);
                why = b;
            }
            if (!why.empty()) { err = "type: " + why; return false; }
            i += used;
        }
        return true;
    }
    if (cmd == "hold" || cmd == "release") {
        s.op = cmd == "hold" ? Op::Hold : Op::Release;
        if (!shift_bits(w, &s.bits)) { err = cmd + " needs shift, ctrl, caps, kana or grph"; return false; }
        return true;
    }
    if (cmd == "mouse") {
        s.op = Op::Mouse;
        int64_t x, y;
        if (w.size() < 3 || w.size() > 4 || !parse_int(w[1], 0, 639, &x) || !parse_int(w[2], 0, 399, &y)) {
            err = "mouse needs X (0-639) Y (0-399) [left|right|both|none]";
            return false;
        }
        s.x = (int)x, s.y = (int)y;
        if (w.size() == 4) {
            std::string b = w[3];
            if (b == "left") s.buttons = 1;
            else if (b == "right") s.buttons = 2;
            else if (b == "both") s.buttons = 3;
            else if (b == "none") s.buttons = 0;
            else { err = "mouse button: left, right, both or none"; return false; }
        }
        return true;
    }
    if (cmd == "wait") {
        if (w.size() == 2 && w[1] == "idle") { s.op = Op::WaitIdle; return true; }
        if (w.size() == 2 && w[1] == "exit") { s.op = Op::WaitExit; return true; }
        if (w.size() >= 3 && w[1] == "text") {
            s.op = Op::WaitText;
            std::string t = rest.substr(rest.find("text") + 4);
            size_t b = t.find_first_not_of(" \t");
            t = b == std::string::npos ? "" : t.substr(b);
            while (!t.empty() && isspace((unsigned char)t.back())) t.pop_back();
            s.text = unquote(t);
            if (s.text.empty()) { err = "wait text needs a text"; return false; }
            return true;
        }
        int64_t n;
        if (w.size() == 3 && parse_int(w[1], 0, 86400000, &n) && (w[2] == "ms" || w[2] == "s")) {
            s.op = Op::WaitTime;
            s.n = w[2] == "ms" ? n * 1000 : n * 1000000;
            if (s.n > 86400LL * 1000000) { err = "wait: at most a day"; return false; }
            return true;
        }
        err = "wait idle | wait N ms | wait N s | wait exit | wait text TEXT";
        return false;
    }
    if (cmd == "clock") {
        s.op = Op::Clock;
        if (w.size() != 2 || !parse_datetime(w[1].c_str(), &s.n)) {
            err = "clock needs YYYY-MM-DDTHH:MM:SS (a possible date from 1980 to 2099)";
            return false;
        }
        return true;
    }
    if (cmd == "screen" || cmd == "attrs" || cmd == "snapshot") {
        s.op = cmd == "screen" ? Op::Screen : cmd == "attrs" ? Op::Attrs : Op::Snapshot;
        s.text = unquote(rest);
        while (!s.text.empty() && isspace((unsigned char)s.text.back())) s.text.pop_back();
        if (s.text.empty()) { err = cmd + " needs a file name"; return false; }
        return true;
    }
    if (cmd == "expect" || cmd == "expect-not") {
        s.op = cmd == "expect" ? Op::Expect : Op::ExpectNot;
        std::string t = rest;
        while (!t.empty() && isspace((unsigned char)t.back())) t.pop_back();
        s.text = unquote(t);
        if (s.text.empty()) { err = cmd + " needs a text"; return false; }
        return true;
    }
    if (cmd == "expect-exit") {
        s.op = Op::ExpectExit;
        if (w.size() != 2 || !parse_int(w[1], 0, 255, &s.n)) { err = "expect-exit needs an exit code 0-255"; return false; }
        return true;
    }
    err = "unknown step '" + cmd + "'";
    return false;
}

bool write_file(const std::string& path, const std::string& data) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

struct Engine {
    const std::string& file;
    Child& child;
    double timeout_s;
    double deadline = 0;

    void start_wait() { deadline = host_seconds() + timeout_s; }
    bool timed_out() const { return host_seconds() > deadline || launcher_interrupted(); }

    int timeout(const Step& s, const char* what) {
        if (launcher_interrupted()) {
            fprintf(stderr, "pc98: %s:%d: interrupted\n", file.c_str(), s.line);
            return 130;
        }
        fprintf(stderr, "pc98: %s:%d: %s did not happen within %g s (--timeout)\n", file.c_str(), s.line, what,
                timeout_s);
        return 4;
    }
    int failed(const Step& s, const std::string& msg) {
        fprintf(stderr, "pc98: %s:%d: %s\n", file.c_str(), s.line, msg.c_str());
        if (s.op == Op::Expect || s.op == Op::ExpectNot) {
            fprintf(stderr, "---- screen ----\n%s----------------\n", text_dump(machine()).c_str());
        }
        return 3;
    }

    // Keys go in one at a time, waiting while the key buffer is full, as a
    // typist would have to.
    int press(const Step& s) {
        for (size_t i = 0; i < s.keys.size();) {
            start_wait();
            while (!key_room(s.keys, i)) {
                if (child.poll() || timed_out()) return timeout(s, "room in the key buffer");
                usleep(1000);
            }
            size_t used = key_type(s.keys, i);
            if (!used) usleep(1000);  // taken meanwhile: again
            i += used;
        }
        return 0;
    }

    // Simulated time is held by the script: it moves only during waits
    // (programs advance it up to the limit the wait sets).
    bool sim() const { return machine().clock.mode == CLOCK_SIM; }
    void hold_at(int64_t t) {
        if (!sim()) return;
        __atomic_store_n(&machine().clock.sim_limit_us, t, __ATOMIC_SEQ_CST);
        input_notify();
    }

    // Sleeps until the machine has news for the engine (see driver_seq), at
    // most timeout_us and never past the step's deadline.
    void sleep_for_news(uint32_t seen, uint32_t wants, int64_t timeout_us) {
        int64_t left = (int64_t)((deadline - host_seconds()) * 1e6) + 1000;
        driver_sleep(seen, wants, std::max<int64_t>(1, std::min(timeout_us, left)));
    }

    // The program has taken every key and polled the empty buffer a few
    // times. A program that is busy with timed work instead (display
    // waits) is given simulated time a frame at a time, each time it has
    // come to wait at the limit; one that polls at the limit is woken to
    // poll again.
    int wait_idle(const Step& s) {
        Machine& m = machine();
        uint32_t polls0 = m.input.empty_polls.load();
        int kicks = 0;
        // Programs polling at the limit take the polls this wait would kick
        // them to make without waiting (poll_grants) while the engine sleeps.
        struct Grants {
            Machine& m;
            explicit Grants(Machine& mm) : m(mm) { m.input.poll_grants.store(2 * IDLE_POLLS); }
            ~Grants() { m.input.poll_grants.store(0); }
        } grants(m);
        start_wait();
        for (;;) {
            uint32_t seen = m.input.driver_seq.load();
            if (child.poll()) return 0;  // nothing runs that could change the screen
            uint32_t p = m.input.empty_polls.load();
            if (kbd_buffer_count() == 0 && p - polls0 >= (uint32_t)IDLE_POLLS) return 0;
            if (sim()) {
                int64_t lim = __atomic_load_n(&m.clock.sim_limit_us, __ATOMIC_SEQ_CST);
                bool at_limit = lim && clock_now_us() >= lim;
                if (at_limit && m.input.held_waits.load() > 0) {
                    hold_at(lim + SIM_FRAME_US);
                    continue;
                }
                // (A few times only: a poll that never counts must not keep
                // the two of us spinning.)
                if (at_limit && m.input.held_polls.load() > 0 && kicks < 2 * IDLE_POLLS) {
                    kicks++;
                    input_notify();
                }
            }
            if (timed_out()) return timeout(s, "wait idle: the program's settling");
            sleep_for_news(seen, DRIVER_HELD | DRIVER_POLLS, 20000);
        }
    }

    // Machine time that passes, not the clock's reading: a program that sets
    // the date or time meanwhile (X and Y step the month) does not move the
    // end. Simulated time moves to the limit while programs wait, and a
    // program's setting of the clock moves the limit with it, so the limit
    // is the end; when nothing moves the time (the command line has ended,
    // a host program runs) the engine moves it on itself. Real time is the
    // host's.
    int wait_time(const Step& s) {
        start_wait();
        if (!sim()) {
            double end = host_seconds() + s.n / 1e6;
            for (double now; (now = host_seconds()) < end;) {
                usleep((useconds_t)std::min(10000.0, (end - now) * 1e6 + 1));
                if (timed_out()) return timeout(s, "wait");
            }
            return 0;
        }
        Machine& m = machine();
        Clock& c = m.clock;
        hold_at(clock_now_us() + s.n);
        int64_t last = clock_now_us();
        double last_move = host_seconds();
        for (;;) {
            uint32_t seen = m.input.driver_seq.load();
            int64_t end = __atomic_load_n(&c.sim_limit_us, __ATOMIC_SEQ_CST);
            int64_t now = clock_now_us();
            if (now >= end) return 0;
            double t = host_seconds();
            if (now != last) { last = now; last_move = t; }
            if (child.poll()) { clock_set_us(end); hold_at(end); return 0; }
            if (t - last_move > 0.05) {
                // time passes as if a program waited: the limit stays
                __atomic_add_fetch(&c.sim_us, std::min<int64_t>(end - now, 10000), __ATOMIC_SEQ_CST);
                input_notify();
                last = clock_now_us();
                sleep_for_news(seen, DRIVER_HELD, 500);
            } else {
                // Programs reaching the end wake the engine (DRIVER_HELD).
                sleep_for_news(seen, DRIVER_HELD, (int64_t)((last_move + 0.05 - t) * 1e6) + 500);
            }
            if (timed_out()) return timeout(s, "wait");
        }
    }

    // Until the text layer shows the text: output of a host program, which
    // may be quiet for a while before it writes (a quiet program counts as
    // idle). Programs busy with timed work meanwhile get simulated time a
    // display frame at a time, as in wait idle.
    int wait_text(const Step& s) {
        Machine& m = machine();
        double last_step = host_seconds();
        start_wait();
        for (;;) {
            if (text_dump(m).find(s.text) != std::string::npos) return 0;
            if (sim() && host_seconds() - last_step > 0.015) {
                int64_t lim = __atomic_load_n(&m.clock.sim_limit_us, __ATOMIC_SEQ_CST);
                if (lim && clock_now_us() >= lim) hold_at(lim + SIM_FRAME_US);  // one display frame
                last_step = host_seconds();
            }
            if (child.poll() && text_dump(machine()).find(s.text) == std::string::npos)
                return failed(s, "wait text: the command line ended without \"" + s.text + "\" on the screen");
            if (timed_out()) return timeout(s, ("wait text: \"" + s.text + "\"").c_str());
            sleep_for_news(machine().input.driver_seq.load(), DRIVER_POLLS, 2000);
        }
    }

    // The child's end wakes the engine (SIGCHLD, see script_run).
    int wait_exit(const Step& s) {
        Machine& m = machine();
        hold_at(0);  // time runs freely until the end
        start_wait();
        for (;;) {
            uint32_t seen = m.input.driver_seq.load();
            if (child.poll()) break;
            if (timed_out()) { hold_at(clock_now_us()); return timeout(s, "wait exit: the end of the command line"); }
            sleep_for_news(seen, 0, 100000);
        }
        hold_at(clock_now_us());
        return 0;
    }

    int run(const Step& s) {
        Machine& m = machine();
        switch (s.op) {
        case Op::Key:
        case Op::Type: return press(s);
        case Op::Hold: kbd_shift_set((uint8_t)(kbd_shift_get() | s.bits)); return 0;
        case Op::Release: kbd_shift_set((uint8_t)(kbd_shift_get() & ~s.bits)); return 0;
        case Op::Mouse: mouse_set(s.x, s.y, s.buttons); return 0;
        case Op::WaitIdle: return wait_idle(s);
        case Op::WaitTime: return wait_time(s);
        case Op::WaitExit: return wait_exit(s);
        case Op::WaitText: return wait_text(s);
        case Op::Clock: clock_set_us(s.n); hold_at(s.n); return 0;
        case Op::Screen:
        case Op::Attrs: {
            std::string d = s.op == Op::Screen ? text_dump(m) : attr_dump(m);
            if (!write_file(s.text, d)) {
                fprintf(stderr, "pc98: %s:%d: cannot write %s: %s\n", file.c_str(), s.line, s.text.c_str(),
                        strerror(errno));
                return 2;
            }
            return 0;
        }
        case Op::Snapshot:
            if (!snapshot_png(m, s.text.c_str())) {
                fprintf(stderr, "pc98: %s:%d: cannot write %s\n", file.c_str(), s.line, s.text.c_str());
                return 2;
            }
            return 0;
        case Op::Expect:
            if (text_dump(m).find(s.text) == std::string::npos)
                return failed(s, "expect: \"" + s.text + "\" is not on the screen");
            return 0;
        case Op::ExpectNot:
            if (text_dump(m).find(s.text) != std::string::npos)
                return failed(s, "expect-not: \"" + s.text + "\" is on the screen");
            return 0;
        case Op::ExpectExit:
            if (!child.poll()) return failed(s, "expect-exit: the command line is still running (wait exit first)");
            if (child.exit_code != s.n)
                return failed(s, "expect-exit: the exit code is " + std::to_string(child.exit_code) + ", not " +
                                     std::to_string(s.n));
            return 0;
        }
        return 0;
    }
};

}  // namespace

namespace {

// The script read by script_load: its steps, and how many of them (the
// leading ones that need no running program) have been run already.
struct Loaded {
    std::string path;
    std::vector<Step> steps;
    size_t done = 0;
};
Loaded g_loaded;

int read_script(const std::string& path, std::vector<Step>& steps) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) {
        fprintf(stderr, "pc98: cannot read the script %s: %s\n", path.c_str(), strerror(errno));
        return 2;
    }
    char buf[4096];
    int line = 0;
    bool bad = false;
    while (fgets(buf, sizeof buf, f)) {
        line++;
        std::string l = buf;
        bool cut = !l.empty() && l.back() != '\n' && !feof(f);
        if (cut) {  // an over-long line: refused, and the rest of it skipped
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {}
            fprintf(stderr, "pc98: %s:%d: line too long\n", path.c_str(), line);
            bad = true;
            continue;
        }
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        size_t b = l.find_first_not_of(" \t");
        if (b == std::string::npos || l[b] == '#') continue;
        l = l.substr(b);
        Step s;
        s.line = line;
        std::string err;
        if (!parse_step(l, s, err)) {
            fprintf(stderr, "pc98: %s:%d: %s\n", path.c_str(), line, err.c_str());
            bad = true;
            continue;
        }
        steps.push_back(std::move(s));
    }
    fclose(f);
    return bad ? 2 : 0;
}

// Steps that only set the machine up (the clock, held shift keys, the
// mouse) and so can run before the command line starts.
bool before_start(const Step& s) {
    return s.op == Op::Clock || s.op == Op::Hold || s.op == Op::Release || s.op == Op::Mouse;
}

}  // namespace

int script_load(const std::string& path) {
    g_loaded = Loaded();
    g_loaded.path = path;
    if (int rc = read_script(path, g_loaded.steps)) return rc;
    Child none;
    Engine e{path, none, 0};
    while (g_loaded.done < g_loaded.steps.size() && before_start(g_loaded.steps[g_loaded.done]))
        e.run(g_loaded.steps[g_loaded.done++]);
    return 0;
}

int script_run(const std::string& path, Child& child, double timeout_s) {
    if (g_loaded.path != path) {
        if (int rc = script_load(path)) return rc;
    }
    // The child's end wakes a sleeping engine.
    struct sigaction sa = {};
    sa.sa_handler = [](int) { driver_notify(); };
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCHLD, &sa, nullptr);

    Engine e{path, child, timeout_s};
    for (size_t i = g_loaded.done; i < g_loaded.steps.size(); i++) {
        if (launcher_interrupted()) return 130;
        int rc = e.run(g_loaded.steps[i]);
        if (rc) return rc;
    }
    return 0;
}

}  // namespace pc98
