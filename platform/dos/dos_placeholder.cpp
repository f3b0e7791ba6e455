// Placeholder until the DOS modules land.
#include "machine/machine.h"
namespace pc98 {
void dos_reset(Machine&) {}
void dos_routines() {}
}
