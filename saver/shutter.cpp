// SHUTTER, the screen saver: an analog clock with a digital caption that
// opens at a random place, ticks for about ten seconds, shrinks away and
// shows up elsewhere, until a key is pressed.
#include "shutter.h"

#include "platform/crt.h"
#include "screen/datetime.h"
#include "screen/settings.h"
#include "screen/state.h"
#include "screen/text.h"

int dos_main(int argc, char** argv)
{
    lib_options.clear = 1;
    lib_options.rows = 0;
    lib_options.graphics = 0;
    lib_options.init_rows = 25;
    lib_options.init_height = 16;
    lib_options.back_g = 6;
    lib_options.back_b = 6;
    lib_start(argc, argv);

    saver_palette_set();
    saver_time_read(&ref_time);
    crt::srand((unsigned)ref_time.second);
    text_attr_fill(1, 1, 80, 25, 5, 0);

    for (;;) {
        int x, y;
        saver_place(SAVER_RADIUS, &x, &y);
        int target = saver_target();
        if (clock_show(x, y, SAVER_RADIUS, target) != 0)
            break;
    }

    lib_end();
    return 0;
}
