// Renames that never leave a moment without the file. A program commits a
// rewrite in two DOS renames, the file to its backup name and the new text
// to the file's name; a kill or a power loss between the two would leave no
// file at all. So a rename of a plain file links the new name and keeps the
// old one on the host ("held") until the program's next DOS call by name:
// when that call renames another file into the held name, rename(2)
// replaces the file in one step; any other call, and the program's end,
// first removes the held name, so DOS sees what a plain rename does.
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos_internal.h"

namespace pc98 {
namespace {
std::string g_held;     // host path renamed away but still there
std::string g_held_to;  // the new name it was linked to
}

void held_settle() {
    if (g_held.empty()) return;
    unlink(g_held.c_str());
    g_held.clear();
    g_held_to.clear();
}

void dos_settle() { held_settle(); }

void held_keep(const std::string& host_path, const std::string& new_path) {
    g_held = host_path;
    g_held_to = new_path;
}

std::string held_take(std::string* new_path) {
    std::string h;
    h.swap(g_held);
    if (new_path) *new_path = g_held_to;
    g_held_to.clear();
    return h;
}

void held_undo(const std::string& held, const std::string& new_path) {
    struct stat a, b;
    if (new_path.empty() || lstat(held.c_str(), &a) != 0 || lstat(new_path.c_str(), &b) != 0) return;
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) unlink(new_path.c_str());
}

int host_rename(const std::string& from, const std::string& to, const std::string& held) {
    if (!held.empty() && to == held) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    struct stat st;
    if (lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode) && link(from.c_str(), to.c_str()) == 0) {
        held_keep(from, to);
        return 0;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace pc98
