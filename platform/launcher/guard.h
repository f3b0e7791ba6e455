// What holds for a session however it ends (the interpreter's own end, a
// signal, a crash): one session on a drive C: at a time, the terminal's
// settings as they were before, and no process of the session left.
#pragma once
#include <string>
#include <termios.h>
#include <utility>
#include <sys/types.h>
#include <vector>

namespace pc98 {

struct SessionGuard {
    int lock_fd = -1;        // the drive's root directory, locked
    int tty_fd = -1;         // the terminal whose settings are kept
    bool tty_own = false;    // tty_fd was opened here
    struct termios tty_saved;
};

// Locks the host directory of drive C: for this session. False, with a
// message that tells how to start a session on another drive, when another
// session holds it. The kernel drops the lock when the launcher ends in
// whatever way, so a killed session never blocks the next start.
bool guard_lock_drive(const std::string& dir, SessionGuard& g);

// Keeps the terminal's settings, and makes the launcher the reaper of every
// process the session starts (orphans come to it, not to init).
void guard_begin(SessionGuard& g);

// Ends what the session left running (SIGTERM, then SIGKILL), gives the
// terminal its settings back, drops the lock.
void guard_end(SessionGuard& g);

// The launcher's children now: what of the session's processes is left
// (orphans of its processes are reparented to it, the reaper).
std::vector<pid_t> guard_children();

// The host directory that drive C: will be: --drive C=DIR, else the current
// directory.
std::string guard_drive_c(const std::vector<std::pair<char, std::string>>& drives);

}  // namespace pc98
