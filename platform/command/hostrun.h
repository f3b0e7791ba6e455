// Running a host program from the DOS side (the command interpreter's host
// shell commands, the editor of ELIS, the print command of pcESC).
//
// With the terminal front end the terminal is handed over first: the
// program runs on the real terminal, in its own foreground process group,
// and the front end takes the terminal back afterwards (Session::handoff).
// Without a front end, and with the window, the program's output is
// captured and written to the DOS console (handles 1 and 2), converted from
// UTF-8 to Shift-JIS with CR LF line ends.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace pc98 {

struct HostIo {
    int in = -1;    // host descriptor for the program's standard input (-1: default)
    int out = -1;   // for its standard output (-1: default)
    // The DOS environment the program gets ("NAME=VALUE"); nullptr: the
    // running DOS program's own.
    const std::vector<std::string>* dos_env = nullptr;
};

// What of a DOS environment a host program gets, as host "NAME=VALUE"
// entries: every variable, its value from Shift-JIS to UTF-8, except those
// whose DOS meaning would break the host's (PATH, COMSPEC, TMP, TEMP,
// PROMPT) and the session's own PC98_ variables.
std::vector<std::string> host_exports(const std::vector<std::string>& dos_env);
// In the child, just before its exec: puts the exports host_run worked out
// for this program into the environment.
void host_exports_apply();

// Runs argv[0] (searched in the host PATH) with the arguments in the host
// directory cwd. needs_terminal: a program that cannot work without one (an
// editor); when the front end is not on the terminal, it gets the terminal
// the session was started from, if there is one. Returns the exit code
// (0-255; 128 + n after signal n), -1 when it could not be started.
int host_run(const std::vector<std::string>& argv, const std::string& cwd, const HostIo& io,
             bool needs_terminal = false);

// In a forked child: becomes argv[0] (searched in the host PATH) in the host
// directory cwd, with the host's environment plus the DOS environment's
// exports, ending with the session (parent: the interpreter that forked).
[[noreturn]] void host_child_exec(const std::vector<std::string>& argv, const std::string& cwd, pid_t parent);

// The host directory of the current DOS directory (the drive's root when
// that cannot be resolved).
std::string host_cwd();

// True when name is an executable in the host PATH.
bool host_in_path(const char* name);

// Text conversions between the DOS side (Shift-JIS) and the host (UTF-8).
// Bytes that do not convert become '?'.
std::string sjis_to_utf8(const std::string& s);
std::string utf8_to_sjis(const std::string& s);

}  // namespace pc98
