// The console's echo on the host: in a headless session without a script,
// what programs write on the DOS console also goes to the host's standard
// output, converted from Shift-JIS to UTF-8, so that `pc98 --display none --
// DIR` prints the listing. Escape sequences and control codes other than TAB
// and LF are left out; the text goes out at the end of each console write.
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/dos_internal.h"

namespace pc98 {

namespace {

std::string g_pending;   // Shift-JIS bytes not yet written

void write_all(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(1, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= (size_t)w;
    }
}

// Converts as much of g_pending as forms whole characters; an unconvertible
// byte becomes "?".
std::string take_utf8() {
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out;
    if (cd == (iconv_t)-1) { out.swap(g_pending); return out; }
    char buf[1024];
    char* in = g_pending.data();
    size_t left = g_pending.size();
    while (left > 0) {
        char* o = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &in, &left, &o, &room);
        out.append(buf, (size_t)(o - buf));
        if (r == (size_t)-1 && errno == E2BIG) continue;
        if (r == (size_t)-1 && errno == EINVAL) break;        // a lead byte at the end waits
        if (r == (size_t)-1) { out += '?'; in++; left--; }     // EILSEQ
    }
    g_pending.erase(0, g_pending.size() - left);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return out;
}

}  // namespace

bool echo_on() { return machine_ready() && machine().session.console_echo; }

void echo_byte(uint8_t b) { g_pending += (char)b; }

void echo_flush() {
    if (g_pending.empty()) return;
    std::string s = take_utf8();
    write_all(s.data(), s.size());
}

}  // namespace pc98
