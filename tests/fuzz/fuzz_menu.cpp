// The menu definition file: the three menu builds, the pages drawn from the
// work files, and the hand-off of a few entries into the batch file.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::reset();
    fuzzsupport::put("MENU.DAT", data, size);
    build_title_files();
    build_entry_files();
    build_outline_files();
    if (item_count > 0) {
        main_page_draw(1);
        if (item_count > page1_count) main_page_draw(2);
    }
    for (int g = 1; g <= 3; g++) handoff_entry(g);
    if (entry_image) {
        mem_free(entry_image);
        entry_image = 0;
    }
    tfile_close_all(0);
    return 0;
}
