// What the interpreter's files share: the interpreter's state, its output,
// its environment, and the table of internal commands.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/batch.h"
#include "command/cmdline.h"
#include "command/interp.h"

namespace pc98 {

constexpr size_t LINE_MAX_LEN = BATCH_LINE_MAX;  // longest batch or typed line kept
constexpr size_t INPUT_MAX = 127;                // typed at the prompt, as DOS's buffered input
constexpr size_t BATCH_DEPTH = 32;               // nested CALLs
constexpr size_t ENV_MAX = 32768;                // environment space

struct Batch {
    std::string path;                  // canonical DOS path, re-opened for every line
    std::shared_ptr<LineSource> src;   // reads it (through the DOS)
    uint64_t offset = 0;               // where the next line starts
    std::vector<std::string> args;     // %0 %1 ...
    size_t shift = 0;
    bool echo_before = true;           // echo state when it started (restored at its end)
};

struct Shell {
    std::vector<std::string> env;
    std::vector<Batch> batch;
    bool echo = true;
    int errorlevel = 0;
    bool exiting = false;
    int exit_code = 0;
    bool in_for = false;               // a FOR is running its command (FOR cannot be nested)
    bool out_cut = false;              // a write to standard output came out short (a full disk)
    std::vector<std::string> history;
    CommandLimits limits;
    uint64_t lines_run = 0;
};
extern Shell sh;

// ---- output: DOS handles 1 and 2 (LF becomes CR LF) ----
void out(const std::string& s);
void outf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void errmsg(const std::string& s);      // a message line on handle 2

// ---- environment ----
std::string env_get(const std::string& name);
bool env_set(const std::string& name, const std::string& value);  // false: out of space

std::string prompt_text();
void set_errorlevel(int code);

// ---- questions: answered from standard input (the keyboard, or "< file") ----
// A key (without echo); 0 when there is no input to give one.
uint8_t ask_key();
// "text (Y/N)?" until Y or N; true for Y. No input: false.
bool ask_yes_no(const std::string& text);
// A line typed in answer (without its CR); eof when none can come.
std::string ask_line(bool& eof);
// Console input that counts as an empty key poll while it waits.
uint8_t wait_key();

// ---- batch files ----
void batch_start(const std::string& dos_path, const std::string& typed, const std::string& tail, bool call);
void batch_end_all();
// Runs batch lines until no more than depth batch files are left (or EXIT).
void run_batches_down_to(size_t depth);

// ---- running ----
// One command (no echo handling): internal command, drive change, program.
void execute(std::string line);
// A command with CALL's meaning for a batch file (it returns here).
void execute_call(const std::string& line);
// A program (never an internal command) with the redirections of its line.
void execute_program(const std::string& line);
// True when a line (one command of it: no DOS pipe) goes to the host shell:
// its first word is no internal command, drive, DOS program or batch file.
bool runs_on_host(const std::string& line);
// A DOS word as one word to the host shell, standing for itself: quoted when
// it holds anything the shell reads as syntax (DOS names may hold ` $ ( ) &
// ' ; and the like), as it is otherwise.
std::string shell_word(const std::string& v);

// ---- the internal commands ----
enum CommandFlags : unsigned {
    CMD_BATCH_ONLY = 1,   // does nothing at the prompt
    CMD_RAW = 2,          // gets the line as written: no redirections taken out
};
struct InternalCommand {
    const char* name;
    void (*run)(const std::string& args);   // args: from the character after the name
    unsigned flags;
};
// The entry for a word (upper case), or nullptr.
const InternalCommand* find_internal(const std::string& word);

}  // namespace pc98
