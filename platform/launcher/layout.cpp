// The launcher's layout, found from its own location.
#include "launcher/layout.h"

#include <sys/stat.h>

#include <cstdlib>

#include "launcher/launcher.h"

// Paths of the installed tree relative to the directory of the launcher
// (bin/), set by the build from the install directories.
#ifndef PC98_REL_LIBDIR
#define PC98_REL_LIBDIR "../lib/pc98menu"
#endif
#ifndef PC98_REL_DATADIR
#define PC98_REL_DATADIR "../share/pc98menu"
#endif
// The build tree keeps the demo in the source tree.
#ifndef PC98_SOURCE_DEMO
#define PC98_SOURCE_DEMO ""
#endif

namespace pc98 {

namespace {

// The path with "..", "." and links resolved (as it is, when it does not exist).
std::string resolved(const std::string& p) {
    char* r = realpath(p.c_str(), nullptr);
    if (!r) return p;
    std::string s = r;
    free(r);
    return s;
}

bool is_dir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Layout find() {
    Layout l;
    std::string self = self_dir();
    if (is_dir(self + "/dos")) {  // the build tree
        l.dos_dir = self + "/dos";
        l.font = self + "/share/pc98font.rom";
        l.demo = is_dir(self + "/demo") ? self + "/demo" : PC98_SOURCE_DEMO;
        l.window = self + "/pc98-window.so";
    } else {
        std::string lib = resolved(self + "/" PC98_REL_LIBDIR), data = resolved(self + "/" PC98_REL_DATADIR);
        l.dos_dir = lib + "/dos";
        l.font = lib + "/pc98font.rom";
        l.demo = data + "/demo";
        l.window = lib + "/pc98-window.so";
    }
    if (!l.demo.empty() && !is_dir(l.demo)) l.demo.clear();
    return l;
}

}  // namespace

const Layout& layout() {
    static const Layout l = find();
    return l;
}

}  // namespace pc98
