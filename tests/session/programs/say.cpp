// SAY.EXE [/E:n] words...: prints the words on standard output (through
// DOS, so redirection applies) and ends with exit code n (default 0).
#include "platform/crt.h"

#include <cstdlib>
#include <cstring>

int dos_main(int argc, char** argv) {
    int code = 0, i = 1;
    if (i < argc && (strncmp(argv[i], "/E:", 3) == 0 || strncmp(argv[i], "/e:", 3) == 0)) code = atoi(argv[i++] + 3);
    for (; i < argc; i++) crt::printf(i + 1 < argc ? "%s " : "%s", argv[i]);
    crt::printf("\n");
    return code;
}
