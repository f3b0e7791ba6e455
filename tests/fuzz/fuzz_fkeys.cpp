// The function-key file: its two builds, the three label rows and the
// hand-off of a function key.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::reset();
    fuzzsupport::put("FKEY.DAT", data, size);
    build_fkey_lines();
    build_fkey_labels();
    fkey_labels_show(0);
    fkey_labels_show(11);
    fkey_labels_show(21);
    main_result = 0;
    fkey_pressed = size ? (uint16_t)((0x62 + data[0] % 10) << 8) : 0x6200;
    handoff_fkey();
    tfile_close_all(0);
    return 0;
}
