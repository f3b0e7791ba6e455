// The interpreter's workings (COMMAND.COM's main is command.cpp): lines from
// the prompt and from batch files, redirection, program search and start.
//
// Programs found on the drives (.COM, .EXE; .BAT as batch files) are host
// executables started through the DOS program-start protocol; a command that
// names none runs in the host shell in the host directory of the current DOS
// directory, unless the machine's configuration turns that off. The internal
// commands are in the cmd_*.cpp files, batch reading in batch.cpp, the
// scanning of a line in cmdline.cpp.
#include <cctype>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bios/keyboard.h"
#include "dos/dos.h"
#include "command/commands.h"
#include "command/doscall.h"
#include "command/hostrun.h"
#include "machine/machine.h"
#include "platform/crt.h"
#include "platform/hw.h"
#include "command/shell.h"

namespace pc98 {

namespace {

// ---- redirection ----------------------------------------------------------------------------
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
    bool apply(const Redirection& r) {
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

// The same files for host programs: opened through the DOS (so its checks
// on names, drives and links apply), then handed over as host descriptors.
struct HostRedir {
    HostIo io;
    bool apply(const Redirection& r) {
        // Opened by the DOS, by its rules: a write stays inside its drive.
        uint16_t err;
        if (!r.in.empty()) {
            io.in = dos_host_fd(r.in.c_str(), 0, err);
            if (io.in < 0) { errmsg("File not found - " + upper(r.in)); return false; }
        }
        if (!r.out.empty()) {
            io.out = dos_host_fd(r.out.c_str(), r.append ? 2 : 1, err);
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
void batch_pop() {
    sh.echo = sh.batch.back().echo_before;
    sh.batch.pop_back();
}

std::string batch_arg(const Batch& b, int n) {
    size_t i = b.shift + (size_t)n;
    return i < b.args.size() ? b.args[i] : "";
}

// %0-%9, %NAME% and %% in a batch line.
std::string expand(const std::string& line) {
    const Batch* b = sh.batch.empty() ? nullptr : &sh.batch.back();
    return expand_percent(
        line, [&](int n) { return b ? batch_arg(*b, n) : std::string(); }, env_get, LINE_MAX_LEN);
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
    size_t base = std::string::npos;
    for (size_t i = 0; i < name.size(); i += char_len(name, i))
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':') base = i;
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
        bool ends_sep = dos_last_sep(d) == d.size() - 1 || d.back() == ':';  // 表 ends in a 5Ch byte
        std::string stem = d.empty() ? name : d + (ends_sep ? "" : "\\") + name;
        if (!ext.empty()) {
            if (try_file(stem, f)) return f;
            continue;
        }
        for (const char* e : {".COM", ".EXE", ".BAT"})
            if (try_file(stem + e, f)) return f;
    }
    return Found{};
}

// ---- running programs -------------------------------------------------------------------------
void run_dos_program(const Found& f, const std::string& tail, const Redirection& r) {
    if (sh.limits.no_programs) { set_errorlevel(0); return; }
    DosRedir dr;
    if (!dr.apply(r)) return;
    int sig = 0;
    int code = dos_exec(f.host, f.dos, tail, sh.env, &sig);
    dr.undo();
    if (code < 0) { errmsg("Cannot run " + f.dos); return; }
    set_errorlevel(code);
    // A program that a signal ended did not end its batch lines' way: the
    // lines after it were meant for a program that ends (the menu's batch
    // file holds the last hand-off's commands after its line until the
    // menu has started), so batch processing ends with it.
    if (sig) {
        if (sig != SIGKILL && sig != SIGTERM && sig != SIGHUP && sig != SIGINT)
            errmsg(f.dos + " ended abnormally (signal " + std::to_string(sig) + ")");
        batch_end_all();
    }
}

// Where the line's first word is when it is a plain word (no path, no shell
// syntax): [i, j).
bool plain_first_word(const std::string& host_line, size_t& i, size_t& j) {
    i = 0;
    while (i < host_line.size() && (host_line[i] == ' ' || host_line[i] == '\t')) i++;
    j = i;
    while (j < host_line.size() && (isalnum((unsigned char)host_line[j]) || strchr("_.+-", host_line[j]))) j++;
    return !(j == i || host_line[i] == '-' || (j < host_line.size() && !strchr(" \t", host_line[j])));
}

// Names are in any case on DOS: the DOS commands that the host has as
// programs doing the same, typed in upper case from habit (SORT, MORE), are
// the host's programs of those names. Only these: any other word typed in
// upper case is not taken for a host program (REBOOT is none a DOS user
// means, and FIND on the host looks for files, not for text in them).
void host_name_case(std::string& host_line) {
    static const char* const SAME[] = {"more", "sort"};
    size_t i, j;
    if (!plain_first_word(host_line, i, j)) return;
    std::string w = host_line.substr(i, j - i), low = w;
    for (char& c : low) c = (char)tolower((unsigned char)c);
    if (low == w) return;
    for (const char* k : SAME)
        if (low == k && !host_in_path(w.c_str()) && host_in_path(k)) host_line.replace(i, j - i, low);
}

// True when the line starts with a plain word (no path, no shell syntax)
// that the host shell could not run: no program of the host's PATH, no word
// of the shell's own.
bool names_nothing(const std::string& host_line) {
    size_t i, j;
    if (!plain_first_word(host_line, i, j)) return false;
    std::string w = host_line.substr(i, j - i);
    static const char* const SHELL_WORDS[] = {
        "alias", "bg", "break", "case", "cd", "command", "continue", "do", "done", "echo", "elif", "else",
        "esac", "eval", "exec", "exit", "export", "false", "fc", "fg", "fi", "for", "getopts", "hash", "if",
        "in", "jobs", "kill", "local", "printf", "pwd", "read", "readonly", "return", "set", "shift", "test",
        "then", "times", "trap", "true", "type", "ulimit", "umask", "unalias", "unset", "until", "wait", "while"};
    for (const char* k : SHELL_WORDS)
        if (w == k) return false;
    return !host_in_path(w.c_str());
}

void run_host_shell(const std::string& line, const Redirection& r) {
    std::string host_line = sjis_to_utf8(line);
    host_name_case(host_line);
    if (names_nothing(host_line)) {
        errmsg("Bad command or file name");
        set_errorlevel(1);
        return;
    }
    HostRedir hr;
    if (!hr.apply(r)) return;
    hr.io.dos_env = &sh.env;  // what SET made is the host program's too
    // "--": a line that starts with a dash is still the command, not an option.
    int code = host_run({"/bin/sh", "-c", "--", host_line}, host_cwd(), hr.io);
    hr.undo();
    if (code < 0) { errmsg("Cannot start the host shell"); return; }
    set_errorlevel(code);
}

void run_command(const std::string& name, const std::string& tail, const std::string& whole, const Redirection& r,
                 bool call) {
    Found f = find_program(name);
    if (f.kind == Kind::Bat) {
        batch_start(f.dos, name, tail, call);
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

// A program with the redirections of its line; call: CALL's meaning for a
// batch file.
void run_program_line(const std::string& line, bool call) {
    RedirParse p = parse_redirections(line);
    if (!p.ok) { errmsg("Syntax error"); return; }
    std::string rest = trim(p.rest);
    if (rest.empty()) return;
    std::string name, tail;
    split_command(rest, name, tail);
    if (name.empty()) return;
    run_command(name, tail, rest, p.redir, call);
}

// ---- lines -----------------------------------------------------------------------------------
// A line as typed or read from a batch file: labels, @, echo.
void run_line(std::string line, bool in_batch) {
    if (sh.limits.max_lines && ++sh.lines_run > sh.limits.max_lines) {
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
        i += char_len(s, i);
    }
    size_t n = s.size() - last;
    s.resize(last);
    return n;
}

// A key at the prompt: a byte of the console, or f.1-f.9 as 0x101-0x109.
// The DOS console leaves those keys out of its input; here they are the
// line's editing keys, so they are taken from the key buffer first.
int prompt_key() {
    if (sh.limits.no_input) return '\r';
    for (;;) {
        uint16_t k;
        if (kbd_buffer_get(&k, false) && (k & 0xFF) == 0 && (k >> 8) >= 0x62 && (k >> 8) <= 0x6A) {
            kbd_buffer_get(&k, true);
            return 0x100 + (k >> 8) - 0x61;
        }
        uint8_t c;
        if (con_poll(c)) return c;
        machine().input.empty_polls.fetch_add(1);
        machine_idle();
    }
}

// The line as typed, with the last line as the template the function keys
// take from (the key row's labels): f.1 C1 a character of it, f.2 CU up to
// the character typed next, f.3 CA the rest, f.4 S1 skips a character, f.5
// SU skips up to the character typed next, f.6 VOID drops the line; -> is
// C1 too. Typing a character moves past the template's at that place.
bool read_prompt_line(std::string& line) {
    line.clear();
    std::string templ = sh.history.empty() ? "" : sh.history.back();
    size_t tpos = 0;   // where the template is taken from next
    size_t hist = sh.history.size();
    auto replace = [&](const std::string& s) {
        erase_cells(line.size());
        line = s.substr(0, INPUT_MAX);
        out(line);
        tpos = line.size();
    };
    auto copy_one = [&]() {
        if (tpos >= templ.size()) return false;
        size_t n = char_len(templ, tpos);
        if (line.size() + n > INPUT_MAX) return false;
        std::string ch = templ.substr(tpos, n);
        line += ch;
        out(ch);
        tpos += n;
        return true;
    };
    // Where the character c next stands in the template after tpos (npos
    // when not there); characters are taken whole.
    auto find_after = [&](int c) {
        if (tpos >= templ.size()) return std::string::npos;
        for (size_t i = tpos + char_len(templ, tpos); i < templ.size(); i += char_len(templ, i))
            if ((uint8_t)templ[i] == c) return i;
        return std::string::npos;
    };
    for (;;) {
        int c = prompt_key();
        if (c == '\r') { out("\n"); break; }
        if (c == 0x03) { out("^C\n"); line.clear(); return true; }
        if (c == 0x08 || c == 0x7F) {
            size_t n = drop_last(line);
            erase_cells(n);
            tpos = tpos >= n ? tpos - n : 0;
            continue;
        }
        if (c == 0x1B || c == 0x106) { replace(""); tpos = 0; continue; }  // ESC, VOID: the line is dropped
        if (c == 0x0B) {  // up: the line before
            if (hist > 0) replace(sh.history[--hist]);
            continue;
        }
        if (c == 0x0A) {  // down: the line after
            if (hist + 1 < sh.history.size()) replace(sh.history[++hist]);
            else { hist = sh.history.size(); replace(""); }
            continue;
        }
        if (c == 0x0C || c == 0x101) { copy_one(); continue; }      // -> and C1
        if (c == 0x103) { while (copy_one()) {} continue; }         // CA
        if (c == 0x104) {                                           // S1
            if (tpos < templ.size()) tpos += char_len(templ, tpos);
            continue;
        }
        if (c == 0x102 || c == 0x105) {                             // CU, SU: up to the next key's character
            int to = prompt_key();
            size_t at = to >= 0x20 && to < 0x100 ? find_after(to) : std::string::npos;
            if (at == std::string::npos) continue;
            if (c == 0x105) { tpos = at; continue; }
            while (tpos < at && copy_one()) {}
            continue;
        }
        if (c < 0x20 || c >= 0x100) continue;
        if (line.size() >= INPUT_MAX) { out("\a"); continue; }
        line += (char)c;
        out(std::string(1, (char)c));
        tpos++;
    }
    if (!trim(line).empty()) {
        if (sh.history.size() >= 32) sh.history.erase(sh.history.begin());
        sh.history.push_back(line);
    }
    return true;
}

void run_batches() { run_batches_down_to(0); }

void interactive() {
    while (!sh.exiting && !sh.limits.no_input) {
        if (!sh.batch.empty()) { run_batches(); continue; }
        // The prompt may wait long: the host sees the drive as DOS does
        // meanwhile (no old name of the last rename left).
        dos_settle();
        if (sh.echo) out(prompt_text());
        std::string l;
        if (!read_prompt_line(l)) break;
        run_line(l, false);
        if (!sh.batch.empty()) run_batches();
        if (sh.echo && !sh.exiting) out("\n");
    }
}

}  // namespace

// ---- what the commands share ---------------------------------------------------------------
void batch_start(const std::string& dos_path, const std::string& typed, const std::string& tail, bool call) {
    Batch b;
    b.path = dos_path;
    b.src = dos_line_source(dos_path);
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

void batch_end_all() {
    if (!sh.batch.empty()) sh.echo = sh.batch.front().echo_before;
    sh.batch.clear();
}

void run_batches_down_to(size_t depth) {
    while (sh.batch.size() > depth && !sh.exiting) {
        std::string l;
        Batch& b = sh.batch.back();
        ReadResult r = read_batch_line(*b.src, b.offset, l);
        if (r == ReadResult::Missing) {
            errmsg("Batch file missing");
            batch_end_all();
            break;
        }
        if (r == ReadResult::End) { batch_pop(); continue; }
        run_line(l, true);
    }
}

// ---- pipes ---------------------------------------------------------------------------------------
// A pipe as DOS makes one: the commands run one after the other, each one's
// output going to a temporary file that the next one reads. The files are
// made where TEMP names (else TMP, else the current directory) and deleted
// after the last command.
std::string pipe_dir() {
    for (const char* var : {"TEMP", "TMP"}) {
        std::string d = trim(env_get(var));
        DosPath p;
        if (!d.empty() && dos_resolve(d.c_str(), p) == 0 && p.exists && p.is_dir)
            return d + (dos_last_sep(d) == d.size() - 1 || d.back() == ':' ? "" : "\\");
    }
    return "";
}

// A line whose first command is the interpreter's own (but REM, whose "|" is
// text) or a DOS program makes the pipe itself; a line that starts with a
// host program goes whole to the host shell, which makes its own.
// What a line's first command is: an internal command, or the name of a
// program and what find_program finds for it.
struct FirstCommand {
    const InternalCommand* internal = nullptr;
    std::string name;
    Found found;
};
FirstCommand first_command(const std::string& line) {
    FirstCommand fc;
    std::string l = ltrim(line), word, args, tail;
    if (command_word(l, word, args) && (fc.internal = find_internal(word))) return fc;
    RedirParse p = parse_redirections(l);
    split_command(trim(p.rest), fc.name, tail);
    fc.found = find_program(fc.name);
    return fc;
}

bool pipes_here(const std::string& first) {
    FirstCommand fc = first_command(first);
    if (fc.internal) return fc.internal->run != cmd_rem;
    return fc.found.kind == Kind::Com || fc.found.kind == Kind::Exe;
}

bool runs_on_host(const std::string& line) {
    if (!machine().cfg.host_shell) return false;
    FirstCommand fc = first_command(line);
    if (fc.internal || fc.name.empty() || (fc.name.size() == 2 && fc.name[1] == ':')) return false;
    return fc.found.kind == Kind::None;
}

std::string shell_word(const std::string& v) {
    bool plain = !v.empty();
    for (size_t i = 0; i < v.size() && plain; i += char_len(v, i)) {
        unsigned char c = (unsigned char)v[i];
        plain = c >= 0x80 || isalnum(c) || strchr("._-+,:=@%/", c);
    }
    if (plain) return v;
    std::string q = "'";
    for (char c : v) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void run_pipeline(const std::vector<std::string>& parts) {
    std::string dir = pipe_dir();
    std::vector<std::string> files;
    for (int n = 1; files.size() + 1 < parts.size() && n < 10000; n++) {
        std::string f = dir + "PIPE" + std::to_string(n) + ".$$$";
        DosPath p;
        if (dos_resolve(f.c_str(), p) == 0 && !p.exists) files.push_back(f);
    }
    if (files.size() + 1 < parts.size()) { errmsg("Intermediate file error during pipe"); return; }
    for (size_t i = 0; i < parts.size() && !sh.exiting; i++) {
        std::string cmd = parts[i];
        while (!cmd.empty() && is_blank(cmd.back())) cmd.pop_back();
        if (i > 0) cmd += " <" + files[i - 1];
        if (i + 1 < parts.size()) cmd += " >" + files[i];
        execute(cmd);
    }
    for (const std::string& f : files) doscall::remove(f);
}

void execute_call(const std::string& line) { run_program_line(ltrim(line), true); }
void execute_program(const std::string& line) { run_program_line(ltrim(line), false); }

void execute(std::string line) {
    line = ltrim(line);
    if (line.empty()) return;
    std::vector<std::string> parts;
    if (memchr(line.data(), '|', line.size())) {
        bool whole = split_pipes(line, parts);
        if (parts.size() > 1 && pipes_here(parts[0])) {
            if (!whole) { errmsg("Syntax error"); return; }
            run_pipeline(parts);
            return;
        }
    }
    std::string word, args;
    const InternalCommand* cmd = command_word(line, word, args) ? find_internal(word) : nullptr;
    bool help = cmd && asks_help(args);
    if (cmd && !help && (cmd->flags & CMD_BATCH_ONLY) && sh.batch.empty()) return;
    if (cmd && !help && (cmd->flags & CMD_RAW)) { cmd->run(args); return; }
    if (cmd) {
        RedirParse p = parse_redirections(args);
        if (!p.ok) { errmsg("Syntax error"); return; }
        std::string a = p.rest;
        // The blanks left where a redirection was are not the command's.
        if (!p.redir.in.empty() || !p.redir.out.empty())
            while (!a.empty() && is_blank(a.back())) a.pop_back();
        DosRedir dr;
        if (!dr.apply(p.redir)) return;
        sh.out_cut = false;
        if (help) cmd_help(cmd->name);
        else cmd->run(a);
        dr.undo();
        // Output to a file that the disk cut short is no silent success.
        if (sh.out_cut && !p.redir.out.empty()) errmsg("Insufficient disk space");
        sh.out_cut = false;
        return;
    }
    if (line.size() >= 2 && line[1] == ':' && isalpha((unsigned char)line[0]) && trim(line.substr(2)).empty()) {
        int d = toupper((unsigned char)line[0]) - 'A';
        if (!dos_set_current_drive(d)) errmsg("Invalid drive specification");
        return;
    }
    run_program_line(line, false);
}

namespace {

// COMMAND.COM keeps Ctrl-C (INT 23h) to itself: a ^C typed at one of its
// questions drops the answer typed so far instead of ending the interpreter
// (and the batch file it runs). Its programs start with the DOS's own.
void on_break(Regs&) {}

int run_main(const std::string& tail);

}  // namespace

int command_main(const std::string& tail, const CommandLimits& limits) {
    FarAddr old_break = getvect(0x23);
    setvect(0x23, handler_address(on_break));
    sh = Shell{};
    sh.limits = limits;
    int code = run_main(tail);
    setvect(0x23, old_break);
    return code;
}

namespace {

int run_main(const std::string& tail) {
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

}  // namespace

}  // namespace pc98
