// How host names and DOS names meet. The host names its files in UTF-8, DOS
// in Shift-JIS: a host entry whose UTF-8 name has a Shift-JIS form that is a
// DOS name is seen by DOS under that form, and a file DOS makes gets the
// UTF-8 spelling of its name, so a menu entry that runs a host program and
// one that runs a DOS command mean the same file by the same name. Host names
// that are not UTF-8 are taken as the Shift-JIS bytes themselves, as files
// copied from a DOS disk are named.
#include <iconv.h>

#include <cerrno>

#include "dos/dos_internal.h"

namespace pc98 {
namespace {

bool all_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_utf8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = (unsigned char)s[i];
        size_t len;
        unsigned lo = 0x80, hi = 0xBF;
        if (c < 0x80) { i++; continue; }
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; k++) {
            unsigned char t = (unsigned char)s[i + k];
            if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return false;
        }
        i += len;
    }
    return true;
}

// One converter per direction, kept: names are converted one at a time, many
// to a directory scan.
bool convert(bool to_sjis, const std::string& in, std::string& out) {
    static thread_local iconv_t cds[2] = {(iconv_t)-1, (iconv_t)-1};
    iconv_t& cd = cds[to_sjis ? 1 : 0];
    if (cd == (iconv_t)-1) {
        cd = to_sjis ? iconv_open("CP932", "UTF-8") : iconv_open("UTF-8", "CP932");
        if (cd == (iconv_t)-1) cd = to_sjis ? iconv_open("SHIFT_JIS", "UTF-8") : iconv_open("UTF-8", "SHIFT_JIS");
        if (cd == (iconv_t)-1) return false;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buf[64];  // a DOS name is 12 bytes, its UTF-8 form at most 24
    char* ip = (char*)in.data();
    size_t il = in.size();
    char* op = buf;
    size_t ol = sizeof buf;
    if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0) return false;
    out.assign(buf, (size_t)(op - buf));
    return true;
}

}  // namespace

bool dos_name_of_host(const std::string& host, std::string& dos_name) {
    if (all_ascii(host) || !is_utf8(host)) {
        if (!dos_83_name(host)) return false;
        dos_name = dos_upper(host);
        return true;
    }
    std::string sj;
    if (!convert(true, host, sj) || !dos_83_name(sj)) return false;
    dos_name = dos_upper(sj);
    return true;
}

std::string host_name_of_dos(const std::string& dos_name) {
    if (all_ascii(dos_name)) return dos_name;
    std::string utf8, back;
    // A character Shift-JIS codes twice comes back as the other code: such a
    // name keeps its bytes, so that DOS finds it again under the name it made.
    if (!convert(false, dos_name, utf8) || !convert(true, utf8, back) || back != dos_name) return dos_name;
    return utf8;
}

}  // namespace pc98
