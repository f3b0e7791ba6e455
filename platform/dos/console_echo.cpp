// The console's echo on the host: in a headless session without a script,
// what programs write on the DOS console also goes to the host's standard
// output, converted from Shift-JIS to UTF-8, so that `pc98 --display none --
// DIR` prints the listing. Escape sequences and control codes other than TAB
// and LF are left out; the text goes out at the end of each console write.
// A line typed at the console ends on standard output where its RETURN
// ended it (on the screen the RETURN only takes the cursor back to the
// line's start; the program's own line end then goes on to the next row,
// and is not echoed a second time).
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/codeset.h"
#include "dos/dos_internal.h"

namespace pc98 {

namespace {

std::string g_pending;   // Shift-JIS bytes not yet written
bool g_after_return = false;  // a typed line's RETURN was the last thing echoed

void write_all(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(1, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= (size_t)w;
    }
}

// Converts as much of g_pending as forms whole characters (a lead byte at
// the end waits for its second); an unconvertible byte becomes "?".
std::string take_utf8() {
    std::string rest;
    std::string out = codeset_convert_lenient("UTF-8", "CP932", g_pending, &rest);
    g_pending.swap(rest);
    return out;
}

}  // namespace

bool echo_on() { return machine_ready() && machine().session.console_echo; }

void echo_byte(uint8_t b) {
    bool after_return = g_after_return;
    g_after_return = false;
    if (b == 0x0A && after_return) return;  // the line has ended already
    g_pending += (char)b;
}

void echo_return() {
    g_pending += '\n';
    echo_flush();
    g_after_return = true;
}

void echo_flush() {
    if (g_pending.empty()) return;
    std::string s = take_utf8();
    write_all(s.data(), s.size());
}

}  // namespace pc98
