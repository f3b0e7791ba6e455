// The interpreter's output, environment, prompt and questions.
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "command/clockfmt.h"
#include "command/commands.h"
#include "command/doscall.h"
#include "dos/dos.h"
#include "machine/machine.h"
#include "command/shell.h"

namespace pc98 {

// Gives the interpreter its text output, its environment strings, its prompt and its questions to
// the user, all working on one shared state object that command_main resets for each run. Output
// and error text go through a single writer that makes DOS line ends and notes when standard
// output was cut short, which execute reports after a redirected command. The questions go out the
// same way, and with input turned off each gives a fixed answer instead of waiting.
Shell sh;

// ---- output ---------------------------------------------------------------------------
namespace {
void write_handle(int h, const std::string& s) {
    std::string o;
    o.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); i++) {
        // A bare LF becomes CR LF, while a CR LF pair in the same string stays as it is, so
        // "a\r\nb\n" goes out as "a\r\nb\r\n".
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) o += '\r';
        o += s[i];
    }
    // A short write counts only on handle 1; failed error output leaves the flag alone.
    if (!o.empty() && dos_write(h, o.data(), o.size()) != (long)o.size() && h == 1) sh.out_cut = true;
}
}  // namespace

void out(const std::string& s) { write_handle(1, s); }
void errmsg(const std::string& s) { write_handle(2, s + "\n"); }
void outf(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    // Longer text is cut to 1023 bytes.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    out(buf);
}

// ---- environment ------------------------------------------------------------------------
std::string env_get(const std::string& name) {
    // The "=" in the key keeps PATH from matching PATHX=1. Case counts here.
    std::string key = name + "=";
    for (auto& e : sh.env)
        if (e.compare(0, key.size(), key) == 0) return e.substr(key.size());
    return "";
}

namespace {
size_t env_size() {
    size_t n = 0;
    // The extra byte is each string's terminator.
    for (auto& e : sh.env) n += e.size() + 1;
    return n;
}
}  // namespace

bool env_set(const std::string& name, const std::string& value) {
    std::string key = name + "=";
    for (size_t i = 0; i < sh.env.size(); i++) {
        if (sh.env[i].compare(0, key.size(), key) == 0) {
            if (value.empty()) { sh.env.erase(sh.env.begin() + (long)i); return true; }
            // The old string's terminator stays counted, so only the text is swapped: PATH=A: to
            // PATH=A:\BIN adds 4 bytes. On refusal the old value stays.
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

// Keeps the low byte: 256 becomes 0, -1 becomes 255.
void set_errorlevel(int code) { sh.errorlevel = code & 0xFF; }

// ---- the prompt ---------------------------------------------------------------------------
std::string prompt_text() {
    std::string p = env_get("PROMPT");
    if (p.empty()) p = "$P$G";
    std::string o;
    for (size_t i = 0; i < p.size(); i++) {
        // A "$" at the very end has no letter after it and is shown as itself.
        if (p[i] != '$' || i + 1 >= p.size()) { o += p[i]; continue; }
        char c = (char)toupper((unsigned char)p[++i]);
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
        case 'H': o += "\b \b"; break;  // erases the character before it
        case 'T': o += time_now(); break;
        case 'D': o += date_now(); break;
        case 'V': o += version_text(); break;
        // An unknown letter vanishes together with its "$".
        default: break;
        }
    }
    return o;
}

// ---- questions ------------------------------------------------------------------------------
uint8_t wait_key() {
    if (sh.limits.no_input) return '\r';
    uint8_t c;
    while (!con_poll(c)) {
        machine().input.empty_polls.fetch_add(1);
        machine_idle();
    }
    return c;
}

uint8_t ask_key() {
    if (sh.limits.no_input) return 0;
    bool eof;
    char c = doscall::read_key(eof);
    return eof ? 0 : (uint8_t)c;
}

bool ask_yes_no(const std::string& text) {
    for (;;) {
        out(text + " (Y/N)?");
        if (sh.limits.no_input) { out("\n"); return false; }
        bool eof;
        std::string a = trim(doscall::read_line(INPUT_MAX, eof));
        // End of input counts as No; otherwise the loop would ask forever.
        if (eof) { out("\n"); return false; }
        if (!a.empty() && (a[0] == 'Y' || a[0] == 'y')) return true;
        if (!a.empty() && (a[0] == 'N' || a[0] == 'n')) return false;
    }
}

std::string ask_line(bool& eof) {
    if (sh.limits.no_input) { eof = true; return ""; }
    std::string s = doscall::read_line(INPUT_MAX, eof);
    return s;
}

}  // namespace pc98
