// Choosing and running a front end.
#include <cstdlib>

#include "display/display.h"
#include "display/frontend.h"

namespace pc98 {

bool window_available() {
#ifdef PC98_HAVE_SDL2
    const char* d = getenv("DISPLAY");
    const char* w = getenv("WAYLAND_DISPLAY");
    if ((!d || !*d) && (!w || !*w)) return false;
    return window_probe();
#else
    return false;
#endif
}

int frontend_run(FrontKind kind, const FrontOptions& opt, const std::function<bool()>& should_stop) {
    if (kind == FrontKind::Window) {
#ifdef PC98_HAVE_SDL2
        return window_run(opt, should_stop);
#else
        return tty_run(opt, should_stop);
#endif
    }
    return tty_run(opt, should_stop);
}

int frontend_stop_signal(FrontKind kind) {
#ifdef PC98_HAVE_SDL2
    if (kind == FrontKind::Window) return window_stop_signal();
#else
    (void)kind;
#endif
    return tty_stop_signal();
}

}  // namespace pc98
