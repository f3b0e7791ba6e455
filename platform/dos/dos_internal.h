// What the DOS module's sources share among themselves.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "dos/dos.h"
#include "machine/machine.h"

namespace pc98 {

// ---- conventional memory layout of a program ---------------------------------
constexpr uint16_t DOS_DATA_SEG = 0x0080;   // DOS's own data: the list of lists
constexpr uint16_t LOL_OFF = 0x0026;        // list of lists (first MCB word at LOL_OFF - 2)
constexpr uint16_t FIRST_MCB = 0x0100;      // the system block
constexpr uint16_t SYSTEM_PARAS = 0x003F;   // DOS buffers and tables
constexpr uint16_t MEM_TOP = 0xA000;        // first segment past conventional memory
constexpr uint16_t OWNER_SYSTEM = 0x0008;
constexpr uint16_t CODE_PARAS = 0x0800;     // the program's code (32 KB) after its PSP
constexpr uint16_t DATA_PARAS = 0x1000;     // its data segment (64 KB)

// ---- DOS console work bytes in segment 0060h ---------------------------------------
constexpr uint16_t CON_SEG = 0x0060;
constexpr uint16_t CON_ROW = 0x0110;        // cursor row (0-based)
constexpr uint16_t CON_FKEY = 0x0111;       // function-key row shown
constexpr uint16_t CON_BOTTOM = 0x0112;     // last row of the scrolling area
constexpr uint16_t CON_LINES25 = 0x0113;    // 1 = 25-line mode, 0 = 20-line mode
constexpr uint16_t CON_CURSOR_ON = 0x011B;  // cursor shown
constexpr uint16_t CON_COL = 0x011C;        // cursor column (0-based)
constexpr uint16_t CON_ATTR = 0x011D;       // attribute of written characters

// ---- open files ----------------------------------------------------------------------
// FK_PRN is the printer (PRN, LPT1): what is written is printed when the
// file closes. FK_AUX is a device with nothing attached (AUX, COM1-COM4,
// LPT2, LPT3, CLOCK$): writes go nowhere, reads find the end at once.
enum FileKind : uint8_t { FK_FILE, FK_CON, FK_NUL, FK_PRN, FK_AUX };
// One open file (DOS's system file table entry); handles share it after a dup.
struct OpenFile {
    FileKind kind = FK_FILE;
    int fd = -1;
    int drive = -1;
    uint8_t access = 2;        // 0 read, 1 write, 2 both
    bool written = false;      // stamp the DOS time at close
    uint8_t set_readonly = 0;  // created with the read-only attribute
    // Inside a writable drive: its time may be set. For a file opened to read
    // that is known only when a program first asks to set its time.
    bool modifiable = false;
    bool modifiable_known = true;
    // A regular file whose host offset may lag: a seek from the start is kept
    // here (-1 none) and the reads after it take their bytes at it, so that a
    // seek and a read cost the host one call. Anything else that depends on
    // the host offset settles it first (host_offset_settle).
    bool regular = false;
    int64_t pos = -1;
    // A file opened to read: its identity, once known (see kept_take), and
    // the resolution of the DOS path it was opened by (when that names its
    // drive and starts at the root).
    HostId id;
    bool id_known = false;
    std::string opened_as;
    DosPath path;
    std::string host;          // host path
    std::string spool;         // FK_PRN: the text to print
    ~OpenFile();
};
using FilePtr = std::shared_ptr<OpenFile>;
constexpr int MAX_HANDLES = 20;
FilePtr& handle_slot(int h);   // h in 0..MAX_HANDLES-1
HostId host_id(const struct stat& st);
// Whether the names on the way from a drive's root to a host file have
// stayed as they were since start (namewatch.cpp): no entry made, removed or
// renamed in any directory on the way, none of them moved, the file's mode,
// owner and links the same. False as soon as anything changed, or when the
// host gives no way to watch.
class NameWatch {
public:
    NameWatch() = default;
    NameWatch(const NameWatch&) = delete;
    NameWatch& operator=(const NameWatch&) = delete;
    ~NameWatch();
    bool start(const std::string& root, const std::string& file);  // file: a path below root
    bool unchanged();
    void end();

private:
    void drain();
    int fd_ = -1;
    bool live_ = false;
    std::vector<int> wds_;
};
// The host descriptor of the file closed last that was opened to read, when
// p (just resolved) leads to that same file: -1 when it does not.
int kept_take(const DosPath& p);
// Moves the host offset of f to where DOS has it (a kept seek); false when
// the host refuses.
bool host_offset_settle(OpenFile& f);
// A device file by its DOS name ("CON", "PRN", "COM1", ...), and back: the
// name a child is handed it by ("CON", "NUL", "PRN" or "AUX").
FilePtr device_file(const std::string& name);
const char* device_kind_name(FileKind k);
// Prints the spooled text of a printer file (printer.cpp).
void printer_close(OpenFile& f);
void handles_reset();          // all closed
void handles_default();        // 0-2 the console, 3 AUX (nothing attached), 4 PRN (the printer)
bool fcntl_ok(int fd);         // fd is an open host descriptor

// INT 21h handle calls on plain buffers (used by INT 21h itself and the run-time).
uint16_t file_open(const char* dos_path, uint8_t mode, int& handle);
uint16_t file_create(const char* dos_path, uint8_t attr, bool must_be_new, int& handle);
uint16_t file_close(int h);
uint16_t file_read(int h, void* buf, uint32_t n, uint32_t& got);
uint16_t file_write(int h, const void* buf, uint32_t n, uint32_t& done);

// ---- writes kept inside their drive (confine.cpp) -------------------------------------
// The host entry a writing call acts on: the directory that holds it, open and
// known to lie inside the drive's root with every link on the way resolved,
// and the entry's name in that directory.
struct WriteTarget {
    int dir = -1;
    std::string name;
    std::string real;  // the entry's host path, no link in it
    bool exists = false;  // the entry was there at the walk; st is then its lstat
    struct stat st = {};
    WriteTarget() = default;
    WriteTarget(const WriteTarget&) = delete;
    WriteTarget& operator=(const WriteTarget&) = delete;
    ~WriteTarget();
};
// 0, or DOSERR_ACCESS_DENIED when the drive is read-only or the entry lies
// (through links) outside the drive's root or on a read-only drive.
// follow_last: a link as the last component is followed (writing a file,
// its attributes); otherwise the entry is the link itself (delete, rename).
uint16_t write_target(const DosPath& p, bool follow_last, WriteTarget& t);
// Opens p's file for writing (flags O_WRONLY or O_RDWR), only a regular
// file with no other hard link: an existing one as it is, or cut to nothing
// once it is known to be safe (made when missing), or a new one.
enum WriteHow { WRITE_EXISTING, WRITE_TRUNCATE, WRITE_NEW };
uint16_t write_open(const DosPath& p, int flags, WriteHow how, int& fd);
// The file open on fd is p's own, inside a writable drive, with no other hard link.
bool may_modify(const DosPath& p, int fd);
bool sole_regular_file(int fd);

// ---- renames that keep the file (replace.cpp) -------------------------------------------
// The held name: a file renamed away that the host still has under its old
// name until the next DOS call by name (which calls held_settle first, or
// takes it to rename another file over it).
void held_settle();
std::string held_take(std::string* new_path = nullptr);  // and the new name it has
void held_keep(const std::string& host_path, const std::string& new_path);  // a file just linked to its new name
// A rename into the held name failed: the rename that freed it is undone
// (the new name, a link to the same file, is removed), so the file keeps
// its name, alone, as before the two.
void held_undo(const std::string& held, const std::string& new_path);
// Renames from to to on the host; replaces `held` in one step when to is it.
// 0 or an errno.
int host_rename(const std::string& from, const std::string& to, const std::string& held);

// ---- console -----------------------------------------------------------------------------
void con_reset(Machine& m);
// The console's echo on the host's standard output (headless, no script).
bool echo_on();
void echo_byte(uint8_t b);
void echo_flush();
void echo_return();   // the RETURN that ended a line typed at the console
uint8_t con_rows();
// Standard input/output as DOS functions 01h-0Ch use them (handle 0 / 1, so
// that redirection applies).
void stdout_write(const char* s, size_t n);
bool stdin_ready();
uint8_t stdin_getch(bool& eof);
void con_flush_input();
void line_input(uint16_t seg, uint16_t off);     // INT 21h AH=0Ah
uint32_t con_read_cooked(void* buf, uint32_t n); // handle reads from CON
void int_29h(Regs& r);
void int_dch(Regs& r);

// ---- memory and the program ------------------------------------------------------------
uint16_t mcb_alloc(uint16_t paras, uint16_t owner, uint16_t& seg_or_largest);
uint16_t mcb_free(uint16_t seg);
uint16_t mcb_resize(uint16_t seg, uint16_t paras, uint16_t& largest);
void mcb_free_owned(uint16_t owner);
extern uint8_t g_alloc_strategy;
uint16_t dta_seg();
uint16_t dta_off();
void dta_set(uint16_t seg, uint16_t off);
// Called by the run-time's exit and by INT 21h AH=4Ch/00h.
[[noreturn]] void dos_terminate(int code);

// ---- INT 21h and friends ----------------------------------------------------------------
void int_21h(Regs& r);
void dos_int_routines();
uint8_t host_attr(const struct stat& st);

// ---- time ---------------------------------------------------------------------------------
struct DosTime { int year, month, day, weekday, hour, minute, second, hundredths; };
DosTime dos_time_from_us(int64_t us);
int64_t dos_us_from(int year, int month, int day, int hour, int minute, int second, int hundredths);
bool dos_date_valid(int year, int month, int day);
// Host file time (seconds since the epoch, UTC) to DOS packed time/date and back.
void dos_pack_time(int64_t host_sec, uint16_t& time, uint16_t& date);
int64_t dos_unpack_time(uint16_t time, uint16_t date);
// The machine's clock as a host time (seconds, UTC) for file stamps.
int64_t dos_now_host_sec();

// ---- names --------------------------------------------------------------------------------
bool sjis_lead_byte(uint8_t b);                    // 81h-9Fh, E0h-FCh
bool sjis_trail_byte(uint8_t b);                   // 40h-7Eh, 80h-FCh
std::string dos_upper(const std::string& s);       // ASCII letters only, Shift-JIS aware
bool dos_83_name(const std::string& name);         // a valid 8.3 name
std::string dos_cut_83(const std::string& comp);   // cut to 8.3 as DOS does
// The upper-case DOS name under which DOS sees host entry `host`; false when
// DOS does not see it (not an 8.3 name, or no Shift-JIS form of its UTF-8).
bool dos_name_of_host(const std::string& host, std::string& dos_name);
// The host spelling of a new entry named dos_name: its UTF-8 form.
std::string host_name_of_dos(const std::string& dos_name);

}  // namespace pc98
