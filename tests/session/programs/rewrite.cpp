// REWRITE.EXE BATCH: rewrites the batch file that runs it, the way the menu
// hands commands over: the first two lines stay as they are, the commands
// after them change. A counter in STATE.TXT (current directory) says which
// pass this is: passes 1 and 2 write "ECHO pass N" and the batch file's own
// name (so it runs again), pass 3 writes the two-line form and the batch
// ends.
#include "platform/crt.h"

#include <cstdlib>
#include <cstring>

int dos_main(int argc, char** argv) {
    if (argc < 2) {
        crt::printf("usage: REWRITE batch\n");
        return 1;
    }
    int pass = 0;
    if (crt::FILE* f = crt::fopen("STATE.TXT", "r")) {
        char b[16] = {};
        if (crt::fgets(b, sizeof b, f)) pass = atoi(b);
        crt::fclose(f);
    }
    pass++;
    if (crt::FILE* f = crt::fopen("STATE.TXT", "w")) {
        crt::fprintf(f, "%d\n", pass);
        crt::fclose(f);
    }
    crt::FILE* f = crt::fopen(argv[1], "w");
    if (!f) return 2;
    crt::fprintf(f, "@echo off\nREWRITE.EXE %s\n", argv[1]);
    if (pass < 3) crt::fprintf(f, "ECHO pass %d\n%s\n", pass, argv[1]);
    crt::fclose(f);
    return 0;
}
