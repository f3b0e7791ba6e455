// Placeholder until the device modules land.
#include "machine.h"
namespace pc98 {
void video_reset(Machine&) {}
void video_ports() {}
void bios_reset(Machine&) {}
void bios_routines() {}
}
