// Host programs run from the DOS side: terminal hand-over or captured output.
#include "command/hostrun.h"
#include "command/hostterm.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "dos/codeset.h"
#include "dos/dos.h"
#include "machine/machine.h"

namespace pc98 {
namespace {

// Host text to the DOS console: Shift-JIS, LF as CR LF.
struct ConsoleSink {
    explicit ConsoleSink(int h) : handle(h) {}
    int handle;
    std::string pending;   // an incomplete UTF-8 sequence from the last chunk
    bool last_cr = false;

    void put(const char* p, size_t n) {
        std::string in = pending + std::string(p, n);
        pending.clear();
        std::string s = codeset_convert_lenient("CP932", "UTF-8", in, &pending);
        std::string o;
        o.reserve(s.size() + 16);
        for (char c : s) {
            if (c == '\n' && !last_cr) o += '\r';
            o += c;
            last_cr = c == '\r';
        }
        if (!o.empty()) dos_write(handle, o.data(), o.size());
    }
    void flush() {
        if (!pending.empty()) { dos_write(handle, "?", 1); pending.clear(); }
    }
};

int exit_code_of(int st) {
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return (128 + WTERMSIG(st)) & 0xFF;
    return 255;
}

// Waits until the front end has answered the hand-over step `want`, at most
// a few seconds (a front end that is gone must not hang the session).
// The front end is woken at once and answers at once (it wakes this wait).
// Once the launcher has marked the front end gone (it wakes this wait too),
// there is nobody to answer: the program goes on at once.
void handoff_wait(uint32_t want) {
    Session& s = machine().session;
    display_wake();
    for (int i = 0; i < 500; i++) {
        uint32_t ack = s.handoff_ack.load();
        if (ack == want || s.frontend_gone.load()) return;
        word_wait(&s.handoff_ack, ack, 10000);
    }
}

struct SignalGuard {  // the interpreter ignores ^C and ^\ while a child runs
    struct sigaction old_int, old_quit;
    SignalGuard() {
        struct sigaction ign = {};
        ign.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ign, &old_int);
        sigaction(SIGQUIT, &ign, &old_quit);
    }
    ~SignalGuard() {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
    }
};

std::vector<char*> cargv(const std::vector<std::string>& argv) {
    std::vector<char*> v;
    for (auto& a : argv) v.push_back((char*)a.c_str());
    v.push_back(nullptr);
    return v;
}

// Set before the fork: the DOS variables the next host program gets.
std::vector<std::string> g_exports;

void note_start(pid_t pid) {
    Session& s = machine().session;
    s.running_pid.store(pid);
    s.program_starts++;
}

int note_end(int st) {
    Session& s = machine().session;
    s.running_pid.store(0);
    int code = exit_code_of(st);
    s.last_exit = code;
    return code;
}

int wait_child(pid_t pid) {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    return st;
}

// What a program that ran on the terminal wrote, shown on the DOS console
// afterwards when it is plain text (so the output of a command stays in view
// when the session's screen comes back); a full-screen program's is not.
struct Transcript {
    static constexpr size_t MAX = 64 * 1024;
    std::string raw;
    void add(const char* p, size_t n) {
        raw.append(p, n);
        if (raw.size() > 2 * MAX) raw.erase(0, raw.size() - MAX);  // keep the end
    }
    // Colour sequences are dropped; any other control sequence (cursor
    // addressing, the alternate screen) marks a screen program: "" then.
    std::string plain() const {
        std::string o;
        for (size_t i = 0; i < raw.size(); i++) {
            char c = raw[i];
            if (c == '\x1b') {
                if (i + 1 < raw.size() && raw[i + 1] == '[') {
                    size_t j = i + 2;
                    while (j < raw.size() && ((raw[j] >= '0' && raw[j] <= '9') || raw[j] == ';' || raw[j] == '?')) j++;
                    if (j >= raw.size()) break;
                    if (raw[j] != 'm' && raw[j] != 'K') return "";
                    i = j;
                    continue;
                }
                if (i + 1 < raw.size() && raw[i + 1] == ']') {  // a title: up to BEL or ESC backslash
                    size_t j = raw.find_first_of("\a\x1b", i + 2);
                    if (j == std::string::npos) break;
                    i = raw[j] == '\x1b' ? j + 1 : j;
                    continue;
                }
                if (i + 2 < raw.size() && (raw[i + 1] == '(' || raw[i + 1] == ')')) { i += 2; continue; }
                return "";
            }
            if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
            if (c == '\a') continue;
            o += c;
        }
        if (o.size() > MAX) o.erase(0, o.size() - MAX);
        return o;
    }
};

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= (size_t)w;
    }
}

// The program runs on a pseudo-terminal of its own that the interpreter
// relays to the real one (raw), keeping a transcript. Returns the wait
// status, or -1 when it could not be started.
int relay_on_pty(const std::vector<std::string>& argv, const std::string& cwd, const HostIo& io, int tty,
                 Transcript& t) {
    struct termios saved;
    if (tcgetattr(tty, &saved) != 0) return -1;
    struct winsize ws = {};
    ioctl(tty, TIOCGWINSZ, &ws);
    int master, slave;
    if (openpty(&master, &slave, nullptr, &saved, &ws) != 0) return -1;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(io.in >= 0 ? io.in : slave, 0);
        dup2(io.out >= 0 ? io.out : slave, 1);
        dup2(slave, 2);
        host_child_exec(argv, cwd, parent);
    }
    close(slave);
    if (pid < 0) { close(master); return -1; }
    note_start(pid);
    struct termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(tty, TCSANOW, &raw);
    struct pollfd fds[2] = {{tty, POLLIN, 0}, {master, POLLIN, 0}};
    char buf[4096];
    int st = 0;
    bool ended = false;
    auto now_ms = [] {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
    };
    int64_t tty_again_at = -1;  // a terminal the session may not read now is tried again then
    for (;;) {
        if (tty_again_at >= 0 && !ended && now_ms() >= tty_again_at) {
            fds[0].fd = tty;
            tty_again_at = -1;
        }
        int r = poll(fds, 2, ended ? 0 : 100);
        if (r < 0 && errno != EINTR) break;
        bool got = false;
        if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            // A terminal that cannot be read stays readable for poll: it
            // leaves the set, or the loop would spin on it. Hung up (end of
            // file), it is gone for good; not the session's to read now (EIO:
            // the shell took it back after the launcher was killed), it is
            // tried again a little later.
            ssize_t n = read(tty, buf, sizeof buf);
            if (n > 0) {
                write_all(master, buf, (size_t)n);
            } else if (n == 0) {
                fds[0].fd = -1;
            } else if (errno != EINTR && errno != EAGAIN) {
                fds[0].fd = -1;
                tty_again_at = now_ms() + 250;
            }
        }
        if (r > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                write_all(1, buf, (size_t)n);
                t.add(buf, (size_t)n);
                got = true;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;  // every writer of the pseudo-terminal has closed it
            }
        }
        struct winsize now = {};
        if (ioctl(tty, TIOCGWINSZ, &now) == 0 && (now.ws_row != ws.ws_row || now.ws_col != ws.ws_col)) {
            ws = now;
            ioctl(master, TIOCSWINSZ, &ws);
        }
        if (!ended && waitpid(pid, &st, WNOHANG) == pid) {
            ended = true;
            fds[0].fd = -1;  // keys typed from now on are for the session
        }
        if (ended && !got) break;  // drained; background children keep their own
    }
    tcsetattr(tty, TCSANOW, &saved);
    close(master);
    if (!ended) st = wait_child(pid);
    return st;
}

// The terminal front end lets the terminal go and the program has it (through
// a pseudo-terminal the interpreter relays); its plain-text output is then
// also put on the DOS console.
int run_handed_over(const std::vector<std::string>& argv, const std::string& cwd, const HostIo& io, int tty) {
    Session& s = machine().session;
    uint32_t h = s.handoff.load();
    bool handing = (h & 1) == 0;       // already odd: someone else holds the terminal
    if (handing) {
        s.handoff.store(h + 1);
        handoff_wait(h + 1);
    }
    SignalGuard guard;
    Transcript t;
    int st = relay_on_pty(argv, cwd, io, tty, t);
    int code = st < 0 ? -1 : note_end(st);
    if (handing) {
        s.handoff.store(h + 2);
        handoff_wait(h + 2);
    }
    std::string text = code < 0 ? "" : t.plain();
    if (!text.empty()) {
        ConsoleSink sink(1);
        sink.put(text.data(), text.size());
        sink.flush();
    }
    return code;
}

// The program shares the interpreter's terminal as it is (no front end on it).
int run_on_terminal(const std::vector<std::string>& argv, const std::string& cwd, const HostIo& io) {
    SignalGuard guard;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        if (io.in >= 0) dup2(io.in, 0);
        if (io.out >= 0) dup2(io.out, 1);
        host_child_exec(argv, cwd, parent);
    }
    if (pid < 0) return -1;
    note_start(pid);
    return note_end(wait_child(pid));
}

int run_captured(const std::vector<std::string>& argv, const std::string& cwd, const HostIo& io) {
    int pout[2] = {-1, -1}, perr[2];
    if (pipe2(perr, O_CLOEXEC) != 0) return -1;
    if (io.out < 0 && pipe2(pout, O_CLOEXEC) != 0) { close(perr[0]); close(perr[1]); return -1; }
    SignalGuard guard;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        if (io.in >= 0) dup2(io.in, 0);
        else {
            int nul = open("/dev/null", O_RDONLY);
            if (nul >= 0) dup2(nul, 0);
        }
        dup2(io.out >= 0 ? io.out : pout[1], 1);
        dup2(perr[1], 2);
        host_child_exec(argv, cwd, parent);
    }
    close(perr[1]);
    if (pout[1] >= 0) close(pout[1]);
    if (pid < 0) {
        close(perr[0]);
        if (pout[0] >= 0) close(pout[0]);
        return -1;
    }
    note_start(pid);
    ConsoleSink sink_out(1), sink_err(2);
    struct pollfd fds[2] = {{pout[0], POLLIN, 0}, {perr[0], POLLIN, 0}};
    ConsoleSink* sinks[2] = {&sink_out, &sink_err};
    int open_fds = (pout[0] >= 0) + 1;
    bool ended = false;
    int st = 0;
    char buf[4096];
    while (open_fds > 0) {
        int r = poll(fds, 2, ended ? 0 : 100);
        if (r < 0 && errno != EINTR) break;
        bool got = false;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) { sinks[i]->put(buf, (size_t)n); got = true; }
            else if (n == 0 || errno != EINTR) { close(fds[i].fd); fds[i].fd = -1; open_fds--; }
        }
        if (!ended && waitpid(pid, &st, WNOHANG) == pid) ended = true;
        // The program has ended and nothing more is waiting: whatever it left
        // running in the background keeps the pipe, not the interpreter.
        if (ended && !got && r == 0) break;
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    sink_out.flush();
    sink_err.flush();
    if (!ended) st = wait_child(pid);
    return note_end(st);
}

}  // namespace

[[noreturn]] void host_child_exec(const std::vector<std::string>& argv, const std::string& cwd, pid_t parent) {
    // A host program started from the session ends with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGTTOU, SIG_DFL);
    signal(SIGTTIN, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // The host program sees the host, not the session's internals.
    unsetenv("PC98_DOS_ENV");
    unsetenv("PC98_DOS_PATH");
    unsetenv("PC98_DOS_TAIL");
    unsetenv("PC98_DOS_HANDLES");
    host_exports_apply();
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
        fprintf(stderr, "cannot enter %s: %s\n", cwd.c_str(), strerror(errno));
        _exit(127);
    }
    std::vector<char*> v = cargv(argv);
    execvp(v[0], v.data());
    fprintf(stderr, "%s: %s\n", v[0], strerror(errno));
    _exit(127);
}

std::string sjis_to_utf8(const std::string& s) { return codeset_convert_lenient("UTF-8", "CP932", s); }
std::string utf8_to_sjis(const std::string& s) { return codeset_convert_lenient("CP932", "UTF-8", s); }

std::string host_cwd() {
    std::string h = dos_host_path(dos_cwd_string().c_str());
    if (h.empty()) h = dos_drive_root(dos_current_drive());
    return h;
}

bool host_in_path(const char* name) {
    const char* path = getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find(':', i);
        if (j == std::string::npos) j = p.size();
        std::string dir = j > i ? p.substr(i, j - i) : ".";
        std::string f = dir + "/" + name;
        struct stat st;
        if (stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(f.c_str(), X_OK) == 0) return true;
        i = j + 1;
    }
    return false;
}

std::vector<std::string> host_exports(const std::vector<std::string>& dos_env) {
    static const char* const KEEP_HOST[] = {"PATH", "COMSPEC", "TMP", "TEMP", "PROMPT"};
    std::vector<std::string> out;
    for (const std::string& e : dos_env) {
        size_t eq = e.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string name = e.substr(0, eq);
        bool keep = name.compare(0, 5, "PC98_") == 0;
        for (const char* k : KEEP_HOST) keep |= name == k;
        if (!keep) out.push_back(sjis_to_utf8(name) + "=" + sjis_to_utf8(e.substr(eq + 1)));
    }
    return out;
}

void host_exports_apply() {
    for (std::string& e : g_exports) putenv(e.data());
}

int host_run(const std::vector<std::string>& argv, const std::string& cwd, const HostIo& io, bool needs_terminal) {
    if (argv.empty()) return -1;
    g_exports = host_exports(io.dos_env ? *io.dos_env : machine_ready() ? dos_environment() : std::vector<std::string>());
    uint8_t fe = machine_ready() ? machine().session.frontend : 0;
    if (fe == 1 && isatty(0)) return run_handed_over(argv, cwd, io, 0);
    // The window, and a scripted headless session: the program gets a
    // terminal emulated on the text screen, its keys from the machine's.
    bool scripted = fe == 0 && machine_ready() && !machine().session.console_echo;
    if (fe == 2 || scripted) {
        SignalGuard guard;
        int st = run_on_emulated_terminal(argv, cwd, io);
        return st < 0 ? -1 : note_end(st);
    }
    if (needs_terminal && isatty(0) && isatty(1)) return run_on_terminal(argv, cwd, io);
    return run_captured(argv, cwd, io);
}

}  // namespace pc98
