// The launcher's command line.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <clocale>
#include <string>

#include "dos/codeset.h"
#include "launcher/launcher.h"

#ifndef PC98_VERSION
// Stands in when the build sets no PC98_VERSION; --version prints whichever of the two is in
// force.
#define PC98_VERSION "unknown"
#endif

namespace pc98 {

// The keys of the host keyboard that stand for the PC-9801's own keys, in
// the terminal and the window. `pc98 --help` prints them; the user guide's
// key table is the same list (a test compares the two).
const KeyRow KEY_ROWS[] = {
    {"F1-F10", "f.1-f.10 (with Shift and Ctrl: SHIFT and CTRL f.1-f.10)"},
    {"Enter", "RETURN"},
    {"Esc", "ESC"},
    {"Tab", "TAB"},
    {"Backspace", "BS"},
    {"Insert", "INS"},
    {"Delete", "DEL"},
    {"Home", "HOME/CLR"},
    {"End, F11", "HELP"},
    {"Page Up", "ROLL UP"},
    {"Page Down", "ROLL DOWN"},
    {"F12", "the kana lock (カナ)"},
    {"Alt", "GRPH"},
    {nullptr, nullptr},
};

// Each form of --help prints its key table through this function, so a change to KEY_ROWS shows up
// in all of them at once.
void keys_help(FILE* f) {
    fputs("Keys (terminal and window), besides letters, digits and the arrows:\n", f);
    // The null row ends the walk, so it must stay last in KEY_ROWS. A host name longer than 14
    // bytes is not cut; it only pushes its second column to the right.
    for (const KeyRow* k = KEY_ROWS; k->host; k++) fprintf(f, "  %-14s  %s\n", k->host, k->pc98);
    fputs("The mouse is the bus mouse. Japanese typed through your input method or pasted\n"
          "goes in as a PC-9801 input method hands it over (Shift-JIS). Closing the window\n"
          "ends the session; in the terminal, Ctrl-\\ three times within two seconds ends it.\n", f);
}

// What the session subcommands share: the options of one session.
static const char* const SESSION_OPTIONS =
    "  --display window|tty|none  front end (default: the window when a display\n"
    "                          is there and SDL works, else the terminal, else none)\n"
    "  --drive X=DIR           map drive X to the host directory DIR (default:\n"
    "                          C: is the current directory); Z: is always the\n"
    "                          build's program directory, read-only\n"
    "  --env NAME=VALUE        put NAME=VALUE into the DOS environment (COMSPEC is\n"
    "                          Z:\\COMMAND.COM; PATH always ends in Z:\\; TMP only\n"
    "                          when given here)\n"
    "  --clock real|sim[=YYYY-MM-DDTHH:MM:SS]\n"
    "                          machine clock: real (host time plus the session's\n"
    "                          own offset), or simulated from the given local time\n"
    "                          (default: now), advancing only while programs wait.\n"
    "                          Default real; with --script simulated\n"
    "  --machine KEY=VALUE     machine configuration (pc98 --help lists the keys)\n"
    "  --script FILE           drive the session from a script (with --display\n"
    "                          none); see docs/script.md\n"
    "  --timeout SECONDS       longest a script wait may take in host seconds\n"
    "                          (default 60); without a script, the longest the\n"
    "                          whole headless session may run\n"
    "  --scale N               window: pixel scale (default 2)\n"
    "  --frames auto|box|ascii terminal: draw the line characters as box-drawing\n"
    "                          characters or as one-cell + - | (auto: ascii\n"
    "                          where the locale makes box-drawing double width)\n"
    "  --blocks auto|none|half|quadrant|sextant|image\n"
    "                          terminal: the block characters the graphics are\n"
    "                          drawn with, or image: the graphics as an image\n"
    "                          (kitty graphics protocol) under the text (auto: an\n"
    "                          image where the terminal answers the protocol's\n"
    "                          query, else sextants in terminals that draw them\n"
    "                          themselves, else quadrants; none in locales\n"
    "                          without them)\n"
    "  -h, --help              this text\n";

// options_parse calls this when it meets --help after one of the two subcommand words. The head
// differs by subcommand; the options and keys below it are the shared text. It goes to standard
// output because the user asked for it, while complaints about bad options go to standard error
// through bad().
static void menu_help(bool demo) {
    if (demo) {
        fputs("usage: pc98 demo [OPTION]...\n"
              "\n"
              "Copies the demo drive into the data directory ($XDG_DATA_HOME/pc98menu/C\n"
              "or ~/.local/share/pc98menu/C; a file you changed there is kept, one you\n"
              "did not follows the demo) and starts the menu on it as pc98 menu does.\n"
              "\n",
              stdout);
    } else {
        fputs("usage: pc98 menu [OPTION]... [DIR]\n"
              "\n"
              "Starts the menu on the drive DIR (default: the current directory), made\n"
              "with pc98 new: DIR is drive C:, the session runs C:\\MENU.BAT with\n"
              "PATH=C:\\MENU;Z:\\ and TMP=C:\\TMP (--env changes them). The drive is checked\n"
              "first (as pc98 check does); problems are shown on standard error and the\n"
              "menu starts all the same.\n"
              "\n",
              stdout);
    }
    fputs(SESSION_OPTIONS, stdout);
    fputs("\n", stdout);
    keys_help(stdout);
}

// The text is printed in pieces so that the session options and the key table exist only once,
// shared with menu_help. The defaults named in it are plain text, not read from Options or Config,
// so a changed default or a new machine key has to be written here as well.
void options_help() {
    fputs(
        "usage: pc98 [OPTION]... [--] [COMMAND-LINE]\n"
        "       pc98 new DIR          make DIR a menu drive of your own\n"
        "       pc98 check [DIR]      check a menu drive's files\n"
        "       pc98 menu [OPTION]... [DIR]   start the menu on a drive\n"
        "       pc98 demo [OPTION]... start the menu on the demo drive\n"
        "       pc98 SUBCOMMAND --help, pc98 --help\n"
        "\n"
        "Runs one session of the virtual PC-9801: the command interpreter with\n"
        "COMMAND-LINE (as COMMAND /C), or its prompt when no command line is given.\n"
        "The session ends when the command line (or the prompt, with EXIT) ends;\n"
        "pc98 then exits with its exit code.\n"
        "\n",
        stdout);
    fputs(SESSION_OPTIONS, stdout);
    fputs(
        "  --version               the version of pc98\n"
        "\n"
        "Machine keys (--machine KEY=VALUE):\n"
        "  cpu=86|186|v30|v33|286|386|486   processor kind (default 486); also the\n"
        "                          processor code itself, e.g. cpu=0x38\n"
        "  dosver=N                DOS version value of INT DCh CL=12h (default 0x104)\n"
        "  disks=LIST              installed hard disks, comma separated: sasi:U\n"
        "                          (SASI/IDE unit U = 0-3, i.e. 80h-83h), scsi:I\n"
        "                          (SCSI ID I = 0-6), or none (default sasi:0)\n"
        "  retract=ok|fail         result of the disk BIOS head retraction (default ok)\n"
        "  lines30=none|first|second  resident 30-line driver (default none)\n"
        "  cdrom=LETTERS           drives that are CD-ROM drives, e.g. cdrom=Q\n"
        "  colors=16|8             16-colour (analog) hardware or 8 colours (default 16)\n"
        "  charger=on|off          graphic charger present (default on)\n"
        "  gbios=rom|1dh           graphics BIOS variant (default rom)\n"
        "  font=FILE               font ROM image (default: the one the build made)\n"
        "  hostshell=on|off        run commands that name no program on the drives in\n"
        "                          the host shell (default on)\n"
        "\n",
        stdout);
    keys_help(stdout);
    fputs(
        "\n"
        "pc98 new, check, menu and demo: see pc98 SUBCOMMAND --help and the user\n"
        "guide (docs/user-guide.md).\n"
        "\n"
        "Exit codes: the command line's; with a script 0 (every step held), 2 (bad\n"
        "option or script line), 3 (failed expectation), 4 (a wait timed out);\n"
        "headless without a script 4 (past --timeout), 5 (a program waited for a key\n"
        "after standard input had ended); 128 + the signal when a signal ended the\n"
        "session; 2 when drive C: is in use by another session.\n",
        stdout);
}

// Text typed in the user's terminal (its locale's codeset) in the DOS's
// Shift-JIS; false when a character has no Shift-JIS form.
static bool to_dos_text(const std::string& in, std::string& out) {
    out.clear();
    // Plain ASCII reads the same in both encodings, so it is copied as it is and the process's
    // locale is left alone.
    bool ascii = true;
    // Where char is signed, a byte such as 0x83 is negative and would count as below 0x80 without
    // the cast.
    for (char c : in) ascii &= (unsigned char)c < 0x80;
    if (ascii) { out = in; return true; }
    // A C program starts in the "C" locale whatever the environment says; without this call
    // nl_langinfo would not report the codeset of the user's terminal. The change stays in force
    // for the whole process.
    setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    if (!cs || !*cs || !strcmp(cs, "ANSI_X3.4-1968")) cs = "UTF-8";  // the C locale: take UTF-8
    size_t bad_at;
    if (codeset_convert("CP932", cs, in, out, &bad_at)) return true;
    if (bad_at == std::string::npos) { out = in; return true; }  // no such conversion here: as typed
    return false;
}

// Always returns false, so that a parser can print and fail in one statement: return bad(...).
// Text from the user must go in as a or b and never be part of fmt, where a % in it would be taken
// as a conversion. A format that uses fewer than two %s is fine, since printf ignores arguments
// left over.
static bool bad(const char* fmt, const char* a = "", const char* b = "") {
    fprintf(stderr, "pc98: ");
    fprintf(stderr, fmt, a, b);
    fprintf(stderr, "\n(pc98 --help lists the options)\n");
    return false;
}

// Reads a whole string as a number from 0 to max, in C notation because the base is 0: "16",
// "0x10" and "020" all give 16. On failure *v keeps its old value.
static bool parse_uint(const char* s, unsigned long max, unsigned long* v) {
    // strtoul turns an empty string into 0 with nothing left over, which the checks below would
    // accept.
    if (!*s) return false;
    char* end;
    // strtoul sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    unsigned long x = strtoul(s, &end, 0);
    if (*end || errno || x > max) return false;
    *v = x;
    return true;
}

// Takes its argument by value, so the caller keeps the spelling the user typed for messages and
// paths. The cast is needed because tolower is undefined for negative values other than EOF.
static std::string lower(std::string s) {
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// Checks the shape, then the ranges, then the day against the month's length, and stores the
// result only when all of them hold.
bool parse_datetime(const char* s, int64_t* us) {
    int y, mo, d, h, mi, se;
    char tail;
    // The last %c is there to fail: a good string fills exactly six fields, while
    // "1995-04-01T12:00:00Z" fills seven and is refused. Missing parts give fewer than six.
    if (sscanf(s, "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6) return false;
    // %2d also accepts a sign, so the lower bounds are not idle: "-1" can be read as an hour. The
    // month has to be checked here, before it is used as an index into mdays.
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 59 || h < 0 || mi < 0 || se < 0)
        return false;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Adds one day for February in a leap year: 1996 gives 28 + 1 = 29, 1995 stays at 28.
    int md = mdays[mo - 1] + (mo == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
    if (d > md) return false;
    // timegm takes the fields as they stand, with no time zone or summer time applied, so the
    // result counts the local wall clock itself. 1980-01-01T00:00:00 gives 315532800 seconds,
    // times 1000000, on every host.
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0: April 1995 is stored as 95 and 3.
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = se;
    *us = (int64_t)timegm(&t) * 1000000;
    return true;
}

// Applies one KEY=VALUE to c. A field is written only once its value has been accepted, so a
// refused value leaves c as it was. Each key stores its whole setting, so when a key is given
// twice the later one replaces the earlier, for disks too.
static bool machine_key(const std::string& kv, Config& c) {
    size_t eq = kv.find('=');
    if (eq == std::string::npos) return bad("--machine needs KEY=VALUE, not '%s'", kv.c_str());
    // Splits at the first '=', so the value may contain more of them. Keys and named values are
    // compared in lower case through lv; v keeps the original spelling for messages and for the
    // font path, where case matters.
    std::string k = lower(kv.substr(0, eq)), v = kv.substr(eq + 1), lv = lower(v);
    unsigned long n;
    if (k == "cpu") {
        // Compared with lv, so the names here must be in lower case.
        static const struct { const char* name; uint8_t code; } cpus[] = {
            {"86", 0x86}, {"8086", 0x86}, {"186", 0x18}, {"80186", 0x18}, {"v30", 0x30},
            {"v33", 0x33}, {"286", 0x28}, {"80286", 0x28}, {"386", 0x38}, {"80386", 0x38},
            {"486", 0x48}, {"80486", 0x48}};
        for (auto& e : cpus)
            if (lv == e.name) { c.cpu = e.code; return true; }
        // A code has to start with 0x, because "86" is already a name and as a decimal number
        // would be 0x56. The codes listed are those of the table above; a new processor needs an
        // entry in both.
        if (lv.rfind("0x", 0) == 0 && parse_uint(lv.c_str(), 0xFF, &n) &&
            (n == 0x86 || n == 0x18 || n == 0x28 || n == 0x30 || n == 0x33 || n == 0x38 || n == 0x48)) {
            c.cpu = (uint8_t)n;
            return true;
        }
        return bad("unknown processor '%s' (86, 186, v30, v33, 286, 386, 486)", v.c_str());
    }
    if (k == "dosver") {
        // The limit makes the cast to 16 bits lossless. Decimal works too: 260 is the same as
        // 0x104.
        if (!parse_uint(v.c_str(), 0xFFFF, &n)) return bad("dosver needs a number up to 0xFFFF, not '%s'", v.c_str());
        c.dos_version = (uint16_t)n;
        return true;
    }
    if (k == "disks") {
        // One bit for each unit or ID: "sasi:0,scsi:3" gives sasi 0x01 and scsi 0x08. Naming a
        // unit twice changes nothing, and "none" leaves both masks at 0.
        uint8_t sasi = 0, scsi = 0;
        if (lv != "none") {
            size_t p = 0;
            // The <= gives an empty item its turn, so an empty list or a trailing comma is
            // refused: in "sasi:0," p reaches 7, the size, and the item there is "". After a good
            // last item p is size + 1 and the loop ends.
            while (p <= lv.size()) {
                size_t q = lv.find(',', p);
                if (q == std::string::npos) q = lv.size();
                std::string item = lv.substr(p, q - p);
                // ide: is another spelling of sasi: and sets the same mask. The limits 3 and 6
                // keep each shift within the eight bits of the mask.
                if (item.rfind("sasi:", 0) == 0 && parse_uint(item.c_str() + 5, 3, &n)) sasi |= (uint8_t)(1 << n);
                else if (item.rfind("ide:", 0) == 0 && parse_uint(item.c_str() + 4, 3, &n)) sasi |= (uint8_t)(1 << n);
                else if (item.rfind("scsi:", 0) == 0 && parse_uint(item.c_str() + 5, 6, &n)) scsi |= (uint8_t)(1 << n);
                else return bad("disks: '%s' is not sasi:0-3 or scsi:0-6", item.c_str());
                p = q + 1;
            }
        }
        c.sasi_units = sasi;
        c.scsi_units = scsi;
        return true;
    }
    if (k == "retract") {
        if (lv == "ok") c.retract_fail = 0;
        else if (lv == "fail") c.retract_fail = 1;
        else return bad("retract=ok|fail, not '%s'", v.c_str());
        return true;
    }
    if (k == "lines30") {
        if (lv == "none") c.lines30 = 0;
        else if (lv == "first") c.lines30 = 1;
        else if (lv == "second") c.lines30 = 2;
        else return bad("lines30=none|first|second, not '%s'", v.c_str());
        return true;
    }
    if (k == "cdrom") {
        // Bit 0 stands for A:, so "Q" sets bit 16 (0x10000). The letters are written together, as
        // in "QR"; a comma is refused. An empty value means no CD-ROM drives.
        uint32_t bits = 0;
        for (char ch : lv) {
            if (ch < 'a' || ch > 'z') return bad("cdrom needs drive letters, not '%s'", v.c_str());
            bits |= 1u << (ch - 'a');
        }
        c.cdrom_drives = bits;
        return true;
    }
    if (k == "colors" || k == "colours") {
        if (lv == "16") c.colors16 = 1;
        else if (lv == "8") c.colors16 = 0;
        else return bad("colors=16|8, not '%s'", v.c_str());
        return true;
    }
    // The two switches share their spellings. The conditional below chooses the field to assign
    // to, which works only while both fields have the same type.
    if (k == "charger" || k == "hostshell") {
        uint8_t b;
        if (lv == "on" || lv == "1" || lv == "yes") b = 1;
        else if (lv == "off" || lv == "0" || lv == "no") b = 0;
        else return bad("%s=on|off, not '%s'", k.c_str(), v.c_str());
        (k == "charger" ? c.charger : c.host_shell) = b;
        return true;
    }
    if (k == "gbios") {
        if (lv == "rom") c.gbios = 0;
        else if (lv == "1dh" || lv == "int1dh") c.gbios = 1;
        else return bad("gbios=rom|1dh, not '%s'", v.c_str());
        return true;
    }
    if (k == "font") {
        // Makes the path absolute, so that it still holds for a reader with another current
        // directory, and fails when the file does not exist. The buffer comes from malloc and is
        // freed on every way out.
        char* rp = realpath(v.c_str(), nullptr);
        if (!rp) return bad("font file '%s' not found", v.c_str());
        // A path as long as the array leaves no room for the terminating zero. Without this check
        // snprintf would cut the path silently and name another file.
        if (strlen(rp) >= sizeof c.font_path) { free(rp); return bad("font path too long: %s", v.c_str()); }
        snprintf(c.font_path, sizeof c.font_path, "%s", rp);
        free(rp);
        return true;
    }
    return bad("unknown machine key '%s'", k.c_str());
}

// Takes the subcommand word, then options up to the first word that is none, and leaves i where
// the command line starts. The rest is joined into o.line, and the rules that span several options
// are checked last, when their order no longer matters. On false, o may be partly filled in and
// the message has been printed.
bool options_parse(int argc, char** argv, Options& o) {
    int i = 1;
    // Only the first argument can be a subcommand: in "pc98 --scale 3 demo" the word demo begins a
    // DOS command line.
    if (i < argc && strcmp(argv[i], "demo") == 0) { o.demo = true; i++; }
    else if (i < argc && strcmp(argv[i], "menu") == 0) { o.menu = true; i++; }
    for (; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-h") a = "--help";
        // A word of one dash is no option of pc98's, and no DOS command
        // starts with one: taking it as the command line would hand it to
        // the host shell as an option of its own.
        if (a.size() >= 2 && a[0] == '-' && a[1] != '-') return bad("unknown option '%s'", a.c_str());
        // For menu a plain word does not end the options, so "pc98 menu DIR --scale 3" works. This
        // has to come before the test for the start of a command line, which would stop at DIR.
        if (o.menu && (a.size() < 2 || a[0] != '-' || a[1] != '-')) {
            // pc98 menu takes the drive's directory among its options.
            if (!o.menu_dir.empty()) return bad("pc98 menu takes one directory, not also '%s'", a.c_str());
            o.menu_dir = a;
            continue;
        }
        // Steps over the "--" itself; what follows is the command line even when it begins with
        // dashes.
        if (a == "--") { i++; break; }
        // i stays on this word, since it is the first one of the command line.
        if (a.size() < 2 || a[0] != '-' || a[1] != '-') break;  // the command line starts
        std::string name = a, val;
        bool has_val = false;
        size_t eq = a.find('=');
        // Only the first '=' splits, so "--drive=C=/tmp" gives the name --drive and the value
        // C=/tmp.
        if (eq != std::string::npos) { name = a.substr(0, eq); val = a.substr(eq + 1); has_val = true; }
        // Acts at once: a mistake before --help is still reported, and what comes after it is not
        // looked at.
        if (name == "--help") {
            if (o.demo || o.menu) menu_help(o.demo);
            else options_help();
            exit(0);
        }
        if (name == "--version") { printf("pc98 %s\n", PC98_VERSION); exit(0); }
        // Puts the option's value in val, from after the '=' or else from the next argument, which
        // it consumes by moving i on. That argument is taken even when it looks like an option:
        // "--script --scale" names a file called --scale. An empty value after '=' passes here and
        // is left to the option's own checks.
        auto need = [&]() -> bool {
            if (has_val) return true;
            if (i + 1 >= argc) return bad("%s needs a value", name.c_str());
            val = argv[++i];
            return true;
        };
        if (name == "--display") {
            if (!need()) return false;
            if (val == "window") o.display = Display::Window;
            else if (val == "tty") o.display = Display::Tty;
            else if (val == "none") o.display = Display::None;
            else return bad("--display window|tty|none, not '%s'", val.c_str());
        } else if (name == "--drive") {
            if (!need()) return false;
            // Three characters are the least that can name a directory: "C=" is refused, "C=." is
            // accepted.
            if (val.size() < 3 || val[1] != '=' || !isalpha((unsigned char)val[0]))
                return bad("--drive needs X=DIR, not '%s'", val.c_str());
            char letter = (char)toupper((unsigned char)val[0]);
            if (letter == 'Z') return bad("drive Z: is the program directory and cannot be mapped");
            o.drives.push_back({letter, val.substr(2)});
        } else if (name == "--env") {
            if (!need()) return false;
            // The name must not be empty, but the value may be: "NAME=" passes. The pair is
            // converted as a whole, so the name goes into Shift-JIS too.
            size_t e = val.find('=');
            if (e == std::string::npos || e == 0) return bad("--env needs NAME=VALUE, not '%s'", val.c_str());
            std::string dos;
            if (!to_dos_text(val, dos)) return bad("--env %s: a character that DOS (Shift-JIS) cannot hold", val.c_str());
            o.env.push_back(dos);
        } else if (name == "--clock") {
            if (!need()) return false;
            // Noted separately because clock_mode starts as CLOCK_REAL, so its value alone cannot
            // tell an explicit "real" from no --clock at all.
            o.clock_given = true;
            if (val == "real") o.clock_mode = CLOCK_REAL;
            else if (val == "sim") o.clock_mode = CLOCK_SIM;
            else if (val.rfind("sim=", 0) == 0) {
                o.clock_mode = CLOCK_SIM;
                o.clock_at_given = true;
                if (!parse_datetime(val.c_str() + 4, &o.clock_at_us))
                    return bad("--clock sim=YYYY-MM-DDTHH:MM:SS, not '%s'", val.c_str() + 4);
            } else return bad("--clock real|sim[=YYYY-MM-DDTHH:MM:SS], not '%s'", val.c_str());
        } else if (name == "--machine") {
            // Whichever of the two fails has already printed its message.
            if (!need() || !machine_key(val, o.cfg)) return false;
        } else if (name == "--script") {
            if (!need()) return false;
            o.script = val;
        } else if (name == "--timeout") {
            if (!need()) return false;
            char* end;
            double t = strtod(val.c_str(), &end);
            // !(t > 0) also refuses NaN, which t <= 0 would let through, as well as the 0 that an
            // empty value gives. The upper limit shuts out infinity. Fractions such as 0.5 are
            // accepted.
            if (*end || !(t > 0) || t > 1e6) return bad("--timeout needs a number of seconds, not '%s'", val.c_str());
            o.timeout_s = t;
            o.timeout_given = true;
        } else if (name == "--scale") {
            if (!need()) return false;
            unsigned long n;
            // parse_uint checks only the upper limit, so 0 has to be refused here.
            if (!parse_uint(val.c_str(), 8, &n) || n < 1) return bad("--scale needs 1-8, not '%s'", val.c_str());
            o.scale = (int)n;
        } else if (name == "--frames") {
            if (!need()) return false;
            if (val == "auto") o.frames = -1;
            else if (val == "box") o.frames = 0;
            else if (val == "ascii") o.frames = 1;
            else return bad("--frames auto|box|ascii, not '%s'", val.c_str());
        } else if (name == "--blocks") {
            if (!need()) return false;
            // The position in this list is the number stored in o.blocks ("sextant" gives 3), so
            // the order must match the numbering given in Options. -2 marks a word not recognised,
            // because -1 already means auto.
            static const char* kinds[] = {"none", "half", "quadrant", "sextant", "image"};
            o.blocks = -2;
            if (val == "auto") o.blocks = -1;
            for (int k = 0; k < 5; k++)
                if (val == kinds[k]) o.blocks = k;
            if (o.blocks == -2) return bad("--blocks auto|none|half|quadrant|sextant|image, not '%s'", val.c_str());
        } else {
            return bad("unknown option '%s'", a.c_str());
        }
    }
    if (i < argc) {
        if (o.demo) return bad("pc98 demo takes no command line");
        if (o.menu) return bad("pc98 menu takes no command line");
        o.has_line = true;
        // Joins the words with single spaces. Quotes were already removed by the user's shell: dir
        // "a b" arrives here as dir a b.
        for (int j = i; j < argc; j++) {
            if (j > i) o.line += ' ';
            o.line += argv[j];
        }
        std::string dos;
        if (!to_dos_text(o.line, dos)) return bad("the command line has a character that DOS (Shift-JIS) cannot hold");
        o.line = dos;
        // Measured after the conversion, because the limit counts DOS bytes: 50 kanji are 150
        // bytes in UTF-8 but 100 in Shift-JIS, and pass.
        if (o.line.size() > 126) return bad("the command line is longer than DOS allows (126 bytes)");
    }
    if (!o.script.empty()) {
        // Turns the default into none first, so that the next test refuses only a front end the
        // user asked for by name.
        if (o.display == Display::Auto) o.display = Display::None;
        if (o.display != Display::None) return bad("--script runs with --display none");
    }
    return true;
}

}  // namespace pc98
