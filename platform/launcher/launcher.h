// The `pc98` launcher: one session of the machine. Options, the session
// (its private directory, the machine file, the drive map, the DOS
// environment, the command interpreter as a child), the script engine of the
// headless front end, and the demo drive.
#pragma once
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

#include "display/display.h"
#include "machine/machine.h"

namespace pc98 {

enum class Display { Auto, Window, Tty, None };

struct Options {
    Display display = Display::Auto;
    std::vector<std::pair<char, std::string>> drives;   // letter, host directory
    std::vector<std::string> env;                        // NAME=VALUE (DOS environment)
    bool clock_given = false;
    ClockMode clock_mode = CLOCK_REAL;
    bool clock_at_given = false;
    int64_t clock_at_us = 0;                             // local µs since 1970
    Config cfg;
    std::string script;
    double timeout_s = 60;
    bool timeout_given = false;
    int scale = 2;
    int frames = -1;
    int blocks = -1;                 // terminal graphics: -1 auto, 0 none, 1 half, 2 quadrant, 3 sextant, 4 image
    bool demo = false;                                   // pc98 demo
    bool menu = false;                                   // pc98 menu [DIR]
    std::string menu_dir;
    bool has_line = false;
    std::string line;                                    // command line for COMMAND /C
};

// Parses argv into o; on a bad option prints a message and returns false.
// Handles the session subcommands demo and menu; --help prints the help
// and exits.
bool options_parse(int argc, char** argv, Options& o);
void options_help();

// The host keys that stand for the PC-9801's keys (ends with a null row),
// and the key part of the help that lists them.
struct KeyRow {
    const char* host;
    const char* pc98;
};
extern const KeyRow KEY_ROWS[];
void keys_help(FILE* f);

// "YYYY-MM-DDTHH:MM:SS" as local µs since 1970; false when malformed or
// impossible.
bool parse_datetime(const char* s, int64_t* us);

// The running child (COMMAND) as the script engine sees it.
struct Child {
    pid_t pid = -1;
    bool exited = false;
    int exit_code = 0;
    int end_signal = 0;           // the signal that ended it (0: it exited)
    bool own_group = false;       // its own process group (killed as a whole)
    int pidfd = -1;               // readable when it has ended (wait_end's)
    // Reaps the child when it has ended (without waiting); true once ended.
    bool poll();
    // Waits up to timeout_ms (-1: no limit) for the end; SIGINT, SIGTERM and
    // SIGHUP cut the wait short. True once ended.
    bool wait_end(int timeout_ms);
    // Ends it: SIGTERM to it (and its group), SIGKILL after a grace time.
    void stop();
};

// The front end a session shows itself in (none: headless).
struct Front {
    FrontKind kind = FrontKind::Tty;
    bool on = false;
};

// The session's own files: its private directory (removed at the end) with
// the machine file, the print file and the programs' standard error under a
// terminal front end; the program directory mapped as Z:.
struct SessionFiles {
    std::string dos_dir;
    std::string dir;
    std::string machine_path, print_path, log_path;
};

// The four steps of a session. front_choose picks the front end that
// --display asks for (false with a message when it cannot be had);
// session_make creates the session directory and machine file, maps the
// drives and sets the clock; child_start starts the command interpreter
// with the DOS environment and command line of o; session_wait runs the
// front end, the script or a plain wait until the interpreter ends and gives
// the launcher's exit code; session_end detaches from the machine, shows
// what the programs said, keeps the printed output and removes the
// session's directory.
bool front_choose(const Options& o, Front& f);
bool session_make(Options& o, const Front& f, SessionFiles& s);
bool child_start(const Options& o, const Front& f, const SessionFiles& s, Child& child);
int session_wait(const Options& o, const Front& f, Child& child);
void session_end(SessionFiles& s);

// All four in turn, with the program directory beside the launcher. Gives
// the launcher's exit code (2 when the session could not be made).
int session_run(Options& o);

// A signal (INT, TERM, HUP) asked the launcher to end the session.
bool launcher_interrupted();
// Holds those three back (the mask before in `old`): a wait that lets them
// through only while it sleeps (ppoll with `old`) misses none that comes
// just before it.
void ending_signals_block(sigset_t* old);

// Reads the script file and runs its leading steps that need no program
// (clock, hold, release, mouse), so that they hold before the command line
// starts; 0, or 2 when the script cannot be read or has a bad line.
int script_load(const std::string& path);
// Runs the script file against the session (the rest of it, when
// script_load read it). Returns the launcher's exit code: 0, 2 (bad script
// line), 3 (failed expectation), 4 (timeout).
int script_run(const std::string& path, Child& child, double timeout_s);

// The user's data directory ($XDG_DATA_HOME/pc98menu or
// ~/.local/share/pc98menu), a directory made with its parents, the
// directory of the launcher's own executable.
std::string data_dir();
bool make_dirs(const std::string& path);
std::string self_dir();

// The menu drive's session: drive C: (unless --drive maps it), PATH
// C:\MENU;Z:\ and TMP C:\TMP before what --env gives, and C:\MENU.BAT as the
// command line.
void menu_session(Options& o, const std::string& drive);
// Links the drive's MENU\PELMO.EXE to the built one in dos_dir, unless a
// real file is there (or a link, without replace_link). False when there
// is no built PELMO.EXE or the link cannot be made.
bool menu_link_program(const std::string& drive, const std::string& dos_dir, bool replace_link);
// pc98 new DIR and pc98 check [DIR]: their own command lines, exit codes.
int new_main(int argc, char** argv);
int check_main(int argc, char** argv);
// The check of a menu drive: prints one line per problem to out and returns
// their number; -1 (with a message) when the drive cannot be checked.
int check_drive(const std::string& dir, const std::vector<std::pair<char, std::string>>& drives, FILE* out);

// Lays the demo drive out in the user's data directory; fills in the drive,
// environment and command line of o. False with a message on failure.
bool demo_prepare(Options& o, const std::string& dos_dir);

}  // namespace pc98
