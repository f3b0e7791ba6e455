// The line-mode list, read against the batch file at the end of a run. The
// first byte picks the machine's 30-line driver; the input is split into the
// batch file and the list at its first NUL.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::reset();
    pc98::machine().cfg.lines30 = size ? data[0] % 3 : 0;
    const uint8_t* cut = size > 1 ? (const uint8_t*)memchr(data + 1, 0, size - 1) : nullptr;
    size_t bat = cut ? (size_t)(cut - data) : size;
    if (size) fuzzsupport::put("MENU.BAT", data + 1, bat > 0 ? bat - 1 : 0);
    fuzzsupport::put("30EXE.DAT", cut ? cut + 1 : data, cut ? size - bat - 1 : 0);
    line_mode_choose();
    tfile_close_all(0);
    return 0;
}
