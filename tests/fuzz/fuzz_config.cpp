// PELMO.cfg: every value stays inside its 20-byte field.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::reset();
    fuzzsupport::put("PELMO.cfg", data, size);
    config_read("C:\\PELMO.cfg");
    const char* fields[] = {cfg.bat_file, cfg.menu_dat, cfg.func_dat, cfg.cale_dat,
                            cfg.menu_mem, cfg.menu1_no, cfg.shutter, cfg.exedat30};
    // At most 19 characters fit before the NUL; a field with none in its 20 bytes traps, which the
    // fuzzer sees as a crash.
    for (const char* f : fields)
        if (!memchr(f, 0, 20)) __builtin_trap();
    // Runs after the loop, once this string is known to end.
    page1_count_of(cfg.menu1_no);
    return 0;
}
