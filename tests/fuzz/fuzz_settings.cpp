// The settings files QK.def and the program's own: loaded by lib_start,
// looked up by setting_get / setting_number / setting_flag.
#include "fuzz_support.h"
#include "screen/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::reset();
    // The first half is the shared file, the rest the program's own.
    size_t half = size / 2;
    fuzzsupport::put("QK.def", data, half);
    fuzzsupport::put("PELMO.def", data + half, size - half);
    char arg0[] = "C:\\PELMO.EXE";
    char* argv[] = {arg0, nullptr};
    lib_options = LibOptions();
    lib_start(1, argv);
    char out[81];
    const char* keys[] = {"TITLE_COLOR", "WIN_TITLE", "QK_EDITOR", "B+", "G-", "", "DF+"};
    for (const char* k : keys) {
        setting_get(k, out);
        if (!memchr(out, 0, sizeof out)) __builtin_trap();
        setting_number(k);
    }
    setting_flag("E+", "E-");
    lib_end();
    return 0;
}
