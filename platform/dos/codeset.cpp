// Codeset conversion over iconv.
#include "dos/codeset.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace pc98 {
namespace {

iconv_t open_converter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1 && !strcmp(from, "CP932")) cd = iconv_open(to, "SHIFT_JIS");
    if (cd == (iconv_t)-1 && !strcmp(to, "CP932")) cd = iconv_open("SHIFT_JIS", from);
    return cd;
}

// Runs the conversion; on a byte that does not convert calls bad(ip, il),
// which returns false to stop there. A complete run ends with the shift
// state flushed.
template <typename OnBad>
void run(iconv_t cd, const std::string& in, std::string& out, OnBad bad) {
    char buf[4096];
    char* ip = (char*)in.data();
    size_t il = in.size();
    while (il > 0) {
        char* op = buf;
        size_t ol = sizeof buf;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, (size_t)(op - buf));
        if (r != (size_t)-1) break;
        if (errno == E2BIG) continue;
        if (!bad(ip, il)) break;
    }
    char* op = buf;
    size_t ol = sizeof buf;
    iconv(cd, nullptr, nullptr, &op, &ol);
    out.append(buf, (size_t)(op - buf));
}

}  // namespace

bool codeset_convert(const char* to, const char* from, const std::string& in, std::string& out, size_t* bad_at) {
    out.clear();
    iconv_t cd = open_converter(to, from);
    if (cd == (iconv_t)-1) {
        if (bad_at) *bad_at = std::string::npos;
        return false;
    }
    bool ok = true;
    run(cd, in, out, [&](char*, size_t il) {
        ok = false;
        if (bad_at) *bad_at = in.size() - il;
        return false;
    });
    iconv_close(cd);
    return ok;
}

std::string codeset_convert_lenient(const char* to, const char* from, const std::string& in, std::string* rest) {
    iconv_t cd = open_converter(to, from);
    if (cd == (iconv_t)-1) return in;
    std::string out;
    bool from_utf8 = !strcmp(from, "UTF-8");
    run(cd, in, out, [&](char*& ip, size_t& il) {
        if (errno == EINVAL && rest) {  // incomplete at the end: kept for the next call
            rest->assign(ip, il);
            il = 0;
            return false;
        }
        out += '?';
        ip++, il--;
        if (from_utf8)
            while (il > 0 && ((unsigned char)*ip & 0xC0) == 0x80) ip++, il--;
        return true;
    });
    iconv_close(cd);
    return out;
}

}  // namespace pc98
