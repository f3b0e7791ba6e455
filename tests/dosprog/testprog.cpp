// A DOS program for the DOS tests, written as a system program is: it only
// uses the program-facing headers. The first argument picks what it does:
//   path          prints its own path, found through the environment block
//   env NAME      prints the value of NAME from the environment block
//   args ...      prints its arguments, one per line
//   exit N        ends with exit code N
//   type FILE     copies FILE (text mode) to standard output
//   rest          copies what is left of standard input (handle 0, as it
//                 was handed over) to standard output, in brackets
//   system LINE   runs LINE through the command interpreter, prints the code
// Started with /C first (as COMSPEC), it runs the rest the same way.
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "platform/hw.h"

namespace {

uint16_t env_segment() {
    Regs r;
    r.ah = 0x62;
    int86(0x21, r);
    return peekw(r.bx, 0x2C);
}

// The path after the environment strings: two zero bytes, a count word, the path.
void own_path(char* out, size_t n) {
    uint16_t seg = env_segment();
    uint16_t off = 0;
    while (!(peekb(seg, off) == 0 && peekb(seg, (uint16_t)(off + 1)) == 0)) off++;
    off = (uint16_t)(off + 4);
    size_t i = 0;
    for (uint8_t c; i + 1 < n && (c = peekb(seg, (uint16_t)(off + i))) != 0; i++) out[i] = (char)c;
    out[i] = 0;
}

bool env_value(const char* name, char* out, size_t n) {
    uint16_t seg = env_segment();
    uint16_t off = 0;
    size_t len = strlen(name);
    while (peekb(seg, off) != 0) {
        char s[256];
        size_t i = 0;
        for (uint8_t c; (c = peekb(seg, off)) != 0; off++)
            if (i + 1 < sizeof s) s[i++] = (char)c;
        s[i] = 0;
        off++;
        if (strncmp(s, name, len) == 0 && s[len] == '=') {
            strncpy(out, s + len + 1, n - 1);
            out[n - 1] = 0;
            return true;
        }
    }
    return false;
}

}  // namespace

int dos_main(int argc, char** argv) {
    // Started as the command interpreter ("/C line"): the line follows.
    if (argc > 2 && !strcmp(argv[1], "/C")) {
        argv++;
        argc--;
    }
    if (argc < 2) return 2;
    const char* cmd = argv[1];
    if (!strcmp(cmd, "path")) {
        char p[128];
        own_path(p, sizeof p);
        crt::printf("PATH=%s\n", p);
        return 0;
    }
    if (!strcmp(cmd, "env") && argc > 2) {
        char v[256];
        if (!env_value(argv[2], v, sizeof v)) return 1;
        crt::printf("%s\n", v);
        return 0;
    }
    if (!strcmp(cmd, "args")) {
        for (int i = 0; i < argc; i++) crt::printf("[%s]\n", argv[i]);
        return 0;
    }
    if (!strcmp(cmd, "exit") && argc > 2) crt::exit(atoi(argv[2]));
    if (!strcmp(cmd, "type") && argc > 2) {
        crt::FILE* f = crt::fopen(argv[2], "r");
        if (!f) return 1;
        char line[256];
        while (crt::fgets(line, sizeof line, f)) crt::printf("%s", line);
        crt::fclose(f);
        return 0;
    }
    if (!strcmp(cmd, "rest")) {
        uint16_t buf = near_alloc(256);
        crt::printf("[");
        for (;;) {
            Regs r;
            r.ah = 0x3F;
            r.bx = 0;
            r.cx = 256;
            r.ds = data_seg();
            r.dx = buf;
            int86(0x21, r);
            if (r.carry() || r.ax == 0) break;
            char text[256];
            far_read(data_seg(), buf, text, r.ax);
            crt::printf("%.*s", (int)r.ax, text);
        }
        crt::printf("]\n");
        near_free(buf);
        return 0;
    }
    // Files by name, as a program changes and looks at them: "files" then
    // steps "+NAME" (make), "-NAME" (delete), "NAME>NEW" (rename) and
    // "?NAME" (prints "NAME yes" or "NAME no": whether it opens).
    if (!strcmp(cmd, "files")) {
        for (int i = 2; i < argc; i++) {
            const char* a = argv[i];
            const char* to = strchr(a, '>');
            bool ok = true;
            if (a[0] == '+') {
                crt::FILE* f = crt::fopen(a + 1, "w");
                ok = f != nullptr;
                if (f) crt::fclose(f);
            } else if (a[0] == '-') {
                ok = crt::remove(a + 1) == 0;
            } else if (a[0] == '?') {
                crt::FILE* f = crt::fopen(a + 1, "r");
                crt::printf("%s %s\n", a + 1, f ? "yes" : "no");
                if (f) crt::fclose(f);
            } else if (to) {
                char from[128];
                size_t n = (size_t)(to - a) < sizeof from - 1 ? (size_t)(to - a) : sizeof from - 1;
                memcpy(from, a, n);
                from[n] = 0;
                ok = crt::rename(from, to + 1) == 0;
            }
            if (!ok) return 1;
        }
        return 0;
    }
    if (!strcmp(cmd, "system") && argc > 2) {
        int code = crt::system(argv[2]);
        crt::printf("CODE=%d\n", code);
        return 0;
    }
    return 3;
}
