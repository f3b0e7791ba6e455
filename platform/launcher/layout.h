// Where the launcher finds what a session needs: the DOS program directory
// (drive Z:), the font ROM image, the demo drive's template and the window
// front end's module. All of it is found relative to the launcher's own
// executable, so the build tree, an install under any prefix and the Debian
// package all work.
#pragma once
#include <string>

namespace pc98 {

struct Layout {
    std::string dos_dir;   // COMMAND.COM, PELMO.EXE, ... (mapped read-only as Z:)
    std::string font;      // the font ROM image
    std::string demo;      // the demo drive's template ("" when none is there)
    std::string window;    // the window front end's module (pc98-window.so)
};

// The layout beside the running launcher: the build tree when a "dos"
// directory sits beside it, else the installed one.
const Layout& layout();

}  // namespace pc98
