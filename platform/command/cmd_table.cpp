// The table of internal commands: a line whose first word is one of these
// runs it; any other word is a program (on the drives, or in the host shell).
#include "command/commands.h"

#include <cstring>

#include "command/shell.h"

namespace pc98 {

namespace {

const InternalCommand TABLE[] = {
    {"BREAK", cmd_break, 0},
    {"CALL", cmd_call, CMD_RAW},          // the called command takes the redirections
    {"CD", cmd_cd, 0},
    {"CHCP", cmd_chcp, 0},
    {"CHDIR", cmd_cd, 0},
    {"CLS", cmd_cls, 0},
    {"COPY", cmd_copy, 0},
    {"CTTY", cmd_ctty, 0},
    {"DATE", cmd_date, 0},
    {"DEL", cmd_del, 0},
    {"DIR", cmd_dir, 0},
    {"ECHO", cmd_echo, 0},
    {"ERASE", cmd_del, 0},
    {"EXIT", cmd_exit, 0},
    {"FOR", cmd_for, 0},
    {"GOTO", cmd_goto, CMD_BATCH_ONLY},
    {"IF", cmd_if, CMD_RAW},              // the command after the condition takes them
    {"LH", cmd_loadhigh, CMD_RAW},        // the program takes them
    {"LOADHIGH", cmd_loadhigh, CMD_RAW},
    {"MD", cmd_md, 0},
    {"MKDIR", cmd_md, 0},
    {"PATH", cmd_path, 0},
    {"PAUSE", cmd_pause, 0},
    {"PROMPT", cmd_prompt, 0},
    {"RD", cmd_rd, 0},
    {"REM", cmd_rem, CMD_RAW},            // nothing, not even a redirection's file
    {"REN", cmd_ren, 0},
    {"RENAME", cmd_ren, 0},
    {"RMDIR", cmd_rd, 0},
    {"SET", cmd_set, 0},
    {"SHIFT", cmd_shift, CMD_BATCH_ONLY},
    {"TIME", cmd_time, 0},
    {"TYPE", cmd_type, 0},
    {"VER", cmd_ver, 0},
    {"VERIFY", cmd_verify, 0},
    {"VOL", cmd_vol, 0},
};

}  // namespace

const InternalCommand* find_internal(const std::string& word) {
    if (word.empty()) return nullptr;
    for (const InternalCommand& c : TABLE)
        if (word[0] == c.name[0] && strcmp(word.c_str(), c.name) == 0) return &c;
    return nullptr;
}

}  // namespace pc98
