// pcESC file: prints a DOS text file the way the DOS printer device prints
// (dos_print): the Shift-JIS text is converted to UTF-8 (CR LF to LF, Ctrl-Z
// ends it) and handed to the host's lp when there is one, else appended to
// the session's print file. What lp says is shown on the console.
#include <string>

#include "dos/dos.h"
#include "command/hostrun.h"
#include "platform/crt.h"

using namespace pc98;

namespace {

bool read_dos_file(const std::string& path, std::string& data) {
    int h = dos_open(path.c_str(), 0);
    if (h < 0) return false;
    char buf[4096];
    long n;
    while ((n = dos_read(h, buf, sizeof buf)) > 0) data.append(buf, (size_t)n);
    dos_close(h);
    return n == 0;
}

// lp's own words (UTF-8, LF) on the DOS console (Shift-JIS, CR LF).
void show(const std::string& said) {
    std::string s;
    for (char c : utf8_to_sjis(said)) {
        if (c == '\n') s += '\r';
        s += c;
    }
    con_write(s.data(), s.size());
}

}  // namespace

int dos_main(int, char**) {
    std::string arg = dos_command_tail();
    size_t b = arg.find_first_not_of(" \t");
    arg = b == std::string::npos ? "" : arg.substr(b);
    size_t e = arg.find_first_of(" \t\r");
    if (e != std::string::npos) arg.resize(e);
    if (arg.empty()) {
        con_puts("usage: pcESC file\r\n");
        return 1;
    }
    std::string data;
    if (!read_dos_file(arg, data)) {
        con_puts(("pcESC: cannot read " + arg + "\r\n").c_str());
        return 1;
    }
    std::string said;
    PrintResult r = dos_print(data, &said);
    show(said);
    switch (r) {
    case PRINT_OK: return 0;
    case PRINT_LP_FAILED: con_puts("pcESC: lp failed\r\n"); break;
    case PRINT_NO_PRINTER: con_puts("pcESC: no printer and no print file\r\n"); break;
    case PRINT_FILE_FAILED: con_puts("pcESC: the print file could not be written\r\n"); break;
    }
    return 1;
}
