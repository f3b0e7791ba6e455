// The environment, the current directory and the interpreter's settings:
// SET, PATH, PROMPT, CD, CLS, VER, VERIFY, BREAK, CHCP, CTTY, LH.
#include <cstdio>

#include "command/commands.h"
#include "command/doscall.h"
#include "dos/dos.h"
#include "platform/hw.h"
#include "command/shell.h"

namespace pc98 {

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

void cmd_cd(const std::string& args) {
    std::string a = trim(args);
    if (a.empty() || (a.size() == 2 && a[1] == ':')) {
        int d = a.empty() ? -1 : toupper((unsigned char)a[0]) - 'A';
        if (d >= 0 && (d > 25 || !dos_drive_mapped(d))) { errmsg("Invalid drive specification"); return; }
        out(dos_cwd_string(d) + "\n");
        return;
    }
    if (dos_chdir(a.c_str()) != 0) errmsg("Invalid directory");
}

void cmd_cls(const std::string&) { out("\x1b[2J\x1b[1;1H"); }

std::string version_text() {
    Regs r;
    r.ax = 0x3000;
    int86(0x21, r);
    char b[32];
    snprintf(b, sizeof b, "MS-DOS Version %d.%02d", r.al, r.ah);
    return b;
}

void cmd_ver(const std::string&) { out("\n" + version_text() + "\n\n"); }

namespace {

// VERIFY and BREAK: no argument shows the state, ON or OFF sets it.
void on_off(const std::string& args, const char* name, bool (*get)(), void (*set)(bool)) {
    std::string a = upper(trim(args));
    if (a.empty()) { out(std::string(name) + (get() ? " is on\n" : " is off\n")); return; }
    if (a == "ON") set(true);
    else if (a == "OFF") set(false);
    else errmsg("Must specify ON or OFF");
}

}  // namespace

void cmd_verify(const std::string& args) { on_off(args, "VERIFY", doscall::get_verify, doscall::set_verify); }
void cmd_break(const std::string& args) { on_off(args, "BREAK", doscall::get_break, doscall::set_break); }

// The session's DOS has one code page, 932 (Shift-JIS).
void cmd_chcp(const std::string& args) {
    std::string a = trim(args);
    if (a.empty()) { out("Active code page: 932\n"); return; }
    if (a != "932") errmsg("Invalid code page");
}

// The console of a session is its screen and keyboard; it cannot be moved
// to a serial line (there is none), so CTTY refuses anything but CON.
void cmd_ctty(const std::string& args) {
    std::string a = upper(trim(args));
    if (a.empty()) { errmsg("Required parameter missing"); return; }
    if (a == "CON") return;
    errmsg("CTTY cannot move the console: this DOS has only CON");
}

// Upper memory is not told apart here: the program simply runs.
void cmd_loadhigh(const std::string& args) {
    std::string a = ltrim(args);
    if (trim(a).empty()) { errmsg("Required parameter missing"); return; }
    execute_program(a);
}

}  // namespace pc98
