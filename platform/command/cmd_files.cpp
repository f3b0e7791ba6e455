// Files and directories: COPY, DEL/ERASE, REN/RENAME, MD, RD, TYPE. Every
// file is reached through the DOS's own calls.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "command/commands.h"
#include "command/doscall.h"
#include "dos/dos.h"
#include "command/shell.h"

namespace pc98 {

namespace {
std::string canon(const std::string& path);
}  // namespace

void cmd_type(const std::string& args) {
    std::string a = first_word(args);
    if (a.empty()) { errmsg("Required parameter missing"); return; }
    if (a.find_first_of("*?") != std::string::npos) { errmsg("Invalid filename or file not found"); return; }
    if (sh.limits.no_input && canon(a) == "CON") return;  // no keyboard to read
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

namespace {

bool has_wild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Where the file name starts: after the last "\", "/" or ":" (two-byte
// characters stepped over whole).
size_t name_start(const std::string& path) {
    size_t cut = 0;
    for (size_t i = 0; i < path.size(); i += char_len(path, i))
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') cut = i + 1;
    return cut;
}

// The canonical DOS path ("" when it does not resolve).
std::string canon(const std::string& path) {
    DosPath p;
    return dos_resolve(path.c_str(), p) == 0 ? (p.device ? p.device_name : p.dos) : "";
}

// The name ends in a separator ("SUB\\", "C:"); a second byte 5Ch (ソ, 表)
// is none.
bool ends_in_separator(const std::string& path) {
    return !path.empty() && name_start(path) == path.size();
}

bool is_directory(const std::string& path) {
    if (path.empty()) return false;
    if (ends_in_separator(path)) return true;
    DosPath p;
    return dos_resolve(path.c_str(), p) == 0 && p.exists && p.is_dir;
}

std::string in_dir(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir + (ends_in_separator(dir) ? "" : "\\") + name;
}

// True when a name matches every file: "*.*", "*", "????????.???".
bool matches_all(const std::string& name) {
    size_t d = name.find('.');
    std::string b = name.substr(0, d), e = d == std::string::npos ? "" : name.substr(d + 1);
    auto all = [](const std::string& s, size_t width) {
        size_t n = 0;
        for (char c : s) {
            if (c == '*') return true;
            if (c != '?') return false;
            n++;
        }
        return n >= width;
    };
    return all(b, 8) && (d == std::string::npos ? b.find('*') != std::string::npos : all(e, 3));
}

// The files a name stands for (a directory: its files), with the name's
// drive and directory before each.
uint16_t expand_files(const std::string& name, std::vector<std::string>& files) {
    files.clear();
    std::string pat = name;
    if (!has_wild(pat) && is_directory(pat)) pat = in_dir(pat, "*.*");
    std::vector<DosFindEntry> es;
    uint16_t e = dos_find(pat.c_str(), 0, es);
    std::string prefix = pat.substr(0, name_start(pat));
    for (auto& f : es) files.push_back(prefix + f.name);
    return files.empty() ? (e ? e : (uint16_t)DOSERR_FILE_NOT_FOUND) : 0;
}

void copied(int n) { outf("%9d file(s) copied\n", n); }

// ---- COPY --------------------------------------------------------------------------------------
struct CopyName {
    std::string name;
    char mode = 0;     // 'A', 'B', or 0 when not given
};

struct CopyArgs {
    std::vector<CopyName> sources;   // joined by "+"
    CopyName dest;
    bool ok = true;
};

// COPY's words: names joined by "+", the destination after them, and /A /B
// (for the name before the switch and those after it) and /V anywhere.
CopyArgs parse_copy(const std::string& args) {
    CopyArgs c;
    char mode = 0;
    bool plus = true;     // the next name joins the sources
    bool have_dest = false;
    std::string word;
    CopyName* last = nullptr;
    auto end_word = [&]() {
        if (word.empty()) return;
        CopyName n{word, mode};
        if (plus || c.sources.empty()) {
            c.sources.push_back(n);
            last = &c.sources.back();
        } else if (!have_dest) {
            c.dest = n;
            have_dest = true;
            last = &c.dest;
        } else {
            c.ok = false;
        }
        plus = false;
        word.clear();
    };
    for (size_t i = 0; i < args.size();) {
        size_t n = char_len(args, i);
        char ch = args[i];
        if (n == 1 && is_delim(ch)) { end_word(); i++; continue; }
        if (n == 1 && ch == '+') { end_word(); plus = true; i++; continue; }
        if (n == 1 && ch == '/' && i + 1 < args.size()) {
            end_word();
            char sw = (char)toupper((unsigned char)args[i + 1]);
            if (sw == 'A' || sw == 'B') {
                mode = sw;
                if (last) last->mode = sw;
            } else if (sw != 'V') {
                c.ok = false;
            }
            i += 2;
            continue;
        }
        word.append(args, i, n);
        i += n;
    }
    end_word();
    return c;
}

enum class CopyError { None, SourceMissing, CreateFailed, DiskFull, AccessDenied };

// Copies the files into dest through a temporary file beside it, so a copy
// that fails leaves the destination as it was (and no partial file). ASCII
// sources end at their first Ctrl-Z; an ASCII destination gets one at its
// end. keep_time: the destination takes the (single) source's date and time.
CopyError copy_into(const std::vector<std::pair<std::string, char>>& srcs, const std::string& dest, char dest_mode,
                    bool keep_time) {
    DosPath dp;
    if (dos_resolve(dest.c_str(), dp) != 0) return CopyError::CreateFailed;
    bool device = dp.device;
    std::string tmp;
    int out_h = -1;
    if (device) {
        out_h = dos_open(dest.c_str(), 1);
        if (out_h < 0) return CopyError::CreateFailed;
    } else {
        std::string dir = dp.dos.substr(0, dos_last_sep(dp.dos) + 1);
        for (int n = 0; n < 1000 && out_h < 0; n++) {
            char b[16];
            snprintf(b, sizeof b, "~COPY%03d.$$$", n);
            tmp = dir + b;
            uint16_t e = doscall::create_new(tmp, out_h);
            if (e == DOSERR_FILE_EXISTS) continue;
            if (e == DOSERR_ACCESS_DENIED) return CopyError::AccessDenied;
            if (e) return CopyError::CreateFailed;
        }
        if (out_h < 0) return CopyError::CreateFailed;
    }
    CopyError err = CopyError::None;
    uint16_t ftime = 0, fdate = 0;
    char buf[8192];
    for (auto& s : srcs) {
        if (sh.limits.no_input && canon(s.first) == "CON") continue;  // no keyboard to read
        int h = dos_open(s.first.c_str(), 0);
        if (h < 0) { err = CopyError::SourceMissing; break; }
        if (keep_time) doscall::get_ftime(h, ftime, fdate);
        bool ascii = s.second == 'A';
        long n;
        while (err == CopyError::None && (n = dos_read(h, buf, sizeof buf)) > 0) {
            size_t k = (size_t)n;
            bool stop = false;
            if (ascii) {
                char* z = (char*)memchr(buf, 0x1A, k);
                if (z) { k = (size_t)(z - buf); stop = true; }
            }
            if (k && dos_write(out_h, buf, k) != (long)k) err = CopyError::DiskFull;
            if (stop) break;
        }
        dos_close(h);
        if (err != CopyError::None) break;
    }
    if (err == CopyError::None && dest_mode == 'A' && dos_write(out_h, "\x1A", 1) != 1) err = CopyError::DiskFull;
    if (err == CopyError::None && keep_time && !device) doscall::set_ftime(out_h, ftime, fdate);
    dos_close(out_h);
    if (device) return err;
    if (err != CopyError::None) {
        doscall::remove(tmp);
        return err;
    }
    uint16_t e = 0;
    if (dp.exists) e = doscall::remove(dest);
    if (!e) e = doscall::rename(tmp, dest);
    if (e) {
        doscall::remove(tmp);
        return CopyError::AccessDenied;
    }
    // The DOS keeps a renamed file's old name on the host until the next
    // call by name (for a rewrite committed in two renames); nothing renames
    // into COPY's temporary name, so it goes now.
    dos_settle();
    return CopyError::None;
}

void copy_message(CopyError e, const std::string& src) {
    switch (e) {
    case CopyError::None: break;
    case CopyError::SourceMissing: errmsg("File not found - " + upper(src)); break;
    case CopyError::CreateFailed: errmsg("File creation error"); break;
    case CopyError::DiskFull: errmsg("Insufficient disk space"); break;
    case CopyError::AccessDenied: errmsg("Access denied"); break;
    }
}

}  // namespace

void cmd_copy(const std::string& args) {
    CopyArgs c = parse_copy(args);
    if (!c.ok) { errmsg("Invalid parameter"); copied(0); return; }
    if (c.sources.empty()) { errmsg("Required parameter missing"); copied(0); return; }
    // A name on a drive that is not there: nothing is copied.
    auto no_drive = [](const std::string& name) {
        DosPath p;
        return !name.empty() && dos_resolve(name.c_str(), p) == DOSERR_INVALID_DRIVE;
    };
    bool drive_missing = no_drive(c.dest.name);
    for (auto& s : c.sources) drive_missing = drive_missing || no_drive(s.name);
    if (drive_missing) { errmsg("Invalid drive specification"); copied(0); return; }
    bool dest_given = !c.dest.name.empty();
    bool dest_dir = dest_given && !has_wild(c.dest.name) && is_directory(c.dest.name);
    bool concat = c.sources.size() > 1 ||
                  (has_wild(c.sources[0].name) && dest_given && !dest_dir && !has_wild(c.dest.name));
    if (concat) {
        // Every source, wildcards expanded, in order; the destination is
        // the first source when none is given.
        std::vector<std::pair<std::string, char>> files;
        for (auto& s : c.sources) {
            std::vector<std::string> fs;
            if (expand_files(s.name, fs) != 0) {
                if (!has_wild(s.name)) errmsg("File not found - " + upper(s.name));
                continue;
            }
            for (auto& f : fs) files.push_back({f, s.mode ? s.mode : 'A'});
        }
        if (files.empty()) { copied(0); return; }
        std::string dest = dest_given ? c.dest.name : files[0].first;
        if (dest_dir) dest = in_dir(dest, files[0].first.substr(name_start(files[0].first)));
        std::string d = canon(dest);
        std::vector<std::pair<std::string, char>> use;
        for (size_t i = 0; i < files.size(); i++) {
            // The destination among the later sources would be read as it is
            // being made: it is left out.
            if (i > 0 && canon(files[i].first) == d) continue;
            use.push_back(files[i]);
            out(upper(files[i].first) + "\n");
        }
        char dest_mode = c.dest.mode ? c.dest.mode : 'A';
        CopyError e = copy_into(use, dest, dest_mode, false);
        copy_message(e, use.empty() ? "" : use[0].first);
        copied(e == CopyError::None ? 1 : 0);
        return;
    }
    const CopyName& s = c.sources[0];
    std::vector<std::string> files;
    if (expand_files(s.name, files) != 0) {
        errmsg("File not found - " + upper(s.name));
        copied(0);
        return;
    }
    bool list = has_wild(s.name) || is_directory(s.name);
    int n = 0;
    for (auto& f : files) {
        std::string name = f.substr(name_start(f));
        std::string dest;
        if (!dest_given) dest = name;
        else if (dest_dir) dest = in_dir(c.dest.name, name);
        else if (has_wild(c.dest.name)) {
            size_t cut = name_start(c.dest.name);
            dest = c.dest.name.substr(0, cut) + apply_wild_name(name, c.dest.name.substr(cut));
        } else dest = c.dest.name;
        if (list) out(upper(f) + "\n");
        if (canon(f) == canon(dest)) {
            errmsg("File cannot be copied onto itself");
            continue;
        }
        // A device (COPY CON FILE) is read as text: it ends at its Ctrl-Z.
        DosPath sp;
        bool from_device = dos_resolve(f.c_str(), sp) == 0 && sp.device;
        char smode = s.mode ? s.mode : from_device ? 'A' : 'B';
        char dmode = c.dest.mode ? c.dest.mode : 'B';
        CopyError e = copy_into({{f, smode}}, dest, dmode, smode == 'B' && dmode == 'B');
        if (e != CopyError::None) {
            copy_message(e, f);
            if (e == CopyError::DiskFull) break;
            continue;
        }
        n++;
    }
    copied(n);
}

// ---- DEL, REN, MD, RD ------------------------------------------------------------------------------
void cmd_del(const std::string& args) {
    bool ask = false;
    std::vector<std::string> names;
    for (auto& w : split_args(args)) {
        std::string u = upper(w);
        if (u == "/P") ask = true;
        else if (u[0] == '/') { errmsg("Invalid switch - " + w); return; }
        else names.push_back(w);
    }
    if (names.empty()) { errmsg("Required parameter missing"); return; }
    if (names.size() > 1) { errmsg("Too many parameters - " + names[1]); return; }
    std::string pat = names[0];
    if (!has_wild(pat) && is_directory(pat)) pat = in_dir(pat, "*.*");
    if (!ask && matches_all(pat.substr(name_start(pat)))) {
        out("All files in directory will be deleted!\n");
        if (!ask_yes_no("Are you sure")) return;
    }
    std::vector<std::string> files;
    uint16_t e = expand_files(pat, files);
    if (e == DOSERR_PATH_NOT_FOUND) { errmsg("Path not found"); return; }
    if (e) { errmsg("File not found"); return; }
    for (auto& f : files) {
        if (ask) {
            out(upper(canon(f)) + ",    Delete (Y/N)?");
            uint8_t k = ask_key();
            out(std::string(1, k >= 0x20 ? (char)k : ' ') + "\n");
            if (k != 'Y' && k != 'y') {
                if (k == 0) return;  // no more answers
                continue;
            }
        }
        if (doscall::remove(f) != 0) errmsg("Access denied");
    }
}

void cmd_ren(const std::string& args) {
    std::vector<std::string> w = split_args(args);
    if (w.size() < 2) { errmsg("Required parameter missing"); return; }
    if (w.size() > 2) { errmsg("Too many parameters - " + w[2]); return; }
    if (name_start(w[1]) != 0) { errmsg("Invalid parameter"); return; }
    std::vector<std::string> files;
    uint16_t e = expand_files(w[0], files);
    if (e == DOSERR_PATH_NOT_FOUND) { errmsg("Path not found"); return; }
    if (e || is_directory(w[0])) { errmsg("File not found"); return; }
    for (auto& f : files) {
        size_t cut = name_start(f);
        std::string to = f.substr(0, cut) + apply_wild_name(f.substr(cut), w[1]);
        if (doscall::rename(f, to) != 0) errmsg("Duplicate file name or file not found");
    }
}

void cmd_md(const std::string& args) {
    std::string a = first_word(args);
    if (a.empty()) { errmsg("Required parameter missing"); return; }
    DosPath p;
    if (dos_resolve(a.c_str(), p) == DOSERR_INVALID_DRIVE) { errmsg("Invalid drive specification"); return; }
    if (doscall::mkdir(a) != 0) errmsg("Unable to create directory");
}

void cmd_rd(const std::string& args) {
    std::string a = first_word(args);
    if (a.empty()) { errmsg("Required parameter missing"); return; }
    DosPath p;
    if (dos_resolve(a.c_str(), p) == DOSERR_INVALID_DRIVE) { errmsg("Invalid drive specification"); return; }
    uint16_t e = doscall::rmdir(a);
    if (e == DOSERR_CURRENT_DIR) errmsg("Attempt to remove current directory - " + a);
    else if (e) errmsg("Invalid path, not directory, or directory not empty");
}

}  // namespace pc98
