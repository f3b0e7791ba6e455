// The drive map: drive letters to host directories, DOS paths resolved inside
// their drive's root, 8.3 names looked up case-insensitively, and the
// directory search behind find-first/next. A path whose every name the host
// spells as DOS would spell a new one resolves in one call to the host.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos_internal.h"
#include "dos/lookup.h"

namespace pc98 {

namespace {

DosShared& dos() { return machine().dos; }

bool valid_drive(int d) { return d >= 0 && d < 26; }

// Characters DOS accepts in a file name besides letters, digits and bytes
// from 80h up.
bool name_char(uint8_t c) {
    if (c >= 0x80) return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    if (c >= '0' && c <= '9') return true;
    return strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// The DOS devices, found by the name before any extension in every
// directory: "PRN.TXT" and "C:\\SUB\\COM1" are devices too.
bool is_device_name(const std::string& comp, std::string& dev) {
    static const struct { const char* name; size_t len; } devices[] = {
        {"NUL", 3}, {"CON", 3}, {"PRN", 3}, {"AUX", 3}, {"LPT1", 4}, {"LPT2", 4},
        {"LPT3", 4}, {"COM1", 4}, {"COM2", 4}, {"COM3", 4}, {"COM4", 4}, {"CLOCK$", 6}};
    size_t len = std::min(comp.find('.'), comp.size());
    for (const auto& d : devices) {
        if (d.len != len || strncasecmp(comp.c_str(), d.name, len) != 0) continue;
        dev = d.name;
        return true;
    }
    return false;
}

// The entry of host directory dir whose name, as DOS sees it, is want (an
// upper-case 8.3 name). Prefers an entry spelled exactly so.
bool lookup(const std::string& dir, const std::string& want, std::string& found) {
    return dir_lookup(dir, want, found);
}

bool host_is_dir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void set_kind(DosPath& out, const struct stat& st) {
    out.is_dir = S_ISDIR(st.st_mode);
    out.regular = S_ISREG(st.st_mode);
    out.id = host_id(st);
}

// The path spelled on the host exactly as DOS would spell new entries of
// those names (see host_name_of_dos), when every component is there so
// spelled: one call to the host, where looking each component up costs at
// least one per directory. It finds what the lookups would: an entry so
// spelled is the one a lookup prefers. False when any component is spelled
// otherwise (or missing); missing is then true when the host said that no
// such entry exists (ENOENT).
bool exact_name(const std::string& n) { return dos_83_name(n) && n.find_first_of("*?") == std::string::npos; }

bool resolve_exact(const std::string& root, const std::vector<std::string>& names, DosPath& out, bool& missing) {
    missing = false;
    std::string host = root;
    for (const std::string& n : names) {
        if (!exact_name(n)) return false;
        host += '/';
        host += host_name_of_dos(n);
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        missing = errno == ENOENT;
        return false;
    }
    out.host = std::move(host);
    out.exists = true;
    set_kind(out, st);
    return true;
}

// The directory that holds the last name, spelled as resolve_exact spells
// it, when it is there so spelled: dir is then its host path and st its
// stat (links followed), and only the last name needs a lookup.
bool parent_exact(const std::string& root, const std::vector<std::string>& names, std::string& dir, struct stat& st) {
    dir = root;
    for (size_t i = 0; i + 1 < names.size(); i++) {
        if (!exact_name(names[i])) return false;
        dir += '/';
        dir += host_name_of_dos(names[i]);
    }
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Splits a DOS path after its drive into components at "\\" and "/"; a
// Shift-JIS character stays whole, so its second byte is never a separator.
// False for a name with characters DOS refuses (wildcards included, except in
// the last component when allowed) or a lead byte without its second byte.
bool split(const std::string& rest, std::vector<std::string>& out, bool allow_wild_last) {
    const size_t n = rest.size();
    bool wild_before = false;  // a component with a wildcard, which must be the last
    size_t i = 0;
    while (i < n) {
        if (rest[i] == '\\' || rest[i] == '/') { i++; continue; }
        size_t start = i;
        int dots = 0;
        bool wild = false, bad = false;
        while (i < n && rest[i] != '\\' && rest[i] != '/') {
            uint8_t c = (uint8_t)rest[i];
            if (sjis_lead_byte(c) && i + 1 < n) {  // the second byte may be anything, "\\" too
                if (!sjis_trail_byte((uint8_t)rest[i + 1])) bad = true;
                i += 2;
                continue;
            }
            if (sjis_lead_byte(c)) bad = true;  // a lead byte without its second byte
            else if (c == '.') bad |= ++dots > 1 || i == start;
            else if (c == '*' || c == '?') wild = true;
            else if (!name_char(c)) bad = true;
            i++;
        }
        size_t len = i - start;
        if (wild_before) return false;
        bool dots_only = rest.compare(start, len, ".") == 0 || rest.compare(start, len, "..") == 0;
        if (!dots_only) {
            if (bad || (wild && !allow_wild_last)) return false;
            wild_before = wild;
        }
        out.emplace_back(rest, start, len);
    }
    return true;
}

// True when s holds only characters DOS allows in a name part: letters,
// digits, the allowed signs, single bytes from 80h up and whole Shift-JIS
// characters (whose second byte may be any trail byte, "\\" included).
bool name_chars(const std::string& s, size_t from, size_t to) {
    for (size_t i = from; i < to; i++) {
        uint8_t c = (uint8_t)s[i];
        if (sjis_lead_byte(c)) {
            if (i + 1 >= to || !sjis_trail_byte((uint8_t)s[i + 1])) return false;
            i++;
        } else if (!name_char(c) || c == '.') {
            return false;
        }
    }
    return true;
}

// The characters of s: one or two bytes each.
std::vector<std::string> dos_chars(const std::string& s) {
    std::vector<std::string> v;
    for (size_t i = 0; i < s.size(); i++) {
        size_t n = sjis_lead_byte((uint8_t)s[i]) && i + 1 < s.size() ? 2 : 1;
        v.push_back(s.substr(i, n));
        i += n - 1;
    }
    return v;
}

}  // namespace

// ---- names ------------------------------------------------------------------------------------
bool sjis_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool sjis_trail_byte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

size_t dos_last_sep(const std::string& path) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size(); i++) {
        if (sjis_lead_byte((uint8_t)path[i]) && i + 1 < path.size()) i++;
        else if (path[i] == '\\' || path[i] == '/') last = i;
    }
    return last;
}

std::string dos_upper(const std::string& s) {
    std::string r = s;
    for (size_t i = 0; i < r.size(); i++) {
        uint8_t c = (uint8_t)r[i];
        if (sjis_lead_byte(c)) { i++; continue; }
        if (c >= 'a' && c <= 'z') r[i] = (char)(c - 32);
    }
    return r;
}

bool dos_83_name(const std::string& n) {
    size_t dot = n.find('.');
    size_t base = std::min(dot, n.size());
    size_t ext = dot == std::string::npos ? 0 : n.size() - dot - 1;
    if (base == 0 || base > 8 || ext > 3) return false;
    if (dot != std::string::npos && ext == 0) return false;
    return name_chars(n, 0, base) && name_chars(n, base + (dot != std::string::npos), n.size());
}

// DOS keeps the first 8 characters of the name and the first 3 of the
// extension; the upper-case result is the name as stored.
std::string dos_cut_83(const std::string& comp) {
    size_t dot = comp.find('.');
    // Plain ASCII already in upper case and within 8 + 3: the name itself.
    size_t base_len = std::min(dot, comp.size());
    if (base_len <= 8 && (dot == std::string::npos || (dot + 1 < comp.size() && comp.size() - dot - 1 <= 3)) &&
        std::none_of(comp.begin(), comp.end(), [](char c) { return (uint8_t)c >= 0x80 || (c >= 'a' && c <= 'z'); }))
        return comp;
    std::string base = comp.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : comp.substr(dot + 1);
    auto cut = [](const std::string& s, size_t n) {
        size_t i = 0;
        while (i < s.size() && i < n) {
            if (sjis_lead_byte((uint8_t)s[i])) {
                if (i + 2 > n) break;
                i += 2;
            } else {
                i++;
            }
        }
        return s.substr(0, std::min(i, s.size()));
    };
    std::string r = dos_upper(cut(base, 8));
    if (!ext.empty()) r += "." + dos_upper(cut(ext, 3));
    return r;
}

// ---- drive map ------------------------------------------------------------------------------
bool dos_map_drive(int drive, const char* host_dir, bool readonly) {
    if (!valid_drive(drive) || !host_dir) return false;
    char* real = realpath(host_dir, nullptr);
    if (!real) return false;
    bool ok = host_is_dir(real) && strlen(real) < sizeof dos().root[0];
    if (ok) {
        snprintf(dos().root[drive], sizeof dos().root[0], "%s", real);
        dos().readonly[drive] = readonly ? 1 : 0;
        dos().cur_dir[drive][0] = 0;
    }
    free(real);
    return ok;
}

void dos_unmap_drive(int drive) {
    if (!valid_drive(drive)) return;
    dos().root[drive][0] = 0;
    dos().cur_dir[drive][0] = 0;
    dos().readonly[drive] = 0;
}

bool dos_drive_mapped(int drive) { return valid_drive(drive) && dos().root[drive][0] != 0; }

const char* dos_drive_root(int drive) { return valid_drive(drive) ? dos().root[drive] : ""; }

int dos_current_drive() { return dos().cur_drive; }

bool dos_set_current_drive(int drive) {
    if (!dos_drive_mapped(drive)) return false;
    dos().cur_drive = (uint8_t)drive;
    return true;
}

std::string dos_current_dir(int drive) {
    if (drive < 0) drive = dos().cur_drive;
    if (!valid_drive(drive)) return "";
    return dos().cur_dir[drive];
}

std::string dos_cwd_string(int drive) {
    if (drive < 0) drive = dos().cur_drive;
    std::string s(1, (char)('A' + drive));
    return s + ":\\" + dos_current_dir(drive);
}

// ---- resolution ------------------------------------------------------------------------------
uint16_t dos_resolve(const char* path, DosPath& out) {
    held_settle();  // a call by name: the last rename's old name goes now
    out = DosPath();
    std::string s = path ? path : "";
    int drive = dos().cur_drive;
    size_t pos = 0;
    if (s.size() >= 2 && s[1] == ':') {
        char l = s[0];
        if (l >= 'a' && l <= 'z') l = (char)(l - 32);
        if (l < 'A' || l > 'Z') return DOSERR_INVALID_DRIVE;
        drive = l - 'A';
        pos = 2;
    }
    if (!dos_drive_mapped(drive)) return DOSERR_INVALID_DRIVE;
    std::string rest = s.substr(pos);
    std::vector<std::string> comps;
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        if (!split(dos().cur_dir[drive], comps, false)) comps.clear();
    }
    if (!split(rest, comps, true)) return DOSERR_PATH_NOT_FOUND;
    // Apply "." and ".." lexically; ".." at the root stays at the root.
    std::vector<std::string> names;
    for (const std::string& c : comps) {
        if (c == ".") continue;
        if (c == "..") { if (!names.empty()) names.pop_back(); continue; }
        names.push_back(dos_cut_83(c));
    }
    out.drive = drive;
    std::string host = dos().root[drive];
    std::string dosp = std::string(1, (char)('A' + drive)) + ":";
    if (names.empty()) {
        out.dos = dosp + "\\";
        out.host = host;
        out.exists = out.is_dir = true;
        return 0;
    }
    std::string dev;
    bool missing = false;
    if (!is_device_name(names.back(), dev) && resolve_exact(host, names, out, missing)) {
        for (const std::string& n : names) dosp += "\\" + n;
        if (dosp.size() > 127) return DOSERR_PATH_NOT_FOUND;
        out.dos = dosp;
        return 0;
    }
    // The directories on the way spelled as DOS spells them: one call for
    // them all, then the last name looked up in the directory so found.
    size_t from = 0;
    struct stat dir_st;
    bool dir_known = parent_exact(dos().root[drive], names, host, dir_st);
    if (dir_known) {
        from = names.size() - 1;
        for (size_t i = 0; i < from; i++) dosp += "\\" + names[i];
    } else {
        host = dos().root[drive];
    }
    for (size_t i = from; i < names.size(); i++) {
        bool last = i + 1 == names.size();
        dosp += "\\" + names[i];
        if (last) {
            if (is_device_name(names[i], dev)) {
                out.dos = dosp;
                out.device = out.exists = true;
                out.device_name = dev;
                out.host = host;
                return 0;
            }
            std::string found;
            out.wild = names[i].find_first_of("*?") != std::string::npos;
            // missing: the entry spelled as DOS spells the name is not there,
            // so only a read of the directory can find it otherwise spelled.
            if (!out.wild && dir_lookup(host, names[i], found, dir_known ? &dir_st : nullptr, missing && dir_known)) {
                out.host = host + "/" + found;
                out.exists = true;
                struct stat st;
                if (stat(out.host.c_str(), &st) == 0) set_kind(out, st);
            } else {
                out.host = host + "/" + host_name_of_dos(names[i]);
            }
        } else {
            std::string found;
            if (!lookup(host, names[i], found)) return DOSERR_PATH_NOT_FOUND;
            host += "/" + found;
            if (!host_is_dir(host)) return DOSERR_PATH_NOT_FOUND;
        }
    }
    if (dosp.size() > 127) return DOSERR_PATH_NOT_FOUND;
    out.dos = dosp;
    return 0;
}

std::string dos_host_path(const char* dos_path) {
    DosPath p;
    if (dos_resolve(dos_path, p) != 0 || !p.exists || p.device) return "";
    return p.host;
}

uint16_t dos_chdir(const char* dos_path) {
    DosPath p;
    uint16_t e = dos_resolve(dos_path, p);
    if (e == DOSERR_INVALID_DRIVE) return DOSERR_PATH_NOT_FOUND;
    if (e) return e;
    if (!p.exists || !p.is_dir || p.device) return DOSERR_PATH_NOT_FOUND;
    std::string d = p.dos.substr(3);  // after "C:\"
    if (d.size() >= sizeof dos().cur_dir[0]) return DOSERR_PATH_NOT_FOUND;
    snprintf(dos().cur_dir[p.drive], sizeof dos().cur_dir[0], "%s", d.c_str());
    return 0;
}

// ---- directory search ------------------------------------------------------------------------
// A name part (before or after the dot) against a pattern part, character by
// character, as DOS matches its blank-padded 8 + 3 fields: "?" stands for one
// character (one byte or a whole Shift-JIS character) or for the padding
// after the name, "*" for the rest of the part. ASCII letters match in
// either case; a Shift-JIS character only itself.
static bool part_match(const std::string& pattern, const std::string& name) {
    std::vector<std::string> p = dos_chars(pattern), n = dos_chars(name);
    size_t i = 0;
    for (; i < p.size(); i++) {
        if (p[i] == "*") return true;
        if (p[i] == "?") continue;
        if (i >= n.size() || dos_upper(p[i]) != dos_upper(n[i])) return false;
    }
    return i >= n.size();
}

static bool name_match(const std::string& pattern, const std::string& name) {
    auto parts = [](const std::string& s, std::string& base, std::string& ext) {
        size_t dot = s == "." || s == ".." ? std::string::npos : s.find('.');
        base = s.substr(0, dot);
        ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    };
    std::string pb, pe, nb, ne;
    parts(pattern, pb, pe);
    parts(name, nb, ne);
    return part_match(pb, nb) && part_match(pe, ne);
}

// Attribute rules: read-only and archive never keep a file out; hidden,
// system and directory entries only come when asked for; a search for the
// volume label alone finds only the label.
static bool attr_ok(uint8_t have, uint8_t want) {
    if (want == DOSATTR_VOLUME) return have & DOSATTR_VOLUME;
    if (have & DOSATTR_VOLUME) return false;
    uint8_t special = have & (DOSATTR_HIDDEN | DOSATTR_SYSTEM | DOSATTR_DIR);
    return (special & ~want) == 0;
}

uint8_t host_attr(const struct stat& st) {
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= DOSATTR_DIR;
    else a |= DOSATTR_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) a |= DOSATTR_READONLY;
    return a;
}

uint16_t dos_find(const char* pattern, uint8_t attr, std::vector<DosFindEntry>& out) {
    out.clear();
    DosPath p;
    uint16_t e = dos_resolve(pattern, p);
    if (e == DOSERR_INVALID_DRIVE) return DOSERR_NO_MORE_FILES;
    if (e) return e;
    if (p.device) {
        DosFindEntry fe = {};
        snprintf(fe.name, sizeof fe.name, "%s", p.device_name.c_str());
        fe.attr = 0x40;
        out.push_back(fe);
        return 0;
    }
    // The directory part and the last component (the pattern).
    std::string dir, last;
    size_t cut = dos_last_sep(p.dos);
    std::string dos_dir = p.dos.substr(0, cut == 2 ? 3 : cut);
    last = p.dos.substr(cut + 1);
    if (last.empty()) return DOSERR_NO_MORE_FILES;  // the root itself
    size_t hc = p.host.rfind('/');
    dir = p.host.substr(0, hc);
    if (attr == DOSATTR_VOLUME) {
        DosFindEntry fe = {};
        std::string label = "DRIVE_" + std::string(1, (char)('A' + p.drive));
        snprintf(fe.name, sizeof fe.name, "%s", label.c_str());
        fe.attr = DOSATTR_VOLUME;
        out.push_back(fe);
        return 0;
    }
    std::vector<DosFindEntry> found;
    bool root = dos_dir.size() == 3;
    if (!root && (attr & DOSATTR_DIR)) {
        for (const char* dots : {".", ".."}) {
            if (!name_match(last, dots)) continue;
            struct stat st;
            if (stat(dir.c_str(), &st) != 0) continue;
            DosFindEntry fe = {};
            snprintf(fe.name, sizeof fe.name, "%s", dots);
            fe.attr = DOSATTR_DIR;
            dos_pack_time(st.st_mtime, fe.time, fe.date);
            out.push_back(fe);
        }
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return DOSERR_PATH_NOT_FOUND;
    while (dirent* ent = readdir(d)) {
        std::string n = ent->d_name;
        std::string up;
        if (n == "." || n == ".." || !dos_name_of_host(n, up)) continue;
        if (!name_match(last, up)) continue;
        struct stat st;
        if (stat((dir + "/" + n).c_str(), &st) != 0) continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        uint8_t a = host_attr(st);
        if (!attr_ok(a, attr)) continue;
        DosFindEntry fe = {};
        snprintf(fe.name, sizeof fe.name, "%s", up.c_str());
        fe.attr = a;
        fe.size = S_ISDIR(st.st_mode) ? 0 : (uint32_t)std::min<off_t>(st.st_size, 0xFFFFFFFF);
        dos_pack_time(st.st_mtime, fe.time, fe.date);
        found.push_back(fe);
    }
    closedir(d);
    std::sort(found.begin(), found.end(),
              [](const DosFindEntry& a, const DosFindEntry& b) { return strcmp(a.name, b.name) < 0; });
    // Two host names that DOS sees as one: only the first is seen.
    for (size_t i = 0; i < found.size(); i++)
        if (i == 0 || strcmp(found[i].name, found[i - 1].name) != 0) out.push_back(found[i]);
    return out.empty() ? DOSERR_NO_MORE_FILES : 0;
}

}  // namespace pc98
