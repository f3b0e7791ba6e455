// Batch files: the interpreter runs the input as C:\FUZZ.BAT (with
// arguments) in process, with no host shell, no programs started, no
// keyboard, and a bound on the lines run (GOTO loops end).
#include "fuzz_support.h"
#include "command/interp.h"
#include "dos/dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::reset();
    pc98::machine().cfg.host_shell = 0;
    pc98::dos_set_current_drive(2);
    pc98::dos_chdir("C:\\");
    fuzzsupport::put("FUZZ.BAT", data, size);
    pc98::CommandLimits lim;
    lim.max_lines = 2000;
    lim.no_input = true;
    lim.no_programs = true;
    pc98::command_main("/C FUZZ.BAT one two", lim);
    return 0;
}
