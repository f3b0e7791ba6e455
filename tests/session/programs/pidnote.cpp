// PIDNOTE.EXE: notes a program of its own as the one now running (as a host
// program's start does: the session's running_pid), then waits until the
// interpreter that started it sleeps in its wait for it, and checks that
// the note is still there. Ends with 0 when it is, 1 (and a line saying what
// the session holds instead) when the interpreter wrote over it, 3 when it
// cannot tell where the interpreter is.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "machine/machine.h"
#include "platform/crt.h"

namespace {

// True once the process sleeps in a wait for a child: the kernel's function
// it sleeps in, or (where that is not shown) the system call it is in.
bool in_child_wait(pid_t p) {
    char path[64], buf[64] = {};
    snprintf(path, sizeof path, "/proc/%d/wchan", (int)p);
    if (FILE* f = fopen(path, "r")) {
        size_t n = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        buf[n] = 0;
        if (!strcmp(buf, "do_wait")) return true;
    }
    snprintf(path, sizeof path, "/proc/%d/syscall", (int)p);
    long nr = -1;
    if (FILE* f = fopen(path, "r")) {
        if (fscanf(f, "%ld", &nr) != 1) nr = -1;
        fclose(f);
    }
    return nr == SYS_wait4 || nr == SYS_waitid;
}

}  // namespace

int dos_main(int, char**) {
    pid_t k = fork();
    if (k == 0) {
        pause();
        _exit(0);
    }
    if (k < 0) return 3;
    pc98::Session& s = pc98::machine().session;
    s.running_pid.store(k);
    pid_t parent = getppid();
    int i = 0;
    while (!in_child_wait(parent) && i < 500) usleep(10000), i++;
    int32_t now = s.running_pid.load();
    kill(k, SIGKILL);
    waitpid(k, nullptr, 0);
    s.running_pid.store(0);
    if (i >= 500) {
        crt::printf("cannot tell when the interpreter waits\n");
        return 3;
    }
    if (now != k) {
        crt::printf("running_pid is %d, not %d (own pid %d)\n", (int)now, (int)k, (int)getpid());
        return 1;
    }
    return 0;
}
