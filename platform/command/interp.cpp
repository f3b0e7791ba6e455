// The command interpreter's workings (COMMAND.COM's main is command.cpp).
//
// Batch files are re-opened by name for every line and read on from the
// byte offset after the line read last, so a program may rewrite the batch
// file that runs it and the interpreter goes on with the new content at that
// offset (the menu's hand-off depends on it). Programs found on the drives
// (.COM, .EXE; .BAT as batch files) are host executables started through the
// DOS program-start protocol; a command that names none runs in the host
// shell in the host directory of the current DOS directory, unless the
// machine's configuration turns that off.
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "dos/dos.h"
#include "command/hostrun.h"
#include "command/interp.h"
#include "machine/machine.h"
#include "platform/crt.h"
#include "platform/hw.h"

using namespace pc98;

namespace {

CommandLimits g_limits;
uint64_t g_lines_run = 0;

constexpr size_t LINE_MAX_LEN = 255;   // longest batch or typed line kept (the rest is cut)
constexpr size_t INPUT_MAX = 127;      // typed at the prompt, as DOS's buffered input
constexpr size_t BATCH_DEPTH = 32;     // nested CALLs
constexpr size_t ENV_MAX = 32768;      // environment space

struct Batch {
    std::string path;                  // canonical DOS path, re-opened for every line
    uint64_t offset = 0;               // where the next line starts
    std::vector<std::string> args;     // %0 %1 ...
    size_t shift = 0;
    bool echo_before = true;           // echo state when it started (restored at its end)
};

struct Shell {
    std::vector<std::string> env;
    std::vector<Batch> batch;
    bool echo = true;
    int errorlevel = 0;
    bool exiting = false;
    int exit_code = 0;
    std::vector<std::string> history;
} sh;

// ---- text helpers ---------------------------------------------------------------
std::string upper(std::string s) {
    for (char& c : s) c = (char)toupper((unsigned char)c);
    return s;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string ltrim(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && is_blank(s[i])) i++;
    return s.substr(i);
}

std::string trim(const std::string& s) {
    std::string t = ltrim(s);
    while (!t.empty() && (is_blank(t.back()) || t.back() == '\r' || t.back() == '\n')) t.pop_back();
    return t;
}

bool sjis_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// ---- output: DOS handles 1 and 2 ----------------------------------------------------
void write_handle(int h, const std::string& s) {
    std::string o;
    o.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) o += '\r';
        o += s[i];
    }
    if (!o.empty()) dos_write(h, o.data(), o.size());
}
void out(const std::string& s) { write_handle(1, s); }
void errmsg(const std::string& s) { write_handle(2, s + "\n"); }
void outf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void outf(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    out(buf);
}

// ---- environment ----------------------------------------------------------------------
std::string env_get(const std::string& name) {
    std::string key = name + "=";
    for (auto& e : sh.env)
        if (e.compare(0, key.size(), key) == 0) return e.substr(key.size());
    return "";
}

size_t env_size() {
    size_t n = 0;
    for (auto& e : sh.env) n += e.size() + 1;
    return n;
}

bool env_set(const std::string& name, const std::string& value) {
    std::string key = name + "=";
    for (size_t i = 0; i < sh.env.size(); i++) {
        if (sh.env[i].compare(0, key.size(), key) == 0) {
            if (value.empty()) { sh.env.erase(sh.env.begin() + (long)i); return true; }
            if (env_size() - sh.env[i].size() + key.size() + value.size() > ENV_MAX) return false;
            sh.env[i] = key + value;
            return true;
        }
    }
    if (value.empty()) return true;
    if (env_size() + key.size() + value.size() + 1 > ENV_MAX) return false;
    sh.env.push_back(key + value);
    return true;
}

// ---- the prompt -------------------------------------------------------------------------
std::string prompt_text() {
    std::string p = env_get("PROMPT");
    if (p.empty()) p = "$P$G";
    std::string o;
    for (size_t i = 0; i < p.size(); i++) {
        if (p[i] != '$' || i + 1 >= p.size()) { o += p[i]; continue; }
        char c = (char)toupper((unsigned char)p[++i]);
        time_t now = (time_t)(clock_now_us() / 1000000);
        struct tm t;
        gmtime_r(&now, &t);
        char b[32];
        switch (c) {
        case 'P': o += dos_cwd_string(); break;
        case 'N': o += (char)('A' + dos_current_drive()); break;
        case 'G': o += '>'; break;
        case 'L': o += '<'; break;
        case 'B': o += '|'; break;
        case 'Q': o += '='; break;
        case '$': o += '$'; break;
        case '_': o += "\r\n"; break;
        case 'E': o += '\x1b'; break;
        case 'H': o += '\b'; break;
        case 'T': snprintf(b, sizeof b, "%2d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec); o += b; break;
        case 'D': snprintf(b, sizeof b, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday); o += b; break;
        default: break;
        }
    }
    return o;
}

// ---- redirection ----------------------------------------------------------------------------
struct Redir {
    std::string in, out;
    bool append = false;
};

// Takes the redirections (< file, > file, >> file) out of line, outside
// double quotes. False when one lacks its file name.
bool redir_parse(std::string& line, Redir& r) {
    std::string rest;
    bool quoted = false;
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '<' && c != '>')) { rest += c; i++; continue; }
        bool app = false;
        i++;
        if (c == '>' && i < line.size() && line[i] == '>') { app = true; i++; }
        while (i < line.size() && is_blank(line[i])) i++;
        size_t j = i;
        while (j < line.size() && !is_blank(line[j]) && line[j] != '<' && line[j] != '>' && line[j] != '|') j++;
        if (j == i) return false;
        std::string name = line.substr(i, j - i);
        if (c == '<') r.in = name;
        else { r.out = name; r.append = app; }
        rest += ' ';
        i = j;
    }
    line = rest;
    return true;
}

void dos_seek_end(int h) {
    Regs r;
    r.ax = 0x4202;
    r.bx = (uint16_t)h;
    r.cx = r.dx = 0;
    int86(0x21, r);
}

// Redirection of the interpreter's own handles 0 and 1, for internal
// commands and DOS programs (which inherit the handle table).
struct DosRedir {
    int saved_in = -1, saved_out = -1;
    bool apply(const Redir& r) {
        if (!r.in.empty()) {
            int h = dos_open(r.in.c_str(), 0);
            if (h < 0) { errmsg("File not found - " + upper(r.in)); return false; }
            saved_in = dos_dup(0);
            dos_dup2(h, 0);
            dos_close(h);
        }
        if (!r.out.empty()) {
            int h = -1;
            if (r.append) {
                h = dos_open(r.out.c_str(), 1);
                if (h >= 0) dos_seek_end(h);
            }
            if (h < 0) h = dos_create(r.out.c_str());
            if (h < 0) { errmsg("File creation error - " + upper(r.out)); undo(); return false; }
            saved_out = dos_dup(1);
            dos_dup2(h, 1);
            dos_close(h);
        }
        return true;
    }
    void undo() {
        if (saved_out >= 0) { dos_dup2(saved_out, 1); dos_close(saved_out); saved_out = -1; }
        if (saved_in >= 0) { dos_dup2(saved_in, 0); dos_close(saved_in); saved_in = -1; }
    }
};

// The same files as host descriptors, for host programs.
struct HostRedir {
    HostIo io;
    bool apply(const Redir& r) {
        if (!r.in.empty()) {
            DosPath p;
            if (dos_resolve(r.in.c_str(), p) != 0 || (!p.exists && !p.device)) {
                errmsg("File not found - " + upper(r.in));
                return false;
            }
            io.in = open(p.device ? "/dev/null" : p.host.c_str(), O_RDONLY | O_CLOEXEC);
            if (io.in < 0) { errmsg("File not found - " + upper(r.in)); return false; }
        }
        if (!r.out.empty()) {
            DosPath p;
            if (dos_resolve(r.out.c_str(), p) != 0 || (p.device && p.device_name != "NUL") ||
                (dos_drive_mapped(p.drive) && machine().dos.readonly[p.drive])) {
                errmsg("File creation error - " + upper(r.out));
                undo();
                return false;
            }
            io.out = p.device ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                              : open(p.host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (r.append ? O_APPEND : O_TRUNC), 0644);
            if (io.out < 0) { errmsg("File creation error - " + upper(r.out)); undo(); return false; }
        }
        return true;
    }
    void undo() {
        if (io.in >= 0) close(io.in);
        if (io.out >= 0) close(io.out);
        io = HostIo{};
    }
};

// ---- batch files -------------------------------------------------------------------------------
enum class ReadResult { Line, End, Missing };

// Reads the line at the batch file's offset, opening the file anew by its
// name; the offset moves past the line. A Ctrl-Z ends the file.
ReadResult batch_read(Batch& b, std::string& line) {
    DosPath p;
    if (dos_resolve(b.path.c_str(), p) != 0 || !p.exists || p.is_dir) return ReadResult::Missing;
    int fd = open(p.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadResult::Missing;
    line.clear();
    if (lseek(fd, (off_t)b.offset, SEEK_SET) < 0) { close(fd); return ReadResult::End; }
    char buf[512];
    uint64_t used = 0;
    bool done = false;
    while (!done) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; i++) {
            char c = buf[i];
            if (c == 0x1A) { done = true; break; }  // Ctrl-Z ends the file; the offset stays on it
            used++;
            if (c == '\n') { done = true; break; }
            if (line.size() < LINE_MAX_LEN) line += c;
        }
    }
    close(fd);
    if (used == 0) return ReadResult::End;
    b.offset += used;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return ReadResult::Line;
}

void batch_end_all() {
    if (!sh.batch.empty()) sh.echo = sh.batch.front().echo_before;
    sh.batch.clear();
}

void batch_pop() {
    sh.echo = sh.batch.back().echo_before;
    sh.batch.pop_back();
}

std::vector<std::string> split_args(const std::string& s) {
    std::vector<std::string> a;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (is_blank(s[i]) || s[i] == ',' || s[i] == ';' || s[i] == '=')) i++;
        if (i >= s.size()) break;
        std::string w;
        bool q = false;
        while (i < s.size() && (q || !(is_blank(s[i]) || s[i] == ',' || s[i] == ';' || s[i] == '='))) {
            if (s[i] == '"') q = !q;
            w += s[i++];
        }
        a.push_back(w);
    }
    return a;
}

std::string batch_arg(const Batch& b, int n) {
    size_t i = b.shift + (size_t)n;
    return i < b.args.size() ? b.args[i] : "";
}

// %0-%9, %NAME% and %% in a batch line.
std::string expand(const std::string& line) {
    std::string o;
    const Batch* b = sh.batch.empty() ? nullptr : &sh.batch.back();
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (c != '%') { o += c; continue; }
        if (i + 1 < line.size() && line[i + 1] == '%') { o += '%'; i++; continue; }
        if (i + 1 < line.size() && isdigit((unsigned char)line[i + 1])) {
            if (b) o += batch_arg(*b, line[i + 1] - '0');
            i++;
            continue;
        }
        size_t j = line.find('%', i + 1);
        if (j == std::string::npos) continue;  // a lone % is dropped
        o += env_get(upper(line.substr(i + 1, j - i - 1)));
        i = j;
    }
    if (o.size() > LINE_MAX_LEN) o.resize(LINE_MAX_LEN);
    return o;
}

// ---- program search ----------------------------------------------------------------------------
enum class Kind { None, Com, Exe, Bat };
struct Found {
    Kind kind = Kind::None;
    std::string dos, host;
};

bool try_file(const std::string& cand, Found& f) {
    DosPath p;
    if (dos_resolve(cand.c_str(), p) != 0 || !p.exists || p.is_dir || p.device) return false;
    std::string ext = p.dos.size() >= 4 ? p.dos.substr(p.dos.size() - 4) : "";
    f.kind = ext == ".COM" ? Kind::Com : ext == ".EXE" ? Kind::Exe : ext == ".BAT" ? Kind::Bat : Kind::None;
    if (f.kind == Kind::None) return false;
    f.dos = p.dos;
    f.host = p.host;
    return true;
}

// The current directory, then PATH; .COM, .EXE, .BAT in that order when the
// name has no extension.
Found find_program(const std::string& name) {
    Found f;
    if (name.empty()) return f;
    size_t base = name.find_last_of("\\/:");
    std::string last = base == std::string::npos ? name : name.substr(base + 1);
    if (last.empty()) return f;
    size_t dot = last.rfind('.');
    std::string ext = dot == std::string::npos ? "" : upper(last.substr(dot));
    if (!ext.empty() && ext != ".COM" && ext != ".EXE" && ext != ".BAT") return f;
    std::vector<std::string> dirs = {""};
    if (base == std::string::npos) {
        std::string path = env_get("PATH");
        size_t i = 0;
        while (i < path.size()) {
            size_t j = path.find(';', i);
            if (j == std::string::npos) j = path.size();
            std::string d = trim(path.substr(i, j - i));
            if (!d.empty()) dirs.push_back(d);
            i = j + 1;
        }
    }
    for (auto& d : dirs) {
        std::string stem = d.empty() ? name : d + (d.back() == '\\' || d.back() == ':' ? "" : "\\") + name;
        if (!ext.empty()) {
            if (try_file(stem, f)) return f;
            continue;
        }
        for (const char* e : {".COM", ".EXE", ".BAT"})
            if (try_file(stem + e, f)) return f;
    }
    return Found{};
}

void batch_start(const Found& f, const std::string& typed, const std::string& tail, bool call) {
    Batch b;
    b.path = f.dos;
    b.args.push_back(typed);
    for (auto& a : split_args(tail)) b.args.push_back(a);
    if (call || sh.batch.empty()) {
        if (sh.batch.size() >= BATCH_DEPTH) { errmsg("Too many nested batch files"); return; }
        b.echo_before = sh.echo;
        sh.batch.push_back(b);
    } else {
        // Naming a batch file in a batch file continues in it (no return).
        b.echo_before = sh.batch.back().echo_before;
        sh.batch.back() = b;
    }
}

// ---- internal commands ------------------------------------------------------------------------------
void execute(std::string line);

std::string arg_word(const std::string& s) {
    std::string t = ltrim(s);
    size_t j = 0;
    while (j < t.size() && !is_blank(t[j])) j++;
    return t.substr(0, j);
}

void cmd_echo(const std::string& args) {
    // The character after ECHO separates; "ECHO." prints an empty line.
    if (trim(args).empty() && (args.empty() || is_blank(args[0]))) {
        out(sh.echo ? "ECHO is on\n" : "ECHO is off\n");
        return;
    }
    std::string text = args.substr(1);
    if (args[0] != '.') {
        std::string w = upper(trim(text));
        if (w == "ON") { sh.echo = true; return; }
        if (w == "OFF") { sh.echo = false; return; }
    }
    out(text + "\n");
}

void cmd_cls() { out("\x1b[2J\x1b[1;1H"); }

void cmd_cd(const std::string& args) {
    std::string a = trim(args);
    if (a.empty() || (a.size() == 2 && a[1] == ':')) {
        int d = a.empty() ? -1 : toupper((unsigned char)a[0]) - 'A';
        if (d >= 0 && (d > 25 || !dos_drive_mapped(d))) { errmsg("Invalid drive"); return; }
        out(dos_cwd_string(d) + "\n");
        return;
    }
    if (dos_chdir(a.c_str()) != 0) errmsg("Invalid directory");
}

void cmd_set(const std::string& args) {
    std::string a = ltrim(args);
    while (!a.empty() && (a.back() == '\r' || a.back() == '\n')) a.pop_back();
    if (trim(a).empty()) {
        for (auto& e : sh.env) out(e + "\n");
        return;
    }
    size_t eq = a.find('=');
    if (eq == 0) { errmsg("Syntax error"); return; }
    if (eq == std::string::npos) {
        // SET NAME shows the variables that begin with it.
        std::string pre = upper(trim(a));
        bool any = false;
        for (auto& e : sh.env)
            if (e.compare(0, pre.size(), pre) == 0) { out(e + "\n"); any = true; }
        if (!any) errmsg("Environment variable " + pre + " not defined");
        return;
    }
    std::string name = upper(trim(a.substr(0, eq)));
    if (!env_set(name, a.substr(eq + 1))) errmsg("Out of environment space");
}

void cmd_path(const std::string& args) {
    std::string a = trim(args);
    if (!a.empty() && a[0] == '=') a = trim(a.substr(1));
    if (a.empty()) {
        std::string p = env_get("PATH");
        out(p.empty() ? "No Path\n" : "PATH=" + p + "\n");
        return;
    }
    if (!env_set("PATH", a == ";" ? "" : upper(a))) errmsg("Out of environment space");
}

void cmd_prompt(const std::string& args) {
    if (!env_set("PROMPT", trim(args))) errmsg("Out of environment space");
}

// Console input that counts as an empty key poll while it waits, so a
// script's "wait idle" sees the interpreter waiting at its prompt.
uint8_t wait_key() {
    if (g_limits.no_input) return '\r';
    uint8_t c;
    while (!con_poll(c)) {
        machine().input.empty_polls.fetch_add(1);
        machine_idle();
    }
    return c;
}

void cmd_pause() {
    out("Press any key to continue . . .");
    wait_key();
    out("\n");
}

void cmd_goto(const std::string& args) {
    if (sh.batch.empty()) return;
    std::string label = trim(args);
    while (!label.empty() && label[0] == ':') label.erase(0, 1);
    label = upper(arg_word(label)).substr(0, 8);
    Batch& b = sh.batch.back();
    Batch scan = b;
    scan.offset = 0;
    std::string l;
    for (;;) {
        ReadResult r = batch_read(scan, l);
        if (r == ReadResult::Missing) { errmsg("Batch file missing"); batch_end_all(); return; }
        if (r == ReadResult::End) break;
        std::string t = ltrim(l);
        if (t.empty() || t[0] != ':') continue;
        std::string name = upper(arg_word(t.substr(1))).substr(0, 8);
        if (name == label) { b.offset = scan.offset; return; }
    }
    errmsg("Label not found");
    batch_end_all();
}

void cmd_shift() {
    if (!sh.batch.empty()) sh.batch.back().shift++;
}

bool file_exists(const std::string& pattern) {
    DosPath p;
    if (dos_resolve(pattern.c_str(), p) != 0) return false;
    if (p.device) return true;  // X:\DIR\NUL: the directory is there
    std::vector<DosFindEntry> e;
    return dos_find(pattern.c_str(), 0, e) == 0 && !e.empty();
}

// IF [NOT] ERRORLEVEL n | EXIST file | a==b command
void cmd_if(const std::string& args) {
    std::string s = ltrim(args);
    auto take_word = [&](std::string& w) {
        s = ltrim(s);
        size_t j = 0;
        while (j < s.size() && !is_blank(s[j])) j++;
        w = s.substr(0, j);
        s = s.substr(j);
    };
    auto keyword = [&](const char* k) {
        size_t n = strlen(k);
        return s.size() > n && upper(s.substr(0, n)) == k && is_blank(s[n]);
    };
    bool neg = false;
    if (keyword("NOT")) { neg = true; s = ltrim(s.substr(3)); }
    std::string w;
    bool cond;
    if (keyword("ERRORLEVEL")) {
        s = s.substr(10);
        take_word(w);
        char* end;
        long n = strtol(w.c_str(), &end, 10);
        if (w.empty() || *end) { errmsg("Syntax error"); return; }
        cond = sh.errorlevel >= n;
    } else if (keyword("EXIST")) {
        s = s.substr(5);
        take_word(w);
        if (w.empty()) { errmsg("Syntax error"); return; }
        cond = file_exists(w);
    } else {
        // a==b: the strings end at a blank or at "==", quotes group.
        std::string left, right;
        size_t i = 0;
        bool q = false;
        while (i < s.size() && (q || (!is_blank(s[i]) && s.compare(i, 2, "==") != 0))) {
            if (s[i] == '"') q = !q;
            left += s[i++];
        }
        while (i < s.size() && is_blank(s[i])) i++;
        if (s.compare(i, 2, "==") != 0) { errmsg("Syntax error"); return; }
        i += 2;
        while (i < s.size() && s[i] == '=') i++;
        while (i < s.size() && is_blank(s[i])) i++;
        q = false;
        while (i < s.size() && (q || !is_blank(s[i]))) {
            if (s[i] == '"') q = !q;
            right += s[i++];
        }
        s = s.substr(i);
        cond = left == right;
    }
    std::string rest = ltrim(s);
    if (rest.empty()) { errmsg("Syntax error"); return; }
    if (cond != neg) execute(rest);
}

void cmd_exit(const std::string& args) {
    std::string a = trim(args);
    sh.exiting = true;
    sh.exit_code = sh.errorlevel;
    if (!a.empty()) {
        char* end;
        long n = strtol(a.c_str(), &end, 10);
        if (!*end) sh.exit_code = (int)(n & 0xFF);
    }
}

void cmd_type(const std::string& args) {
    std::string a = arg_word(args);
    if (a.empty()) { errmsg("Required parameter missing"); return; }
    if (a.find_first_of("*?") != std::string::npos) { errmsg("Invalid filename or file not found"); return; }
    int h = dos_open(a.c_str(), 0);
    if (h < 0) { errmsg("File not found - " + upper(a)); return; }
    // The whole text is read before any of it is written, so TYPE F >> F
    // copies F once instead of reading what it appends for ever.
    std::string text;
    char buf[4096];
    long n;
    while ((n = dos_read(h, buf, sizeof buf)) > 0) {
        char* z = (char*)memchr(buf, 0x1A, (size_t)n);
        text.append(buf, z ? (size_t)(z - buf) : (size_t)n);
        if (z || text.size() > (64u << 20)) break;
    }
    dos_close(h);
    dos_write(1, text.data(), text.size());
}

void cmd_ver() {
    Regs r;
    r.ax = 0x3000;
    int86(0x21, r);
    outf("\nMS-DOS Version %d.%02d\n\n", r.al, r.ah);
}

std::string fmt_num(uint64_t v) {  // 1234567 -> "1,234,567"
    std::string d = std::to_string(v), o;
    for (size_t i = 0; i < d.size(); i++) {
        if (i && (d.size() - i) % 3 == 0) o += ',';
        o += d[i];
    }
    return o;
}

void cmd_dir(const std::string& args) {
    bool wide = false, paged = false;
    std::string pat;
    for (auto& w : split_args(args)) {
        std::string u = upper(w);
        if (u == "/W") wide = true;
        else if (u == "/P") paged = true;
        else if (u[0] == '/') { errmsg("Invalid switch - " + w); return; }
        else pat = w;
    }
    if (pat.empty()) pat = "*.*";
    else if (pat.size() == 2 && pat[1] == ':') pat += "*.*";
    else {
        DosPath p;
        if (dos_resolve(pat.c_str(), p) == 0 && p.exists && p.is_dir) {
            if (pat.back() != '\\' && pat.back() != '/') pat += '\\';
            pat += "*.*";
        } else {
            size_t b = pat.find_last_of("\\/:");
            std::string last = b == std::string::npos ? pat : pat.substr(b + 1);
            if (last.find('.') == std::string::npos) pat += ".*";
        }
    }
    DosPath where;
    uint16_t rc = dos_resolve(pat.c_str(), where);
    if (rc == DOSERR_INVALID_DRIVE) { errmsg("Invalid drive"); return; }
    std::string dir = where.dos;
    size_t bs = dir.rfind('\\');
    if (bs != std::string::npos) dir = bs <= 2 ? dir.substr(0, 3) : dir.substr(0, bs);
    int drive = where.drive >= 0 ? where.drive : dos_current_drive();
    int rows = machine().video.rows ? machine().video.rows : 25;
    int lines = 0;
    auto line_out = [&](const std::string& s) {
        out(s);
        if (paged && ++lines >= rows - 2) {
            lines = 0;
            cmd_pause();
        }
    };
    line_out(std::string("\n Volume in drive ") + (char)('A' + drive) + " has no label\n");
    line_out(" Directory of  " + dir + "\n\n");
    std::vector<DosFindEntry> es;
    rc = dos_find(pat.c_str(), DOSATTR_DIR, es);
    if (rc == DOSERR_PATH_NOT_FOUND) { errmsg("Path not found"); return; }
    if (es.empty()) { errmsg("File not found"); return; }
    uint64_t total = 0;
    int files = 0, col = 0;
    for (auto& e : es) {
        if (e.attr & DOSATTR_VOLUME) continue;
        std::string n = e.name, base = n, ext;
        size_t dot = n.find('.');
        if (dot != std::string::npos && n != "." && n != "..") { base = n.substr(0, dot); ext = n.substr(dot + 1); }
        char b[96];
        if (wide) {
            std::string shown = (e.attr & DOSATTR_DIR) ? "[" + n + "]" : n;
            snprintf(b, sizeof b, "%-16s", shown.c_str());
            out(b);
            if (++col == 5) { col = 0; line_out("\n"); }
        } else {
            int y = 80 + (e.date >> 9), mo = (e.date >> 5) & 15, d = e.date & 31;
            int hh = e.time >> 11, mi = (e.time >> 5) & 63;
            if (e.attr & DOSATTR_DIR)
                snprintf(b, sizeof b, "%-8s %-3s    <DIR>      %02d-%02d-%02d  %2d:%02d\n", base.c_str(), ext.c_str(),
                         y % 100, mo, d, hh, mi);
            else
                snprintf(b, sizeof b, "%-8s %-3s %12s  %02d-%02d-%02d  %2d:%02d\n", base.c_str(), ext.c_str(),
                         fmt_num(e.size).c_str(), y % 100, mo, d, hh, mi);
            line_out(b);
        }
        if (!(e.attr & DOSATTR_DIR)) { files++; total += e.size; }
    }
    if (wide && col) line_out("\n");
    struct statvfs vs;
    uint64_t avail = 0;
    if (statvfs(dos_drive_root(drive), &vs) == 0) avail = (uint64_t)vs.f_bavail * vs.f_frsize;
    char b[128];
    snprintf(b, sizeof b, "%10d file(s) %14s bytes\n", files, fmt_num(total).c_str());
    line_out(b);
    snprintf(b, sizeof b, "%25s bytes free\n", fmt_num(avail).c_str());
    line_out(b);
}

// ---- running programs -------------------------------------------------------------------------
void set_errorlevel(int code) { sh.errorlevel = code & 0xFF; }

void run_dos_program(const Found& f, const std::string& tail, const Redir& r) {
    if (g_limits.no_programs) { set_errorlevel(0); return; }
    DosRedir dr;
    if (!dr.apply(r)) return;
    int code = dos_exec(f.host, f.dos, tail, sh.env);
    dr.undo();
    if (code < 0) { errmsg("Cannot run " + f.dos); return; }
    set_errorlevel(code);
}

void run_host_shell(const std::string& line, const Redir& r) {
    HostRedir hr;
    if (!hr.apply(r)) return;
    std::string host_line = sjis_to_utf8(line);
    int code = host_run({"/bin/sh", "-c", host_line}, host_cwd(), hr.io);
    hr.undo();
    if (code < 0) { errmsg("Cannot start the host shell"); return; }
    set_errorlevel(code);
}

// Recognises an internal command at the start of line: its name, and the
// arguments after it (starting with the character that ended the name).
bool internal_name(const std::string& line, std::string& name, std::string& args) {
    static const char* const names[] = {"ECHO", "REM", "CLS", "CD", "CHDIR", "SET", "PAUSE", "CALL", "GOTO",
                                        "IF", "SHIFT", "EXIT", "DIR", "TYPE", "VER", "PATH", "PROMPT"};
    size_t j = 0;
    while (j < line.size() && isalpha((unsigned char)line[j])) j++;
    std::string w = upper(line.substr(0, j));
    char next = j < line.size() ? line[j] : 0;
    if (next && !strchr(" \t/\\.;,=+:\"[]", next)) return false;
    for (const char* n : names)
        if (w == n) { name = w; args = line.substr(j); return true; }
    return false;
}

void run_internal(const std::string& name, const std::string& args) {
    if (name == "ECHO") cmd_echo(args);
    else if (name == "CLS") cmd_cls();
    else if (name == "CD" || name == "CHDIR") cmd_cd(args);
    else if (name == "SET") cmd_set(args);
    else if (name == "PATH") cmd_path(args);
    else if (name == "PROMPT") cmd_prompt(args);
    else if (name == "PAUSE") cmd_pause();
    else if (name == "GOTO") cmd_goto(args);
    else if (name == "SHIFT") cmd_shift();
    else if (name == "EXIT") cmd_exit(args);
    else if (name == "DIR") cmd_dir(args);
    else if (name == "TYPE") cmd_type(args);
    else if (name == "VER") cmd_ver();
}

void run_command(const std::string& name, const std::string& tail, const std::string& whole, const Redir& r,
                 bool call) {
    Found f = find_program(name);
    if (f.kind == Kind::Bat) {
        batch_start(f, name, tail, call);
        return;
    }
    if (f.kind == Kind::Com || f.kind == Kind::Exe) {
        run_dos_program(f, tail, r);
        return;
    }
    if (machine().cfg.host_shell) {
        run_host_shell(whole, r);
        return;
    }
    errmsg("Bad command or file name");
    set_errorlevel(1);
}

// Splits an external command into the program name and its tail.
void split_command(const std::string& line, std::string& name, std::string& tail) {
    size_t j = 0;
    bool q = false;
    while (j < line.size() && (q || (!is_blank(line[j]) && !(line[j] == '/' && j > 0)))) {
        if (line[j] == '"') q = !q;
        j++;
    }
    name = line.substr(0, j);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    tail = trim(line.substr(j));
}

// One command (no echo handling): internal command, drive change, program.
void execute(std::string line) {
    line = ltrim(line);
    if (line.empty()) return;
    std::string name, args;
    bool internal = internal_name(line, name, args);
    if (internal && name == "REM") return;
    if (internal && name == "IF") { cmd_if(args); return; }
    Redir r;
    if (!redir_parse(line, r)) { errmsg("Syntax error"); return; }
    line = trim(line);
    if (line.empty()) return;
    if (internal) {
        internal_name(line, name, args);  // the same name, arguments without the redirections
        if (name == "CALL") {
            std::string n, t;
            split_command(ltrim(args), n, t);
            if (n.empty()) return;
            run_command(n, t, ltrim(args), r, true);
            return;
        }
        DosRedir dr;
        if (!dr.apply(r)) return;
        run_internal(name, args);
        dr.undo();
        return;
    }
    if (line.size() == 2 && line[1] == ':' && isalpha((unsigned char)line[0])) {
        int d = toupper((unsigned char)line[0]) - 'A';
        if (!dos_set_current_drive(d)) errmsg("Invalid drive");
        return;
    }
    std::string tail;
    split_command(line, name, tail);
    run_command(name, tail, line, r, false);
}

// A line as typed or read from a batch file: labels, @, echo.
void run_line(std::string line, bool in_batch) {
    if (g_limits.max_lines && ++g_lines_run > g_limits.max_lines) {
        batch_end_all();
        sh.exiting = true;
        return;
    }
    if (in_batch) line = expand(line);
    line = ltrim(line);
    if (in_batch && !line.empty() && line[0] == ':') return;
    bool quiet = false;
    while (!line.empty() && line[0] == '@') {
        quiet = true;
        line = ltrim(line.substr(1));
    }
    if (trim(line).empty()) return;
    if (in_batch && sh.echo && !quiet) out("\n" + prompt_text() + line + "\n");
    execute(line);
}

// ---- the prompt's line input -----------------------------------------------------------
void erase_cells(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += "\b \b";
    out(s);
}

// Removes the last character (both bytes of a double-byte one); returns the
// cells it took.
size_t drop_last(std::string& s) {
    if (s.empty()) return 0;
    size_t i = 0, last = 0;
    while (i < s.size()) {
        last = i;
        i += (sjis_lead_byte((unsigned char)s[i]) && i + 1 < s.size()) ? 2 : 1;
    }
    size_t n = s.size() - last;
    s.resize(last);
    return n;
}

bool read_line(std::string& line) {
    line.clear();
    std::string templ = sh.history.empty() ? "" : sh.history.back();
    size_t hist = sh.history.size();
    auto replace = [&](const std::string& s) {
        erase_cells(line.size());
        line = s.substr(0, INPUT_MAX);
        out(line);
    };
    for (;;) {
        uint8_t c = wait_key();
        if (c == '\r') { out("\n"); break; }
        if (c == 0x03) { out("^C\n"); line.clear(); return true; }
        if (c == 0x08 || c == 0x7F) { erase_cells(drop_last(line)); continue; }
        if (c == 0x1B) { replace(""); continue; }  // ESC: the line is dropped
        if (c == 0x0B) {  // up: the line before
            if (hist > 0) replace(sh.history[--hist]);
            continue;
        }
        if (c == 0x0A) {  // down: the line after
            if (hist + 1 < sh.history.size()) replace(sh.history[++hist]);
            else { hist = sh.history.size(); replace(""); }
            continue;
        }
        if (c == 0x0C) {  // right: the next character of the last line
            if (line.size() < templ.size() && line.size() < INPUT_MAX) {
                char ch = templ[line.size()];
                line += ch;
                out(std::string(1, ch));
            }
            continue;
        }
        if (c < 0x20) continue;
        if (line.size() >= INPUT_MAX) { out("\a"); continue; }
        line += (char)c;
        out(std::string(1, (char)c));
    }
    if (!trim(line).empty()) {
        if (sh.history.size() >= 32) sh.history.erase(sh.history.begin());
        sh.history.push_back(line);
    }
    return true;
}

// Runs batch lines until no batch file is left (or EXIT).
void run_batches() {
    while (!sh.batch.empty() && !sh.exiting) {
        std::string l;
        ReadResult r = batch_read(sh.batch.back(), l);
        if (r == ReadResult::Missing) {
            errmsg("Batch file missing");
            batch_end_all();
            break;
        }
        if (r == ReadResult::End) { batch_pop(); continue; }
        run_line(l, true);
    }
}

void interactive() {
    while (!sh.exiting && !g_limits.no_input) {
        if (!sh.batch.empty()) { run_batches(); continue; }
        if (sh.echo) out(prompt_text());
        std::string l;
        if (!read_line(l)) break;
        run_line(l, false);
        if (!sh.batch.empty()) run_batches();
        if (sh.echo && !sh.exiting) out("\n");
    }
}

}  // namespace

namespace pc98 {

int command_main(const std::string& tail, const CommandLimits& limits) {
    sh = Shell{};
    g_limits = limits;
    g_lines_run = 0;
    sh.env = dos_environment();
    // Switches before the command: /C line, /K line; /P and /E:n are taken
    // and ignored.
    std::string t = ltrim(tail);
    bool keep = false, once = false;
    std::string line;
    while (!t.empty() && t[0] == '/') {
        char sw = t.size() > 1 ? (char)toupper((unsigned char)t[1]) : 0;
        if (sw == 'C' || sw == 'K') {
            line = t.substr(2);
            once = sw == 'C';
            keep = sw == 'K';
            t.clear();
            break;
        }
        size_t j = 0;
        while (j < t.size() && !is_blank(t[j])) j++;
        t = ltrim(t.substr(j));
    }
    if (!once && !keep && !trim(t).empty()) { line = t; once = true; }

    if (once || keep) {
        run_line(line, false);
        run_batches();
        if (once) return sh.exiting ? sh.exit_code : sh.errorlevel;
    }
    interactive();
    return sh.exiting ? sh.exit_code : sh.errorlevel;
}

}  // namespace pc98
