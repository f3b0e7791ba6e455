// What the program entry hands the run-time: the program's arguments, before
// dos_main runs.
#pragma once

namespace pc98 {

void crt_start(int argc, char** argv);

}  // namespace pc98
