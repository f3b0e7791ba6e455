// The machine's life: creation in process or in the machine file, attaching,
// the port table, the platform routines behind the vector table, and the
// clock. The program-facing entry points over them are the run-time's
// (runtime/hw.cpp).
#include "machine/devices.h"
#include "machine/machine.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pc98 {

Machine* g_machine = nullptr;
Process* g_process = nullptr;

namespace {
bool g_mapped = false;
int g_memfd = -1;  // the anonymous memory file of machine_create_memory

struct PortEntry { PortIn in; PortOut out; };
PortEntry g_ports[0x10000];
Routine g_rom[256];

// Every unit of the machine, in the order of their resets: the devices,
// then the BIOS (whose work areas follow the devices' state), the graphics
// BIOS and DOS.
const Device DEVICES[] = {
    {"display timing", nullptr, nullptr},   // read through the GDCs' status ports
    {"palette", palette_reset, palette_bind},
    {"charger", charger_reset, charger_bind},
    {"graphic GDC", gdc_reset, gdc_bind},
    {"text GDC", text_gdc_reset, text_gdc_bind},
    {"CG window", nullptr, cg_bind},
    {"system port", sysport_reset, sysport_bind},
    {"keyboard port", keyport_reset, keyport_bind},
    {"pointer sprite", pointer_reset, nullptr},
    {"BIOS", bios_reset, bios_routines},
    {"graphics BIOS", gbios_reset, gbios_routines},
    {"DOS", dos_reset, dos_routines},
};

void init_lock(Machine& m) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&m.hdr.irq_lock, &a);
    pthread_mutexattr_destroy(&a);
}

// Zeroed memory for the Process (never freed: it lives as long as the
// process). The kernel's fresh anonymous pages are zero until written.
static void* calloc_process() {
    void* p = mmap(nullptr, sizeof(Process), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        fprintf(stderr, "pc98: out of memory\n");
        abort();
    }
    return p;
}

}  // namespace

void conv_clear(uint32_t from) {
    uint8_t* p = g_process->conv + from;
    uint8_t* end = g_process->conv + sizeof g_process->conv;
    // Whole pages go back to the kernel, which gives fresh zero pages when
    // they are used again; the pieces at the two ends are written.
    uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uint8_t* a = (uint8_t*)(((uintptr_t)p + page - 1) & ~(page - 1));
    uint8_t* b = (uint8_t*)((uintptr_t)end & ~(page - 1));
    if (a < b && madvise(a, (size_t)(b - a), MADV_DONTNEED) == 0) {
        memset(p, 0, (size_t)(a - p));
        memset(b, 0, (size_t)(end - b));
    } else {
        memset(p, 0, (size_t)(end - p));
    }
}

namespace {

// Registers every device's ports and every platform routine, then points the
// vector table at them. Runs in each process.
void wire_process() {
    // Fresh pages of zeros, not written: a program's conventional memory
    // costs only what it uses.
    if (!g_process) g_process = new (calloc_process()) Process;
    else conv_clear(0);
    g_process->cli_depth = 0;
    g_process->nhandlers = 0;
    g_process->idle_first_us = 0;
    g_process->idle_frame = 0;
    g_process->idle_seq = 0;
    g_process->idle_input = false;
    g_process->console_looked = false;
    g_process->still_waits = 0;
    g_process->second_read = g_process->second_at_wait = 0;
    memset(g_rom, 0, sizeof g_rom);
    for (const Device& d : DEVICES)
        if (d.bind) d.bind();
    for (int n = 0; n < 256; n++) {
        FarAddr a = g_rom[n] ? rom_address((uint8_t)n) : 0;
        uint16_t off = far_off(a), seg = far_seg(a);
        g_process->conv[n * 4 + 0] = (uint8_t)off;
        g_process->conv[n * 4 + 1] = (uint8_t)(off >> 8);
        g_process->conv[n * 4 + 2] = (uint8_t)seg;
        g_process->conv[n * 4 + 3] = (uint8_t)(seg >> 8);
    }
}

// `zero`: the memory is a new memory file's, all zero bytes already. Its
// pages are then written only where the machine starts with something else
// (written, all of them would be faulted in here instead of when first
// used: the graphics planes, the second page, the work areas).
void reset_machine(Machine& m, const Config& cfg, bool zero) {
    if (zero) new (&m) Machine;  // the members without an initializer keep their zero bytes
    else new (&m) Machine();
    m.hdr.size = sizeof(Machine);
    init_lock(m);
    m.cfg = cfg;
    memset(m.rom, 0xFF, sizeof m.rom);
    if (!zero) {
        memset(m.low, 0, sizeof m.low);
        memset(m.video.text, 0, sizeof m.video.text);
        memset(m.video.planes, 0, sizeof m.video.planes);
    }
    for (const Device& d : DEVICES)
        if (d.reset) d.reset(m);
}
}  // namespace

bool machine_ready() { return g_machine != nullptr; }

void machine_create_local(const Config& cfg) {
    machine_detach();
    g_machine = (Machine*)::operator new(sizeof(Machine));
    g_mapped = false;
    wire_process();
    reset_machine(*g_machine, cfg, false);
}

bool machine_create_file(const char* path, const Config& cfg) {
    machine_detach();
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    if (ftruncate(fd, sizeof(Machine)) != 0) { close(fd); unlink(path); return false; }
    void* p = mmap(nullptr, sizeof(Machine), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) { unlink(path); return false; }
    g_machine = (Machine*)p;
    g_mapped = true;
    wire_process();
    reset_machine(*g_machine, cfg, true);
    return true;
}

bool machine_create_memory(const Config& cfg, char* path, size_t pathsize) {
    machine_detach();
    int fd = (int)syscall(SYS_memfd_create, "pc98-machine", 1u /* MFD_CLOEXEC */);
    if (fd < 0) return false;
    snprintf(path, pathsize, "/proc/%ld/fd/%d", (long)getpid(), fd);
    int again = ftruncate(fd, sizeof(Machine)) == 0 ? open(path, O_RDWR | O_CLOEXEC) : -1;
    if (again < 0) {
        close(fd);
        return false;
    }
    close(again);
    void* p = mmap(nullptr, sizeof(Machine), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        close(fd);
        return false;
    }
    g_memfd = fd;
    g_machine = (Machine*)p;
    g_mapped = true;
    wire_process();
    reset_machine(*g_machine, cfg, true);
    return true;
}

void machine_populate() {
    if (g_memfd >= 0 && fallocate(g_memfd, 0, 0, sizeof(Machine)) != 0) {}  // (on failure: made on demand, as before)
}

bool machine_attach(const char* path, char* err, size_t errsize) {
    machine_detach();
    int fd = open(path, O_RDWR);
    if (fd < 0) {
        snprintf(err, errsize, "cannot open machine file: %s", strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || (size_t)st.st_size != sizeof(Machine)) {
        close(fd);
        snprintf(err, errsize, "machine file has the wrong size (another version?)");
        return false;
    }
    void* p = mmap(nullptr, sizeof(Machine), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) {
        snprintf(err, errsize, "cannot map machine file: %s", strerror(errno));
        return false;
    }
    Machine* m = (Machine*)p;
    if (m->hdr.magic != MACHINE_MAGIC || m->hdr.version != MACHINE_VERSION || m->hdr.size != sizeof(Machine)) {
        munmap(p, sizeof(Machine));
        snprintf(err, errsize, "machine file is of another version");
        return false;
    }
    g_machine = m;
    g_mapped = true;
    wire_process();
    return true;
}

void machine_detach() {
    if (!g_machine) return;
    if (g_mapped) munmap(g_machine, sizeof(Machine));
    else ::operator delete(g_machine);
    g_machine = nullptr;
    g_mapped = false;
    if (g_memfd >= 0) close(g_memfd);
    g_memfd = -1;
}

void port_register(uint16_t port, PortIn in, PortOut out) { g_ports[port] = {in, out}; }

// Port accesses of this process, counted so that a device can tell a loop
// that reads one port and nothing else (waiting on it) from a single look.
static uint64_t g_port_accesses = 0;
uint64_t port_accesses() { return g_port_accesses; }

uint8_t port_in(uint16_t port) {
    g_port_accesses++;
    PortIn f = g_ports[port].in;
    return f ? f(port) : 0xFF;
}

void port_out(uint16_t port, uint8_t v) {
    g_port_accesses++;
    PortOut f = g_ports[port].out;
    if (f) f(port, v);
}

void rom_routine(uint8_t n, Routine fn) { g_rom[n] = fn; }
Routine rom_routine_at(uint32_t lin) {
    uint32_t rom = (uint32_t)ROM_SEG << 4;
    if (lin < rom || lin >= rom + 256 * 4 || (lin & 3) != 0) return nullptr;
    return g_rom[(lin - rom) / 4];
}
FarAddr rom_address(uint8_t n) { return make_far(ROM_SEG, (uint16_t)(n * 4)); }

// ---- clock ------------------------------------------------------------------------
static int64_t host_local_us() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // The zone's offset is looked up once a second: the display status
    // reads ask for the time thousands of times a frame.
    thread_local time_t last_sec = -1;
    thread_local long gmtoff = 0;
    if (ts.tv_sec != last_sec) {
        time_t t = ts.tv_sec;
        struct tm lt;
        localtime_r(&t, &lt);
        gmtoff = lt.tm_gmtoff;
        last_sec = ts.tv_sec;
    }
    return ((int64_t)ts.tv_sec + gmtoff) * 1000000 + ts.tv_nsec / 1000;
}

int64_t clock_now_us() {
    Clock& c = machine().clock;
    if (c.mode == CLOCK_SIM) return __atomic_load_n(&c.sim_us, __ATOMIC_SEQ_CST);
    return host_local_us() + c.offset_us;
}

int64_t clock_read_us() {
    int64_t t = clock_now_us();
    if (g_process) g_process->second_read = t / 1000000;
    return t;
}

void clock_set_us(int64_t t) {
    Clock& c = machine().clock;
    if (c.mode == CLOCK_SIM) {
        // A date or time set by a program moves the script's limit with it,
        // so the time still left to the running wait stays the same. The
        // two move in the order that never shows the holder (the script
        // engine, which reads the limit as the end of its wait) less time
        // left than there is: the limit first when the clock goes forward,
        // the clock first when it goes back.
        for (;;) {
            int64_t old = __atomic_load_n(&c.sim_us, __ATOMIC_SEQ_CST);
            int64_t lim = __atomic_load_n(&c.sim_limit_us, __ATOMIC_SEQ_CST);
            if (!lim) {
                if (__atomic_compare_exchange_n(&c.sim_us, &old, t, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) return;
                continue;
            }
            int64_t d = t - old;
            if (d >= 0) __atomic_add_fetch(&c.sim_limit_us, d, __ATOMIC_SEQ_CST);
            if (__atomic_compare_exchange_n(&c.sim_us, &old, t, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
                if (d < 0) __atomic_add_fetch(&c.sim_limit_us, d, __ATOMIC_SEQ_CST);
                return;
            }
            if (d >= 0) __atomic_sub_fetch(&c.sim_limit_us, d, __ATOMIC_SEQ_CST);  // time moved on: again
        }
    } else {
        c.offset_us = t - host_local_us();
    }
}

static long futex_wait(std::atomic<uint32_t>* addr, uint32_t val, const struct timespec* to) {
    return syscall(SYS_futex, (uint32_t*)addr, FUTEX_WAIT, val, to, nullptr, 0);
}

static void futex_wake_all(std::atomic<uint32_t>* addr) {
    syscall(SYS_futex, (uint32_t*)addr, FUTEX_WAKE, 0x7fffffff, nullptr, nullptr, 0);
}

// News for the driver of the clock: a system call only when it sleeps and
// asked for news of this kind.
static void driver_news(Machine& m, uint32_t kind) {
    m.input.driver_seq.fetch_add(1);
    if (m.input.driver_wants.load() & kind) futex_wake_all(&m.input.driver_seq);
}

void driver_notify() {
    if (!machine_ready()) return;
    Machine& m = machine();
    m.input.driver_seq.fetch_add(1);
    futex_wake_all(&m.input.driver_seq);
}

void driver_sleep(uint32_t seen, uint32_t wants, int64_t timeout_us) {
    Machine& m = machine();
    if (timeout_us <= 0) return;
    struct timespec to = {(time_t)(timeout_us / 1000000), (long)(timeout_us % 1000000) * 1000};
    m.input.driver_wants.store(wants);
    futex_wait(&m.input.driver_seq, seen, &to);
    m.input.driver_wants.store(0);
}

// Simulated time held at its limit: sleep until the limit is raised (or
// input arrives, or a short tick passes), counted in `held` meanwhile so
// that the driver knows what waits for it.
static void sim_limit_wait(Machine& m, uint32_t seq, std::atomic<int32_t>& held, uint32_t kind) {
    struct timespec to = {0, 10 * 1000 * 1000};
    held.fetch_add(1);
    driver_news(m, kind);
    futex_wait(&m.input.seq, seq, &to);
    held.fetch_sub(1);
}

void clock_advance_us(int64_t d) {
    if (d <= 0) return;
    Machine& m = machine();
    Clock& c = m.clock;
    if (c.mode == CLOCK_SIM) {
        for (;;) {
            uint32_t seq = m.input.seq.load();
            int64_t lim = __atomic_load_n(&c.sim_limit_us, __ATOMIC_SEQ_CST);
            // With interrupts disabled the holder of the limit could not get
            // in to raise it: time passes regardless.
            if (lim == 0 || !irq_enabled()) { __atomic_add_fetch(&c.sim_us, d, __ATOMIC_SEQ_CST); return; }
            int64_t room = lim - __atomic_load_n(&c.sim_us, __ATOMIC_SEQ_CST);
            if (room >= d) { __atomic_add_fetch(&c.sim_us, d, __ATOMIC_SEQ_CST); return; }
            if (room > 0) { __atomic_add_fetch(&c.sim_us, room, __ATOMIC_SEQ_CST); d -= room; }
            sim_limit_wait(m, seq, m.input.held_waits, DRIVER_HELD);
        }
    }
    struct timespec ts = {(time_t)(d / 1000000), (long)(d % 1000000) * 1000};
    nanosleep(&ts, nullptr);
}

// A program waits: what it drew is a whole frame, and the front end shows it now.
// Shows a changed picture (when `show`); true when it changed since the
// program's last idle wait.
static bool present_frame(Machine& m, bool show = true) {
    uint32_t f = m.video.frame;
    bool changed = f != process().idle_frame;
    process().idle_frame = f;
    if (show && m.session.present_frame.load(std::memory_order_relaxed) != f) {
        m.session.present_frame.store(f);
        display_wake();
    }
    return changed;
}

void display_wake() {
    Machine& m = machine();
    m.session.display_seq.fetch_add(1);
    word_wake(&m.session.display_seq);
    if (m.session.front_asleep.load()) {
        int32_t front = m.session.front_pid.load();
        if (front > 0) kill(front, SIGURG);  // (ignored by a process that does not catch it)
    }
}

void word_wait(std::atomic<uint32_t>* word, uint32_t val, int64_t timeout_us) {
    if (timeout_us < 0) {
        futex_wait(word, val, nullptr);
        return;
    }
    if (timeout_us == 0) return;
    struct timespec to = {(time_t)(timeout_us / 1000000), (long)(timeout_us % 1000000) * 1000};
    futex_wait(word, val, &to);
}

void word_wake(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, (uint32_t*)word, FUTEX_WAKE, 0x7fffffff, nullptr, nullptr, 0);
}

// How long after its first idle wait a program that draws, and has had no
// input yet, goes on at once from its idle waits.
constexpr int64_t SETTLE_US = 300000;
// How long before a retrace the idle tick's wait ends. A program that waits
// for the retrace next lets one under way pass and waits a whole frame more
// (the menu's clock, once a second), so the lead leaves room for a wake-up
// that comes late on a busy host.
constexpr int64_t RETRACE_LEAD_US = 1500;
// Idle waits in a row that find no news (nothing drawn, no input, no new
// second read) before a program counts as still. Two, because a pass may
// read the time before one wait and show it after the next (the menu's
// digital clock: the time call, the DOS idle call, the write).
constexpr int STILL_WAITS = 2;
// A still program wakes this long after the second turns, so that it reads
// the new second.
constexpr int64_t SECOND_LATE_US = 500;

void machine_console_look() {
    Machine& m = machine();
    Process& p = process();
    if (m.clock.mode == CLOCK_REAL && !p.console_looked) {
        present_frame(m);
        p.console_looked = true;
        return;
    }
    machine_idle();
    p.console_looked = true;
}

void machine_idle(bool show) {
    Machine& m = machine();
    process().console_looked = false;
    bool drew = present_frame(m, show);
    if (m.clock.mode == CLOCK_SIM) {
        uint32_t seq = m.input.seq.load();
        int64_t lim = __atomic_load_n(&m.clock.sim_limit_us, __ATOMIC_SEQ_CST);
        if (lim && irq_enabled() && clock_now_us() >= lim) {
            // A driver counting polls gets the next few without a wait.
            if ((m.input.driver_wants.load() & DRIVER_POLLS) && m.input.poll_grants.fetch_sub(1) > 0) {
                driver_news(m, DRIVER_POLLS);
                return;
            }
            sim_limit_wait(m, seq, m.input.held_polls, DRIVER_HELD | DRIVER_POLLS);  // held: the poll still counts
        } else {
            driver_news(m, DRIVER_POLLS);
            // A millisecond on, but never past the limit: a poll waits for
            // input there (above), never for time. Held in a timed wait at
            // the limit it would not look at the keyboard again, and a
            // driver that types (and waits for room in the key buffer)
            // without raising the limit would wait for it for ever.
            int64_t step = 1000;
            if (lim && irq_enabled()) step = std::min<int64_t>(step, lim - clock_now_us());
            if (step > 0) __atomic_add_fetch(&m.clock.sim_us, step, __ATOMIC_SEQ_CST);
        }
        return;
    }
    driver_news(m, DRIVER_POLLS);
    // Real time: sleep until input arrives (a key or the mouse wakes the
    // program at once) or a display tick about 60 ms on, just before a
    // vertical retrace (which a polling loop waits for next); a program that
    // has had nothing to do for two waits sleeps until the next second of
    // the clock. A program that polls an idle keyboard then runs a few
    // times a second and costs almost nothing. A program that drew since
    // its last wait in its first moments, before any input came, is still
    // building its first screen over the passes of its loop: what it drew
    // is shown, and it goes on at once, as it would on the machine (its own
    // retrace waits pace it), so that the whole first screen comes out
    // together instead of a part at each display tick. (After input, a key
    // wakes it from its waits at once: those stay.)
    uint32_t seq = m.input.seq.load();
    // A key that came between the program's look at the buffer and the
    // line above woke nobody: with keys in the buffer (count at 0528h) the
    // program goes on at once.
    if (m.low[0x528]) return;
    int64_t now = clock_now_us();
    Process& p = process();
    bool input = seq != p.idle_seq;
    if (!p.idle_first_us) p.idle_first_us = now;
    else if (input) p.idle_input = true;
    p.idle_seq = seq;
    if (drew && !p.idle_input && now < p.idle_first_us + SETTLE_US) return;
    // News: something drawn, input (a mouse button held down repeats what
    // it does at every pass), or a second of the clock read for the first
    // time, which the program may show after this wait.
    bool news = drew || input || m.input.mouse.buttons || p.second_read != p.second_at_wait;
    p.second_at_wait = p.second_read;
    p.still_waits = news ? 0 : p.still_waits + 1;
    int64_t wait;
    bool tick = p.still_waits < STILL_WAITS;
    if (!tick) {
        // Still: nothing it shows can change before the next second of the
        // clock (the finest unit it shows) unless input comes, so it sleeps
        // until then; blinking is the front end's. After that wake it counts
        // afresh: its next waits are idle ticks while it shows the second.
        wait = (now / 1000000 + 1) * 1000000 + SECOND_LATE_US - now;
        p.still_waits = 0;
    } else {
        wait = next_vretrace_us(now + 60000) - RETRACE_LEAD_US - now;
        if (wait > 80000) wait = 80000;
    }
    if (wait < 200) wait = 200;
    struct timespec to = {(time_t)(wait / 1000000), (long)(wait % 1000000) * 1000};
    int64_t end = now + wait;
    futex_wait(&m.input.seq, seq, &to);
    // A tick that ended late (a busy host), past the retrace it should have
    // come before, goes on to just before the next one: a retrace wait
    // next would poll through most of a frame.
    for (int late = 0; tick && late < 2 && m.input.seq.load() == seq && !m.low[0x528]; late++) {
        now = clock_now_us();
        if (now < end + RETRACE_LEAD_US - 300) break;   // in time: still before the retrace
        wait = next_vretrace_us(now) - RETRACE_LEAD_US - now;
        if (wait < 200) break;
        end = now + wait;
        to = {0, (long)wait * 1000};
        futex_wait(&m.input.seq, seq, &to);
    }
}

void input_notify() {
    Machine& m = machine();
    m.input.seq.fetch_add(1);
    futex_wake_all(&m.input.seq);
}

}  // namespace pc98
