// PELMO: the menu program.
#include "core/startup.h"
#include "core/mainloop.h"
#include "platform/crt.h"
#include "screen/state.h"

int dos_main(int argc, char** argv) {
    // The library's options for the menu: clear the screen at start and end,
    // measure the text lines, graphics always, 30 rows of 16 lines at first.
    lib_options.clear = 1;
    lib_options.rows = 1;
    lib_options.graphics = 2;
    lib_options.init_rows = 30;
    lib_options.init_height = 16;
    startup(argc, argv);
    main_loop();
}
