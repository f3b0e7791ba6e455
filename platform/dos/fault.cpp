// Fault injection for tests (see fault.h): one fault at a time.
#include "dos/fault.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace pc98 {
namespace {

// Holds one fault at a time and decides, for each file operation the DOS layer reports, whether it
// strikes. The first check loads PC98_FAULT, unless a test has already set or cleared the fault.
// An errno is handed out before the operation and a kill strikes after it, with one skip count
// serving both.
struct Fault {
    bool set = false;
    DosOp op = DosOp::Any;
    std::string name;  // "*" for any
    int what = 0;      // an errno, or DOS_FAULT_KILL
    int skip = 0;
};
Fault g_fault;
bool g_env_read = false;

bool parse_op(const std::string& s, DosOp& op) {
    static const struct { const char* name; DosOp op; } ops[] = {
        {"create", DosOp::Create}, {"open", DosOp::Open}, {"write", DosOp::Write},
        {"rename", DosOp::Rename}, {"delete", DosOp::Delete}, {"any", DosOp::Any},
    };
    for (auto& o : ops)
        if (s == o.name) { op = o.op; return true; }
    return false;
}

bool parse_what(const std::string& s, int& what) {
    static const struct { const char* name; int what; } whats[] = {
        {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EIO", EIO}, {"kill", DOS_FAULT_KILL},
    };
    for (auto& w : whats)
        if (s == w.name) { what = w.what; return true; }
    return false;
}

void read_env() {
    // Set before parsing, so an absent or malformed value is not looked at again.
    g_env_read = true;
    const char* v = getenv("PC98_FAULT");
    if (!v || !*v) return;
    std::string s = v, part[4];
    int n = 0;
    // n ends as the number of fields: write:*:EIO gives 3, and skip is then 0. Text after a fourth
    // colon is dropped.
    for (size_t at = 0; n < 4; n++) {
        size_t colon = s.find(':', at);
        part[n] = s.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (colon == std::string::npos) { n++; break; }
        at = colon + 1;
    }
    DosOp op;
    int what;
    if (n < 3 || !parse_op(part[0], op) || !parse_what(part[2], what)) return;
    dos_fault_set(op, part[1].c_str(), what, n > 3 ? atoi(part[3].c_str()) : 0);
}

bool matches(DosOp op, const std::string& host) {
    if (!g_env_read) read_env();
    if (!g_fault.set || (g_fault.op != DosOp::Any && g_fault.op != op)) return false;
    if (g_fault.name == "*") return true;
    // Only the last path component is compared, so the same name in another directory matches too.
    size_t slash = host.rfind('/');
    return strcasecmp(host.c_str() + (slash == std::string::npos ? 0 : slash + 1), g_fault.name.c_str()) == 0;
}

}  // namespace

void dos_fault_set(DosOp op, const char* name, int what, int skip) {
    g_env_read = true;  // a test's own setting wins over the environment
    g_fault = Fault{true, op, name ? name : "*", what, skip};
}

void dos_fault_clear() {
    g_env_read = true;
    g_fault = Fault{};
}

int dos_fault_before(DosOp op, const std::string& host) {
    // matches runs first because it may load g_fault. A kill leaves skip alone here, or one
    // operation would count twice.
    if (!matches(op, host) || g_fault.what == DOS_FAULT_KILL) return 0;
    // With skip 2, two matching operations pass and the third fails, as do later ones until the
    // fault is cleared or replaced.
    if (g_fault.skip > 0) { g_fault.skip--; return 0; }
    return g_fault.what;
}

void dos_fault_after(DosOp op, const std::string& host) {
    if (!matches(op, host) || g_fault.what != DOS_FAULT_KILL) return;
    if (g_fault.skip > 0) { g_fault.skip--; return; }
    // SIGKILL cannot be caught, so no destructor or exit handler runs.
    kill(getpid(), SIGKILL);
    pause();
}

}  // namespace pc98
