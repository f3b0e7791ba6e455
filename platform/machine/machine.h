// The virtual PC-9801's state and the services the platform's modules use to
// build the machine on. Not included by the system's code.
//
// One session's shared state lives in one fixed-layout struct, `Machine`,
// mapped from the machine file by every process of the session (or created in
// process for unit tests). Each process adds its own conventional memory and
// vector table (`Process`).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

#include "platform/hw.h"

namespace pc98 {

constexpr uint32_t MACHINE_MAGIC = 0x4d383950;  // "P98M"
constexpr uint32_t MACHINE_VERSION = 3;

// ---- address map -----------------------------------------------------------
constexpr uint32_t LIN_SHARED_LOW = 0x00400;   // BIOS and DOS work areas (shared)
constexpr uint32_t LIN_SHARED_LOW_END = 0x00800;
constexpr uint32_t LIN_CONV_END = 0xA0000;     // conventional memory (private)
constexpr uint32_t LIN_TEXT = 0xA0000;         // A000h characters, A200h attributes
constexpr uint32_t LIN_TEXT_END = 0xA4000;
constexpr uint32_t LIN_CGWIN = 0xA4000;        // character generator window
constexpr uint32_t LIN_CGWIN_END = 0xA5000;
constexpr uint32_t LIN_PLANE_B = 0xA8000;      // blue
constexpr uint32_t LIN_PLANE_R = 0xB0000;      // red
constexpr uint32_t LIN_PLANE_G = 0xB8000;      // green
constexpr uint32_t LIN_PLANE_I = 0xE0000;      // intensity
constexpr uint32_t PLANE_SIZE = 0x8000;
constexpr uint32_t LIN_ROM = 0xF0000;          // ROM area (shared, read-only to programs)
constexpr uint16_t ROM_SEG = 0xFD00;           // vectors into ROM name platform routines
constexpr uint16_t HANDLER_SEG = 0xFE00;       // a program's own handlers (per process)

// Plane index used in `Video::planes`: 0 blue, 1 red, 2 green, 3 intensity.
enum Plane { PLANE_BLUE = 0, PLANE_RED = 1, PLANE_GREEN = 2, PLANE_INTENSITY = 3 };

// ---- configuration ----------------------------------------------------------
struct Config {
    uint8_t cpu = 0x48;            // 86h, 18h, 28h, 30h, 33h, 38h, 48h
    uint16_t dos_version = 0x104;  // INT DCh CL=12h
    uint8_t sasi_units = 0x01;     // bits 0-3: SASI/IDE units 80h-83h installed
    uint8_t scsi_units = 0x00;     // bits 0-6: SCSI IDs present
    uint8_t retract_fail = 0;      // head retraction reports an error
    uint32_t cdrom_drives = 0;     // bit d: drive d is a CD-ROM drive
    uint8_t lines30 = 0;           // 0 none, 1 first-kind driver, 2 second-kind driver
    uint8_t colors16 = 1;          // 16-colour hardware
    uint8_t charger = 1;           // graphic charger present
    uint8_t gbios = 0;             // 0 ROM variant, 1 INT 1Dh variant
    uint8_t host_shell = 1;        // COMMAND may run unknown commands in the host shell
    char font_path[512] = {};      // font ROM image
};

// ---- clock -------------------------------------------------------------------
enum ClockMode : uint8_t { CLOCK_REAL = 0, CLOCK_SIM = 1 };
struct Clock {
    ClockMode mode = CLOCK_REAL;
    int64_t offset_us = 0;         // real: machine time = host time + offset
    int64_t sim_us = 0;            // simulated: machine time (µs since the epoch, local)
    // Simulated: a driver (the script engine) may hold time at a limit;
    // waits that would pass it block until it is raised (input_notify wakes
    // them). 0 = no limit.
    int64_t sim_limit_us = 0;
};

// ---- video devices ---------------------------------------------------------------
struct Gdc {                       // graphics GDC (ports A0h/A2h)
    uint8_t cmd = 0;
    uint8_t params[16] = {};
    uint8_t nparams = 0;
    uint8_t drawing_mode = 0x20;   // 20h replace, 22h clear, 23h set
    uint32_t ead = 0;              // cursor word address (with plane bits)
    uint8_t dad = 0;               // dot address 0-15
    uint8_t vec[11] = {};          // figure parameters (direction, DC, D, D2, D1)
    uint16_t pattern = 0xFFFF;
    int64_t busy_until_us = 0;     // drawing bit
    uint8_t busy_reads = 0;        // status reads left that show the drawing bit
};

struct TextGdc {                   // text GDC (ports 60h/62h), cursor form only
    uint8_t cmd = 0;
    uint8_t params[4] = {};
    uint8_t nparams = 0;
    uint8_t cursor_top = 0, cursor_bottom = 15, cursor_blink = 1;
    uint8_t lines_per_row = 16;
};

struct GlyphCell {
    uint8_t j1 = 0, j2 = 0;                      // JIS code; j1 = 0: none
    uint8_t colour = 0;                          // graphic colour it was drawn in
    uint8_t xb = 0;                              // byte column of its first pixel row
    int16_t y = 0;                               // its first pixel row
};

// A remembered glyph that other writes covered (a window over a title),
// with a hash of the bytes under it as they were: when the same bytes come
// back (the window restores what it covered) the glyph shows again.
struct GlyphGhost {
    GlyphCell cell;
    uint64_t hash = 0;
};

struct Video {
    uint8_t text[LIN_TEXT_END - LIN_TEXT];      // A000h chars (0-1FFFh), A200h attrs
    uint8_t cgwin[LIN_CGWIN_END - LIN_CGWIN];
    uint8_t planes[2][4][PLANE_SIZE];           // [page][plane]
    uint8_t palette[16][3] = {};                // analog: r, g, b 0-15
    uint8_t digital[4] = {0x37, 0x15, 0x26, 0x04}; // 8-colour palette ports A8h AAh ACh AEh
    int64_t blink_origin_us = 0;                 // machine time of power-on: the blink counts from it
    uint8_t palette_index = 0;
    uint8_t mode16 = 0;                          // 16-colour (analog) mode, port 6Ah
    uint8_t page_show = 0, page_draw = 0;        // ports A4h, A6h
    uint8_t graphics_on = 0, text_on = 1;
    uint8_t gmode_lines = 0xC0;                  // INT 18h AH=42h CH
    uint8_t charger_mode = 0;                    // port 7Ch
    uint8_t charger_tile[4] = {};                // port 7Eh
    uint8_t charger_tile_index = 0;
    Gdc gdc;
    TextGdc tgdc;
    uint8_t crt_mode = 0;                        // INT 18h AH=0Ah mode byte
    uint16_t cursor_offset = 0;                  // INT 18h AH=13h
    uint8_t cursor_shown = 0;
    uint8_t rows = 25;                           // rows shown (20, 25, 30)
    uint8_t lines30_extended = 0;                // second-kind driver in its 30-line mode
    uint8_t lines30_rows = 25;
    uint8_t lines30_saved = 0;                   // driver state saved (FF01h / 180Ah)
    uint8_t lines30_saved_mode = 0, lines30_saved_ext = 0, lines30_saved_rows = 25;
    uint8_t cg_code_access = 1;                  // port 68h: 0Ah code access, 0Bh dot access
    uint8_t cg_j2 = 0, cg_j1 = 0, cg_line = 0;   // ports A1h, A3h, A5h
    uint32_t frame = 0;                          // bumped by every change the display should see
    // Characters drawn on the planes from the font (titles), remembered per
    // text cell of each page so that a front end without pixels (the
    // terminal) can show them as characters. See glyphs.cpp.
    GlyphCell glyphs[2][30][80];
    uint8_t glyph_cover[2][PLANE_SIZE];          // bytes under a remembered glyph (count)
    uint16_t glyph_count[2] = {};                // glyphs remembered on each page
    GlyphGhost glyph_ghosts[2][30][80];          // glyphs covered since (see glyphs.cpp)
    uint8_t glyph_pending = 0;                   // a glyph read from the CG is being written
    uint8_t glyph_j1 = 0, glyph_j2 = 0;
};

// ---- input --------------------------------------------------------------------
struct Mouse {
    int16_t x = 320, y = 200;      // device position in pixels (the front end sets it)
    uint8_t buttons = 0;           // bit 0 left, bit 1 right
};

// The kit's pointer, drawn by the renderer.
struct Pointer {
    uint8_t active = 0;
    int16_t show = -1;             // drawn while >= 0
    int16_t x = 0, y = 0, hot_x = 0, hot_y = 0;
    int16_t x1 = 0, y1 = 0, x2 = 639, y2 = 399;
    uint8_t colour1 = 15, colour2 = 0;
    uint16_t pattern[32] = {};
    // kit's poll bookkeeping
    int16_t last_x = 0, last_y = 0;
    uint8_t last_buttons = 0;
};

struct Input {
    uint8_t last_scan = 0;         // port 41h
    uint8_t buzzer = 0;            // port 37h: 1 while on
    uint32_t buzzer_count = 0;     // times switched on (for tests)
    Mouse mouse;
    Pointer pointer;
    std::atomic<uint32_t> seq{0};  // bumped by every input event (futex word)
    std::atomic<uint32_t> empty_polls{0};  // empty key polls (for `wait idle`)
    // The driver of a held simulated clock (the script engine) sleeps on
    // driver_seq; programs bump it when they poll an empty keyboard and when
    // they come to wait at the clock's limit, and wake the driver when it
    // asked for that kind of news (driver_wants: DRIVER_*).
    std::atomic<uint32_t> driver_seq{0};
    std::atomic<uint32_t> driver_wants{0};
    std::atomic<int32_t> held_waits{0};   // programs in a timed wait held at the limit
    std::atomic<int32_t> held_polls{0};   // programs polling an idle keyboard at the limit
    std::atomic<int32_t> poll_grants{0};  // empty polls at the limit that need not wait (DRIVER_POLLS)
};
constexpr uint32_t DRIVER_HELD = 1;       // wake on a wait held at the limit
constexpr uint32_t DRIVER_POLLS = 2;      // wake on every empty key poll; a poll at the limit
                                          // returns at once while poll_grants last
constexpr int64_t SIM_FRAME_US = 17730;   // one display frame of simulated time

// ---- DOS (shared part: the session's DOS state) --------------------------------
struct DosShared {
    uint8_t cur_drive = 2;                       // 0 = A
    char cur_dir[26][68] = {};                   // without drive and leading backslash
    char root[26][512] = {};                     // host directory of each drive ("" = none)
    uint8_t readonly[26] = {};
    uint8_t break_check = 0;
    uint8_t verify = 0;
    // console device
    uint8_t con_attr = 0xE1;
    uint8_t con_fkey_row = 1;                    // function-key row shown
    uint8_t con_lines20 = 0;
    uint8_t con_esc_len = 0;
    char con_esc[32] = {};
    uint8_t con_pending_lead = 0;
    // key definitions (INT DCh) of the cursor keys 19h-1Ch, 6 bytes each
    uint8_t keydef[4][6] = {{0x0B}, {0x08}, {0x0C}, {0x0A}};
    char print_file[512] = {};
    // Bytes that writes may still add to files of each drive (-1: no limit);
    // a simulated full disk for tests.
    int64_t disk_left[26] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t con_saved_row = 0, con_saved_col = 0;  // ESC[s / ESC[u
};

// ---- session ----------------------------------------------------------------------
struct Session {
    uint8_t frontend = 0;                        // 0 none (headless), 1 terminal, 2 window
    // Headless without a script: the console's text also goes to the host's
    // standard output as UTF-8 lines.
    uint8_t console_echo = 0;
    // Terminal hand-over for host programs: COMMAND makes `handoff` odd and
    // waits until `handoff_ack` equals it (the front end has let the terminal
    // go); after the program it makes `handoff` even again and the front end
    // takes the terminal back and acknowledges the same way.
    std::atomic<uint32_t> handoff{0};
    std::atomic<uint32_t> handoff_ack{0};
    // Output on demand: a program that waits for input (machine_idle) after
    // changing the picture has finished a frame; it notes the frame shown
    // and bumps `display_seq`, the word the front end sleeps on (also
    // bumped, by display_wake, when `handoff` changes).
    std::atomic<uint32_t> display_seq{0};
    std::atomic<uint32_t> present_frame{0};
    // A front end that sleeps in its own loop (the terminal's) says where it
    // is and when it sleeps: display_wake then signals it (SIGURG) as well,
    // which reaches it in one step where the futex needs a thread between.
    std::atomic<int32_t> front_pid{0};
    std::atomic<uint32_t> front_asleep{0};
    std::atomic<int32_t> running_pid{0};         // program now running
    int32_t last_exit = 0;
    uint32_t program_starts = 0;                 // programs started (for test drivers)
};

struct Header {
    uint32_t magic = MACHINE_MAGIC;
    uint32_t version = MACHINE_VERSION;
    uint32_t size = 0;
    pthread_mutex_t irq_lock;                    // cli/sti, process-shared and robust
};

struct Machine {
    Header hdr;
    Config cfg;
    Clock clock;
    uint8_t low[LIN_SHARED_LOW_END];             // linear 0-7FFh; 400h-7FFh used (shared work areas)
    uint8_t rom[0x10000];                        // F0000h-FFFFFh
    Video video;
    Input input;
    DosShared dos;
    Session session;
};

// Per-process part: conventional memory and the program's vector table.
struct Process {
    uint8_t conv[LIN_CONV_END];                  // 0-9FFFFh; 0-3FFh is the vector table
    int cli_depth = 0;
    IntHandler handlers[256] = {};               // a program's own handlers (HANDLER_SEG:i*4)
    int nhandlers = 0;
    uint16_t psp = 0;                            // current PSP segment
    uint16_t ds = 0;                             // data segment: a 64 KB block (near heap)
    // Idle waits: machine time of the first one (0: none yet); whether one
    // found that input came; the picture's frame and the input sequence at
    // the last one.
    int64_t idle_first_us = 0;
    bool idle_input = false;
    uint32_t idle_frame = 0;
    uint32_t idle_seq = 0;
    bool console_looked = false;                 // its last idle wait was an empty console look
    int still_waits = 0;                         // idle waits in a row with nothing drawn and no input
    int64_t second_read = 0;                     // the clock's second it last read (clock_read_us)
    int64_t second_at_wait = 0;                  // ... as it was at its last idle wait
};
// Zeroes the process's conventional memory from linear address `from` to
// its end, giving the pages back rather than writing them.
void conv_clear(uint32_t from);
// Sets up the near heap over the 64 KB block at segment ds (the program
// entry and the unit-test support call it after building the MCB chain).
void near_heap_init(uint16_t ds);

// ---- the current machine -------------------------------------------------------
// (Inline: every access to the machine's memory goes through them.)
extern Machine* g_machine;
extern Process* g_process;
inline Machine& machine() { return *g_machine; }
inline Process& process() { return *g_process; }
bool machine_ready();

// Create a fresh machine in this process (unit tests, the launcher before it
// writes the file). Initialises devices, BIOS and DOS work areas from cfg.
void machine_create_local(const Config& cfg);
// Create the machine file (mode 0600) and map it; returns false on error.
bool machine_create_file(const char* path, const Config& cfg);
// Create the machine in an anonymous memory file and map it: nothing of it
// is ever written back to a disk, and it is gone with the last process that
// maps it. Other processes map it through this process's descriptor table:
// path (of pathsize bytes) receives that name. False, with nothing made,
// where the system has no such files or the name does not open again.
bool machine_create_memory(const Config& cfg, char* path, size_t pathsize);
// Gives the memory file all of its pages now (the launcher does it while
// the interpreter starts): a program's first writes to the planes then find
// their pages there, where the kernel would make and clear each on the
// spot. Nothing of the machine changes. Nothing to do for a disk file.
void machine_populate();
// Map an existing machine file; false with a message in err on failure.
bool machine_attach(const char* path, char* err, size_t errsize);
void machine_detach();

// ---- the address map (memory.cpp) ------------------------------------------------------
// What the program-facing memory primitives stand on: one byte read or
// written at a linear address, a direct pointer into ordinary memory for n
// bytes (nullptr where the map must be used: device memory, or a run that
// leaves its region), and a run of bytes written to one graphics plane
// through the charger (false when the run is not inside one plane).
uint8_t mem_read(uint32_t lin);
uint16_t mem_read16(uint32_t lin);  // two bytes, low first, as two mem_reads give them
void mem_write(uint32_t lin, uint8_t v);
uint8_t* mem_direct(uint32_t lin, size_t n);
bool mem_plane_run(uint32_t lin, const uint8_t* s, size_t n);
// A run of n bytes read from one graphics plane as mem_read would give them
// (false when the run is not inside one plane).
bool mem_plane_read(uint32_t lin, uint8_t* d, size_t n);

// ---- devices and routines register here ---------------------------------------------
using PortIn = uint8_t (*)(uint16_t port);
using PortOut = void (*)(uint16_t port, uint8_t v);
void port_register(uint16_t port, PortIn in, PortOut out);
uint8_t port_in(uint16_t port);                // FFh where no device answers
void port_out(uint16_t port, uint8_t v);

// A platform routine behind a vector: the vector table entry for n points into
// ROM_SEG at offset n*4 when the routine is installed.
using Routine = void (*)(Regs&);
void rom_routine(uint8_t n, Routine fn);
FarAddr rom_address(uint8_t n);
// The routine the processor reaches at a linear address in the ROM's
// routine table, or nullptr.
Routine rom_routine_at(uint32_t lin);

// The devices, the BIOS and DOS set themselves up through hooks that
// machine.cpp lists in one table (see devices.h).

// ---- time -----------------------------------------------------------------------------
int64_t clock_now_us();            // machine time, µs since 1970-01-01 00:00 local
// The machine time as a program reads it (the DOS and BIOS time calls): the
// idle waits take a second it has not seen before as news it may show.
int64_t clock_read_us();
void clock_set_us(int64_t t);      // moves the offset (real) or the simulated time
void clock_advance_us(int64_t d);  // simulated: advances; real: sleeps
// Idle: called by empty key polls and the DOS idle call. Simulated time
// advances a small step; real time sleeps until input or a short tick.
// What the program drew is a finished frame for the front end to show,
// but not at the DOS idle call (show false): programs make that one in the
// middle of drawing too (the clock reads the time, idles, then writes it).
void machine_idle(bool show = true);
// An empty look at the DOS console's input. One look after other waits (a
// program taking what was typed ahead before it ends) shows the picture and
// is answered at once on the real clock; a look right after a look (a
// program polling the console) is an idle wait.
void machine_console_look();
// Machine time of the next start of the vertical retrace after t.
int64_t next_vretrace_us(int64_t t);
// Signal that input arrived (front end); wakes idle programs.
void input_notify();
// The driver's side of driver_seq: sleep until it moves from `seen` (what
// the driver read before it looked at the machine), news of a kind in
// `wants` comes, or timeout_us passes; and a wake-up from outside the
// machine (a child's end). driver_notify is safe in a signal handler.
void driver_sleep(uint32_t seen, uint32_t wants, int64_t timeout_us);
void driver_notify();
// Wakes the front end (Session::display_seq): a finished frame to show, a
// hand-over step to take.
void display_wake();
// Sleeps while *word equals val, at most timeout_us (negative: with no
// limit); any process of the session may wake it with word_wake.
void word_wait(std::atomic<uint32_t>* word, uint32_t val, int64_t timeout_us);
void word_wake(std::atomic<uint32_t>* word);

// Glyph tracking (glyphs.cpp): the CG hands a glyph out, the charger's
// read-modify-write stores it, other plane writes wipe it (glyph_at shows
// it again when the bytes under it are as they were before).
void glyph_cg_read(uint8_t j1, uint8_t j2);  // code access again after dot access
void glyph_charger_mode(uint8_t mode);       // port 7Ch written
void glyph_plane_write(Video& v, uint32_t off);  // a plane byte of the draw page written
const GlyphCell* glyph_at(const Video& v, int page, int row, int col);

// Linear address of seg:off.
inline uint32_t linear(uint16_t seg, uint16_t off) { return (((uint32_t)seg << 4) + off) & 0xFFFFF; }

}  // namespace pc98
