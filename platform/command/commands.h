// The handlers of the internal commands (the table is in cmd_table.cpp).
// Each gets the text after the command's name, starting with the character
// that ended the name ("DIR/W" gives "/W", "ECHO." gives ".").
#pragma once
#include <string>

namespace pc98 {

// cmd_batch.cpp: the batch forms
void cmd_echo(const std::string& args);
void cmd_rem(const std::string& args);
void cmd_goto(const std::string& args);
void cmd_if(const std::string& args);
void cmd_shift(const std::string& args);
void cmd_call(const std::string& args);
void cmd_pause(const std::string& args);
void cmd_for(const std::string& args);
void cmd_exit(const std::string& args);

// cmd_env.cpp: the environment, directories, the interpreter's settings
void cmd_set(const std::string& args);
void cmd_path(const std::string& args);
void cmd_prompt(const std::string& args);
void cmd_cd(const std::string& args);
void cmd_cls(const std::string& args);
void cmd_ver(const std::string& args);
std::string version_text();   // "MS-DOS Version n.nn", as the DOS reports it (VER, the prompt's $V)
void cmd_verify(const std::string& args);
void cmd_break(const std::string& args);
void cmd_chcp(const std::string& args);
void cmd_ctty(const std::string& args);
void cmd_loadhigh(const std::string& args);

// cmd_files.cpp: files and directories
void cmd_copy(const std::string& args);
void cmd_del(const std::string& args);
void cmd_ren(const std::string& args);
void cmd_md(const std::string& args);
void cmd_rd(const std::string& args);
void cmd_type(const std::string& args);

// cmd_dir.cpp
void cmd_dir(const std::string& args);
void cmd_vol(const std::string& args);

// cmd_clock.cpp
void cmd_date(const std::string& args);
void cmd_time(const std::string& args);

// cmd_help.cpp: "/?" after a command's name
bool asks_help(const std::string& args);   // the arguments start with /?
void cmd_help(const char* name);            // what the command does and how it is written

}  // namespace pc98
