// The calendar data file: the monthly extract, the calendar drawn from it
// and the memo table's page.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::reset();
    fuzzsupport::put("CALE.DAT", data, size);
    memo_extract_build();
    calendar_draw(6, 5);
    memo_page_draw();
    tfile_close_all(0);
    return 0;
}
