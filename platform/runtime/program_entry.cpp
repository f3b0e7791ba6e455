// The host entry of every DOS program: attach to the session's machine,
// build the program's DOS (PSP, environment block, memory control blocks,
// handles) from what the parent handed over, run dos_main, and give the DOS
// resources back at its end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos_internal.h"
#include "platform/crt.h"
#include "runtime/runtime.h"

using namespace pc98;

namespace {

// Empty fields are kept: "3,,5" gives "3", "" and "5", and an empty string gives one empty
// element. Only a null pointer gives an empty vector.
std::vector<std::string> split(const char* s, char sep) {
    std::vector<std::string> v;
    if (!s) return v;
    std::string cur;
    for (const char* p = s;; p++) {
        if (*p == sep || *p == 0) {
            v.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    return v;
}

// Joins the current DOS directory and the part of argv0 after its last '/', adding a backslash
// only where the directory does not already end in one.
std::string default_dos_path(const char* argv0) {
    std::string b = argv0 ? argv0 : "PROGRAM.EXE";
    size_t s = b.find_last_of('/');
    if (s != std::string::npos) b = b.substr(s + 1);
    std::string dir = dos_cwd_string();
    if (dir.back() != '\\') dir += '\\';
    return dir + dos_cut_83(b);
}

}  // namespace

int main(int argc, char** argv) {
    const char* mf = getenv("PC98_MACHINE");
    if (!mf || !*mf) {
        fprintf(stderr, "This is a program of the virtual PC-9801: start a session with `pc98` and run it there.\n");
        return 1;
    }
    char err[256];
    if (!machine_attach(mf, err, sizeof err)) {
        fprintf(stderr, "%s: %s\n", mf, err);
        return 1;
    }
    DosStart st;
    const char* path = getenv("PC98_DOS_PATH");
    st.dos_path = path && *path ? path : default_dos_path(argc > 0 ? argv[0] : nullptr);
    const char* env = getenv("PC98_DOS_ENV");
    // An empty value is skipped here, since split would turn it into one empty entry.
    if (env && *env) st.env = split(env, '\n');
    const char* tail = getenv("PC98_DOS_TAIL");
    // A tail that is set but empty still counts, so argv is joined with single spaces only when
    // the variable is absent.
    if (tail) {
        st.tail = tail;
    } else {
        for (int i = 1; i < argc; i++) {
            if (i > 1) st.tail += ' ';
            st.tail += argv[i];
        }
    }
    const char* handles = getenv("PC98_DOS_HANDLES");
    if (handles) st.handles = split(handles, ',');
    dos_process_start(st);

    // These pointers borrow from st.dos_path and argv, so st must stay alive and its path
    // unchanged while they are used. The closing null is not counted, hence size() - 1.
    std::vector<char*> args;
    args.push_back(st.dos_path.data());
    for (int i = 1; i < argc; i++) args.push_back(argv[i]);
    args.push_back(nullptr);
    crt_start((int)args.size() - 1, args.data());
    int code = dos_main((int)args.size() - 1, crt::argv());
    crt::exit(code);
}
