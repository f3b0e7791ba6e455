// ELIS path+N: the user's editor on the host file behind a DOS path, at line
// N. The editor is $VISUAL, else $EDITOR, else vi, started as "editor +N
// file" in the host directory of the current DOS directory; it gets the
// terminal (hand-over with the terminal front end) like any host program.
// Only a file that a DOS write may reach is edited: one that lies outside
// its drive (through a host link) or on a read-only drive is refused with a
// message, before any editor starts.
//
// The files are Shift-JIS with CR LF line ends; the user's editor works in
// the locale's encoding. When that is not Shift-JIS (UTF-8, EUC-JP, ...) and
// the file is Shift-JIS text, the editor gets a copy in the locale's
// encoding with LF line ends (one line for one line, so +N still holds).
// After the editor:
//  - an unchanged copy changes nothing, not even the file's time stamp;
//  - a changed copy is converted back to Shift-JIS with CR LF, written whole
//    to a new file beside the old one and renamed over it, so the old text
//    stays until the new one is complete;
//  - text that Shift-JIS cannot hold leaves the file as it was: the user's
//    copy is kept beside it, and the message names the line and that copy;
//  - an editor that was killed (SIGKILL) may have been cut off while it
//    wrote its copy: a changed copy is kept beside the file the same way,
//    not written into it.
// The copy's directory is removed with the copy; files the editor left in
// it (what it keeps of unsaved text when it is hung up) keep it, and the
// message names it.
//
// The session may end while the editor runs (the terminal closed, pc98 sent
// SIGTERM or SIGHUP, or killed: then the kernel sends SIGTERM down the
// programs). ELIS does not end on SIGTERM or SIGHUP then: it passes the
// signal on to the editor (whose terminal it may hold: it is not in the
// session's process group), waits for it to end, two seconds at most (then
// kills it), and writes back what it had saved as above. The launcher
// gives the session's programs that outlive its SIGTERM a few seconds more
// than that before it kills them. The messages then say that the session
// ended and wait for no key; standard error keeps them for after the
// session. Killed outright, ELIS leaves the copy where it is.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <map>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "dos/codeset.h"
#include "dos/dos.h"
#include "command/hostrun.h"
#include "machine/machine.h"
#include "platform/crt.h"

using namespace pc98;

namespace {

// ---- the session's end while the editor runs ---------------------------------------

// How long the editor has to end after the signal is passed on to it (in
// ticks of TICK_MS); the launcher's grace for the session's programs is
// longer (see Child::stop).
constexpr int TICK_MS = 100;
constexpr int EDITOR_GRACE_TICKS = 20;

volatile sig_atomic_t g_end = 0;         // SIGTERM or SIGHUP that came (the first)
volatile sig_atomic_t g_passed = 0;      // it went on to the editor
volatile sig_atomic_t g_ticks = 0;       // ticks since it came
volatile sig_atomic_t g_unanswered = 0;  // ticks a hand-over has waited for its answer
pid_t g_parent = 0;                      // who started ELIS
Session* g_session = nullptr;            // the machine's

// p is a child of this process (ended or not, not yet reaped).
bool is_child(pid_t p) {
    siginfo_t si;
    return p > 0 && waitid(P_PID, (id_t)p, &si, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// This process's child, from /proc (what a signal handler may do: open,
// read, close). 0 when there is none or /proc does not tell.
pid_t child_from_proc() {
    char path[64];
    size_t n = 0;
    for (const char* q = "/proc/self/task/"; *q; q++) path[n++] = *q;
    char digits[16];
    int nd = 0;
    for (long v = getpid(); v > 0 && nd < 15; v /= 10) digits[nd++] = (char)('0' + v % 10);
    while (nd) path[n++] = digits[--nd];
    for (const char* q = "/children"; *q; q++) path[n++] = *q;
    path[n] = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[32];
    ssize_t got = read(fd, buf, sizeof buf);
    close(fd);
    pid_t p = 0;
    for (ssize_t i = 0; i < got && buf[i] >= '0' && buf[i] <= '9'; i++) p = p * 10 + (buf[i] - '0');
    return p;
}

// The editor: the only program ELIS starts, so its child. The machine's
// running program is the editor most of the time, but not always: the
// interpreter notes ELIS there after starting it, which may come after
// ELIS noted its editor.
pid_t the_editor() {
    pid_t p = g_session ? (pid_t)g_session->running_pid.load() : 0;
    if (is_child(p)) return p;
    p = child_from_proc();
    return is_child(p) ? p : 0;
}

// The editor's process group (its own, on a terminal of its own), else the
// editor itself (it shares this one's). False when no editor runs.
bool to_editor(int sig) {
    pid_t p = the_editor();
    if (p <= 0) return false;
    if (kill(-p, sig) != 0 && kill(p, sig) != 0) return false;
    kill(-p, SIGCONT);  // a stopped editor acts on it only when it runs on
    kill(p, SIGCONT);
    return true;
}

void tick_every(int ms) {
    struct itimerval it = {};
    it.it_interval.tv_usec = it.it_value.tv_usec = ms * 1000;
    setitimer(ITIMER_REAL, &it, nullptr);
}

void on_end(int sig) {
    if (g_end) return;
    int e = errno;
    g_end = sig;
    g_passed = to_editor(sig);
    tick_every(TICK_MS);
    errno = e;
}

// The editor that started late gets the signal; one that has not ended in
// its grace is killed. The terminal given back after the editor waits for
// the front end's answer: when ELIS's parent is gone (the session is
// ending) and no answer came for two ticks, the front end has ended, and
// ELIS answers in its stead (else it would wait seconds for nothing).
void on_tick(int) {
    int e = errno;
    g_ticks = g_ticks + 1;
    if (!g_passed) g_passed = to_editor(g_end);
    if (g_ticks == EDITOR_GRACE_TICKS) to_editor(SIGKILL);
    if (g_session) {
        uint32_t h = g_session->handoff.load();
        if (h == g_session->handoff_ack.load() || (h & 1)) g_unanswered = 0;
        else g_unanswered = g_unanswered + 1;
        if (g_unanswered >= 2 && getppid() != g_parent) {
            g_session->handoff_ack.store(h);
            word_wake(&g_session->handoff_ack);
        }
    }
    errno = e;
}

// From here on SIGTERM and SIGHUP end the editor, not ELIS.
void hold_end_signals() {
    g_session = &machine().session;
    g_parent = getppid();
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGHUP);
    sigaddset(&sa.sa_mask, SIGALRM);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = on_end;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = on_tick;
    sigaction(SIGALRM, &sa, nullptr);
}

std::string upper(std::string s) {
    for (char& c : s) c = (char)toupper((unsigned char)c);
    return s;
}

// The encoding the user's editor works in: the locale's codeset; when the
// locale cannot be set (not installed), the codeset its name gives
// ("ja_JP.eucJP").
std::string user_codeset() {
    const char* set = setlocale(LC_CTYPE, "");
    std::string cs = set ? nl_langinfo(CODESET) : "";
    if (set && cs != "ANSI_X3.4-1968") return cs;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = getenv(var);
        if (!v || !*v) continue;
        const char* dot = strchr(v, '.');
        if (!dot) return cs;
        std::string name(dot + 1);
        size_t at = name.find('@');
        if (at != std::string::npos) name.resize(at);
        return name;
    }
    return cs;
}

bool is_shift_jis(const std::string& cs) {
    std::string u = upper(cs);
    u.erase(std::remove(u.begin(), u.end(), '-'), u.end());
    u.erase(std::remove(u.begin(), u.end(), '_'), u.end());
    return u == "SHIFTJIS" || u == "SJIS" || u == "CP932" || u == "WINDOWS31J" || u == "MSKANJI";
}

bool is_ascii(const std::string& cs) {
    std::string u = upper(cs);
    return u.empty() || u == "ANSI_X3.4-1968" || u == "ASCII" || u == "US-ASCII" || u == "POSIX";
}

// The lines of a text, split at LF (without it); ends_nl: the text ends in
// LF (so the last line is not an empty one).
std::vector<std::string> split_lines(const std::string& s, bool& ends_nl) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] == '\n') {
            lines.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    ends_nl = start == s.size() && !s.empty();
    if (start < s.size()) lines.push_back(s.substr(start));
    return lines;
}

bool read_file(const std::string& path, std::string& data) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    data.clear();
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) data.append(buf, (size_t)n);
    close(fd);
    return n == 0;
}

bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}

std::string dir_of(const std::string& path) {
    size_t s = path.rfind('/');
    return s == std::string::npos ? "." : s == 0 ? "/" : path.substr(0, s);
}

std::string base_of(const std::string& path) {
    size_t s = path.rfind('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

// Writes data as the new content of path: a new file beside it, flushed,
// then renamed over it (a link is followed: its target is replaced).
bool commit(const std::string& path, const std::string& data, std::string& err) {
    char* real = realpath(path.c_str(), nullptr);
    std::string target = real ? real : path;
    free(real);
    std::string tmpl = dir_of(target) + "/." + base_of(target) + ".elis-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) { err = strerror(errno); return false; }
    struct stat st;
    fchmod(fd, stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    bool ok = write_all(fd, data) && fsync(fd) == 0;
    if (!ok) err = strerror(errno);
    if (close(fd) != 0 && ok) { ok = false; err = strerror(errno); }
    if (ok && rename(name.data(), target.c_str()) != 0) { ok = false; err = strerror(errno); }
    if (!ok) unlink(name.data());
    return ok;
}

// A name beside path that is not taken: path.SUFFIX, path.SUFFIX.2, ...
std::string free_name(const std::string& path, const std::string& suffix) {
    std::string n = path + "." + suffix;
    struct stat st;
    for (int i = 2; lstat(n.c_str(), &st) == 0; i++) n = path + "." + suffix + "." + std::to_string(i);
    return n;
}

void say(const std::string& msg) {
    // The DOS screen shows it in Shift-JIS with CR LF; standard error (the
    // host's) gets it as well, for after the session (then the only place
    // that is read when the session is ending).
    std::string crlf;
    for (char c : msg) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    con_puts(crlf.c_str());
    fputs(msg.c_str(), stderr);
}

// The menu comes back as soon as ELIS ends, over its message: a key first,
// for a minute at most (a session with no one at the keyboard goes on).
// Not when the session is ending: no one is there to press it.
void wait_key() {
    struct timespec t0, t;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    uint8_t c;
    while (!g_end && !con_poll(c)) {
        clock_gettime(CLOCK_MONOTONIC, &t);
        if (t.tv_sec - t0.tv_sec >= 60) return;
        machine().input.empty_polls.fetch_add(1);  // waiting for a key, as the console's input does
        machine_idle();
    }
}

// What a message says first when the session ended while the editor ran.
std::string ended_while(const std::string& dos) { return "ELIS: the session ended while " + dos + " was edited"; }
std::string lead(const std::string& dos) { return g_end ? ended_while(dos) + ";\n" : "ELIS: "; }

// A message that stays until a key is pressed (not when the session is
// ending).
void say_and_wait(const std::string& msg) {
    say(g_end ? msg : msg + "Press a key.\n");
    wait_key();
}

// Moves the user's copy beside the file (path.elis, then .elis.2, ...);
// where it cannot go there it stays where the editor had it. Returns where
// it is.
std::string keep_beside(const std::string& host, const std::string& edit_path, const std::string& edited) {
    std::string keep = free_name(host, "elis");
    if (rename(edit_path.c_str(), keep.c_str()) == 0) return keep;
    // Another file system: a copy, complete or none.
    int out = open(keep.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (out < 0) return edit_path;
    bool ok = write_all(out, edited) && fsync(out) == 0;
    if (close(out) != 0) ok = false;
    if (ok) return keep;
    unlink(keep.c_str());
    return edit_path;
}

int run_editor(const std::string& file, const std::string& line) {
    const char* ed = getenv("VISUAL");
    if (!ed || !*ed) ed = getenv("EDITOR");
    if (!ed || !*ed) ed = "vi";
    // Through the shell, so that an editor given with options works; the
    // shell becomes the editor, so that its end is the editor's (and a
    // signal passed on reaches the editor, not a shell that stops waiting).
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec " + std::string(ed) + " \"$@\"", "sh"};
    if (!line.empty()) argv.push_back("+" + std::to_string(std::max(1L, strtol(line.c_str(), nullptr, 10))));
    argv.push_back(file);
    return host_run(argv, host_cwd(), HostIo{}, true);
}

}  // namespace

int dos_main(int, char**) {
    std::string arg = dos_command_tail();
    size_t b = arg.find_first_not_of(" \t");
    arg = b == std::string::npos ? "" : arg.substr(b);
    while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t' || arg.back() == '\r')) arg.pop_back();
    if (arg.empty()) {
        con_puts("usage: ELIS path[+line]\r\n");
        return 1;
    }
    // The line number follows the last '+' when only digits follow it.
    std::string path = arg, line;
    size_t plus = arg.rfind('+');
    if (plus != std::string::npos && plus + 1 < arg.size() &&
        arg.find_first_not_of("0123456789", plus + 1) == std::string::npos) {
        path = arg.substr(0, plus);
        line = arg.substr(plus + 1);
    }
    DosPath p;
    if (path.empty() || dos_resolve(path.c_str(), p) != 0 || p.device || p.is_dir) {
        con_puts(("ELIS: cannot edit " + path + "\r\n").c_str());
        return 1;
    }
    // The editor writes the host file in the DOS's stead, so it gets only a
    // file that a DOS write may reach: inside its drive, every link on the
    // way resolved, not on a read-only drive. Anything else is refused
    // before an editor starts.
    uint16_t refused = 0;
    std::string host = dos_write_host_path(path.c_str(), refused);
    if (host.empty() && refused == DOSERR_ACCESS_DENIED) {
        std::string why = machine().dos.readonly[p.drive]
                              ? std::string("drive ") + p.dos.substr(0, 2) + " is read-only"
                              : "it leads out of drive " + p.dos.substr(0, 2) +
                                    " through a host link, or may not be written";
        say("ELIS: " + p.dos + " is not edited: " + why + ".\nPress a key.\n");
        wait_key();
        return 1;
    }
    if (host.empty()) {
        con_puts(("ELIS: cannot edit " + path + "\r\n").c_str());
        return 1;
    }

    // The copy in the user's encoding, when the file is Shift-JIS text and
    // the user's encoding is another.
    std::string cs = user_codeset();
    std::string original, copy;
    read_file(host, original);  // a missing file is edited as an empty one
    size_t bad = 0;
    bool convert_copy = !is_shift_jis(cs) && !is_ascii(cs) && original.find('\0') == std::string::npos;
    // Line for line: a line the user leaves as it was goes back with its own
    // bytes (Shift-JIS has a few characters twice, which a conversion there
    // and back would change).
    bool ends_nl = false;
    std::vector<std::string> orig_lines = split_lines(original, ends_nl), copy_lines;
    for (auto& l : orig_lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    for (size_t i = 0; convert_copy && i < orig_lines.size(); i++) {
        std::string c;
        convert_copy = codeset_convert(cs.c_str(), "CP932", orig_lines[i], c, &bad);
        copy_lines.push_back(c);
    }
    if (convert_copy) {
        for (size_t i = 0; i < copy_lines.size(); i++) {
            copy += copy_lines[i];
            if (i + 1 < copy_lines.size() || ends_nl) copy += '\n';
        }
    }
    hold_end_signals();
    if (!convert_copy) {
        // The editor has the file itself: what it writes is there. ELIS
        // stays until it has ended.
        if (g_end) return 128 + g_end;
        int code = run_editor(host, line);
        if (code < 0) {
            con_puts("ELIS: cannot start the editor\r\n");
            return 1;
        }
        if (g_end && code == 128 + SIGKILL)
            say(ended_while(p.dos) + ";\nthe editor was killed before it ended. The file holds what it had written.\n");
        else if (g_end)
            say(ended_while(p.dos) + ";\nthe file holds what the editor had saved.\n");
        return code;
    }

    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/elis-XXXXXX";
    std::vector<char> dir(tmpl.begin(), tmpl.end());
    dir.push_back(0);
    if (!mkdtemp(dir.data())) {
        say("ELIS: cannot make the editor's copy: " + std::string(strerror(errno)) + "\n");
        return 1;
    }
    std::string dir_path = dir.data();
    std::string edit_path = dir_path + "/" + base_of(host);
    int fd = open(edit_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || !write_all(fd, copy) || close(fd) != 0) {
        say("ELIS: cannot write the editor's copy: " + std::string(strerror(errno)) + "\n");
        unlink(edit_path.c_str());
        rmdir(dir_path.c_str());
        return 1;
    }
    // The copy goes; what else the editor left beside it (its own keeping of
    // text it was not told to save) keeps the directory, which is named.
    auto clean = [&] {
        unlink(edit_path.c_str());
        if (rmdir(dir_path.c_str()) != 0 && (errno == ENOTEMPTY || errno == EEXIST))
            say("ELIS: the editor left files of its own in\n" + dir_path + "\n");
    };
    if (g_end) {  // the session ended before the editor started
        clean();
        return 128 + g_end;
    }
    int code = run_editor(edit_path, line);
    if (code < 0) {
        con_puts("ELIS: cannot start the editor\r\n");
        clean();
        return 1;
    }
    std::string edited;
    if (!read_file(edit_path, edited)) {
        say("ELIS: the editor's copy is gone; " + p.dos + " is unchanged\n");
        clean();
        return code ? code : 1;
    }
    if (edited == copy) {  // unchanged: the file is left alone
        if (g_end) say(ended_while(p.dos) + ";\nthe editor had saved no change, and it is unchanged.\n");
        clean();
        return code;
    }
    // Killed, the editor may have been writing its copy just then: the file
    // does not get what may be cut short.
    if (code == 128 + SIGKILL) {
        std::string keep = keep_beside(host, edit_path, edited);
        if (keep != edit_path) clean();
        say_and_wait(lead(p.dos) + "the editor was killed before it ended, so what it had saved may be cut short;\n" + p.dos +
                     " is unchanged. Your text is kept in\n" + keep + "\n");
        return 1;
    }

    // Back to Shift-JIS with CR LF.
    std::map<std::string, size_t> was;  // a line's text in the copy -> its line in the file
    for (size_t i = copy_lines.size(); i-- > 0;) was[copy_lines[i]] = i;
    bool edited_nl = false;
    std::vector<std::string> edited_lines = split_lines(edited, edited_nl);
    std::string sjis;
    int bad_line = 0;
    for (size_t i = 0; i < edited_lines.size() && !bad_line; i++) {
        std::string l = edited_lines[i];
        if (!l.empty() && l.back() == '\r') l.pop_back();  // an editor that wrote CR LF itself
        auto it = was.end();
        if (i < copy_lines.size() && copy_lines[i] == l) sjis += orig_lines[i];
        else if ((it = was.find(l)) != was.end()) sjis += orig_lines[it->second];
        else {
            std::string c;
            if (!codeset_convert("CP932", cs.c_str(), l, c, &bad)) bad_line = (int)i + 1;
            sjis += c;
        }
        if (i + 1 < edited_lines.size() || edited_nl) sjis += "\r\n";
    }
    if (bad_line) {
        std::string keep = keep_beside(host, edit_path, edited);
        if (keep != edit_path) clean();
        say_and_wait(lead(p.dos) + "line " + std::to_string(bad_line) +
                     " holds a character that Shift-JIS cannot hold;\n" + p.dos + " is unchanged. Your text is kept in\n" +
                     keep + "\n");
        return 1;
    }
    // The way to the file is looked at again: a directory or link on it
    // changed while the editor ran (one swapped for a link out of the drive)
    // would take the text elsewhere. The copy is kept, not written.
    uint16_t again_refused = 0;
    if (dos_write_host_path(path.c_str(), again_refused) != host) {
        say_and_wait("ELIS: the way to " + p.dos + " changed while it was edited;\nit is not written. Your text is kept in\n" +
                     edit_path + "\n");
        return 1;
    }
    std::string err;
    if (!commit(host, sjis, err)) {
        std::string keep = keep_beside(host, edit_path, edited);
        if (keep != edit_path) clean();
        say_and_wait("ELIS: cannot write " + p.dos + " (" + err + ");\nit is unchanged. Your text is kept in\n" + keep + "\n");
        return 1;
    }
    clean();
    if (g_end) say(ended_while(p.dos) + ";\nwhat the editor had saved is written to it.\n");
    return code;
}
