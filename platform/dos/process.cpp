// The program's DOS: its memory control block chain in conventional memory,
// the list of lists, the environment block, the PSP, the DTA, and giving it
// all back at the end.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "dos/dos_internal.h"
#include "dos/lookup.h"

namespace pc98 {

uint8_t g_alloc_strategy = 0;  // 0 first fit, 1 best fit, 2 last fit

namespace {

// dos_process_end replaces the whole record with a fresh one, which clears started. From then on
// dos_first_mcb gives 0 and no chain walk touches memory.
struct ProgramState {
    bool started = false;
    uint16_t env = 0;
    uint16_t dta_seg = 0, dta_off = 0;
    std::string dos_path;
    std::string tail;
};
ProgramState g_prog;

// ---- memory control blocks ----------------------------------------------------------
struct Mcb {
    // Paragraph of the header itself; the block's memory begins at seg + 1, and size() does not
    // count the header.
    uint16_t seg;
    char sig() const { return (char)peekb(seg, 0); }
    uint16_t owner() const { return peekw(seg, 1); }
    uint16_t size() const { return peekw(seg, 3); }
    void set(char s, uint16_t owner, uint16_t size) const {
        pokeb(seg, 0, (uint8_t)s);
        pokew(seg, 1, owner);
        pokew(seg, 3, size);
    }
    void set_sig(char s) const { pokeb(seg, 0, (uint8_t)s); }
    void set_owner(uint16_t o) const { pokew(seg, 1, o); }
    void set_size(uint16_t n) const { pokew(seg, 3, n); }
    uint16_t next() const { return (uint16_t)(seg + size() + 1); }
    bool valid() const { return sig() == 'M' || sig() == 'Z'; }
};

// Walks the chain; false when it is broken.
template <class F>
bool walk(F f) {
    // A callback that returns false ends the walk early, and that still counts as success. Only a
    // missing or damaged chain gives false.
    uint16_t seg = dos_first_mcb();
    if (!seg) return false;
    // A damaged size of 0xFFFF makes next() wrap round to the same block, so the count is what
    // ends such a loop.
    for (int guard = 0; guard < 0x10000; guard++) {
        Mcb m{seg};
        if (!m.valid() || seg >= MEM_TOP) return false;
        if (!f(m)) return true;
        if (m.sig() == 'Z') return true;
        seg = m.next();
    }
    return false;
}

// Merges every free block with the free blocks that follow it.
bool coalesce() {
    // Each merge also gains the swallowed header's paragraph: free blocks of 10 and 5 become one
    // of 16. Taking over the neighbour's signature keeps the chain's end mark when the last block
    // is absorbed.
    return walk([](Mcb m) {
        if (m.owner() != 0) return true;
        while (m.sig() == 'M') {
            Mcb n{m.next()};
            if (!n.valid() || n.owner() != 0) break;
            m.set_size((uint16_t)(m.size() + n.size() + 1));
            m.set_sig(n.sig());
        }
        return true;
    });
}

// The signature byte alone can occur by chance in a program's data, so a block counts as real only
// when the walk from the first block reaches it.
bool in_chain(uint16_t mcb) {
    bool found = false;
    bool ok = walk([&](Mcb m) {
        if (m.seg == mcb) { found = true; return false; }
        return true;
    });
    return ok && found;
}

// Cuts block m to paras; the rest becomes a free block after it.
void split(Mcb m, uint16_t paras) {
    if (m.size() <= paras) return;
    Mcb rest{(uint16_t)(m.seg + paras + 1)};
    // The rest inherits m's signature before m becomes 'M'; the other order would lose a 'Z'.
    // Cutting 0x20 paragraphs to 0x0F puts a header at seg + 0x10 with 0x10 paragraphs behind it.
    // A surplus of one paragraph leaves a free block of size 0.
    rest.set(m.sig(), 0, (uint16_t)(m.size() - paras - 1));
    m.set_sig('M');
    m.set_size(paras);
}

// Keeps the file name without directory or extension, at most 8 characters padded with zeros:
// C:\BIN\EDIT.EXE gives EDIT.
void mcb_name(uint16_t mcb, const std::string& dos_path) {
    size_t s = dos_path.find_last_of("\\:");
    std::string base = dos_path.substr(s == std::string::npos ? 0 : s + 1);
    base = base.substr(0, base.find('.'));
    for (int i = 0; i < 8; i++) pokeb(mcb, (uint16_t)(8 + i), i < (int)base.size() ? (uint8_t)base[i] : 0);
}

// ---- building the program ---------------------------------------------------------
std::vector<uint8_t> env_block(const DosStart& st) {
    std::vector<uint8_t> b;
    for (const std::string& e : st.env) {
        if (e.empty()) continue;
        // The first string that does not fit ends the copying, so later ones are dropped even if
        // shorter. The margin up to 0x8000 leaves room for the terminators, the count word and a
        // path of 127 bytes.
        if (b.size() + e.size() + 1 > 0x7F00) break;  // keep the block under 32 KB
        b.insert(b.end(), e.begin(), e.end());
        b.push_back(0);
    }
    if (b.empty()) b.push_back(0);  // no strings: the empty string alone
    b.push_back(0);
    b.push_back(1);                 // one string follows: the program's path
    b.push_back(0);
    std::string p = st.dos_path.substr(0, 127);
    b.insert(b.end(), p.begin(), p.end());
    b.push_back(0);
    return b;
}

// Copies the current vectors and the handle table, so the handles must be set up before this runs.
void build_psp(uint16_t psp, uint16_t env, const std::string& tail) {
    for (int i = 0; i < 256; i++) pokeb(psp, (uint16_t)i, 0);
    pokeb(psp, 0x00, 0xCD);  // INT 20h
    pokeb(psp, 0x01, 0x20);
    pokew(psp, 0x02, MEM_TOP);
    // Vectors 22h, 23h and 24h go to offsets 0Ah, 0Eh and 12h, offset word first.
    for (int i = 0; i < 3; i++) {
        FarAddr v = getvect((uint8_t)(0x22 + i));
        pokew(psp, (uint16_t)(0x0A + i * 4), far_off(v));
        pokew(psp, (uint16_t)(0x0C + i * 4), far_seg(v));
    }
    pokew(psp, 0x16, psp);  // the program is its own parent here
    for (int i = 0; i < MAX_HANDLES; i++) pokeb(psp, (uint16_t)(0x18 + i), handle_slot(i) ? (uint8_t)i : 0xFF);
    pokew(psp, 0x2C, env);
    pokew(psp, 0x32, MAX_HANDLES);
    // Far pointer to the handle table at 18h of this same PSP, with its length in the word at 32h.
    pokew(psp, 0x34, 0x18);
    pokew(psp, 0x36, psp);
    pokew(psp, 0x38, 0xFFFF);
    pokew(psp, 0x3A, 0xFFFF);
    pokeb(psp, 0x50, 0xCD);  // INT 21h; RETF
    pokeb(psp, 0x51, 0x21);
    pokeb(psp, 0x52, 0xCB);
    for (int f = 0; f < 2; f++)
        for (int i = 1; i < 12; i++) pokeb(psp, (uint16_t)(0x5C + f * 16 + i), ' ');
    // Command tail: length, the text with its leading blank, CR.
    std::string t = tail.empty() ? "" : " " + tail;
    // With 126 characters the CR lands at 0xFF, the last byte of the PSP. A tail of A.TXT stores
    // length 6 and puts the CR at 0x87.
    if (t.size() > 126) t.resize(126);
    pokeb(psp, 0x80, (uint8_t)t.size());
    for (size_t i = 0; i < t.size(); i++) pokeb(psp, (uint16_t)(0x81 + i), (uint8_t)t[i]);
    pokeb(psp, (uint16_t)(0x81 + t.size()), 0x0D);
}

void build_lol() {
    for (int i = 0; i < 0x80; i++) pokeb(DOS_DATA_SEG, (uint16_t)i, 0);
    // dos_first_mcb reads the start of the chain back from this word, so every walk depends on it.
    pokew(DOS_DATA_SEG, LOL_OFF - 2, FIRST_MCB);
    pokew(DOS_DATA_SEG, LOL_OFF + 0x10, 512);   // largest sector size
    pokeb(DOS_DATA_SEG, LOL_OFF + 0x20, 26);    // block devices
    pokeb(DOS_DATA_SEG, LOL_OFF + 0x21, 26);    // LASTDRIVE
    // The NUL device header heads the device chain.
    uint16_t nul = LOL_OFF + 0x22;
    pokew(DOS_DATA_SEG, nul, 0xFFFF);
    pokew(DOS_DATA_SEG, (uint16_t)(nul + 2), 0xFFFF);
    pokew(DOS_DATA_SEG, (uint16_t)(nul + 4), 0x8004);
    const char* name = "NUL     ";
    for (int i = 0; i < 8; i++) pokeb(DOS_DATA_SEG, (uint16_t)(nul + 10 + i), (uint8_t)name[i]);
}

}  // namespace

// ---- memory blocks (INT 21h AH=48h, 49h, 4Ah) -----------------------------------------
uint16_t dos_first_mcb() { return g_prog.started ? peekw(DOS_DATA_SEG, LOL_OFF - 2) : 0; }

// On success result is the segment of the usable memory, one above the header. On DOSERR_NO_MEMORY
// it is the largest free block, and with a trashed arena it is left alone.
uint16_t mcb_alloc(uint16_t paras, uint16_t owner, uint16_t& result) {
    if (!coalesce()) return DOSERR_ARENA_TRASHED;
    uint16_t best = 0, largest = 0;
    bool ok = walk([&](Mcb m) {
        if (m.owner() != 0) return true;
        if (m.size() > largest) largest = m.size();
        if (m.size() < paras) return true;
        if (g_alloc_strategy == 1) {
            // The strict comparison keeps the lowest of several equally small blocks.
            if (!best || m.size() < Mcb{best}.size()) best = m.seg;
            return true;
        }
        best = m.seg;
        return g_alloc_strategy == 2;  // last fit: keep looking
    });
    if (!ok) return DOSERR_ARENA_TRASHED;
    if (!best) { result = largest; return DOSERR_NO_MEMORY; }
    Mcb m{best};
    if (g_alloc_strategy == 2 && m.size() > paras) {
        // Take the top of the block; the lower part stays free.
        uint16_t low = (uint16_t)(m.size() - paras - 1);
        Mcb top{(uint16_t)(m.seg + low + 1)};
        top.set(m.sig(), owner, paras);
        m.set_sig('M');
        m.set_size(low);
        result = (uint16_t)(top.seg + 1);
        return 0;
    }
    split(m, paras);
    m.set_owner(owner);
    for (int i = 8; i < 16; i++) pokeb(m.seg, (uint16_t)i, 0);
    result = (uint16_t)(m.seg + 1);
    return 0;
}

// Takes the segment that mcb_alloc returned, not the header's. Whose block it is does not matter
// here.
uint16_t mcb_free(uint16_t seg) {
    uint16_t mcb = (uint16_t)(seg - 1);
    if (!Mcb{mcb}.valid() || !in_chain(mcb)) return DOSERR_INVALID_BLOCK;
    Mcb{mcb}.set_owner(0);
    coalesce();
    return 0;
}

// Keeps the block's segment in every case; largest is set only on DOSERR_NO_MEMORY.
uint16_t mcb_resize(uint16_t seg, uint16_t paras, uint16_t& largest) {
    uint16_t mcb = (uint16_t)(seg - 1);
    Mcb m{mcb};
    if (!m.valid() || !in_chain(mcb)) return DOSERR_INVALID_BLOCK;
    if (paras <= m.size()) {
        split(m, paras);
        // The part cut off may now touch a free block behind it, so the two are joined.
        coalesce();
        return 0;
    }
    // Grow into the free blocks that follow.
    uint32_t avail = m.size();
    while (m.sig() == 'M') {
        Mcb n{m.next()};
        if (!n.valid() || n.owner() != 0) break;
        m.set_size((uint16_t)(m.size() + n.size() + 1));
        m.set_sig(n.sig());
        avail = m.size();
    }
    if (avail < paras) {
        // The free neighbours are already part of the block here, so calling again with this value
        // succeeds through the shrink branch.
        largest = (uint16_t)avail;
        return DOSERR_NO_MEMORY;
    }
    split(m, paras);
    return 0;
}

// Owners are cleared first and blocks merged in a second pass. For a PSP this covers the
// environment block as well as the program's own.
void mcb_free_owned(uint16_t owner) {
    walk([&](Mcb m) {
        if (m.owner() == owner) m.set_owner(0);
        return true;
    });
    coalesce();
}

// With a broken chain the list holds the blocks before the break; without a started program it is
// empty.
std::vector<DosMcb> dos_mcb_chain() {
    std::vector<DosMcb> v;
    walk([&](Mcb m) {
        v.push_back({m.seg, m.sig(), m.owner(), m.size()});
        return true;
    });
    return v;
}

// ---- the program --------------------------------------------------------------------------
uint16_t dos_process_start(const DosStart& st) {
    dos_process_end();
    dir_watch_adopt();
    Process& pr = process();
    pr.psp = 0;
    conv_clear(0x800);
    handles_reset();
    if (st.handles.empty()) {
        handles_default();
    } else {
        // The position in the list is the DOS handle number. F5@2 means host descriptor 5 on drive
        // 2, and without the @ part the drive is -1. An unknown entry, or a descriptor that
        // fcntl_ok refuses, leaves the slot empty.
        for (int i = 0; i < MAX_HANDLES && i < (int)st.handles.size(); i++) {
            const std::string& h = st.handles[i];
            FilePtr f;
            if (h == "CON" || h == "NUL" || h == "PRN" || h == "AUX") {
                f = device_file(h);
            } else if (h.size() > 1 && h[0] == 'F') {
                int fd = atoi(h.c_str() + 1);
                size_t at = h.find('@');
                if (fd >= 0 && fcntl_ok(fd)) {
                    f = std::make_shared<OpenFile>();
                    f->fd = fd;
                    f->drive = at == std::string::npos ? -1 : atoi(h.c_str() + at + 1);
                }
            }
            handle_slot(i) = f;
        }
    }
    build_lol();
    std::vector<uint8_t> env = env_block(st);
    // Rounds up to whole paragraphs: 100 bytes take 7.
    uint16_t env_paras = (uint16_t)((env.size() + 15) / 16);
    uint16_t env_mcb = (uint16_t)(FIRST_MCB + SYSTEM_PARAS + 1);
    uint16_t psp_mcb = (uint16_t)(env_mcb + env_paras + 1);
    uint16_t psp = (uint16_t)(psp_mcb + 1);
    uint16_t prog_paras = 0x10 + CODE_PARAS + DATA_PARAS;
    // This equals the program block's next(). The four headers must follow one another exactly, or
    // walk finds no signature and reports a broken chain.
    uint16_t free_mcb = (uint16_t)(psp + prog_paras);
    Mcb{FIRST_MCB}.set('M', OWNER_SYSTEM, SYSTEM_PARAS);
    pokeb(FIRST_MCB, 8, 'S');
    pokeb(FIRST_MCB, 9, 'C');
    Mcb{env_mcb}.set('M', psp, env_paras);
    Mcb{psp_mcb}.set('M', psp, prog_paras);
    mcb_name(psp_mcb, st.dos_path);
    Mcb{free_mcb}.set('Z', 0, (uint16_t)(MEM_TOP - free_mcb - 1));
    for (size_t i = 0; i < env.size(); i++) pokeb((uint16_t)(env_mcb + 1), (uint16_t)i, env[i]);
    g_prog.started = true;
    g_prog.env = (uint16_t)(env_mcb + 1);
    g_prog.dos_path = st.dos_path;
    g_prog.tail = st.tail;
    build_psp(psp, g_prog.env, st.tail);
    pr.psp = psp;
    near_heap_init((uint16_t)(psp + 0x10 + CODE_PARAS));
    // The default DTA overlays the command tail at PSP:80h, so a transfer there overwrites it.
    // dos_command_tail is unaffected, as it returns the copy in g_prog.
    dta_set(psp, 0x80);
    g_alloc_strategy = 0;
    return psp;
}

void dos_process_end() {
    if (!g_prog.started) return;
    handles_reset();
    // Must come before the resets below: the walk needs started to be set, and the PSP identifies
    // the blocks to free.
    mcb_free_owned(process().psp);
    g_prog = ProgramState();
    process().psp = 0;
}

uint16_t dos_psp() { return process().psp; }
// Read from the PSP rather than g_prog.env, so a changed word at 2Ch takes effect.
uint16_t dos_env_segment() { return g_prog.started ? peekw(process().psp, 0x2C) : 0; }
const std::string& dos_command_tail() { return g_prog.tail; }

std::vector<std::string> dos_environment() {
    std::vector<std::string> v;
    uint16_t seg = dos_env_segment();
    if (!seg) return v;
    uint32_t off = 0;
    // An empty string ends the list; the 0x8000 limit stops the scan when that terminator has been
    // overwritten.
    while (off < 0x8000 && peekb(seg, (uint16_t)off) != 0) {
        std::string s;
        while (off < 0x8000) {
            uint8_t c = peekb(seg, (uint16_t)off++);
            if (!c) break;
            s += (char)c;
        }
        v.push_back(s);
    }
    return v;
}

// The name must match in case and be followed directly by =, so PATH does not find PATHX. A
// missing variable and an empty one both give an empty string.
std::string dos_getenv(const char* name) {
    size_t n = strlen(name);
    for (const std::string& e : dos_environment())
        if (e.size() > n && e.compare(0, n, name) == 0 && e[n] == '=') return e.substr(n + 1);
    return "";
}

uint16_t dta_seg() { return g_prog.dta_seg; }
uint16_t dta_off() { return g_prog.dta_off; }
void dta_set(uint16_t seg, uint16_t off) {
    g_prog.dta_seg = seg;
    g_prog.dta_off = off;
}

void dos_terminate(int code) {
    held_settle();
    // Still changes control blocks in the machine's memory, so it has to run before the detach.
    dos_process_end();
    machine_detach();
    // Only the low byte reaches the host: 256 becomes 0.
    std::exit(code & 0xFF);
}

}  // namespace pc98
