// COMMAND.COM, the session's command interpreter.
//
//   COMMAND /C line       run one command line (and the batch file it starts)
//   COMMAND /K line       the same, then the prompt
//   COMMAND file [args]   run a command (a batch file) and end
//   COMMAND               the prompt
#include "dos/dos.h"
#include "command/interp.h"
#include "platform/crt.h"

int dos_main(int, char**) { return pc98::command_main(pc98::dos_command_tail()); }
