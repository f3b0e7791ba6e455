// The virtual DOS for the rest of the platform (the command interpreter, the
// launcher, the kit, test support). The system's programs never include this:
// they reach DOS through int86 (INT 21h and friends) and the run-time.
//
// DOS state that belongs to the session (current drive, each drive's current
// directory, the drive map, the console) lives in the machine file
// (`Machine::dos`); what belongs to one program (its PSP, environment block,
// memory control blocks, file handles, DTA) lives in its own process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc98 {

// ---- DOS error codes (AX after a call that sets carry) ---------------------
enum DosError : uint16_t {
    DOSERR_FUNCTION = 1,
    DOSERR_FILE_NOT_FOUND = 2,
    DOSERR_PATH_NOT_FOUND = 3,
    DOSERR_TOO_MANY_FILES = 4,
    DOSERR_ACCESS_DENIED = 5,
    DOSERR_INVALID_HANDLE = 6,
    DOSERR_ARENA_TRASHED = 7,
    DOSERR_NO_MEMORY = 8,
    DOSERR_INVALID_BLOCK = 9,
    DOSERR_INVALID_DATA = 13,
    DOSERR_INVALID_DRIVE = 15,
    DOSERR_CURRENT_DIR = 16,
    DOSERR_NOT_SAME_DEVICE = 17,
    DOSERR_NO_MORE_FILES = 18,
    DOSERR_FILE_EXISTS = 80,
};

// ---- drive map ------------------------------------------------------------------
// Drive numbers: 0 = A, 1 = B, 2 = C, ... 25 = Z.
// Maps a drive letter to a host directory (made absolute and canonical).
// False when the directory does not exist or the drive number is out of range.
bool dos_map_drive(int drive, const char* host_dir, bool readonly);
void dos_unmap_drive(int drive);
bool dos_drive_mapped(int drive);
// Host directory of a drive's root ("" when not mapped).
const char* dos_drive_root(int drive);

// ---- current drive and directory (the session's) ----------------------------
int dos_current_drive();
bool dos_set_current_drive(int drive);      // false: drive not mapped
// Current directory of a drive without the drive and the leading backslash,
// upper case as DOS keeps it ("" for the root). drive -1 = current drive.
std::string dos_current_dir(int drive = -1);
// The current directory as DOS shows it: "C:\MENU" or "C:\".
std::string dos_cwd_string(int drive = -1);
// Changes the current directory of the path's drive (INT 21h AH=3Bh rules).
// Returns 0 or a DosError.
uint16_t dos_chdir(const char* dos_path);

// ---- the console ------------------------------------------------------------------
// The DOS console's cursor (row and column from 0), and placing it (for a
// program that drew on the text screen itself).
void dos_console_cursor(int& row, int& col);
void dos_console_place(int row, int col);

// ---- path resolution ----------------------------------------------------------------
// What says that two names lead to the same host file, readable alike: its
// device and inode, mode and owner.
struct HostId {
    uint64_t dev = 0, ino = 0;
    uint32_t mode = 0, uid = 0, gid = 0;
    bool operator==(const HostId& o) const {
        return dev == o.dev && ino == o.ino && mode == o.mode && uid == o.uid && gid == o.gid;
    }
};

// A DOS path resolved against the session's current drive and directory.
// Forward slashes count as backslashes (as the DOS kernel takes them), "."
// and ".." are applied lexically and ".." stops at the root, each component
// is cut to 8.3 and looked up case-insensitively among the host names of its
// directory (host names that are no 8.3 names are not seen). The host path
// is always inside the drive's root; only a symbolic link that the user put
// into the drive (such as a menu directory's PELMO.EXE) leads elsewhere.
struct DosPath {
    int drive = -1;
    std::string dos;        // canonical DOS path, upper case: "C:\MENU\PELMO.CFG"
    std::string host;       // host path; for a missing last component, the name in upper case
    bool exists = false;    // the last component exists on the host
    bool is_dir = false;
    bool regular = false;   // the last component is a regular file (links followed)
    HostId id;              // and its identity, when exists (links followed)
    bool device = false;    // a DOS device name (NUL, CON, PRN, AUX, LPT1-3, COM1-4, CLOCK$)
    std::string device_name;// its name in upper case when device
    bool wild = false;      // the last component has * or ? (a search pattern; exists = false)
};
// Returns 0 or a DosError: DOSERR_INVALID_DRIVE (drive not mapped),
// DOSERR_PATH_NOT_FOUND (a directory on the way is missing, or a name has
// characters DOS does not allow; wildcards only in the last component). A
// missing last component is no error (exists = false): the caller decides
// (open fails, create creates); the file calls refuse wildcards.
uint16_t dos_resolve(const char* dos_path, DosPath& out);
// Shorthand: the host path of an existing file or directory, "" when it does
// not resolve or does not exist.
std::string dos_host_path(const char* dos_path);
// Index of the last "\\" or "/" of a DOS path that separates components (the
// second byte of a Shift-JIS character is none), npos when there is none.
size_t dos_last_sep(const std::string& dos_path);

// ---- directory search -----------------------------------------------------------
// Attribute bits as DOS reports them.
enum DosAttr : uint8_t {
    DOSATTR_READONLY = 0x01, DOSATTR_HIDDEN = 0x02, DOSATTR_SYSTEM = 0x04,
    DOSATTR_VOLUME = 0x08, DOSATTR_DIR = 0x10, DOSATTR_ARCHIVE = 0x20,
};
struct DosFindEntry {
    char name[13];          // 8.3 name as DOS returns it ("PELMO.EXE")
    uint8_t attr;
    uint16_t time, date;    // DOS packed file time and date
    uint32_t size;
};
// All entries of the directory part of pattern (wildcards * and ? in the last
// component) that find-first/next would return for attr, in find order.
// Only 8.3 names are seen. Returns 0 or a DosError (DOSERR_NO_MORE_FILES when
// nothing matches).
uint16_t dos_find(const char* pattern, uint8_t attr, std::vector<DosFindEntry>& out);

// ---- the running program ----------------------------------------------------------
// How a program was started: what the program entry hands to dos_process_start.
struct DosStart {
    std::string dos_path;                 // "C:\MENU\PELMO.EXE" (canonical DOS path)
    std::vector<std::string> env;         // "NAME=VALUE" strings, in order
    std::string tail;                     // command tail without the leading blank
    // DOS handles 0-19 inherited from the parent: "" none, "CON", "NUL", or
    // "F<fd>" for an inherited host file descriptor. Empty vector: 0-4 = CON.
    std::vector<std::string> handles;
};

// Builds the program's DOS: memory control block chain, environment block,
// PSP (with the command tail and the handle table) and list of lists in this
// process's conventional memory; the DTA at PSP:80h. Call after attaching to
// (or creating) the machine. Returns the PSP segment.
uint16_t dos_process_start(const DosStart& start);
// Gives back the program's DOS resources: flushes and closes its file handles,
// frees its memory blocks. Idempotent.
void dos_process_end();
// The running program's PSP segment, environment segment and DOS path.
uint16_t dos_psp();
uint16_t dos_env_segment();
// The running program's environment as "NAME=VALUE" strings (read from its
// environment block, so changes made there are seen).
std::vector<std::string> dos_environment();
// Value of NAME in the running program's environment (exact name match, as
// COMMAND looks it up), "" when absent.
std::string dos_getenv(const char* name);
// Full command tail (PSP:80h holds at most 126 bytes of it).
const std::string& dos_command_tail();

// Memory control blocks: one entry per block of the chain, in chain order.
struct DosMcb { uint16_t seg; char sig; uint16_t owner; uint16_t size; };
std::vector<DosMcb> dos_mcb_chain();
// First MCB segment (the word before the list of lists).
uint16_t dos_first_mcb();

// ---- starting another DOS program ------------------------------------------------
// Program-start protocol. A DOS program is a host executable whose entry
// (runtime/program_entry.cpp) reads, from its host environment:
//   PC98_MACHINE   the machine file of the session (required)
//   PC98_DOS_PATH  the program's DOS path, e.g. C:\MENU\PELMO.EXE
//   PC98_DOS_ENV   the DOS environment, entries separated by '\n'
//   PC98_DOS_TAIL  the command tail exactly as DOS passes it (optional;
//                  without it the tail is argv[1..] joined by blanks)
//   PC98_DOS_HANDLES  the inherited handles 0-19, comma-separated, each ""
//                  (closed), a device ("CON", "NUL", "PRN" the printer,
//                  "AUX" a device with nothing attached) or "F<fd>[@<drive>]"
//                  (an inherited host file descriptor, on that drive); a
//                  printer is the child's own, printed when it closes it;
//                  missing: 0-2 are the console, 3 AUX (nothing attached),
//                  4 PRN (the printer)
//   PC98_DOS_WATCH  "<fd>:<parent's pid>": the parent's directory watch
//                  (an inotify instance), which the child uses for its
//                  name lookups while the parent waits (optional)
// and takes the DOS arguments from argv[1..] (the tail split at blanks and
// tabs, "..." grouping as the DOS compiler's start-up does).
//
// PC98_MACHINE is passed on from this process's own host environment: the
// launcher sets it (setenv) before it starts the first program.
//
// dos_exec does all of this for a child: it builds the variables from the
// given environment, the running program's current handle table (so a
// handle redirected with INT 21h AH=46h reaches the child as its handle),
// the DOS path and the tail, starts host_exe, waits for it and returns its
// exit code (0-255), or -1 when it could not be started. While the child
// runs, Machine::session.running_pid holds its pid; session.program_starts
// is counted up and session.last_exit set. A child that a signal ended
// (killed, crashed) returns 255; *ended_by_signal then holds the signal,
// else 0.
int dos_exec(const std::string& host_exe, const std::string& dos_path,
             const std::string& tail, const std::vector<std::string>& env, int* ended_by_signal = nullptr);
// The same variables as "NAME=VALUE" host environment entries (for callers
// that start the child themselves; PC98_DOS_WATCH is dos_exec's alone);
// fds_to_keep receives the host file
// descriptors the child must inherit (they are made inheritable).
std::vector<std::string> dos_child_environ(const std::string& dos_path, const std::string& tail,
                                           const std::vector<std::string>& env,
                                           std::vector<int>& fds_to_keep);
// Splits a command tail into arguments the way the run-time's start-up does.
std::vector<std::string> dos_split_tail(const std::string& tail);

// ---- file handles for platform code (same table as INT 21h) ---------------------
// Thin wrappers over INT 21h handle calls for the platform's own programs.
// Results: handle >= 0 or -DosError.
int dos_open(const char* dos_path, int mode);          // mode 0 read, 1 write, 2 both
// Says that dos_path (from a drive's root) will be opened to read again and
// again, as a batch file is for every line: after a few such opens the DOS
// watches the names on its way, so that while none of them changes the next
// open needs no lookup. A watch costs a program that ends a few milliseconds
// (the kernel retires it), so only a caller that reopens for long asks.
void dos_reopen_hint(const char* dos_path);
int dos_create(const char* dos_path, uint8_t attr = 0);
int dos_close(int h);
long dos_read(int h, void* buf, size_t n);
long dos_write(int h, const void* buf, size_t n);
// A host descriptor on a DOS file, for a host program's redirection, opened
// by the same rules as the handle calls (writes stay inside their drive and
// off read-only drives). how: 0 read, 1 create or truncate, 2 append (made
// when missing). A device read gives /dev/null, as do writes to NUL and the
// devices with nothing attached; CON and the printer are no host file for a
// write: refused. -1 and err when refused.
int dos_host_fd(const char* dos_path, int how, uint16_t& err);
// The host file that a DOS write to dos_path would change, for a host
// program that edits it in the DOS's stead: the entry inside its drive with
// every link on the way resolved (a missing file: where it would be made).
// "" and err when the DOS would refuse the write: the path leads out of its
// drive through a link, lies on a read-only drive, or names a device, a
// directory, a read-only file or one with another hard link. Nothing is
// changed either way.
std::string dos_write_host_path(const char* dos_path, uint16_t& err);
// Duplicate handle src onto dst (AH=46h) / get a new copy (AH=45h).
int dos_dup2(int src, int dst);
int dos_dup(int src);

// ---- the printer ------------------------------------------------------------------------
// Prints DOS text as the printer device PRN does: a Ctrl-Z ends it, CR LF
// becomes LF, Shift-JIS becomes UTF-8; it goes to the host's lp (on the
// host PATH) when there is one, else it is appended to the session's print
// file. lp_said receives what lp wrote.
enum PrintResult { PRINT_OK, PRINT_LP_FAILED, PRINT_NO_PRINTER, PRINT_FILE_FAILED };
PrintResult dos_print(const std::string& dos_text, std::string* lp_said = nullptr);

// ---- console ------------------------------------------------------------------------
// Writes bytes to the console device (what INT 21h does for handle 1 when it
// is the console): VRAM at the DOS cursor, escape sequences, scrolling.
void con_write(const char* s, size_t n);
void con_puts(const char* s);
// Redraws the function-key row (when shown) with the current labels.
void con_fkey_draw();
// Console input (INT 21h AH=07h semantics): waits for the next byte from the
// keyboard, cursor keys translated through the INT DCh key definitions.
uint8_t con_getch();
// Non-blocking: true and the byte when one is waiting.
bool con_poll(uint8_t& c);

// ---- graphics BIOS (the calls DASUK makes) -----------------------------------------
// ROM variant: bit 7 of 0000:053Ch set. The ROM's entry table at F990:0006h
// holds 16 far pointers (offset, segment) to the calls behind vectors
// A0h-AFh; F990:0046h holds the offset (in segment F990h) of the routine for
// vector CEh. Parameters: DS:BX points at the parameter block in the
// caller's work area. Every call returns AH = 0 (done) or AH = 5 (bad
// parameter) and leaves the other registers.
//   A0h init        -: 640 x 400, pages 0, 8-colour mode, colours 7 on 0
//   A1h screen      byte mode (3 = 640 x 400, 0-2 = 640 x 200), byte switch
//                   (ignored), byte draw page (0/1), byte shown (bit 0 page 0,
//                   bit 1 page 1, 0 = graphics display off)
//   A3h colour      byte -, byte border (ignored), byte background, byte
//                   foreground, byte palette mode (0 8 colours, 2 16 colours;
//                   16 only on 16-colour hardware)
//   A4h palette     byte entry 0-15, word colour 0GRBh (4 bits each)
//   A6h point set   word x, word y, byte colour
//   AFh point read  word x, word y -> AL = colour of the pixel on the draw page
//                   (FFh outside the screen)
// INT 1Dh variant (bit 7 of 0000:053Ch clear): AH = function, DS:BX as above.
//   AH=00h init, 01h screen (byte mode: 0 = 640 x 400, 1 = 640 x 200; then as
//   A1h), 03h colour (byte background, byte foreground), 04h palette (as A4h),
//   13h close (ends the graphics BIOS's use; the screen stays as it is).

// ---- session disk limits (test support) ----------------------------------------
// Bytes that writes to files of the drive may still add (-1: no limit). A
// write past it writes what fits and reports the shorter count, as DOS does
// on a full disk.
void dos_set_disk_free(int drive, int64_t bytes);
// A file that a rename moved keeps its old host name until the program's
// next DOS call by name (so that a commit's second rename replaces it in one
// step). Code that looks at the host files directly calls this first: the
// host then shows what DOS shows.
void dos_settle();

}  // namespace pc98
