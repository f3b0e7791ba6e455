// The command interpreter, as COMMAND.COM runs it and as tests drive it in
// process.
#pragma once
#include <cstdint>
#include <string>

namespace pc98 {

// Bounds for running the interpreter on untrusted input in process (fuzzing).
struct CommandLimits {
    uint64_t max_lines = 0;     // lines run before the interpreter stops (0: no limit)
    bool no_input = false;      // no keyboard: PAUSE goes on at once, no prompt
    bool no_programs = false;   // DOS programs are not started (ERRORLEVEL 0)
};

// Runs the interpreter with its command tail (/C line, /K line, a command,
// or nothing for the prompt) in the running DOS program; returns its exit
// code.
int command_main(const std::string& tail, const CommandLimits& limits = CommandLimits());

}  // namespace pc98
