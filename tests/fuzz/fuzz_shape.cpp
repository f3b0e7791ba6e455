// Mouse cursor shape files (mouse.dat and *.MOT).
#include "fuzz_support.h"
#include "platform/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::reset();
    fuzzsupport::put("mouse.dat", data, size);
    mouse_cursor_load();
    kit_mouse_end();
    return 0;
}
