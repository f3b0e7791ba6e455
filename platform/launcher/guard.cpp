// The session's guard: the drive lock, the terminal's settings and the
// session's processes (see guard.h).
#include "launcher/guard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pc98 {

std::vector<pid_t> guard_children() {
    std::vector<pid_t> out;
    pid_t self = getpid();
    DIR* d = opendir("/proc");
    if (!d) return out;
    while (struct dirent* e = readdir(d)) {
        char* end;
        long pid = strtol(e->d_name, &end, 10);
        if (*end || pid <= 0) continue;
        char path[64], buf[512];
        snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ssize_t n = read(fd, buf, sizeof buf - 1);
        close(fd);
        if (n <= 0) continue;
        buf[n] = 0;
        // pid (comm) state ppid ...: comm may hold blanks and parentheses
        const char* p = strrchr(buf, ')');
        long ppid = 0;
        char state = 0;
        if (p && sscanf(p + 1, " %c %ld", &state, &ppid) == 2 && ppid == self) out.push_back((pid_t)pid);
    }
    closedir(d);
    return out;
}

namespace {

// Reaps the children that ended; false when the launcher has no child left
// at all (then there is nothing to look for).
bool reap() {
    pid_t r;
    while ((r = waitpid(-1, nullptr, WNOHANG)) > 0) {}
    return !(r < 0 && errno == ECHILD);
}

void end_processes() {
    if (!reap()) return;
    std::vector<pid_t> left = guard_children();
    if (left.empty()) return;
    for (pid_t p : left) kill(p, SIGTERM);
    for (int i = 0; i < 50; i++) {  // up to half a second to end by themselves
        reap();
        if (guard_children().empty()) return;
        usleep(10000);
    }
    // Whatever they started in the meantime comes to the reaper too.
    for (int round = 0; round < 10; round++) {
        left = guard_children();
        if (left.empty()) break;
        for (pid_t p : left) kill(p, SIGKILL);
        usleep(10000);
        reap();
    }
}

}  // namespace

std::string guard_drive_c(const std::vector<std::pair<char, std::string>>& drives) {
    for (auto& d : drives)
        if (d.first == 'C') return d.second;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

bool guard_lock_drive(const std::string& dir, SessionGuard& g) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;  // mapping the drive will report it
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        g.lock_fd = fd;
        return true;
    }
    int e = errno;
    close(fd);
    if (e != EWOULDBLOCK) return true;  // a file system without locks: no guard, as before
    fprintf(stderr,
            "pc98: drive C: (%s) is in use by another session.\n"
            "pc98: end that session first, or start this one on another directory: pc98 --drive C=DIR ...\n",
            dir.c_str());
    return false;
}

void guard_begin(SessionGuard& g) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int fd = -1;
    if (isatty(0)) fd = 0;
    else if (isatty(1)) fd = 1;
    else {
        fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        g.tty_own = fd >= 0;
    }
    if (fd >= 0 && tcgetattr(fd, &g.tty_saved) == 0) {
        g.tty_fd = fd;
    } else if (g.tty_own) {
        close(fd);
        g.tty_own = false;
    }
}

void guard_end(SessionGuard& g) {
    end_processes();
    if (g.tty_fd >= 0) {
        struct termios now;
        if (tcgetattr(g.tty_fd, &now) == 0 && memcmp(&now, &g.tty_saved, sizeof now) != 0) {
            // A launcher in the background may set the terminal all the same.
            struct sigaction ign = {}, old;
            ign.sa_handler = SIG_IGN;
            sigaction(SIGTTOU, &ign, &old);
            tcsetattr(g.tty_fd, TCSADRAIN, &g.tty_saved);
            sigaction(SIGTTOU, &old, nullptr);
        }
        if (g.tty_own) close(g.tty_fd);
        g.tty_fd = -1;
    }
    if (g.lock_fd >= 0) {
        close(g.lock_fd);
        g.lock_fd = -1;
    }
}

}  // namespace pc98
