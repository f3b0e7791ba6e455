// Files and directories: COPY, DEL/ERASE, REN/RENAME, MD, RD, TYPE. Every
// file is reached through the DOS's own calls.
#include <cstring>

#include "command/commands.h"
#include "command/doscall.h"
#include "dos/dos.h"
#include "command/shell.h"

namespace pc98 {

void cmd_type(const std::string& args) {
    std::string a = first_word(args);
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

}  // namespace pc98
