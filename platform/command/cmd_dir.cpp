// DIR and VOL.
#include <cstdio>

#include "command/commands.h"
#include "command/doscall.h"
#include "dos/dos.h"
#include "machine/machine.h"
#include "command/shell.h"

namespace pc98 {

namespace {

std::string fmt_num(uint64_t v) {  // 1234567 -> "1,234,567"
    std::string d = std::to_string(v), o;
    for (size_t i = 0; i < d.size(); i++) {
        if (i && (d.size() - i) % 3 == 0) o += ',';
        o += d[i];
    }
    return o;
}

}  // namespace

void cmd_dir(const std::string& args) {
    bool wide = false, paged = false;
    std::string pat;
    for (auto& w : split_args(args)) {
        std::string u = upper(w);
        if (u == "/W") wide = true;
        else if (u == "/P") paged = true;
        else if (u[0] == '/') { errmsg("Invalid switch - " + w); return; }
        else pat = w;
    }
    if (pat.empty()) pat = "*.*";
    else if (pat.size() == 2 && pat[1] == ':') pat += "*.*";
    else {
        DosPath p;
        if (dos_resolve(pat.c_str(), p) == 0 && p.exists && p.is_dir) {
            if (pat.back() != '\\' && pat.back() != '/') pat += '\\';
            pat += "*.*";
        } else {
            size_t b = pat.find_last_of("\\/:");
            std::string last = b == std::string::npos ? pat : pat.substr(b + 1);
            if (last.find('.') == std::string::npos) pat += ".*";
        }
    }
    DosPath where;
    uint16_t rc = dos_resolve(pat.c_str(), where);
    if (rc == DOSERR_INVALID_DRIVE) { errmsg("Invalid drive specification"); return; }
    std::string dir = where.dos;
    size_t bs = dir.rfind('\\');
    if (bs != std::string::npos) dir = bs <= 2 ? dir.substr(0, 3) : dir.substr(0, bs);
    int drive = where.drive >= 0 ? where.drive : dos_current_drive();
    int rows = machine().video.rows ? machine().video.rows : 25;
    int lines = 0;
    auto line_out = [&](const std::string& s) {
        out(s);
        if (paged && ++lines >= rows - 2) {
            lines = 0;
            cmd_pause("");
        }
    };
    line_out(std::string("\n Volume in drive ") + (char)('A' + drive) + " has no label\n");
    line_out(" Directory of  " + dir + "\n\n");
    std::vector<DosFindEntry> es;
    rc = dos_find(pat.c_str(), DOSATTR_DIR, es);
    if (rc == DOSERR_PATH_NOT_FOUND) { errmsg("Path not found"); return; }
    if (es.empty()) { errmsg("File not found"); return; }
    uint64_t total = 0;
    int files = 0, col = 0;
    for (auto& e : es) {
        if (e.attr & DOSATTR_VOLUME) continue;
        std::string n = e.name, base = n, ext;
        size_t dot = n.find('.');
        if (dot != std::string::npos && n != "." && n != "..") { base = n.substr(0, dot); ext = n.substr(dot + 1); }
        char b[96];
        if (wide) {
            std::string shown = (e.attr & DOSATTR_DIR) ? "[" + n + "]" : n;
            snprintf(b, sizeof b, "%-16s", shown.c_str());
            out(b);
            if (++col == 5) { col = 0; line_out("\n"); }
        } else {
            int y = 80 + (e.date >> 9), mo = (e.date >> 5) & 15, d = e.date & 31;
            int hh = e.time >> 11, mi = (e.time >> 5) & 63;
            if (e.attr & DOSATTR_DIR)
                snprintf(b, sizeof b, "%-8s %-3s    <DIR>      %02d-%02d-%02d  %2d:%02d\n", base.c_str(), ext.c_str(),
                         y % 100, mo, d, hh, mi);
            else
                snprintf(b, sizeof b, "%-8s %-3s %12s  %02d-%02d-%02d  %2d:%02d\n", base.c_str(), ext.c_str(),
                         fmt_num(e.size).c_str(), y % 100, mo, d, hh, mi);
            line_out(b);
        }
        if (!(e.attr & DOSATTR_DIR)) { files++; total += e.size; }
    }
    if (wide && col) line_out("\n");
    int64_t avail = doscall::free_bytes(drive);
    char b[128];
    snprintf(b, sizeof b, "%10d file(s) %14s bytes\n", files, fmt_num(total).c_str());
    line_out(b);
    snprintf(b, sizeof b, "%25s bytes free\n", fmt_num(avail < 0 ? 0 : (uint64_t)avail).c_str());
    line_out(b);
}

}  // namespace pc98
