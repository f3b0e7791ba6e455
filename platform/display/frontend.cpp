// Choosing and running a front end. The window lives in a module of its own
// (pc98-window.so, with SDL2), loaded the first time a window is asked for.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/display.h"
#include "display/frontend.h"

namespace pc98 {

namespace {

std::string g_module_path;

struct WindowModule {
    bool (*probe)() = nullptr;
    int (*run)(const FrontOptions*, const std::function<bool()>*) = nullptr;
};

// The module's entry points; null when there is no module (built without
// SDL2) or it cannot be loaded (said once on standard error).
const WindowModule* window_module() {
    static WindowModule w;
    static bool tried = false;
    if (tried) return w.run ? &w : nullptr;
    tried = true;
    if (g_module_path.empty() || access(g_module_path.c_str(), F_OK) != 0) return nullptr;
    void* h = dlopen(g_module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        fprintf(stderr, "pc98: cannot load the window front end: %s\n", dlerror());
        return nullptr;
    }
    w.probe = (bool (*)())dlsym(h, "pc98_window_probe");
    w.run = (int (*)(const FrontOptions*, const std::function<bool()>*))dlsym(h, "pc98_window_run");
    if (!w.probe || !w.run) {
        fprintf(stderr, "pc98: %s is not the window front end\n", g_module_path.c_str());
        w = WindowModule();
        return nullptr;
    }
    return &w;
}

}  // namespace

void frontend_window_module(const std::string& path) { g_module_path = path; }

bool window_available() {
    const char* d = getenv("DISPLAY");
    const char* wl = getenv("WAYLAND_DISPLAY");
    if ((!d || !*d) && (!wl || !*wl)) return false;
    const WindowModule* w = window_module();
    return w && w->probe();
}

int frontend_run(FrontKind kind, const FrontOptions& opt, const std::function<bool()>& should_stop) {
    if (kind == FrontKind::Window) {
        if (const WindowModule* w = window_module()) return w->run(&opt, &should_stop);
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
