// One session of the machine, in its four steps: choosing the front end,
// making the session (private directory, machine file, drive map, clock),
// starting the command interpreter as a child, and running the session to
// its end (the front end, the script engine or a plain wait) and clearing
// up after it.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "display/display.h"
#include "launcher/guard.h"
#include "dos/dos.h"
#include "launcher/launcher.h"
#include "launcher/layout.h"
#include "launcher/stdin_keys.h"

namespace pc98 {
namespace {

volatile sig_atomic_t g_signal = 0;

void on_signal(int sig) { g_signal = sig; }

void remove_tree(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (struct dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        std::string p = dir + "/" + e->d_name;
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_tree(p);
        else unlink(p.c_str());
    }
    closedir(d);
    rmdir(dir.c_str());
}

// The host's directory for temporary files: TMPDIR when it is a full path.
std::string host_tmp_dir() {
    const char* tmp = getenv("TMPDIR");
    return tmp && *tmp == '/' ? tmp : "/tmp";
}

// Appends the file at from to the one at to, whole or not at all (a write
// that breaks off cuts to back to its length before); why says what failed.
bool append_whole(const std::string& from, const std::string& to, std::string& why) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct stat st;
    off_t before = out >= 0 && fstat(out, &st) == 0 ? st.st_size : -1;
    bool ok = in >= 0 && out >= 0 && before >= 0;
    char buf[8192];
    ssize_t n = 0;
    while (ok && (n = read(in, buf, sizeof buf)) > 0) ok = write(out, buf, (size_t)n) == n;
    ok = ok && n == 0;
    if (!ok) why = strerror(errno);
    if (!ok && before >= 0 && ftruncate(out, before) != 0) {}
    if (out >= 0 && close(out) != 0 && ok) ok = false, why = strerror(errno);
    if (in >= 0) close(in);
    return ok;
}

// What was printed in the session outlives it: a non-empty print file is
// appended to print.txt in the data directory, or (when that cannot take
// it) kept in a file of its own in the temporary directory; either way the
// user is told where it is.
void keep_print_file(const std::string& print_path) {
    struct stat st;
    if (stat(print_path.c_str(), &st) != 0 || st.st_size == 0) return;
    std::string dir = data_dir();
    std::string dst = dir + "/print.txt";
    std::string why = "cannot make the directory";
    if (make_dirs(dir) && append_whole(print_path, dst, why)) {
        fprintf(stderr, "pc98: printed output appended to %s\n", dst.c_str());
        return;
    }
    std::string tmpl = host_tmp_dir() + "/pc98-print-XXXXXX.txt";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    int fd = mkstemps(name.data(), 4);
    std::string why2;
    if (fd >= 0) close(fd);
    if (fd >= 0 && append_whole(print_path, name.data(), why2)) {
        fprintf(stderr, "pc98: the printed output cannot be appended to %s (%s); it is kept in %s\n", dst.c_str(),
                why.c_str(), name.data());
        return;
    }
    if (fd >= 0) unlink(name.data());
    fprintf(stderr, "pc98: the printed output cannot be kept (%s: %s): it is lost\n", dst.c_str(), why.c_str());
}

void copy_fd_to_stderr(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        if (write(2, buf, (size_t)n) != n) break;
    close(fd);
}

// The DOS environment: COMSPEC, PATH ending in Z:\, and what --env gives.
std::vector<std::string> dos_env(const Options& o) {
    std::vector<std::string> env;
    auto set = [&](const std::string& name, const std::string& value) {
        for (auto& e : env)
            if (e.compare(0, name.size() + 1, name + "=") == 0) { e = name + "=" + value; return; }
        env.push_back(name + "=" + value);
    };
    set("COMSPEC", "Z:\\COMMAND.COM");
    std::string path = "Z:\\";
    for (const std::string& kv : o.env) {
        size_t eq = kv.find('=');
        std::string name = kv.substr(0, eq), value = kv.substr(eq + 1);
        for (char& c : name) c = (char)toupper((unsigned char)c);
        if (name == "COMSPEC") continue;  // the session's interpreter is fixed
        if (name == "PATH") {
            std::string p = value;
            while (!p.empty() && p.back() == ';') p.pop_back();
            size_t last = p.rfind(';');
            std::string tail = last == std::string::npos ? p : p.substr(last + 1);
            if (tail != "Z:\\" && tail != "z:\\") p += p.empty() ? "Z:\\" : ";Z:\\";
            path = p;
            continue;
        }
        set(name, value);
    }
    set("PATH", path);
    return env;
}

bool stdio_is_tty() { return isatty(0) && isatty(1); }

}  // namespace

bool launcher_interrupted() { return g_signal != 0; }

void ending_signals_block(sigset_t* old) {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigprocmask(SIG_BLOCK, &block, old);
}

bool Child::poll() {
    if (exited) return true;
    int st;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) {
        exited = true;
        exit_code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
        end_signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
        if (pidfd >= 0) close(pidfd), pidfd = -1;
    }
    return exited;
}

bool Child::wait_end(int timeout_ms) {
    if (poll()) return true;
    // A descriptor of the process that becomes readable when it ends.
    if (pidfd < 0) pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
    // The ending signals get through only while the wait sleeps.
    sigset_t old;
    ending_signals_block(&old);
    if (!g_signal) {
        if (pidfd >= 0) {
            struct pollfd p = {pidfd, POLLIN, 0};
            struct timespec ts = {timeout_ms / 1000, (long)(timeout_ms % 1000) * 1000000};
            ppoll(&p, 1, timeout_ms < 0 ? nullptr : &ts, &old);
        } else {
            sigprocmask(SIG_SETMASK, &old, nullptr);
            usleep((useconds_t)(timeout_ms < 0 ? 20 : std::min(timeout_ms, 20)) * 1000);
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return poll();
}

// After the SIGTERM the session's programs that are still there are busy
// finishing: ELIS waits for its editor to end and writes back what it saved
// (ELIS gives the editor 2 s), an editor keeps what it holds. They get this
// long from the SIGTERM before the SIGKILL; a session whose programs end at
// once waits for nothing.
constexpr int STOP_GRACE_MS = 5000;

namespace {

int ms_since(const struct timespec& t0) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int)((t.tv_sec - t0.tv_sec) * 1000 + (t.tv_nsec - t0.tv_nsec) / 1000000);
}

// The front end has ended: a program giving the terminal back (or asking
// for it) is answered at once, as the front end would, instead of waiting
// for an answer that no longer comes.
void answer_handoff() {
    if (!machine_ready()) return;
    Session& s = machine().session;
    uint32_t h = s.handoff.load();
    if (h == s.handoff_ack.load()) return;
    s.handoff_ack.store(h);
    word_wake(&s.handoff_ack);
}

// Waits until the launcher has no child left (it is the reaper of the
// session's processes: an orphan of one of them is its child), reaping those
// that end, until deadline_ms after t0. True when none is left.
bool wait_session_processes(const struct timespec& t0, int deadline_ms) {
    for (;;) {
        pid_t r;
        while ((r = waitpid(-1, nullptr, WNOHANG)) > 0) {}
        if (r < 0 && errno == ECHILD) return true;
        answer_handoff();
        if (ms_since(t0) >= deadline_ms) return false;
        usleep(10000);
    }
}

}  // namespace

void Child::stop() {
    if (exited || pid <= 0) return;
    pid_t target = own_group ? -pid : pid;
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    kill(target, SIGTERM);
    kill(target, SIGCONT);  // a stopped program acts on it only when it runs on
    // The interpreter itself has nothing to finish.
    while (!poll() && ms_since(t0) < 1000) usleep(10000);
    if (!exited) {
        kill(pid, SIGKILL);
        int st;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
        exited = true;
        exit_code = 128 + SIGKILL;
        end_signal = SIGKILL;
        if (pidfd >= 0) close(pidfd), pidfd = -1;
    }
    wait_session_processes(t0, STOP_GRACE_MS);
    if (own_group) kill(-pid, SIGKILL);  // whatever of the group is left
}

namespace {

// The session ends: the interpreter is stopped (Child::stop) if it still
// runs. One that a signal has ended already (the terminal's hang-up reaches
// it as well as the launcher, and may come first) leaves programs that are
// ending too and may be busy finishing (ELIS writing back an edit): they
// get the SIGTERM now, which they may not have had, and the same grace as
// after Child::stop, where guard_end would give them half a second. An
// interpreter that exited leaves the session's end as it was, and a
// session with nothing left waits for nothing.
void session_stop(Child& child) {
    if (!child.poll()) {
        child.stop();
        return;
    }
    if (!child.end_signal) return;
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t r;
    while ((r = waitpid(-1, nullptr, WNOHANG)) > 0) {}
    if (r < 0 && errno == ECHILD) return;
    if (child.own_group) kill(-child.pid, SIGTERM), kill(-child.pid, SIGCONT);
    for (pid_t p : guard_children()) kill(p, SIGTERM), kill(p, SIGCONT);
    wait_session_processes(t0, STOP_GRACE_MS);
    if (child.own_group) kill(-child.pid, SIGKILL);
}

// The front end has ended: a program's hand-over of the terminal is answered
// by nobody now, and goes on at once (one that waits already is woken).
void frontend_gone() {
    if (!machine_ready()) return;
    Session& s = machine().session;
    s.frontend_gone.store(1);
    word_wake(&s.handoff_ack);
}

}  // namespace

bool front_choose(const Options& o, Front& f) {
    f = Front();
    switch (o.display) {
    case Display::Window:
        if (!window_available()) {
            fprintf(stderr, "pc98: no window: there is no display, or SDL cannot open one\n");
            return false;
        }
        f.kind = FrontKind::Window, f.on = true;
        break;
    case Display::Tty:
        if (!stdio_is_tty()) {
            fprintf(stderr, "pc98: --display tty needs a terminal on standard input and output\n");
            return false;
        }
        f.kind = FrontKind::Tty, f.on = true;
        break;
    case Display::None: break;
    case Display::Auto:
        if (window_available()) f.kind = FrontKind::Window, f.on = true;
        else if (stdio_is_tty()) f.kind = FrontKind::Tty, f.on = true;
        break;
    }
    return true;
}

bool session_make(Options& o, const Front& f, SessionFiles& s) {
    // A script holds simulated time; a headless session on its own runs on
    // the real clock like one with a front end.
    if (!o.clock_given && !o.script.empty()) o.clock_mode = CLOCK_SIM;

    // Session directory, machine file.
    std::string tmpl = host_tmp_dir() + "/pc98-XXXXXX";
    std::vector<char> tbuf(tmpl.begin(), tmpl.end());
    tbuf.push_back(0);
    if (!mkdtemp(tbuf.data())) {
        fprintf(stderr, "pc98: cannot create the session directory %s: %s\n", tmpl.c_str(), strerror(errno));
        return false;
    }
    s.dir = tbuf.data();
    chmod(s.dir.c_str(), 0700);
    s.machine_path = s.dir + "/machine";
    s.print_path = s.dir + "/print.txt";
    s.log_path = s.dir + "/stderr.log";
    auto fail = [&](const char* msg, const std::string& what) {
        fprintf(stderr, "pc98: %s%s\n", msg, what.c_str());
        machine_detach();
        remove_tree(s.dir);
        s.dir.clear();
        return false;
    };
    // The machine in memory where the system has anonymous memory files: a
    // file of the session's directory on a disk would have its pages (the
    // video memory among them) written back to the disk while the session
    // runs.
    char in_memory[64];
    if (machine_create_memory(o.cfg, in_memory, sizeof in_memory)) s.machine_path = in_memory;
    else if (!machine_create_file(s.machine_path.c_str(), o.cfg))
        return fail("cannot create the machine file ", s.machine_path);

    Machine& m = machine();
    // Drives: C: is the current directory unless mapped otherwise; Z: the
    // program directory, read-only.
    bool c_given = false;
    for (auto& d : o.drives) c_given |= d.first == 'C';
    if (!c_given) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return fail("cannot read the current directory", "");
        if (!dos_map_drive(2, cwd, false)) return fail("cannot map drive C: to ", cwd);
    }
    for (auto& d : o.drives)
        if (!dos_map_drive(d.first - 'A', d.second.c_str(), false))
            return fail("cannot map the drive to the directory ", d.second);
    if (!dos_map_drive(25, s.dos_dir.c_str(), true)) return fail("cannot map drive Z: to ", s.dos_dir);
    dos_set_current_drive(2);
    snprintf(m.dos.print_file, sizeof m.dos.print_file, "%s", s.print_path.c_str());

    // Clock.
    m.clock.mode = o.clock_mode;
    if (o.clock_mode == CLOCK_SIM) {
        int64_t at = o.clock_at_us;
        if (!o.clock_at_given) {
            time_t now = time(nullptr);
            struct tm lt;
            localtime_r(&now, &lt);
            at = ((int64_t)now + lt.tm_gmtoff) * 1000000;
        }
        m.clock.sim_us = at;
        // A script holds simulated time: it passes only in the script's waits.
        if (!o.script.empty()) m.clock.sim_limit_us = at;
    }
    // Power-on, for the display controller's blink counter.
    m.video.blink_origin_us = clock_now_us();
    m.session.frontend = !f.on ? 0 : f.kind == FrontKind::Tty ? 1 : 2;
    m.session.console_echo = !f.on && o.script.empty();
    return true;
}

bool child_start(const Options& o, const Front& f, const SessionFiles& s, Child& child) {
    // The interpreter's start: the program-start protocol by hand (the
    // launcher is no DOS program itself).
    std::vector<std::string> env = dos_env(o);
    std::string tail = o.has_line ? "/C " + o.line : "";
    std::string command_host = s.dos_dir + "/COMMAND.COM";

    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // (A front end puts its own in place while it runs and ours back after.)
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    child.own_group = !(f.on && f.kind == FrontKind::Tty);
    // Everything the child needs is made here: between vfork and exec it
    // makes system calls only, in this process's memory (no copy of it).
    // The program-start variables as a DOS program hands them to its child
    // (the launcher has no handles: the interpreter gets the standard ones),
    // and the session's own.
    std::vector<int> no_fds;
    std::vector<std::string> envs;
    for (std::string& e : dos_child_environ("Z:\\COMMAND.COM", tail, env, no_fds))
        if (e.compare(0, 13, "PC98_MACHINE=") != 0 && e.compare(0, 16, "PC98_PRINT_FILE=") != 0)
            envs.push_back(std::move(e));
    envs.push_back("PC98_MACHINE=" + s.machine_path);
    envs.push_back("PC98_PRINT_FILE=" + s.print_path);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = dos_split_tail(tail);
    std::vector<char*> av;
    av.push_back((char*)command_host.c_str());
    for (auto& a : args) av.push_back((char*)a.c_str());
    av.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        fprintf(stderr, "pc98: cannot start the command interpreter: %s\n", strerror(errno));
        return false;
    }
    // No signal handler of the launcher may run in the child before it has
    // put the defaults back.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    pid_t launcher = getpid();
    child.pid = vfork();
    if (child.pid == 0) {
        // The interpreter does not outlive the session's launcher.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != launcher) _exit(1);
        if (child.own_group) setpgid(0, 0);
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(sig, &dfl, nullptr);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (!f.on) {
            int nul = open("/dev/null", O_RDONLY);
            if (nul >= 0) { dup2(nul, 0); close(nul); }
        }
        if (f.on && f.kind == FrontKind::Tty) {
            // The terminal belongs to the front end: what programs say on
            // standard error is kept and shown after the session.
            int lf = open(s.log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (lf >= 0) { dup2(lf, 2); close(lf); }
        }
        execve(command_host.c_str(), av.data(), envp.data());
        int err = errno;
        ssize_t w = write(report[1], &err, sizeof err);
        (void)w;
        _exit(127);
    }
    int fork_err = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(report[1]);
    int exec_err = 0;
    ssize_t got = -1;
    if (child.pid > 0)
        do got = read(report[0], &exec_err, sizeof exec_err); while (got < 0 && errno == EINTR);
    close(report[0]);
    if (child.pid < 0) {
        fprintf(stderr, "pc98: cannot start the command interpreter: %s\n", strerror(fork_err));
        return false;
    }
    if (got > 0) {
        while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {}
        child.pid = -1;
        fprintf(stderr, "pc98: cannot start %s: %s\n", command_host.c_str(), strerror(exec_err));
        return false;
    }
    if (child.own_group) setpgid(child.pid, child.pid);
    return true;
}

int session_wait(const Options& o, const Front& f, Child& child) {
    // A session ended by a signal ends with 128 + its number.
    if (!o.script.empty()) {
        int rc = script_run(o.script, child, o.timeout_s);
        session_stop(child);
        return g_signal ? 128 + g_signal : rc;
    }
    if (f.on) {
        FrontOptions fo;
        fo.scale = o.scale;
        fo.frames = o.frames;
        fo.blocks = o.blocks;
        // The front end sleeps until something happens; the child's end is
        // one of those things.
        fo.stop_fd = (int)syscall(SYS_pidfd_open, child.pid, 0);
        int fr = g_signal ? 1 : frontend_run(f.kind, fo, [&] { return child.poll() || g_signal; });
        frontend_gone();
        if (fo.stop_fd >= 0) close(fo.stop_fd);
        session_stop(child);  // the user closed the front end, or the terminal's hang-up
        int sig = g_signal ? (int)g_signal : frontend_stop_signal(f.kind);
        if (fr == 1 && sig) return 128 + sig;
        return fr == 1 && child.exit_code == 128 + SIGTERM ? 0 : child.exit_code;
    }
    // Headless: standard input is the keyboard, typed as programs ask for
    // keys, until the child ends, a signal comes or --timeout runs out.
    int rc = stdin_keys_session(child, o.timeout_given ? o.timeout_s : -1);
    session_stop(child);
    if (rc < 0 || g_signal) return 128 + g_signal;
    return rc;
}

void session_end(SessionFiles& s) {
    machine_detach();
    if (s.dir.empty()) return;
    copy_fd_to_stderr(s.log_path);
    keep_print_file(s.print_path);
    remove_tree(s.dir);
    s.dir.clear();
}

int session_run(Options& o) {
    SessionFiles s;
    const Layout& where = layout();
    s.dos_dir = where.dos_dir;
    if (!o.cfg.font_path[0]) snprintf(o.cfg.font_path, sizeof o.cfg.font_path, "%s", where.font.c_str());
    std::string command_host = s.dos_dir + "/COMMAND.COM";
    if (access(command_host.c_str(), X_OK) != 0) {
        fprintf(stderr, "pc98: the command interpreter %s is missing (build the project first)\n", command_host.c_str());
        return 2;
    }
    frontend_window_module(where.window);
    Front f;
    if (!front_choose(o, f)) return 2;
    SessionGuard guard;
    if (!guard_lock_drive(guard_drive_c(o.drives), guard)) return 2;
    guard_begin(guard);
    if (!session_make(o, f, s)) {
        guard_end(guard);
        return 2;
    }
    // The script's leading clock and shift steps hold before the command
    // line runs.
    if (!o.script.empty()) {
        if (int rc = script_load(o.script)) {
            session_end(s);
            guard_end(guard);
            return rc;
        }
    }
    Child child;
    if (!child_start(o, f, s, child)) {
        session_end(s);
        guard_end(guard);
        return 2;
    }
    machine_populate();
    int rc = session_wait(o, f, child);
    guard_end(guard);
    session_end(s);
    return rc;
}

}  // namespace pc98
