// Starting another DOS program: the child is a host executable; what DOS
// hands a program (environment, its DOS path, command tail, inherited
// handles) travels in its host environment (see dos.h).
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include "dos/dos_internal.h"
#include "dos/lookup.h"

extern char** environ;

namespace pc98 {

std::vector<std::string> dos_split_tail(const std::string& tail) {
    std::vector<std::string> args;
    size_t i = 0, n = tail.size();
    while (i < n) {
        while (i < n && (tail[i] == ' ' || tail[i] == '\t')) i++;
        if (i >= n) break;
        std::string a;
        bool quoted = false;
        while (i < n && (quoted || (tail[i] != ' ' && tail[i] != '\t'))) {
            if (tail[i] == '"') quoted = !quoted;
            else a += tail[i];
            i++;
        }
        args.push_back(a);
    }
    return args;
}

std::vector<std::string> dos_child_environ(const std::string& dos_path, const std::string& tail,
                                           const std::vector<std::string>& env, std::vector<int>& fds) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; e++)
        if (strncmp(*e, "PC98_DOS_", 9) != 0) out.push_back(*e);
    std::string envtext;
    for (const std::string& s : env) {
        if (s.empty() || s.find('\n') != std::string::npos) continue;
        if (!envtext.empty()) envtext += '\n';
        envtext += s;
    }
    std::string handles;
    bool any = false;
    fds.clear();
    for (int i = 0; i < MAX_HANDLES; i++) {
        if (i) handles += ',';
        FilePtr& f = handle_slot(i);
        if (!f) continue;
        any = true;
        if (f->kind != FK_FILE) handles += device_kind_name(f->kind);
        else {
            host_offset_settle(*f);  // the child reads on from the host offset
            handles += "F" + std::to_string(f->fd);
            if (f->drive >= 0) handles += "@" + std::to_string(f->drive);
            fds.push_back(f->fd);
        }
    }
    out.push_back("PC98_DOS_PATH=" + dos_path);
    out.push_back("PC98_DOS_ENV=" + envtext);
    out.push_back("PC98_DOS_TAIL=" + tail);
    // A parent that is no DOS program (the launcher) has no handles: the
    // child gets the standard ones.
    if (any) out.push_back("PC98_DOS_HANDLES=" + handles);
    return out;
}

int dos_exec(const std::string& host_exe, const std::string& dos_path, const std::string& tail,
             const std::vector<std::string>& env, int* ended_by_signal) {
    if (ended_by_signal) *ended_by_signal = 0;
    std::vector<int> fds;
    std::vector<std::string> envs = dos_child_environ(dos_path, tail, env, fds);
    // The directory watch (lookup.cpp), for the child to use while this
    // program waits for it; this program then forgets what it watched.
    int watch = dir_watch_for_child();
    if (watch >= 0) {
        envs.push_back("PC98_DOS_WATCH=" + std::to_string(watch) + ":" + std::to_string(getpid()));
        fds.push_back(watch);
    }
    std::vector<std::string> args = dos_split_tail(tail);
    args.insert(args.begin(), host_exe);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
    // The child only makes system calls until it runs the program (or ends),
    // and everything it needs is built above: it shares this process's
    // memory until then rather than copying it (the parent waits for it
    // anyway).
    pid_t self = getpid();
    // The program now running is the child from before its exec on: it
    // writes its pid itself, while this process is held (vfork), so that a
    // note the program makes of what it runs in its turn (a host program's
    // pid) comes after it and is never written over from here.
    Session& s = machine().session;
    int32_t before = s.running_pid.load();
    pid_t pid = vfork();
    if (pid < 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        return -1;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // a program ends with the one that started it
        if (getppid() != self) _exit(127);  // ... which was killed before the line above
        for (int fd : fds) {
            int fl = fcntl(fd, F_GETFD);
            if (fl >= 0) fcntl(fd, F_SETFD, fl & ~FD_CLOEXEC);
        }
        s.running_pid.store(getpid());
        execve(host_exe.c_str(), argv.data(), envp.data());
        int err = errno;  // (the parent's errno too: it reads the pipe, not errno)
        ssize_t w = write(pipefd[1], &err, sizeof err);
        (void)w;
        _exit(127);
    }
    close(pipefd[1]);
    int err = 0;
    ssize_t got;
    do got = read(pipefd[0], &err, sizeof err); while (got < 0 && errno == EINTR);
    close(pipefd[0]);
    if (got <= 0) s.program_starts++;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    dir_watch_child_done();
    if (got > 0) {  // exec failed
        s.running_pid = before;
        return -1;
    }
    s.running_pid = before;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    if (ended_by_signal && WIFSIGNALED(status)) *ended_by_signal = WTERMSIG(status);
    s.last_exit = code;
    return code;
}

}  // namespace pc98
