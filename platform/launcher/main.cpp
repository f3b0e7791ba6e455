// pc98: the launcher of the virtual PC-9801. Without a subcommand it runs
// one session (the command interpreter with a command line, or its prompt);
// `pc98 demo` runs the menu on the demo drive.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/launcher.h"
#include "launcher/layout.h"

using namespace pc98;

int main(int argc, char** argv) {
    Options o;
    if (!options_parse(argc, argv, o)) return 2;
    if (o.demo && !demo_prepare(o, layout().dos_dir)) return 2;
    return session_run(o);
}
