// MOVBAT: written into every hand-off of the menu as "MOVBAT /U >NUL"; it
// has nothing to do on this machine and ends with 0.
#include "platform/crt.h"

int dos_main(int, char**) { return 0; }
