// DIR and VOL, in the layout of the DOS 5 interpreter with the DOS's
// country format for dates and times:
//
//    Volume in drive C is DRIVE_C
//    Directory of C:\MENU
//
//   .            <DIR>     93-04-05  15:04
//   PELMO    EXE     47845 93-04-05  15:04
//           1 file(s)      47845 bytes
//                        1234567 bytes free
//
// Switches: /P a page at a time, /W wide, /A[:attributes] (D H S R A, "-"
// for not), /O[:order] (N E S D G, "-" reverses), /S subdirectories too, /B
// bare names, /L lower case. DIRCMD in the environment gives defaults.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command/clockfmt.h"
#include "command/commands.h"
#include "command/doscall.h"
#include "dos/dos.h"
#include "machine/machine.h"
#include "command/shell.h"

namespace pc98 {

namespace {

struct DirOptions {
    bool paged = false, wide = false, sub = false, bare = false, lower = false;
    bool attr_given = false;
    uint8_t attr_on = 0, attr_off = 0;   // must have / must not have
    std::string order;                   // e.g. "GN", "-S"
};

// Takes one switch with its slash: "/O:GN" gives the letter O and the value "GN", the colon being
// optional. An option may already be changed when false comes back, so the caller has to drop the
// whole command.
bool parse_switch(const std::string& w, DirOptions& o) {
    std::string u = upper(w);
    char s = u.size() > 1 ? u[1] : 0;
    std::string rest = u.size() > 2 ? u.substr(2) : "";
    if (!rest.empty() && rest[0] == ':') rest = rest.substr(1);
    auto plain = [&]() { return u.size() == 2; };
    switch (s) {
    case 'P': o.paged = true; return plain();
    case 'W': o.wide = true; return plain();
    case 'S': o.sub = true; return plain();
    case 'B': o.bare = true; return plain();
    case 'L': o.lower = true; return plain();
    case 'A': {
        o.attr_given = true;
        // A later /A replaces an earlier one, such as one from DIRCMD. With no letters both masks
        // stay 0, and shown() then lets hidden and system files through as well.
        o.attr_on = o.attr_off = 0;
        bool neg = false;
        for (char c : rest) {
            // The minus covers just the next letter: "/A:-HS" means not hidden, but system.
            if (c == '-') { neg = true; continue; }
            const char* k = strchr("DHSRA", c);
            if (!k) return false;
            static const uint8_t bit[] = {DOSATTR_DIR, DOSATTR_HIDDEN, DOSATTR_SYSTEM, DOSATTR_READONLY,
                                          DOSATTR_ARCHIVE};
            (neg ? o.attr_off : o.attr_on) |= bit[k - "DHSRA"];
            neg = false;
        }
        return true;
    }
    case 'O':
        // Plain /O puts directories first, then sorts by name.
        o.order = rest.empty() ? "GN" : rest;
        for (char c : o.order)
            if (!strchr("NESDG-", c)) return false;
        return true;
    default: return false;
    }
}

bool shown(const DosFindEntry& e, const DirOptions& o) {
    if (e.attr & DOSATTR_VOLUME) return false;
    if (!o.attr_given) return !(e.attr & (DOSATTR_HIDDEN | DOSATTR_SYSTEM));
    // All the wanted bits must be set and none of the unwanted ones.
    return (e.attr & o.attr_on) == o.attr_on && !(e.attr & o.attr_off);
}

// Compares by each key letter in turn, a later key breaking the ties of those before it. The sort
// is stable, so entries equal on all keys keep the order the DOS gave them, and an empty order
// leaves the list untouched.
void sort_entries(std::vector<DosFindEntry>& es, const std::string& order) {
    if (order.empty()) return;
    auto ext = [](const DosFindEntry& e) {
        const char* d = strchr(e.name, '.');
        return std::string(d && strcmp(e.name, "..") && strcmp(e.name, ".") ? d + 1 : "");
    };
    std::stable_sort(es.begin(), es.end(), [&](const DosFindEntry& a, const DosFindEntry& b) {
        bool neg = false;
        for (char k : order) {
            // The minus reverses the next key alone: "-SN" lists the largest first, and equal
            // sizes by name from A on.
            if (k == '-') { neg = true; continue; }
            int c = 0;
            switch (k) {
            case 'N': c = strcmp(a.name, b.name); break;
            case 'E': c = ext(a).compare(ext(b)); break;
            case 'S': c = a.size < b.size ? -1 : a.size > b.size; break;
            case 'D': {
                // With the date in the high word and the time in the low one, a single comparison
                // orders by date, then by time.
                uint32_t x = ((uint32_t)a.date << 16) | a.time, y = ((uint32_t)b.date << 16) | b.time;
                c = x < y ? -1 : x > y;
                break;
            }
            // A directory counts 0 and a file 1, so directories come first.
            case 'G': c = (int)!(a.attr & DOSATTR_DIR) - (int)!(b.attr & DOSATTR_DIR); break;
            }
            if (neg) c = -c;
            neg = false;
            if (c) return c < 0;
        }
        return false;
    });
}

std::string lower(const std::string& s) {
    std::string o = s;
    // Steps by whole characters, because the second byte of a Shift-JIS character can lie in the
    // A-Z range and must not be changed.
    for (size_t i = 0; i < o.size(); i += char_len(o, i))
        if (o[i] >= 'A' && o[i] <= 'Z') o[i] = (char)(o[i] - 'A' + 'a');
    return o;
}

std::string volume_line(int drive) {
    std::string root = std::string(1, (char)('A' + drive)) + ":\\*.*";
    std::vector<DosFindEntry> v;
    std::string d(1, (char)('A' + drive));
    if (dos_find(root.c_str(), DOSATTR_VOLUME, v) == 0 && !v.empty() && v[0].name[0])
        return " Volume in drive " + d + " is " + v[0].name;
    return " Volume in drive " + d + " has no label";
}

// State of one DIR command, kept across the recursion of /S: the rows since the last pause, the
// totals, and whether some directory has already been listed. Output that should count towards a
// page has to go through line().
struct Lister {
    DirOptions o;
    doscall::Country country = doscall::country();
    int rows = 25, lines = 0;
    uint64_t files = 0, bytes = 0;    // all directories (for /S)
    bool any = false;

    void line(const std::string& s) {
        out(s + "\n");
        // Line feeds inside the text take up rows too: "\n" before the volume line makes it count
        // as two.
        lines += 1 + (int)std::count(s.begin(), s.end(), '\n');
        // A screen full but the last row, which the question takes.
        if (o.paged && lines >= rows - 1) {
            lines = 0;
            cmd_pause("");
            out("\n(continuing " + current + ")\n");
            // The blank row and the "(continuing" row are already on the new page.
            lines = 2;
        }
    }
    std::string current;

    std::string entry(const DosFindEntry& e) const {
        std::string n = e.name, base = n, ext;
        size_t dot = n.find('.');
        // The name is split at its first dot for the two columns; "." and ".." stay whole.
        if (dot != std::string::npos && n != "." && n != "..") { base = n.substr(0, dot); ext = n.substr(dot + 1); }
        char b[96];
        // DOS packs the date as years since 1980 in the top 7 bits, then 4 bits of month and 5 of
        // day: 0x1A85 is 13, 4, 5, or 1993-04-05.
        int y = 1980 + (e.date >> 9), mo = (e.date >> 5) & 15, d = e.date & 31;
        // Hours are the top 5 bits and minutes the next 6: 0x7880 is 15:04.
        int hh = e.time >> 11, mi = (e.time >> 5) & 63;
        std::string date = format_date(country, y, mo, d, true), time = format_time(country, hh, mi, 0, 0, false);
        if (e.attr & DOSATTR_DIR)
            snprintf(b, sizeof b, "%-8s %-3s%-10s %s  %s", base.c_str(), ext.c_str(), " <DIR>", date.c_str(),
                     time.c_str());
        else
            snprintf(b, sizeof b, "%-8s %-3s%10u %s  %s", base.c_str(), ext.c_str(), (unsigned)e.size, date.c_str(),
                     time.c_str());
        return o.lower ? lower(b) : b;
    }

    // One directory's listing; false when nothing in it matched.
    bool list(const std::string& dir, const std::string& name) {
        // Must be set before any output, since line() names this directory when a page continues.
        current = dir;
        std::vector<DosFindEntry> es, all;
        // A root such as "C:\" is three characters long and already ends in a backslash; longer
        // paths need one added.
        std::string pat = (dir.size() == 3 ? dir : dir + "\\") + name;
        // Hidden and system entries are asked for in every case and filtered by shown(), so that
        // /A can select them.
        dos_find(pat.c_str(), DOSATTR_DIR | DOSATTR_HIDDEN | DOSATTR_SYSTEM, all);
        for (auto& e : all)
            if (shown(e, o) && !(o.bare && (!strcmp(e.name, ".") || !strcmp(e.name, "..")))) es.push_back(e);
        sort_entries(es, o.order);
        uint64_t n = 0, total = 0;
        if (!es.empty()) {
            // The heading waits until something has matched, so /S passes silently over
            // directories without a match. After the first listing, a blank line separates the
            // next.
            if (!o.bare) line((any ? "\n" : "") + std::string(" Directory of ") + dir + "\n");
            std::string row;
            int col = 0;
            for (auto& e : es) {
                if (!(e.attr & DOSATTR_DIR)) { n++; total += e.size; }
                if (o.bare) {
                    std::string s = o.sub ? (dir.size() == 3 ? dir : dir + "\\") + e.name : e.name;
                    line(o.lower ? lower(s) : s);
                } else if (o.wide) {
                    std::string s = (e.attr & DOSATTR_DIR) ? "[" + std::string(e.name) + "]" : e.name;
                    if (o.lower) s = lower(s);
                    // Pads the row to the start of the next 16-character column: the third name
                    // begins at position 32. The fifth name completes the row.
                    row.resize((size_t)col * 16, ' ');  // names are at most 14 wide
                    row += s;
                    if (++col == 5) { line(row); row.clear(); col = 0; }
                } else {
                    line(entry(e));
                }
            }
            // Prints a last wide row of fewer than five names.
            if (!row.empty()) line(row);
            if (!o.bare) {
                char b[96];
                snprintf(b, sizeof b, "%9u file(s)%11u bytes", (unsigned)n, (unsigned)total);
                line(b);
            }
            any = true;
        }
        files += n;
        bytes += total;
        if (o.sub) {
            std::vector<DosFindEntry> subs;
            // Searches with "*.*" rather than the given name, so "*.TXT" still descends into
            // directories whose own names don't match.
            std::string sp = (dir.size() == 3 ? dir : dir + "\\") + "*.*";
            dos_find(sp.c_str(), DOSATTR_DIR | DOSATTR_HIDDEN | DOSATTR_SYSTEM, subs);
            sort_entries(subs, "N");
            // "." and ".." have to be skipped, or the recursion would go round the same
            // directories without end.
            for (auto& e : subs)
                if ((e.attr & DOSATTR_DIR) && strcmp(e.name, ".") && strcmp(e.name, ".."))
                    list((dir.size() == 3 ? dir : dir + "\\") + e.name, name);
        }
        // Speaks for this directory alone; matches found deeper down show in any.
        return !es.empty();
    }
};

}  // namespace

void cmd_dir(const std::string& args) {
    Lister l;
    l.rows = machine().video.rows ? machine().video.rows : 25;
    std::string pat;
    // DIRCMD's words go first, so the command line has the last say: a later name or /O replaces
    // the earlier one.
    std::vector<std::string> words = split_args(env_get("DIRCMD"));
    for (auto& w : split_args(args)) words.push_back(w);
    for (auto& w0 : words) {
        // Switches may follow a name without a blank: "*.TXT/W".
        std::string w = w0;
        size_t sl = w.find('/');
        // Peels off one switch per round: "*.TXT/W/P" gives the name "*.TXT" and "/W", leaving
        // "/P" for the next round.
        while (sl != std::string::npos) {
            std::string name = w.substr(0, sl);
            if (!name.empty()) pat = name;
            size_t next = w.find('/', sl + 1);
            std::string sw = w.substr(sl, next == std::string::npos ? std::string::npos : next - sl);
            if (!parse_switch(sw, l.o)) { errmsg("Invalid switch - " + sw); return; }
            w = next == std::string::npos ? "" : w.substr(next);
            sl = w.empty() ? std::string::npos : 0;
        }
        if (!w.empty()) pat = w;
    }
    // The name: a directory lists its files; without an extension ".*".
    if (pat.empty()) pat = "*.*";
    else if (pat.size() == 2 && pat[1] == ':') pat += "*.*";
    else {
        DosPath p;
        if (dos_resolve(pat.c_str(), p) == 0 && p.exists && p.is_dir) {
            if (dos_last_sep(pat) != pat.size() - 1) pat += '\\';  // 表 ends in a 5Ch byte
            pat += "*.*";
        } else {
            // Looks for a dot after the last separator only, so a dot in a directory name doesn't
            // count: "C:\A.B\X" becomes "C:\A.B\X.*".
            size_t cut = 0;
            for (size_t i = 0; i < pat.size(); i += char_len(pat, i))
                if (pat[i] == '\\' || pat[i] == '/' || pat[i] == ':') cut = i + 1;
            if (pat.find('.', cut) == std::string::npos) pat += ".*";
        }
    }
    DosPath where;
    // Resolved again because the pattern may have been extended since, and this time errors are
    // reported.
    uint16_t rc = dos_resolve(pat.c_str(), where);
    if (rc == DOSERR_INVALID_DRIVE) { errmsg("Invalid drive specification"); return; }
    if (rc) { errmsg("Path not found"); return; }
    int drive = where.drive >= 0 ? where.drive : dos_current_drive();
    std::string dir = where.dos.substr(0, dos_last_sep(where.dos));
    // Cutting "C:\*.*" at its last separator leaves "C:", so the root gets its backslash back,
    // which list() expects.
    if (dir.size() < 3) dir += "\\";
    std::string name = where.dos.substr(dos_last_sep(where.dos) + 1);
    if (!l.o.bare) l.line("\n" + volume_line(drive));
    bool found = l.list(dir, name);
    // With /S the starting directory may hold no match while a subdirectory did, so both must be
    // false before reporting an error.
    if (!found && !l.any) {
        if (!l.o.bare) l.line(" Directory of " + dir + "\n");
        errmsg("File not found");
        return;
    }
    if (l.o.bare) return;
    char b[96];
    if (l.o.sub) {
        l.line("\nTotal files listed:");
        snprintf(b, sizeof b, "%9u file(s)%11u bytes", (unsigned)l.files, (unsigned)l.bytes);
        l.line(b);
    }
    int64_t avail = doscall::free_bytes(drive);
    // A negative result is shown as 0 instead of wrapping to a huge unsigned number.
    snprintf(b, sizeof b, "%28llu bytes free", (unsigned long long)(avail < 0 ? 0 : avail));
    l.line(b);
}

void cmd_vol(const std::string& args) {
    std::string a = trim(args);
    int drive = dos_current_drive();
    if (!a.empty()) {
        if (a.size() != 2 || a[1] != ':' || !isalpha((unsigned char)a[0])) { errmsg("Invalid drive specification"); return; }
        // Drives are numbered from 0 for A, so "c:" gives 2.
        drive = toupper((unsigned char)a[0]) - 'A';
        if (!dos_drive_mapped(drive)) { errmsg("Invalid drive specification"); return; }
    }
    out("\n" + volume_line(drive) + "\n");
}

}  // namespace pc98
