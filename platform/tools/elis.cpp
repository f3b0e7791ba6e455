// ELIS path+N: the user's editor on the host file behind a DOS path, at line
// N. The editor is $VISUAL, else $EDITOR, else vi, started as "editor +N
// file" in the host directory of the current DOS directory; it gets the
// terminal (hand-over with the terminal front end) like any host program.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "command/hostrun.h"
#include "platform/crt.h"

using namespace pc98;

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
    const char* ed = getenv("VISUAL");
    if (!ed || !*ed) ed = getenv("EDITOR");
    if (!ed || !*ed) ed = "vi";
    // Through the shell, so that an editor given with options works.
    std::vector<std::string> argv = {"/bin/sh", "-c", std::string(ed) + " \"$@\"", "sh"};
    if (!line.empty()) argv.push_back("+" + std::to_string(std::max(1L, strtol(line.c_str(), nullptr, 10))));
    argv.push_back(p.host);
    int code = host_run(argv, host_cwd(), HostIo{}, true);
    if (code < 0) {
        con_puts("ELIS: cannot start the editor\r\n");
        return 1;
    }
    return code;
}
