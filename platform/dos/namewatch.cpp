// Watching the names on the way to one host file (see dos_internal.h). An
// inotify instance holds a watch on every directory from the drive's root
// down to the file's own directory, for any entry made, removed or renamed
// in it, its attributes, and the directory itself moved or removed; and on
// the file, for its attributes (mode, owner, links, times) and its being
// moved or removed. A write to the file's bytes is no event here: whoever
// reads it reads its bytes as they are. The watches are set before the
// caller checks that the name leads to its file, so that any change after
// that check is an event; one event, of whatever kind, or a queue that ran
// over, ends the watch and the caller goes back to looking the name up.
//
// The instance is kept for the program's life and a watch that ends has its
// marks removed: closing an instance that holds marks waits for the kernel
// to retire them (milliseconds), removing a mark does not.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos_internal.h"

namespace pc98 {

namespace {
constexpr uint32_t DIR_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_UNMOUNT;
constexpr uint32_t FILE_EVENTS = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
}  // namespace

NameWatch::~NameWatch() {
    // At the program's end: the instance goes with it (a close here would
    // only add the wait for the marks).
}

void NameWatch::end() {
    if (fd_ < 0) return;
    for (int wd : wds_) inotify_rm_watch(fd_, wd);
    wds_.clear();
    drain();
    live_ = false;
}

// Reads what is queued (the events that ended a watch, and the notes the
// kernel gives for marks removed) until nothing is left.
void NameWatch::drain() {
    char buf[4096];
    while (read(fd_, buf, sizeof buf) > 0) {}
}

bool NameWatch::start(const std::string& root, const std::string& file) {
    end();
    if (file.size() <= root.size() || file.compare(0, root.size(), root) != 0 || file[root.size()] != '/')
        return false;
    if (fd_ < 0) fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;  // none to be had (the user's limit): the names are looked up
    // The root, then each directory below it on the way to the file.
    size_t at = root.size();
    std::string dir = root;
    for (;;) {
        int wd = inotify_add_watch(fd_, dir.c_str(), DIR_EVENTS);
        if (wd < 0) { end(); return false; }
        wds_.push_back(wd);
        size_t next = file.find('/', at + 1);
        if (next == std::string::npos) break;
        dir = file.substr(0, next);
        at = next;
    }
    int wd = inotify_add_watch(fd_, file.c_str(), FILE_EVENTS);
    if (wd < 0) { end(); return false; }
    wds_.push_back(wd);
    live_ = true;
    return true;
}

bool NameWatch::unchanged() {
    if (!live_) return false;
    char buf[sizeof(inotify_event) + 256];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    end();  // an event (or an error): the watch has done its work
    return false;
}

}  // namespace pc98
