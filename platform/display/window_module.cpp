// The window front end's entry points as the launcher finds them in this
// module (dlopen, see frontend.cpp).
#include "display/frontend.h"

extern "C" {

__attribute__((visibility("default"))) bool pc98_window_probe() { return pc98::window_probe(); }

__attribute__((visibility("default"))) int pc98_window_run(const pc98::FrontOptions* opt,
                                                           const std::function<bool()>* should_stop) {
    return pc98::window_run(*opt, *should_stop);
}

}
