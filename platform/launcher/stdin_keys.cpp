// Text typed as keys, and the headless session without a script, whose
// keyboard is the launcher's standard input.
//
// Standard input is read only when a program waits for a key (it has polled
// an empty keyboard), and typed one key at a time, each when the program has
// taken the one before and polls again: a question's answer is not typed
// before the question (a program that empties the key buffer before it asks
// loses nothing), a full key buffer never drops a key, and a session in the
// background of a terminal is stopped for input (SIGTTIN) only when its
// program asks for a key. The launcher sleeps meanwhile in ppoll: on the
// child's end, on standard input while a program waits for a key, and on an
// eventfd that a thread writes when a program polls the keyboard (the
// thread sleeps on the machine's driver word, woken by the programs' empty
// polls only while the launcher asks for them).
#include "launcher/stdin_keys.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "bios/keyboard.h"
#include "display/frontend.h"
#include "launcher/launcher.h"

namespace pc98 {

namespace {

constexpr int KEY_BUFFER_SIZE = 16;   // the BIOS key buffer's entries

// A launcher started with its standard input closed would give descriptor 0
// to the first file it opens (the machine, the drive's lock) and read that
// as keys: /dev/null holds the place before anything is opened, standard
// input that has ended.
const bool g_stdin_held = [] {
    if (fcntl(0, F_GETFD) < 0 && errno == EBADF) {
        int fd = open("/dev/null", O_RDONLY);
        if (fd > 0) {
            dup2(fd, 0);
            close(fd);
        }
    }
    return true;
}();

bool text_pair(uint16_t k) { return (k >> 8) == SCAN_XFER && (k & 0xFF); }

// Empty key polls of the programs since a count, as a readable eventfd:
// armed, the thread sleeps on the driver word asking for poll news, and at
// the first poll past the count it makes the eventfd readable and disarms.
struct PollNews {
    int fd = -1;
    std::atomic<bool> armed{false}, quit{false};
    std::atomic<uint32_t> since{0};
    std::thread thread;

    bool start() {
        fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0) return false;
        // The launcher's signals are the main thread's (its ppoll lets them in).
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        thread = std::thread([this] { run(); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return true;
    }
    void run() {
        Machine& m = machine();
        while (!quit.load()) {
            uint32_t seen = m.input.driver_seq.load();
            bool on = armed.load();
            if (on && m.input.empty_polls.load() != since.load()) {
                armed.store(false);
                uint64_t one = 1;
                ssize_t w = write(fd, &one, sizeof one);
                (void)w;
                continue;
            }
            // (The long sleep unarmed ends at arm's or stop's notify; the
            // armed one also looks again now and then, for a poll that
            // woke nobody.)
            driver_sleep(seen, on ? DRIVER_POLLS : 0, on ? 250000 : 10000000);
        }
    }
    void arm(uint32_t polls) {
        if (armed.load() && since.load() == polls) return;
        since.store(polls);
        armed.store(true);
        driver_notify();
    }
    void disarm() { armed.store(false); }
    void drain() {
        uint64_t n;
        while (read(fd, &n, sizeof n) > 0) {}
    }
    void stop() {
        if (fd < 0) return;
        quit.store(true);
        driver_notify();
        thread.join();
        close(fd);
        fd = -1;
    }
};

double now_s() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Standard input as keys: the bytes read so far become keys, a part of a
// character at the end of a read waits for the next. A line feed is
// RETURN, and so is a CR, once for CR LF.
struct StdinText {
    std::vector<uint16_t> keys;
    size_t next = 0;
    std::string partial;
    bool after_cr = false;
    bool ended = false;
    bool told = false;

    bool pending() const { return next < keys.size(); }

    void drop(const std::string& why) {
        if (told) return;
        told = true;
        fprintf(stderr, "pc98: standard input: %s (left out, and whatever else no key gives)\n", why.c_str());
    }
    void add(const char* p, size_t n) {
        if (!pending()) keys.clear(), next = 0;
        std::string data = partial + std::string(p, n);
        partial.clear();
        for (size_t i = 0; i < data.size();) {
            char c = data[i];
            if (c == '\n' && after_cr) { after_cr = false; i++; continue; }
            after_cr = c == '\r';
            if (c == '\n' || c == '\r') {
                uint16_t k;
                if (kbd_code_for_char('\r', &k)) keys.push_back(k);
                i++;
                continue;
            }
            std::string why;
            size_t used = text_char_keys(data.data() + i, data.size() - i, keys, why);
            if (used == 0) {
                partial = data.substr(i);
                break;
            }
            if (!why.empty()) drop(why);
            i += used;
        }
    }
    // Reads what standard input has now (it said it has something).
    void read_some() {
        char buf[4096];
        ssize_t n = read(0, buf, sizeof buf);
        if (n > 0) { add(buf, (size_t)n); return; }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        end();
    }
    void end() {
        ended = true;
        std::string rest;
        rest.swap(partial);
        for (unsigned char c : rest) {
            char b[64];
            snprintf(b, sizeof b, "no key gives the character 0x%02X", c);
            drop(b);
        }
    }
};

}  // namespace

size_t text_char_keys(const char* p, size_t n, std::vector<uint16_t>& keys, std::string& why) {
    unsigned char c = (unsigned char)p[0];
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    char b[80];
    snprintf(b, sizeof b, "no key gives the character 0x%02X", c);
    if (len == 0) { why = b; return 1; }
    // Continuation bytes only: anything else makes the lead byte a stray one.
    for (size_t j = 1; j < len; j++) {
        if (j >= n) return 0;
        if (((unsigned char)p[j] & 0xC0) != 0x80) { why = b; return 1; }
    }
    uint16_t k;
    if (len == 1) {
        if (kbd_code_for_char(c, &k)) keys.push_back(k);
        else why = b;
        return 1;
    }
    std::string one(p, len);
    uint32_t cp = len == 3 ? (uint32_t)(c & 0x0F) << 12 | (uint32_t)(p[1] & 0x3F) << 6 | (uint32_t)(p[2] & 0x3F) : 0;
    uint8_t s1, s2;
    if (cp >= 0xFF61 && cp <= 0xFF9F && kbd_code_for_char((uint8_t)(cp - 0xFF61 + 0xA1), &k)) {
        keys.push_back(k);
    } else if (text_utf8_sjis(one, s1, s2)) {
        keys.push_back((uint16_t)(SCAN_XFER << 8 | s1));
        keys.push_back((uint16_t)(SCAN_XFER << 8 | s2));
    } else {
        snprintf(b, sizeof b, "the character %s has no Shift-JIS form", one.c_str());
        why = b;
    }
    return len;
}

bool key_room(const std::vector<uint16_t>& keys, size_t i) {
    bool two = text_pair(keys[i]) && i + 1 < keys.size();
    return kbd_buffer_count() < KEY_BUFFER_SIZE - (two ? 2 : 1);
}

size_t key_type(const std::vector<uint16_t>& keys, size_t i) {
    if (!key_room(keys, i)) return 0;
    uint16_t k = keys[i];
    if (text_pair(k) && i + 1 < keys.size()) return kbd_text((uint8_t)k, (uint8_t)keys[i + 1]) ? 2 : 0;
    kbd_press(k);
    kbd_release((uint8_t)(k >> 8));
    return 1;
}

int stdin_keys_session(Child& child, double timeout_s) {
    Machine& m = machine();
    int pidfd = (int)syscall(SYS_pidfd_open, child.pid, 0);
    PollNews news;
    bool have_news = news.start();
    StdinText in;
    double deadline = timeout_s < 0 ? 0 : now_s() + timeout_s;
    // Empty polls when the last key went in: a program that polled since
    // and finds the buffer empty waits for the next key. (From 0: the
    // polls before the launcher came here count.)
    uint32_t typed_at = 0;
    bool idle = false;          // input ended, nothing left to type
    uint32_t idle_at = 0;
    // The ending signals get through only while the launcher sleeps (as in
    // Child::wait_end): one that comes just before the sleep is not missed.
    sigset_t old;
    ending_signals_block(&old);
    int rc;
    for (;;) {
        if (child.poll()) { rc = child.exit_code; break; }
        if (launcher_interrupted()) { rc = -1; break; }
        int wait_ms = -1;
        if (timeout_s >= 0) {
            double left = deadline - now_s();
            if (left < 0) {
                fprintf(stderr, "pc98: the session ran past --timeout %g s\n", timeout_s);
                child.stop();
                rc = 4;
                break;
            }
            wait_ms = (int)std::min(left * 1000 + 1, 1e9);
        }
        uint32_t polls = m.input.empty_polls.load();
        bool empty = kbd_buffer_count() == 0;
        bool waits = empty && polls != typed_at;
        if (waits && in.pending()) {
            size_t used = key_type(in.keys, in.next);
            if (used) {
                in.next += used;
                typed_at = polls;
                idle = false;
                continue;
            }
        }
        bool read_now = waits && !in.pending() && !in.ended;
        if (empty && !in.pending() && in.ended) {
            // Two empty polls with nothing left to type: a program that
            // looks at the keyboard once in passing is not ended by it. A
            // waiting program is woken to look again at once (it would look
            // a few times a second, or once a second when it is still),
            // one that only looked in passing sleeps on.
            if (!idle) idle = true, idle_at = polls;
            if (polls - idle_at >= 2) {
                child.stop();
                // (on a terminal, after a question the program left open)
                fprintf(stderr, "%spc98: the program waits for a key and standard input has ended "
                        "(type the keys on standard input, or use --script)\n", isatty(2) ? "\n" : "");
                rc = STDIN_ENDED;
                break;
            }
            input_notify();
        }
        // Asleep until the child ends, standard input has something while a
        // program waits for it, or (otherwise) a program polls again.
        struct pollfd p[3];
        int np = 0;
        int at_child = -1, at_news = -1, at_in = -1;
        if (pidfd >= 0) p[np] = {pidfd, POLLIN, 0}, at_child = np++;
        if (read_now) {
            news.disarm();
            p[np] = {0, POLLIN, 0}, at_in = np++;
        } else if (have_news) {
            news.arm(polls);
            p[np] = {news.fd, POLLIN, 0}, at_news = np++;
        }
        // (Without a pidfd or the thread: a look every 20 ms.)
        int slice = pidfd < 0 || (!have_news && !read_now) ? 20 : -1;
        int ms = slice < 0 ? wait_ms : wait_ms < 0 ? slice : std::min(wait_ms, slice);
        struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000};
        int r = ppoll(p, (nfds_t)np, ms < 0 ? nullptr : &ts, &old);
        if (r <= 0) continue;
        (void)at_child;
        if (at_news >= 0 && p[at_news].revents) news.drain();
        if (at_in >= 0 && p[at_in].revents) {
            if (p[at_in].revents & POLLNVAL) in.end();
            else in.read_some();
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    news.stop();
    if (pidfd >= 0) close(pidfd);
    return rc;
}

}  // namespace pc98
