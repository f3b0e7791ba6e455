// pc98: the launcher of the virtual PC-9801. Without a subcommand it runs
// one session (the command interpreter with a command line, or its prompt).
// Subcommands: new (lay out a menu drive), check (check one), menu (start
// the menu on one), demo (the menu on the demo drive).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/launcher.h"
#include "launcher/layout.h"

using namespace pc98;

namespace {

// pc98 menu and pc98 demo: the drive is checked first; what is wrong is
// shown, and the menu starts all the same.
// The number of problems found (-1: none looked for), for the reminder after
// a full-screen session, which covers what was printed before it.
int g_menu_problems = -1;
std::string g_menu_dir;

bool menu_prepare(Options& o) {
    std::string dir = o.menu_dir;
    if (dir.empty()) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) { perror("pc98 menu: the current directory"); return false; }
        dir = cwd;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "pc98 menu: %s is no directory (pc98 new %s makes a menu drive there)\n", dir.c_str(),
                dir.c_str());
        return false;
    }
    int n = check_drive(dir, o.drives, stderr);
    g_menu_problems = n;
    g_menu_dir = dir;
    if (n > 0)
        fprintf(stderr, "pc98 menu: %d problem%s in the menu drive %s; starting the menu all the same\n", n,
                n == 1 ? "" : "s", dir.c_str());
    if (!o.demo) menu_session(o, dir);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "new") == 0) return new_main(argc - 1, argv + 1);
    if (argc > 1 && strcmp(argv[1], "check") == 0) return check_main(argc - 1, argv + 1);
    Options o;
    if (!options_parse(argc, argv, o)) return 2;
    if (o.demo && !demo_prepare(o, layout().dos_dir)) return 2;
    if ((o.demo || o.menu) && !menu_prepare(o)) return 2;
    int rc = session_run(o);
    if (g_menu_problems > 0 && o.display != Display::None && o.script.empty())
        fprintf(stderr, "pc98 menu: the drive has %d problem%s (pc98 check %s lists them)\n", g_menu_problems,
                g_menu_problems == 1 ? "" : "s", g_menu_dir.c_str());
    return rc;
}
