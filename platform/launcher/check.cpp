// `pc98 check [DIR]`: reads every file the programs read on a menu drive,
// the way they read them, and says what they would skip, cut or misread, one
// line per problem ("FILE:LINE: message", FILE as its DOS path), then a
// count. Files are found through the DOS layer's own path resolution, with
// the drive mapped as C: (and --drive, and Z: the program directory), so a
// path that works in the session works here. Nothing on the drive is
// changed.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <strings.h>
#include <vector>

#include "dos/dos.h"
#include "launcher/launcher.h"
#include "launcher/layout.h"

namespace pc98 {
namespace {

// What the programs read at most of one file; a larger file is reported and
// checked up to here.
constexpr size_t READ_LIMIT = 1 << 20;
// Checked with a strict comparison in load: a line of 127 bytes passes, one of 128 is reported.
// Line ends do not count.
constexpr size_t LINE_LIMIT = 127;   // a line buffer of 128 bytes

// Both directory constants end in a backslash, so a file name can be appended to them directly.
const char* const MENU_DIR_DOS = "C:\\MENU\\";
const char* const WORK_DIR_DOS = "C:\\TMP\\";

// The gap between the two ranges (A0h-DFh) holds the one-byte half-width katakana, which must not
// swallow the byte after them.
bool sjis_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// The range overlaps ASCII from 40h up, so a second byte can look like a letter or a backslash.
// Scans must therefore step over whole pairs and not test every byte by itself.
bool sjis_trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The text shown in a message: printable ASCII as it is, Shift-JIS kept
// (the terminal of a Shift-JIS user shows it), other bytes as \xNN; at most
// 40 bytes.
std::string quote(const std::string& s) {
    // Each byte is judged by itself: the pair 81h 40h comes out as \x81@, since 40h is printable.
    // The length test counts the escaped text, where one escape takes four characters.
    std::string q;
    for (size_t i = 0; i < s.size() && q.size() < 40; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c >= 0x20 && c < 0x7F) q += (char)c;
        else {
            // An escape is four characters and a NUL, so eight bytes are enough.
            char b[8];
            snprintf(b, sizeof b, "\\x%02X", c);
            q += b;
        }
    }
    if (q.size() >= 40) q += "...";
    return "'" + q + "'";
}

// A file split into lines; lines[i] is line i+1 in messages. Whenever ok is false the lines are
// empty too, so a loop over them does nothing even where ok was not tested first.
struct Text {
    std::string dos;                  // its DOS path, as messages name it
    std::vector<std::string> lines;   // without their line ends
    bool ok = false;                  // read (possibly only in part) as text worth checking further
};

// Finds, reads and reports for all the checks. One Checker serves the whole drive, so its count
// covers every file, and that count decides the exit code.
class Checker {
public:
    // The stream is borrowed: it must outlive the Checker and is not closed by it.
    explicit Checker(FILE* out) : out_(out) {}

    int count() const { return count_; }

    // One call is one output line and one step of the count. The line number is 1-based. Callers
    // that find the same problem on many lines may fold them into one call, so the count is of
    // messages, not of faulty lines.
    void problem(const std::string& file, int line, const std::string& msg) {
        fprintf(out_, "%s:%d: %s\n", file.c_str(), line, msg.c_str());
        count_++;
    }

    // A DOS path as the menu uses it: relative paths are relative to the
    // work directory. Canonical form in dos, host path in host; false with
    // the reason in why when it does not resolve to an existing file.
    bool locate(const std::string& path, DosPath& p, std::string& why) {
        // Three spellings are told apart: "D:\X" stays as it is, "\X" becomes "C:\X", and "X"
        // becomes "C:\TMP\X".
        std::string full = path;
        if (full.size() >= 2 && full[1] == ':') {
        } else if (!full.empty() && (full[0] == '\\' || full[0] == '/')) {
            full = "C:" + full;
        } else {
            full = WORK_DIR_DOS + full;
        }
        // p stays filled in when this method returns false. check_drive relies on that: it reads
        // p.exists and p.is_dir afterwards to tell a missing file from one that is there but
        // unusable.
        uint16_t e = dos_resolve(full.c_str(), p);
        // Callers name the file by p.dos in their messages, so it must not stay empty when the
        // path could not be resolved.
        if (p.dos.empty()) p.dos = full;
        // The tests run from the outermost cause to the innermost (drive, directory, device,
        // file), so the reason given is the first thing to put right.
        if (e == DOSERR_INVALID_DRIVE) { why = "drive " + full.substr(0, 2) + " is not mapped in the session"; return false; }
        if (e != 0) { why = "a directory on the way to " + full + " does not exist"; return false; }
        if (p.device) { why = full + " is a device"; return false; }
        if (!p.exists) { why = p.dos + " does not exist"; return false; }
        if (p.is_dir) { why = p.dos + " is a directory"; return false; }
        struct stat st;
        // stat follows symbolic links, so a dangling link fails here although p.exists was true.
        // The later read would fail on it as well, with a less useful message.
        if (stat(p.host.c_str(), &st) != 0) { why = p.dos + " is a link to a file that is not there"; return false; }
        return true;
    }

    // Reads a file and checks what every text file of the drive must be:
    // readable, not binary, Shift-JIS, CR LF, lines of at most 127 bytes.
    Text load(const DosPath& p) {
        // The name is set before anything can fail, so the messages below and the caller have it
        // even for a file that was not read.
        Text t;
        t.dos = p.dos;
        int fd = open(p.host.c_str(), O_RDONLY);
        if (fd < 0) {
            problem(t.dos, 1, std::string("cannot be read: ") + strerror(errno));
            return t;
        }
        struct stat st;
        fstat(fd, &st);
        std::string data;
        // Sixteen full chunks of this size make up READ_LIMIT. The data starts empty, so the loop
        // reads at least once and n is set when it is tested below.
        char buf[65536];
        ssize_t n;
        while (data.size() < READ_LIMIT && (n = read(fd, buf, sizeof buf)) > 0) data.append(buf, (size_t)n);
        // A negative n can come from the last read alone, as the loop stops there. Stopping at the
        // limit leaves n positive, and the end of the file leaves it 0.
        bool read_error = n < 0;
        close(fd);
        // After a read error the part already read is dropped: checking a fragment could report
        // markers as missing that the file does hold.
        if (read_error) {
            problem(t.dos, 1, std::string("cannot be read: ") + strerror(errno));
            return t;
        }
        // The size on disk decides, not the amount read, because the loop stops at the limit
        // whether or not more follows. A file of exactly 1048576 bytes is not reported.
        if ((size_t)st.st_size > READ_LIMIT) {
            problem(t.dos, 1, "is " + std::to_string((long long)st.st_size) +
                                  " bytes: far too large for a menu file (checked up to 1 MB)");
            data.resize(READ_LIMIT);
        }
        // Set before the content checks. NUL bytes and UTF-8 take it back below; wrong line ends,
        // bad Shift-JIS and long lines do not, as the markers of such a file can still be checked.
        t.ok = true;

        // A byte-order mark an editor put first: the programs read its three
        // bytes as text of the first line. Said once; the rest is checked
        // as it stands after it.
        if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            problem(t.dos, 1, "the file starts with a byte-order mark (EF BB BF, as some editors begin UTF-8): the "
                              "programs read it as text of the first line; remove it (sed -i '1s/^\\xEF\\xBB\\xBF//' FILE)");
            // If the mark stayed, a file of plain ASCII behind it would count as UTF-8 below and
            // get a second message, and a TITLE on the first line would not stand in column 1.
            data.erase(0, 3);
        }

        // Lines, as the programs count them: CR LF, and also a lone LF or CR,
        // end a line.
        std::vector<char> ends;   // 'n' CR LF, 'l' LF, 'r' CR, 0 none
        // The text of the line being collected. lines and ends are always pushed together, so
        // ends[i] tells how lines[i] was ended.
        std::string cur;
        for (size_t i = 0; i < data.size(); i++) {
            char c = data[i];
            if (c == '\r' || c == '\n') {
                // A CR looks one byte ahead to see whether it belongs to a CR LF. "A CR LF B CR C
                // LF D" gives the lines A, B, C, D with the kinds n, r, l and 0.
                char kind = c == '\n' ? 'l' : (i + 1 < data.size() && data[i + 1] == '\n') ? 'n' : 'r';
                // Steps over the LF of the pair, which would otherwise end a second, empty line
                // and shift all later line numbers.
                if (kind == 'n') i++;
                t.lines.push_back(cur);
                ends.push_back(kind);
                cur.clear();
            } else {
                cur += c;
            }
        }
        // The last line may have no line end. A file that does end in one leaves cur empty here,
        // so no extra empty line is added. Kind 0 is not reported.
        if (!cur.empty()) { t.lines.push_back(cur); ends.push_back(0); }

        // This comes before the encoding checks, so a binary file gets this single message instead
        // of one about Shift-JIS and many about long lines.
        for (size_t i = 0; i < t.lines.size(); i++)
            if (t.lines[i].find('\0') != std::string::npos) {
                problem(t.dos, (int)i + 1, "holds NUL bytes: a binary file, not text");
                t.lines.clear();
                t.ok = false;  // nothing more to say about its lines
                return t;
            }

        auto report_first = [&](char kind, const char* msg) {
            int first = -1, more = 0;
            for (size_t i = 0; i < ends.size(); i++)
                if (ends[i] == kind) {
                    if (first < 0) first = (int)i;
                    else more++;
                }
            if (first >= 0)
                problem(t.dos, first + 1, std::string(msg) + (more ? " (and " + std::to_string(more) + " more lines)" : ""));
        };
        // A file with mixed line ends can get both messages, since each kind is looked up
        // separately.
        report_first('l', "the line ends in LF only: the programs need CR LF (convert with: sed 's/$/\\r/')");
        report_first('r', "the line ends in CR only: the programs need CR LF");

        // Encoding: a file that is valid UTF-8 with characters beyond ASCII
        // was written in UTF-8; otherwise every byte must be Shift-JIS.
        bool utf8 = true, any_high = false;
        // Zero-based, and set at the first byte from 80h up even if that byte then proves the file
        // is not UTF-8. It is used only when the whole file passed.
        int first_high = -1;
        // One sequence that is not UTF-8 settles the question for the whole file, so the loop over
        // the lines ends there.
        for (size_t li = 0; li < t.lines.size() && utf8; li++) {
            const std::string& s = t.lines[li];
            for (size_t i = 0; i < s.size();) {
                unsigned char c = (unsigned char)s[i];
                if (c < 0x80) { i++; continue; }
                if (first_high < 0) first_high = (int)li;
                any_high = true;
                // The first byte gives the length of the character: C2h-DFh two bytes, E0h and up
                // three, F0h-F4h four. 80h-C1h cannot start one and give 0. The Shift-JIS pair 82h
                // A0h fails that way at its first byte, while E3h 81h 82h passes as three bytes.
                int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
                if (!len || i + len > s.size()) { utf8 = false; break; }
                // Every following byte must have the form 10xxxxxx, which the mask C0h reduces to
                // 80h. The length test above keeps these reads inside the line.
                for (int k = 1; k < len; k++)
                    if (((unsigned char)s[i + k] & 0xC0) != 0x80) utf8 = false;
                i += len;
            }
        }
        // Plain ASCII is valid in both encodings, so a file without high bytes is not reported
        // here.
        if (utf8 && any_high) {
            problem(t.dos, first_high + 1,
                    "the file is UTF-8: the programs read Shift-JIS (convert with: iconv -f UTF-8 -t CP932)");
            t.lines.clear();  // its markers would be misread as well; one message is enough
            t.ok = false;
            return t;
        }
        // bad_col is 1-based. bad_more counts further lines, not bytes, because the scan of a line
        // stops at its first bad byte.
        int bad_line = -1, bad_more = 0;
        size_t bad_col = 0;
        for (size_t li = 0; li < t.lines.size(); li++) {
            const std::string& s = t.lines[li];
            for (size_t i = 0; i < s.size(); i++) {
                unsigned char c = (unsigned char)s[i];
                // A byte that starts no pair must be a character by itself: ASCII, a tab, 1Ah, or
                // half-width katakana (A1h-DFh). The two tests below reject what is left.
                if (!sjis_lead(c)) {
                    if (c < 0x20 && c != '\t' && c != 0x1A) goto bad;  // control bytes other than tab and EOF
                    if (c == 0x80 || c == 0xA0 || c >= 0xFD) goto bad;
                    continue;
                }
                // A pair cannot run over a line end, so a first byte at the end of a line is bad.
                // The column reported is that of the first byte, not of the second.
                if (i + 1 >= s.size() || !sjis_trail((unsigned char)s[i + 1])) goto bad;
                // Skips the second byte, which could otherwise be taken for the start of another
                // pair and put the rest of the line out of step.
                i++;
                // Needed to keep a valid pair from falling into the label below, which is reached
                // by goto alone.
                continue;
            bad:
                if (bad_line < 0) bad_line = (int)li, bad_col = i + 1;
                else bad_more++;
                break;
            }
        }
        if (bad_line >= 0) {
            char b[8];
            // bad_col is 1-based, hence the -1 to fetch the byte again for the message.
            snprintf(b, sizeof b, "%02Xh", (unsigned char)t.lines[bad_line][bad_col - 1]);
            problem(t.dos, bad_line + 1,
                    std::string("not valid Shift-JIS (byte ") + b + " at column " + std::to_string(bad_col) + ")" +
                        (bad_more ? " (and " + std::to_string(bad_more) + " more lines)" : ""));
        }
        // Unlike the checks above, this one reports every line it finds, because each has to be
        // shortened by itself.
        for (size_t li = 0; li < t.lines.size(); li++)
            if (t.lines[li].size() > LINE_LIMIT)
                problem(t.dos, (int)li + 1, "the line is " + std::to_string(t.lines[li].size()) +
                                                " bytes: the programs read 127 and cut the rest");
        return t;
    }

    // Reads the file a line of another file names; the problem of a missing
    // one is reported at that line.
    bool load_named(const std::string& path, const std::string& from, int from_line, const std::string& what,
                    Text& t) {
        // Returns false in two cases: the file was not found, reported at the line that names it,
        // or load gave it up, reported under the file's own name. Either way the message is out
        // and the caller just skips its check. t is left untouched in the first case.
        DosPath p;
        std::string why;
        if (!locate(path, p, why)) {
            problem(from, from_line, what + " " + why);
            return false;
        }
        t = load(p);
        return t.ok;
    }

private:
    FILE* out_;
    int count_ = 0;
};

// The text of a TITLE or SUBMENU line as the menu draws it: two bytes to a
// glyph, the lamp over the first one.
void check_shown_text(Checker& c, const Text& t, int line, const std::string& text, size_t box, const char* what) {
    // box is the width in bytes. The tests build on each other: without text nothing else applies,
    // and the two after the loop assume that the text is made of pairs throughout.
    if (text.empty()) {
        c.problem(t.dos, line, std::string("the ") + what + " has no text");
        return;
    }
    // Moves in pairs and stops at the first byte that starts none. One message is enough, as a
    // single half-width character puts the pairing of everything after it out of step.
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char ch = (unsigned char)text[i];
        // Does not test the second byte: load has already reported pairs that are not valid.
        if (sjis_lead(ch) && i + 1 < text.size()) { i++; continue; }
        c.problem(t.dos, line,
                  std::string("the ") + what + " has half-width characters (" + quote(text.substr(i, 1)) +
                      " at byte " + std::to_string(i + 1) +
                      "): the menu draws two bytes to a glyph, so they show as other characters; write it in "
                      "full-width characters, starting with a full-width space");
        return;
    }
    // 81h 40h is the full-width space in Shift-JIS.
    if (text.compare(0, 2, "\x81\x40") != 0)
        c.problem(t.dos, line,
                  std::string("the ") + what +
                      " does not start with a full-width space: the lamp beside the box covers its first character");
    if (text.size() > box)
        c.problem(t.dos, line,
                  std::string("the ") + what + " is " + std::to_string(text.size()) + " bytes: its box shows " +
                      std::to_string(box) + " (" + std::to_string(box / 2) + " full-width characters)");
}

// The match is exact: lower case fails, and so does a name cut short by the end of the line.
bool colour_name(const std::string& s) {
    static const char* const names[] = {"BL", "RD", "MG", "GR", "CN", "YL", "WT"};
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

// A TITLE or SUBMENU line's fixed columns: the word, a blank, the colour
// name, a blank, then the text.
void check_layout(Checker& c, const Text& t, int line, const std::string& s, const std::string& word) {
    // w is the column of the blank after the word. For TITLE (5) the colour stands at 6-7, a blank
    // at 8 and the text at 9; for SUBMENU (7) at 8-9, 10 and 11. The first rule broken is the one
    // reported, as a shifted column upsets those after it.
    size_t w = word.size();
    // Also guards the substr calls below: once past this test the line is at least w+1 bytes long,
    // so w+1 is a valid start even when nothing follows the blank.
    if (s.size() <= w || s[w] != ' ')
        c.problem(t.dos, line, word + " must be followed by one blank, the colour name and a blank");
    else if (!colour_name(s.substr(w + 1, 2)))
        c.problem(t.dos, line,
                  "colour " + quote(s.substr(w + 1, 2)) +
                      " is none of BL RD MG GR CN YL WT: it is drawn in the colour of the text before it");
    else if (s.size() > w + 3 && s[w + 3] != ' ')
        c.problem(t.dos, line, "the colour name must be followed by one blank: the text starts in column " +
                                   std::to_string(w + 5));
}

// 1Ah counts as blank, so the end-of-file byte some editors leave as a last line is not taken for
// a command. An empty string is blank too.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\x1A") == std::string::npos; }

// A batch variable's name between two "%": letters, digits, "_" and
// double-byte characters (a host program's "%Y-%m" is none).
bool variable_name(const std::string& n) {
    // Bytes from 80h up pass without being paired. In "%Y-%m" the text between the signs is "Y-",
    // which fails on the hyphen.
    if (n.empty()) return false;
    for (unsigned char ch : n)
        if (!isalnum(ch) && ch != '_' && ch < 0x80) return false;
    return true;
}

// A command line of an entry or a key, as the interpreter reads it from the
// batch file: "%%" is a percent sign, "%0"-"%9" an argument of the batch file
// (the menu's has none), "%NAME%" a variable; any other "%" is lost with what
// follows it up to the next one, so a host program's "date +%Y-%m-%d" runs as
// "date +m-d". And "date" in any case is the interpreter's own DATE, which
// takes a host date's options for a new date.
void check_command_line(Checker& c, const Text& t, int line, const std::string& s) {
    // Two passes over the line: runs becomes what the interpreter would execute, fixed the line
    // with its stray percent signs doubled. The first pass also notes a batch argument; the second
    // decides whether there is anything to report.
    std::string runs, fixed;
    bool bad = false, arg = false;
    // What runs: the interpreter's expansion, variables left as they stand.
    for (size_t i = 0; i < s.size();) {
        if (sjis_lead((unsigned char)s[i]) && i + 1 < s.size()) { runs.append(s, i, 2); i += 2; continue; }
        if (s[i] != '%') { runs += s[i++]; continue; }
        // Tested before the digit and the name, so a line already written with "%%" goes through
        // both passes without a message.
        if (i + 1 < s.size() && s[i + 1] == '%') { runs += '%'; i += 2; continue; }
        // The sign and its digit both vanish, because the argument is empty.
        if (i + 1 < s.size() && isdigit((unsigned char)s[i + 1])) { arg = true; i += 2; continue; }
        size_t j = s.find('%', i + 1);
        // A "%" with no partner further on loses just the sign; the text after it stays.
        if (j == std::string::npos) { i++; continue; }
        // A real variable is copied with its signs, as its value is not known here. Anything else
        // is dropped up to and including the next "%". In "date +%Y-%m-%d" that removes "%Y-%",
        // then "m-" is copied, and the last "%" has no partner, which leaves "date +m-d".
        if (variable_name(s.substr(i + 1, j - i - 1))) runs.append(s, i, j - i + 1);
        i = j + 1;
    }
    // The line as meant: every "%" that starts no variable doubled.
    for (size_t i = 0; i < s.size();) {
        if (sjis_lead((unsigned char)s[i]) && i + 1 < s.size()) { fixed.append(s, i, 2); i += 2; continue; }
        if (s[i] != '%') { fixed += s[i++]; continue; }
        if (i + 1 < s.size() && s[i + 1] == '%') { fixed += "%%"; i += 2; continue; }
        size_t j = s.find('%', i + 1);
        // A digit after the sign means an argument even if a closing "%" follows, so such a name
        // is not accepted as a variable.
        if (j != std::string::npos && variable_name(s.substr(i + 1, j - i - 1)) && !isdigit((unsigned char)s[i + 1])) {
            fixed.append(s, i, j - i + 1);
            i = j + 1;
            continue;
        }
        // Doubles this sign and moves on by one byte, so the next "%" gets its own chance to start
        // a variable. "%Y-%TMP%" becomes "%%Y-%TMP%", whereas the first pass uses up the second
        // sign as the end of the first.
        fixed += "%%";
        bad = true;
        i++;
    }
    if (bad)
        c.problem(t.dos, line, "'%' starts a batch variable: the line runs as " + quote(runs) +
                                   (arg ? " (%1 is an argument of the batch file, which has none)" : "") +
                                   "; write %% for a percent sign (" + quote(fixed) + ")");
    // The DATE test works on the corrected line, so the command it suggests already has its
    // percent signs doubled. Blanks and the "@" that turns off echo may stand before the word.
    // Five characters are required so that the one after "date" exists.
    size_t b = fixed.find_first_not_of(" \t@");
    if (b == std::string::npos || fixed.size() - b < 5) return;
    std::string w = fixed.substr(b, 4);
    for (char& ch : w) ch = (char)toupper((unsigned char)ch);
    size_t a = fixed.find_first_not_of(" \t", b + 4);
    // The word must end at a blank, and its first argument must start with "+" or "-", as a host
    // date's format or options do. A plain "date", or one with a real date after it, is left to
    // the interpreter without a message.
    if (w == "DATE" && strchr(" \t", fixed[b + 4]) && a != std::string::npos && (fixed[a] == '+' || fixed[a] == '-')) {
        std::string args = fixed.substr(a);
        // Quotes the word as it was typed, then its first argument up to the next blank; without a
        // blank the whole rest is taken.
        c.problem(t.dos, line, quote(fixed.substr(b, 4)) +
                                   " is the command interpreter's own DATE (its names are in any case), which takes " +
                                   quote(args.substr(0, args.find_first_of(" \t"))) +
                                   " for a new date and asks for one: write " + quote("env date " + args) +
                                   " for the host's date");
    }
}

// A command line that starts with one of the file's words in another case
// ("title", "Submenu", "func02"): the programs find the words in upper case
// only, so the line is a command of the entry or key before it.
void check_word_case(Checker& c, const Text& t, int line, const std::string& s,
                     std::initializer_list<const char*> words, const char* owner) {
    // Callers have already handled every line that holds one of the words in upper case, so a
    // match here differs in case. A null owner means that no entry or key stands before the line.
    for (const char* w : words) {
        size_t n = strlen(w);
        if (s.size() < n || strncasecmp(s.c_str(), w, n) != 0) continue;
        // Digits after the word belong to it, so "func02" is recognised and the suggestion keeps
        // the number: FUNC02.
        size_t e = n;
        while (e < s.size() && isdigit((unsigned char)s[e])) e++;
        if (e < s.size() && !strchr(" \t", s[e])) continue;  // a longer word ("titles")
        std::string typed = s.substr(0, e), meant = w + s.substr(n, e - n);
        c.problem(t.dos, line, quote(typed) + " is no " + w + " line (the word counts in upper case only): the line " +
                                   (owner ? std::string("is a command of the ") + owner + " before it"
                                          : std::string("belongs to no entry and never runs")) +
                                   "; write " + meant);
        return;
    }
}

// The menu definition file. Returns the number of items (-1 when unread).
int check_menu_file(Checker& c, const Text& t) {
    // Works in two steps: the last TITLE line is found first, because it is the end marker and
    // decides which lines are shown; then one pass follows the current item and its entries.
    const auto& L = t.lines;
    std::vector<int> titles;
    // The word counts anywhere in a line, here as in the main loop, so a command line that holds
    // it can become the end marker.
    for (size_t i = 0; i < L.size(); i++)
        if (L[i].find("TITLE") != std::string::npos) titles.push_back((int)i);
    if (titles.size() < 2) {
        c.problem(t.dos, titles.empty() ? 1 : titles[0] + 1,
                  titles.empty() ? "no TITLE line: the menu has no items"
                                 : "the only TITLE line is the end marker, never shown: the menu has no items (end the "
                                   "file with 'TITLE WT end' and 'SUBMENU WT end' after your items)");
        // Returns 0 and not -1: the file was read and has no items, so the caller can still
        // compare page 1's number with it.
        return 0;
    }
    int last_title = titles.back();
    // It also tells what an ordinary line is: at 0 it stands between a TITLE and its first SUBMENU
    // and belongs to no entry, above 0 it is a command of the latest entry.
    int entries = -1;          // entries of the current item (-1 before the first TITLE)
    int item_line = 0;
    // SUBMENU lines after the last TITLE. The first is the end marker and expected, the second is
    // reported, further ones are passed over in silence.
    int subs_after_end = 0;
    int end_sub = -1;
    int after_end_reported = 0;
    for (size_t i = 0; i < L.size(); i++) {
        const std::string& s = L[i];
        int ln = (int)i + 1;
        // A line that holds both words is handled as a TITLE line, since that is tested first.
        bool is_title = s.find("TITLE") != std::string::npos;
        bool is_sub = s.find("SUBMENU") != std::string::npos;
        bool shown = (int)i < last_title;
        if (is_title) {
            // An item's entries are known when the next TITLE line comes. The end marker is a
            // TITLE line too, so the last shown item is checked as well. The message goes to the
            // item's own TITLE line, hence item_line.
            if (entries > 10)
                c.problem(t.dos, item_line, "the item has " + std::to_string(entries) +
                                                " entries: a submenu shows 10");
            // Done before the test of the word's position, because a TITLE in the middle of a line
            // starts a new item as well.
            entries = 0;
            item_line = ln;
            if (s.compare(0, 5, "TITLE") != 0) {
                c.problem(t.dos, ln, "holds the word TITLE but does not start with it: it is read as a TITLE line "
                                     "all the same (command lines must not hold TITLE, SUBMENU or FUNC)");
                continue;
            }
            if (!shown) continue;  // the end marker: never shown, its columns do not matter
            check_layout(c, t, ln, s, "TITLE");
            // The text starts at offset 9, after "TITLE", a blank, two letters and a blank. A
            // shorter line passes an empty text, which is reported as such.
            check_shown_text(c, t, ln, s.size() > 9 ? s.substr(9) : "", 34, "title");
            continue;
        }
        if (is_sub) {
            size_t b = s.find_first_not_of(" \t");
            // A line refused by this test or one of the next two is not counted as an entry and
            // does not serve as the end marker.
            if (s.compare(b == std::string::npos ? 0 : b, 7, "SUBMENU") != 0) {
                c.problem(t.dos, ln, "holds the word SUBMENU but does not start with it: the entries after it "
                                     "would show the wrong texts (command lines must not hold TITLE, SUBMENU or FUNC)");
                continue;
            }
            if (b != 0) {
                c.problem(t.dos, ln, "SUBMENU must start the line: with blanks before it the colour and the text "
                                     "are read from the wrong columns");
                continue;
            }
            if (entries < 0) {
                c.problem(t.dos, ln, "an entry before the first TITLE line belongs to no item");
                continue;
            }
            entries++;
            if (shown) {
                check_layout(c, t, ln, s, "SUBMENU");
                // SUBMENU is two letters longer than TITLE, so its text starts at offset 11.
                check_shown_text(c, t, ln, s.size() > 11 ? s.substr(11) : "", 36, "entry");
            } else {
                subs_after_end++;
                if (subs_after_end == 1) end_sub = (int)i;
                else if (subs_after_end == 2)
                    c.problem(t.dos, ln, "an entry after the end markers is never shown (the last TITLE line, line " +
                                             std::to_string(last_title + 1) + ", ends the menu)");
            }
            continue;
        }
        // Before the first TITLE line entries is -1, and nothing is said about the lines there.
        if (shown && entries == 0) check_word_case(c, t, ln, s, {"TITLE", "SUBMENU"}, nullptr);
        if (shown && entries > 0) {
            check_word_case(c, t, ln, s, {"TITLE", "SUBMENU"}, "entry");
            check_command_line(c, t, ln, s);
        }
        // The counter is last in the chain, so it goes up only when everything before it holds,
        // and the message comes once. After a second SUBMENU line it is not needed: that line has
        // its own message.
        if (!shown && end_sub >= 0 && subs_after_end == 1 && !blank(s) && !after_end_reported++)
            c.problem(t.dos, ln,
                      "a command line after the end-marker SUBMENU line never runs: the last TITLE line (line " +
                          std::to_string(last_title + 1) +
                          ") only ends the menu; is the end marker missing? End the file with 'TITLE WT end' and "
                          "'SUBMENU WT end'");
    }
    if (end_sub < 0)
        c.problem(t.dos, last_title + 1,
                  "no SUBMENU line after the last TITLE line (the end marker, never shown): the last entry's commands "
                  "never run; end the file with 'SUBMENU WT end'");
    // The last TITLE line is the end marker and no item.
    return (int)titles.size() - 1;
}

std::string two_digits(int n) {
    char b[16];
    snprintf(b, sizeof b, "%02d", n);
    return b;
}

// Key N (1-30) as the keyboard has it: f.1-f.10, then with SHIFT, then CTRL.
std::string key_name(int n) {
    // n must be 1-30, as (n - 1) / 10 picks one of three prefixes. 1 gives f.1, 10 gives f.10, 11
    // gives SHIFT+f.1 and 30 gives CTRL+f.10.
    const char* shift[] = {"", "SHIFT+", "CTRL+"};
    return std::string(shift[(n - 1) / 10]) + "f." + std::to_string((n - 1) % 10 + 1);
}

void check_fkey_file(Checker& c, const Text& t) {
    const auto& L = t.lines;
    // funcs is the number of the key the latest FUNC line starts, whatever number is written in
    // it. last_func is that line's 1-based number, -1 before the first.
    int funcs = 0, last_func = -1;
    bool commands_after_last = false;
    size_t end_marker = L.size();  // the last FUNC line: it only ends the key before it
    // Must be known before the main loop, which treats the last FUNC line and the commands after
    // it differently. Each match overwrites the one before, so the last stays.
    for (size_t i = 0; i < L.size(); i++)
        if (L[i].find("FUNC") != std::string::npos) end_marker = i;
    for (size_t i = 0; i < L.size(); i++) {
        const std::string& s = L[i];
        int ln = (int)i + 1;
        if (s.find("FUNC") == std::string::npos) {
            // Every FUNC line clears this again, so after the loop it speaks of the last one
            // alone.
            if (last_func >= 0 && !blank(s)) commands_after_last = true;
            // Commands after the last FUNC line never run, so their contents are not examined;
            // that they are there is reported after the loop.
            if (last_func >= 0 && i < end_marker) {
                check_word_case(c, t, ln, s, {"FUNC"}, "key");
                check_command_line(c, t, ln, s);
            }
            continue;
        }
        funcs++;
        last_func = ln;
        commands_after_last = false;
        // Tests for exactly 32 so that the message comes once, however many lines follow: 30 keys
        // and one line that ends them make 31.
        if (funcs == 32)
            c.problem(t.dos, ln, "more than 31 FUNC lines: the keys end at 30 (CTRL+f.10) and the 31st FUNC line "
                                 "ends them; this one and those after it are never used");
        if (s.compare(0, 4, "FUNC") != 0) {
            c.problem(t.dos, ln, "holds the word FUNC but does not start with it: it starts a new key all the same, "
                                 "and every key after it moves by one");
            continue;
        }
        // The written number is a reminder for the reader of the file. FUNC05 as the third FUNC
        // line is key 3, and this says so.
        if (s.size() >= 6 && isdigit((unsigned char)s[4]) && isdigit((unsigned char)s[5])) {
            int n = (s[4] - '0') * 10 + (s[5] - '0');
            if (n != funcs)
                c.problem(t.dos, ln, "FUNC" + s.substr(4, 2) + " is FUNC line " + std::to_string(funcs) +
                                         ": the keys go by the order of the FUNC lines, so this is key " +
                                         std::to_string(funcs));
        }
        // Offset 7 comes after "FUNC", two digits and a blank. A line of just "FUNC02" is valid
        // and has an empty label.
        std::string label = s.size() > 7 ? s.substr(7) : "";
        if (s.size() > 6 && !(isdigit((unsigned char)s[4]) && isdigit((unsigned char)s[5]) && strchr(" \t", s[6]))) {
            // "FUNC1 DATE", "FUNC02LS": the label is still read from the 8th
            // character, a part of the word cut off.
            size_t b = 4;
            while (b < s.size() && isdigit((unsigned char)s[b])) b++;
            while (b < s.size() && strchr(" \t", s[b])) b++;
            // b has stepped over the digits and blanks after the word and stands at the label as
            // it was meant. "FUNC1 DATE" is read with the label "ATE", and the line suggested for
            // key 1 is "FUNC01 DATE".
            c.problem(t.dos, ln, "the label is read from the 8th character on, so it is " + quote(label) +
                                     ": write FUNC, two digits, a blank and the label (" +
                                     quote("FUNC" + two_digits(funcs) + " " + s.substr(b)) + ")");
            continue;
        }
        if (i == end_marker) {
            // Up to key 30 the end marker is a key on the screen all the
            // same: its label shows, and pressing it runs nothing. (With
            // commands after it, it is no end marker; that is said below.)
            bool ends = true;
            // Stays true if nothing but blank lines follows, in which case the line really is an
            // end marker.
            for (size_t j = i + 1; j < L.size(); j++) ends = ends && blank(L[j]);
            // The 31st FUNC line is beyond the last key, so its label is not shown and may say
            // anything.
            if (ends && funcs <= 30 && !blank(label))
                c.problem(t.dos, ln, "the last FUNC line ends the keys but is key " + std::to_string(funcs) +
                                         " all the same: its label " + quote(label.substr(0, 10)) + " shows on " +
                                         key_name(funcs) + ", which does nothing (leave the label out: 'FUNC" +
                                         two_digits(funcs) + "')");
        } else if (label.size() > 10) {
            // Tested before the limit of 6, so a label gets one of the two messages and not both.
            c.problem(t.dos, ln, "the label " + quote(label) + " is " + std::to_string(label.size()) +
                                     " bytes: the menu keeps 10, and its box holds 6");
        } else if (label.size() > 6) {
            c.problem(t.dos, ln, "the label " + quote(label) + " is " + std::to_string(label.size()) +
                                     " bytes: its box holds 6 (the next label covers the rest)");
        }
    }
    // Suggests the next number for the missing end marker. Up to 30 it is given without a label,
    // since that would show on a key; after 30 keys it is 'FUNC31 end'.
    if (funcs > 0 && funcs <= 31 && commands_after_last)
        c.problem(t.dos, last_func,
                  "the last FUNC line only ends the key before it: its commands never run (add an end-marker line "
                  "such as 'FUNC" + two_digits(funcs + 1) + (funcs + 1 <= 30 ? "'" : " end'") + ")");
    // Points at the first line with text. A file that is empty or blank throughout gets no
    // message.
    if (funcs == 0) {
        for (size_t i = 0; i < L.size(); i++)
            if (!blank(L[i])) {
                c.problem(t.dos, (int)i + 1, "no FUNC line: the file defines no function keys");
                break;
            }
    }
}

void check_calendar(Checker& c, const Text& t) {
    // Indexed by month, with 0 unused. February has 29 because the year is not looked at, so 02/29
    // passes in every year.
    static const int mdays[] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (size_t i = 0; i < t.lines.size(); i++) {
        const std::string& s = t.lines[i];
        int ln = (int)i + 1;
        // Where a dated line's prefix stands: YYYY/MM/, ****/MM/ or ****/**/.
        size_t at = std::string::npos;
        // Tries each offset until a prefix fits. The bound keeps the eight bytes k to k+7 inside
        // the line, and the slashes stand at k+4 and k+7.
        for (size_t k = 0; k + 8 <= s.size() && at == std::string::npos; k++) {
            bool y = true;
            for (int d = 0; d < 4; d++) y = y && (isdigit((unsigned char)s[k + d]) || s[k + d] == '*');
            if (!y || s[k + 4] != '/' || s[k + 7] != '/') continue;
            bool stars = s.compare(k, 4, "****") == 0;
            // "**" as a month is accepted only behind "****"; a given year needs a month in
            // digits.
            bool m = (isdigit((unsigned char)s[k + 5]) && isdigit((unsigned char)s[k + 6])) ||
                     (stars && s.compare(k + 5, 2, "**") == 0);
            bool digits = true;
            for (int d = 0; d < 4; d++) digits = digits && isdigit((unsigned char)s[k + d]);
            // The year must be all stars or all digits, so a mixture such as "20**" is no date.
            if (m && (stars || digits)) at = k;
        }
        if (at == std::string::npos) {
            // A line that starts like a date but is none is never shown.
            if (!s.empty() && (isdigit((unsigned char)s[0]) || s[0] == '*'))
                c.problem(t.dos, ln, "looks like a date but is not YYYY/MM/DD, ****/MM/DD or ****/**/DD (the month "
                                     "in two digits): the line is never shown");
            continue;
        }
        if (at > 0) {
            // The fixed offset 8 is used even though the date stands elsewhere, to show what the
            // menu gets to see. The line is at least nine bytes long here, so the substr is valid.
            c.problem(t.dos, ln, "the date does not start the line: the menu reads the day and mark from the 9th "
                                 "character, here " + quote(s.substr(8, 3)));
            continue;
        }
        // From here on the date starts the line. Month 0 stands for "**", every month.
        int month = s[5] == '*' ? 0 : (s[5] - '0') * 10 + (s[6] - '0');
        if (s[5] != '*' && (month < 1 || month > 12)) {
            c.problem(t.dos, ln, "month " + s.substr(5, 2) + " is not 01-12: the line is never shown");
            continue;
        }
        // The prefix took eight bytes, so this may be empty or a single character. Both leave day
        // at -1 and are reported as no day.
        std::string dd = s.size() >= 10 ? s.substr(8, 2) : s.substr(8);
        int day = -1;
        if (dd.size() == 2 && (isdigit((unsigned char)dd[0]) || dd[0] == ' ') && isdigit((unsigned char)dd[1]))
            day = (dd[0] == ' ' ? 0 : dd[0] - '0') * 10 + (dd[1] - '0');
        if (day < 1 || day > 31) {
            c.problem(t.dos, ln, "the day " + quote(dd) + " is not 01-31 in two characters (05 or ' 5') after the "
                                 "date: the line is skipped");
            continue;
        }
        // A line for every month has no length to compare with, so it may name any day up to 31.
        if (month && day > mdays[month]) {
            c.problem(t.dos, ln, "month " + s.substr(5, 2) + " has no day " + std::to_string(day) +
                                     ": the line is never shown");
            continue;
        }
        if (s.size() < 11) {
            c.problem(t.dos, ln, "no day mark after the day (& ! % $ ( or )): the day takes the colour of the line "
                                 "before");
            continue;
        }
        // strchr also finds the NUL that ends its string, so a zero byte has to be ruled out
        // separately.
        if (!strchr("&!%$()", s[10]) || s[10] == 0)
            c.problem(t.dos, ln, "the mark " + quote(s.substr(10, 1)) +
                                     " is none of & ! % $ ( ): the day takes the colour of the line before");
        // Eight bytes of prefix, two of day and one of mark come before the text.
        if (s.size() > 11 + 28)
            c.problem(t.dos, ln, "the text is " + std::to_string(s.size() - 11) + " bytes: the calendar shows 28");
    }
}

void check_line_modes(Checker& c, const Text& t) {
    // The 1-based number of the first empty line, -1 before one is seen. Empty lines at the end of
    // the file do no harm; it takes text after one to give a message. A line of blanks is not
    // empty in this sense.
    int empty = -1;
    for (size_t i = 0; i < t.lines.size(); i++) {
        if (t.lines[i].empty()) {
            if (empty < 0) empty = (int)i + 1;
            continue;
        }
        if (empty >= 0) {
            c.problem(t.dos, (int)i + 1, "the empty line " + std::to_string(empty) + " ends the list: " +
                                             quote(t.lines[i]) + " is never read");
            return;
        }
    }
}

// A cursor shape (mouse.dat, *.MOT): two colour lines, then four lines of
// eight numbers in fields of six columns from column 2, 9, 16, ...
void check_cursor(Checker& c, const Text& t) {
    const auto& L = t.lines;
    if (L.size() < 6)
        c.problem(t.dos, (int)L.size() + (L.empty() ? 1 : 0),
                  "a cursor shape has 6 lines, this one " + std::to_string(L.size()) +
                      ": the missing ones read as 0 (colour 0, empty rows)");
    for (size_t li = 0; li < 2 && li < L.size(); li++) {
        // Follows what strtol accepts (blanks, a sign, digits), because strtol returns 0 both for
        // "0" and for text that is no number.
        const char* p = L[li].c_str();
        while (*p == ' ' || *p == '\t') p++;
        if (*p == '+' || *p == '-') p++;
        if (!isdigit((unsigned char)*p)) {
            c.problem(t.dos, (int)li + 1, "no colour number at the start of the line: read as colour 0");
            continue;
        }
        // Reads the leading number and ignores what follows, so "7 red" is colour 7.
        long v = strtol(L[li].c_str(), nullptr, 10);
        if (v < 0 || v > 15) c.problem(t.dos, (int)li + 1, "colour " + std::to_string(v) + " is not 0-15");
    }
    // Each row stops at its first problem, because one field out of place usually shifts all those
    // after it.
    for (size_t li = 2; li < 6 && li < L.size(); li++) {
        std::string s = L[li].substr(0, 79);
        for (int j = 0; j < 8; j++) {
            // Each field is one separator and six characters. For j = 1 the separator is at offset
            // 7, which is column 8, and the number stands in columns 9-14.
            size_t sep = (size_t)(7 * j);
            if (sep < s.size() && s[sep] != ' ' && s[sep] != '\t') {
                c.problem(t.dos, (int)li + 1, "column " + std::to_string(sep + 1) +
                                                  " separates the fields and is not read: the numbers stand in "
                                                  "columns 2-7, 9-14, 16-21, ... (right-aligned, as the demo's)");
                break;
            }
            // A line that ends before the field gives an empty string, which is reported below as
            // holding no number.
            std::string f = sep + 1 < s.size() ? s.substr(sep + 1, 6) : "";
            size_t k = f.find_first_not_of(" \t");
            if (k != std::string::npos && (f[k] == '+' || f[k] == '-')) k++;
            if (k == std::string::npos || k >= f.size() || !isdigit((unsigned char)f[k])) {
                c.problem(t.dos, (int)li + 1, "field " + std::to_string(j + 1) + " (columns " +
                                                  std::to_string(sep + 2) + "-" + std::to_string(sep + 7) +
                                                  ") holds no number: read as 0");
                break;
            }
            // Blanks may follow the digits inside the field; anything else is reported, because
            // the number would be read without it.
            size_t e = k;
            while (e < f.size() && isdigit((unsigned char)f[e])) e++;
            if (f.find_first_not_of(" \t", e) != std::string::npos) {
                c.problem(t.dos, (int)li + 1, "field " + std::to_string(j + 1) + " (columns " +
                                                  std::to_string(sep + 2) + "-" + std::to_string(sep + 7) +
                                                  ") holds more than a number: the rest is not read");
                break;
            }
            long v = strtol(f.c_str(), nullptr, 10);
            // Takes a 16-bit word written signed or unsigned: -1 and 65535 are the same bits. Six
            // characters cannot overflow a long.
            if (v < -32768 || v > 65535) {
                c.problem(t.dos, (int)li + 1, "field " + std::to_string(j + 1) + " is " + std::to_string(v) +
                                                  ": a pattern word is -32768 to 65535");
                break;
            }
        }
    }
}

// The values of PELMO.cfg, indexed in the order of CFG_KEYS and of the enum below. A line number
// of 0 means that the key was not given; otherwise it is where problems with the value are
// reported.
struct Config8 {
    std::string value[8];
    int line[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
// Each key is nine characters with its colon, which is why values are read from offset 9. The
// order must match the enum and the missing texts in check_config.
const char* const CFG_KEYS[8] = {"bat_file:", "menu_dat:", "func_dat:", "cale_dat:",
                                 "menu_mem:", "1menu_no:", "shutter_:", "30exedat:"};
enum { BAT, MENU, FUNC, CALE, MEM, PAGE1, SHUTTER, LINES30 };

void check_config(Checker& c, const Text& t, Config8& cfg) {
    for (size_t i = 0; i < t.lines.size(); i++) {
        const std::string& s = t.lines[i];
        int ln = (int)i + 1;
        for (int k = 0; k < 8; k++) {
            // A key counts wherever it stands in the line, but the value is still taken from the
            // fixed offset, so with blanks before the key part of the key ends up in the value.
            size_t at = s.find(CFG_KEYS[k]);
            if (at == std::string::npos) continue;
            std::string v = s.size() > 9 ? s.substr(9) : "";
            if (at != 0) {
                c.problem(t.dos, ln, std::string(CFG_KEYS[k]) + " does not start the line: the value is read from "
                                                                "the 10th character on, " + quote(v));
            }
            if (v.size() > 19) {
                c.problem(t.dos, ln, std::string(CFG_KEYS[k]) + " value is " + std::to_string(v.size()) +
                                         " characters: the menu keeps 19, " + quote(v.substr(0, 19)));
                // The shortened value is the one kept, so the later checks look for the file the
                // menu would look for.
                v.resize(19);
            }
            // Reported at the earlier line, which is the one without effect. The later value then
            // replaces it.
            if (cfg.line[k])
                c.problem(t.dos, cfg.line[k], std::string(CFG_KEYS[k]) + " is given again in line " +
                                                  std::to_string(ln) + ", which wins");
            cfg.value[k] = v;
            cfg.line[k] = ln;
        }
    }
    static const char* const missing[8] = {
        "the menu cannot hand over the entries it runs",
        "the menu has no items",
        "the function keys do nothing",
        "the calendar shows no days",
        "the menu cannot remember the last item",
        "page 1 holds no items",
        "the screen saver does not start",
        "everything runs with the same line mode",
    };
    for (int k = 0; k < 8; k++)
        if (!cfg.line[k])
            c.problem(t.dos, 1, std::string("no ") + CFG_KEYS[k] + " line: " + missing[k]);
}

void check_help() {
    // The exit codes named in this text are the ones check_main returns.
    fputs("usage: pc98 check [--drive X=DIR]... [DIR]\n"
          "\n"
          "Checks the menu drive DIR (default: the current directory) as pc98 menu\n"
          "starts it: DIR is C:, with C:\\MENU.BAT, the menu program C:\\MENU\\PELMO.EXE\n"
          "and its PELMO.cfg, the files PELMO.cfg names (menu, function keys,\n"
          "calendar, line modes), the cursor shapes, the settings and C:\\TMP. Every\n"
          "file is read as the programs read it; each problem is one line\n"
          "FILE:LINE: message (FILE as its DOS path), then the count. --drive maps\n"
          "further drives that PELMO.cfg names. Nothing is changed.\n"
          "\n"
          "Exit codes: 0 no problems, 1 problems found, 2 the check could not run.\n",
          stdout);
}

}  // namespace

// Returns the number of problems, or -1 when a drive cannot be mapped, with the reason on stderr.
// Problems go to out. Drive letters must be upper case. The machine and its drives have to be set
// up before the first locate, which resolves paths through them.
int check_drive(const std::string& dir, const std::vector<std::pair<char, std::string>>& drives, FILE* out) {
    machine_create_local(Config());
    // Detaches the machine on every way out, the early returns included.
    struct Detach {
        ~Detach() { machine_detach(); }
    } detach;
    bool c_given = false;
    // A C: given with --drive takes the place of dir, which is then not mapped.
    for (auto& d : drives) c_given |= d.first == 'C';
    if (!c_given && !dos_map_drive(2, dir.c_str(), false)) {
        fprintf(stderr, "pc98 check: cannot use %s as drive C: (%s)\n", dir.c_str(), strerror(errno));
        return -1;
    }
    // Drives are numbered from A = 0, so C: is 2 above and Z: is 25 below.
    for (auto& d : drives)
        if (!dos_map_drive(d.first - 'A', d.second.c_str(), false)) {
            fprintf(stderr, "pc98 check: cannot map drive %c: to %s\n", d.first, d.second.c_str());
            return -1;
        }
    dos_map_drive(25, layout().dos_dir.c_str(), true);
    dos_set_current_drive(2);

    // p and why are reused throughout: after each locate they describe that call alone and must be
    // read before the next one.
    Checker c(out);
    DosPath p;
    std::string why;

    // The batch file pc98 menu runs, and the program it starts.
    Text bat;
    const std::string batch = "C:\\MENU.BAT";
    if (!c.locate(batch, p, why))
        c.problem(batch, 1, p.exists ? "the batch file that starts the menu cannot be read (" + why + ")"
                                     : "the batch file that starts the menu is missing");
    else {
        bat = c.load(p);
        bool runs = false;
        for (auto& l : bat.lines) {
            // Works on a copy, so the program's name is found in any case while the lines stay as
            // they were read.
            std::string u = l;
            for (char& ch : u) ch = (char)toupper((unsigned char)ch);
            runs |= u.find("PELMO") != std::string::npos;
        }
        // Without the test of ok, a batch file that could not be read would get this message as
        // well, since its lines are empty.
        if (bat.ok && !runs)
            c.problem(bat.dos, 1, "does not run PELMO.EXE: the batch file holds the two lines '@echo off' and "
                                  "'PELMO.EXE'");
    }
    std::string program = std::string(MENU_DIR_DOS) + "PELMO.EXE";
    if (!c.locate(program, p, why)) {
        std::string fix = "(link it: ln -sf " + layout().dos_dir + "/PELMO.EXE " + dir + "/MENU/PELMO.EXE)";
        if (p.exists)
            c.problem(batch, 2, "the menu program " + why + " " + fix);
        else
            c.problem(batch, 2, "the menu program " + program +
                                    " is missing: PELMO.EXE would then start from Z:\\, find no PELMO.cfg and show an "
                                    "empty menu " + fix);
    }

    // The configuration, beside the program.
    Config8 cfg;
    std::string cfg_path = std::string(MENU_DIR_DOS) + "PELMO.cfg";
    bool have_cfg = false;
    if (!c.locate(cfg_path, p, why)) {
        // If p.dos is just the path that was asked for, the message shows the name in upper case
        // as DOS would; otherwise it shows the resolved name.
        c.problem(p.dos.empty() || p.dos == cfg_path ? "C:\\MENU\\PELMO.CFG" : p.dos, 1,
                  p.exists ? "the configuration cannot be read (" + why + ")"
                           : "the configuration is missing: the menu then knows none of its files");
    } else {
        Text t = c.load(p);
        if (t.ok) {
            check_config(c, t, cfg);
            have_cfg = true;
        }
        // From here on it is the resolved name, so later messages about its lines name the file as
        // load does.
        cfg_path = t.dos;
    }

    // locate refuses a directory, but leaves p filled in. A false result with exists and is_dir
    // both set is therefore the good case here.
    if (!c.locate("C:\\TMP", p, why) && !(p.exists && p.is_dir)) {
        c.problem("C:\\TMP", 1, "the work directory (TMP) is missing: the menu makes its work files there");
    } else {
        // The menu compiles its files into TMP at every start; on a full
        // drive they come out empty and so does the menu.
        struct statvfs fs;
        const uint64_t need = 64 * 1024;
        // The product of the blocks open to ordinary users and the fragment size, in 64 bits so
        // that a large drive does not overflow. If statvfs fails, nothing is said about space.
        if (statvfs(p.host.c_str(), &fs) == 0 && (uint64_t)fs.f_bavail * fs.f_frsize < need)
            c.problem("C:\\TMP", 1, "the drive has only " + std::to_string((uint64_t)fs.f_bavail * fs.f_frsize) +
                                        " bytes free: the menu cannot write its work files there and comes up "
                                        "empty (free some space)");
    }

    // -1 means that the number of items is not known, which skips the check of page 1. A menu file
    // that was read but has no items gives 0.
    int items = -1;
    if (have_cfg) {
        Text t;
        // Only the path is compared. C:\MENU.BAT has been loaded above, and loading it again would
        // report its problems twice.
        if (cfg.line[BAT]) {
            DosPath b;
            if (!c.locate(cfg.value[BAT], b, why)) c.problem(cfg_path, cfg.line[BAT], "bat_file: " + why);
            else if (b.dos != "C:\\MENU.BAT")
                c.problem(cfg_path, cfg.line[BAT], "bat_file: names " + b.dos +
                                                       ", but pc98 menu runs C:\\MENU.BAT: the entries would be "
                                                       "written into another file and never run");
        }
        // The order of the conditions matters: the key must be given, then the file must load, and
        // only then is t valid for the check of its contents.
        if (cfg.line[MENU] && c.load_named(cfg.value[MENU], cfg_path, cfg.line[MENU], "menu_dat:", t))
            items = check_menu_file(c, t);
        if (cfg.line[FUNC] && c.load_named(cfg.value[FUNC], cfg_path, cfg.line[FUNC], "func_dat:", t))
            check_fkey_file(c, t);
        if (cfg.line[CALE] && c.load_named(cfg.value[CALE], cfg_path, cfg.line[CALE], "cale_dat:", t))
            check_calendar(c, t);
        if (cfg.line[LINES30] && c.load_named(cfg.value[LINES30], cfg_path, cfg.line[LINES30], "30exedat:", t))
            check_line_modes(c, t);
        if (cfg.line[MEM]) {
            DosPath m;
            // Resolved directly and not with locate, because this file need not exist yet: it is
            // enough that its directory does and that the name is no directory.
            uint16_t e = dos_resolve((cfg.value[MEM].size() >= 2 && cfg.value[MEM][1] == ':'
                                          ? cfg.value[MEM]
                                          : WORK_DIR_DOS + cfg.value[MEM]).c_str(),
                                     m);
            if (e != 0 || m.is_dir)
                c.problem(cfg_path, cfg.line[MEM], "menu_mem: the file cannot be made there (" +
                                                       std::string(e ? "no such drive or directory" : "a directory") +
                                                       ")");
        }
        if (cfg.line[PAGE1] && items >= 0) {
            const std::string& v = cfg.value[PAGE1];
            // atoi gives 0 for text without a number, so the first character is tested before the
            // result is used.
            int page1 = atoi(v.c_str());
            // An empty value has no first character; 'x' stands in for it and fails the digit
            // test. The tests after this one go from the page's own limit to the number of items
            // to what is left for page 2. With 15 items and the value 4, page 2 would get 11, and
            // that is reported.
            if (!isdigit((unsigned char)(v.empty() ? 'x' : v[0])))
                c.problem(cfg_path, cfg.line[PAGE1], "1menu_no: " + quote(v) + " is no number: page 1 holds no items");
            else if (page1 > 10)
                c.problem(cfg_path, cfg.line[PAGE1], "1menu_no: " + std::to_string(page1) + " items on page 1: a page "
                                                     "holds 10");
            else if (page1 > items)
                c.problem(cfg_path, cfg.line[PAGE1],
                          "1menu_no: " + std::to_string(page1) + " items on page 1, but the menu has " +
                              std::to_string(items) + ": page 1 shows " + std::to_string(page1 - items) +
                              (page1 - items == 1 ? " box" : " boxes") + " without an item");
            else if (items - page1 > 10)
                c.problem(cfg_path, cfg.line[PAGE1],
                          "1menu_no: " + std::to_string(page1) + " leaves " + std::to_string(items - page1) +
                              " items for page 2, which holds 10");
        }
    }

    // The cursor shapes beside the program, and the settings files.
    if (!c.locate(std::string(MENU_DIR_DOS) + "mouse.dat", p, why))
        c.problem(std::string(MENU_DIR_DOS) + "MOUSE.DAT", 1,
                  "the mouse cursor shape is missing: the menu uses its built-in arrow");
    else {
        Text t = c.load(p);
        if (t.ok) check_cursor(c, t);
    }
    std::string menu_host = dos_host_path("C:\\MENU");
    if (!menu_host.empty()) {
        // The names are collected and sorted first because readdir gives them in no fixed order;
        // the messages then come in the same order on each run.
        std::vector<std::string> names;
        if (DIR* d = opendir(menu_host.c_str())) {
            while (struct dirent* e = readdir(d)) {
                std::string n = e->d_name;
                // The extension matches in any case, and something must stand before it.
                if (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".MOT") == 0) names.push_back(n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        // Each name goes through locate again, so the file is found by its DOS path like the
        // others. A name that does not resolve to a file is passed over without a message.
        for (auto& n : names)
            if (c.locate(std::string(MENU_DIR_DOS) + n, p, why)) {
                Text t = c.load(p);
                if (t.ok) check_cursor(c, t);
            }
    }
    // These settings files may be absent, so a failed locate is no problem. When present they get
    // the general text checks of load and nothing more.
    for (const char* s : {"QK.def", "PELMO.def"})
        if (c.locate(std::string(MENU_DIR_DOS) + s, p, why)) c.load(p);
    return c.count();
}

int check_main(int argc, char** argv) {
    // Reads the options, settles the directory, runs check_drive and turns its result into an exit
    // code. Bad arguments end with 2 before anything is checked.
    std::string dir;
    std::vector<std::pair<char, std::string>> drives;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help") { check_help(); return 0; }
        if (a == "--drive" || a.rfind("--drive=", 0) == 0) {
            // Takes both "--drive X=DIR" and "--drive=X=DIR"; the prefix of the second is eight
            // characters. A "--drive" at the end of the line gives an empty value, which the next
            // test refuses.
            std::string v = a == "--drive" ? (i + 1 < argc ? argv[++i] : "") : a.substr(8);
            // The shortest valid value is three characters, such as "D=.". Z: is refused because
            // check_drive maps it to the program directory.
            if (v.size() < 3 || v[1] != '=' || !isalpha((unsigned char)v[0]) || toupper((unsigned char)v[0]) == 'Z') {
                fprintf(stderr, "pc98 check: --drive needs X=DIR (not Z:), not '%s'\n", v.c_str());
                return 2;
            }
            // The letter is made upper case, as check_drive compares it with 'C' and subtracts 'A'
            // from it. "d=/data" is stored as D and "/data".
            drives.push_back({(char)toupper((unsigned char)v[0]), v.substr(2)});
            continue;
        }
        // A single "-" is no option and is taken as the name of a directory.
        if (a.size() > 1 && a[0] == '-') {
            fprintf(stderr, "pc98 check: unknown option '%s' (pc98 check --help)\n", a.c_str());
            return 2;
        }
        if (!dir.empty()) {
            fprintf(stderr, "pc98 check: one directory, not also '%s'\n", a.c_str());
            return 2;
        }
        dir = a;
    }
    if (dir.empty()) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) { perror("pc98 check: the current directory"); return 2; }
        dir = cwd;
    }
    struct stat st;
    // stat follows links, so a link to a directory is accepted. The directory is tested even if
    // --drive gives another one for C:.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "pc98 check: %s is no directory\n", dir.c_str());
        return 2;
    }
    int n = check_drive(dir, drives, stdout);
    // A negative result means that the check did not run, so no count is printed; the reason is
    // already on stderr.
    if (n < 0) return 2;
    if (n == 0) printf("no problems found\n");
    else printf("%d problem%s found\n", n, n == 1 ? "" : "s");
    return n ? 1 : 0;
}

}  // namespace pc98
