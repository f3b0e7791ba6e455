// "/?" after an internal command: what the command does, how it is written
// and its switches, as a DOS 5 user asks for them.
#include <cstring>

#include "command/commands.h"
#include "command/shell.h"

namespace pc98 {

namespace {

// Holds the text that a command's "/?" prints, and the two steps around it. asks_help decides from
// the argument text alone whether help is wanted, and cmd_help finds the row for a command name
// through names() and prints it. The rows are constant and both steps keep no state, so neither
// needs the other to have run first.
struct Help {
    // One row serves a command and its alias, as "CD CHDIR" does. Write the names in capitals with
    // a single blank between them, because names() compares case and splits at each blank.
    const char* names;   // the command's names, blank-separated
    // Printed as it stands, so the text brings its own line breaks, the last one included. Some
    // texts hold percent signs (%%variable in FOR), which a printf-style format would misread.
    const char* text;
};

// The first row that has the name wins; no name stands in two rows, so their order does not affect
// the result. Adjacent literals join into one text, so a comma belongs only after the last piece
// of a row.
const Help HELP[] = {
    {"BREAK", "Shows or sets whether the DOS checks for CTRL+C.\n\nBREAK [ON | OFF]\n"},
    {"CALL", "Runs a batch file from another one and comes back.\n\nCALL [drive:][path]name [arguments]\n"},
    {"CD CHDIR",
     "Shows or changes the current directory.\n\nCD [drive:][path]\nCHDIR [drive:][path]\nCD ..\n\n"
     "  Without a path: the current directory (of the drive given).\n"},
    {"CHCP", "Shows the code page.\n\nCHCP [932]\n\n  This DOS has one code page, 932 (Shift-JIS).\n"},
    {"CLS", "Clears the screen.\n\nCLS\n"},
    {"COPY",
     "Copies files, or joins them into one.\n\n"
     "COPY source [/A | /B] [+ source [/A | /B] ...] [destination [/A | /B]] [/V]\n\n"
     "  source       a file, or names with wildcards (* ?)\n"
     "  destination  a file, a directory, or names with wildcards (*.BAK);\n"
     "               without it the files go to the current directory\n"
     "  +            joins the files into one (onto the first without a destination)\n"
     "  /A           text: read up to the first CTRL+Z, end with one\n"
     "  /B           binary: whole files, nothing added\n"
     "  /V           checks the writes\n"},
    {"CTTY", "Changes the console device.\n\nCTTY device\n\n  A session's console is its screen and keyboard: only CTTY CON.\n"},
    {"DATE",
     "Shows or sets the date.\n\nDATE [date]\n\n"
     "  Without a date: shows it and asks for a new one (RETURN keeps it).\n"
     "  The date is year-month-day: 93-04-05 or 1993-04-05 (- / or . between).\n"},
    {"DEL ERASE",
     "Deletes files.\n\nDEL [drive:][path]name [/P]\nERASE [drive:][path]name [/P]\n\n"
     "  name  a file, names with wildcards (* ?), or a directory (its files)\n"
     "  /P    asks before each file\n"},
    {"DIR",
     "Lists the files and subdirectories of a directory.\n\n"
     "DIR [drive:][path][name] [/P] [/W] [/A[[:]attributes]] [/O[[:]order]] [/S] [/B] [/L]\n\n"
     "  /P  pauses after every screen\n"
     "  /W  wide: five names a row\n"
     "  /A  only files with the attributes: D directories, H hidden, S system,\n"
     "      R read-only, A to be archived; - before one means not\n"
     "  /O  sorted: N name, E extension, S size, D date, G directories first;\n"
     "      - before one reverses it\n"
     "  /S  the subdirectories too\n"
     "  /B  the names alone\n"
     "  /L  in lower case\n\n"
     "  DIRCMD in the environment gives switches to start from.\n"},
    {"ECHO",
     "Shows a message, or turns the echo of batch lines on or off.\n\nECHO [ON | OFF]\nECHO [message]\nECHO.\n\n"
     "  ECHO alone shows whether the echo is on; ECHO. shows an empty line.\n"},
    {"EXIT", "Ends the command interpreter.\n\nEXIT [exit code]\n"},
    {"FOR",
     "Runs a command for each word of a set.\n\nFOR %%variable IN (set) DO command\n\n"
     "  A word with * or ? stands for the files it matches. At the prompt the\n"
     "  variable is written %variable.\n"},
    {"GOTO", "Goes on at a label of the batch file.\n\nGOTO label\n\n  The label is a line :label of the batch file.\n"},
    {"IF",
     "Runs a command on a condition, in a batch file.\n\n"
     "IF [NOT] ERRORLEVEL number command\nIF [NOT] string1==string2 command\nIF [NOT] EXIST name command\n\n"
     "  ERRORLEVEL number  the last program's exit code is number or more\n"
     "  string1==string2   the two are the same (case counts)\n"
     "  EXIST name         a file matches the name (DIR\\NUL: a directory)\n"},
    {"LH LOADHIGH", "Runs a program (memory is not told apart here).\n\nLH program [arguments]\nLOADHIGH program [arguments]\n"},
    {"MD MKDIR", "Makes a directory.\n\nMD [drive:]path\nMKDIR [drive:]path\n"},
    {"PATH",
     "Shows or sets where programs are looked for.\n\nPATH [[drive:]path[;...]]\nPATH ;\n\n"
     "  PATH ; clears the list; PATH alone shows it.\n"},
    {"PAUSE", "Waits for a key, in a batch file.\n\nPAUSE\n"},
    {"PROMPT",
     "Sets the prompt.\n\nPROMPT [text]\n\n"
     "  $P drive and directory  $G >  $L <  $B |  $Q =  $N drive\n"
     "  $D date  $T time  $V DOS version  $_ new line  $$ $  $E ESC\n"
     "  $H erases a character\n\n"
     "  PROMPT alone: the prompt $P$G.\n"},
    {"RD RMDIR", "Removes an empty directory.\n\nRD [drive:]path\nRMDIR [drive:]path\n"},
    {"REM", "A remark in a batch file: the line does nothing.\n\nREM [text]\n"},
    {"REN RENAME",
     "Renames files.\n\nREN [drive:][path]name newname\nRENAME [drive:][path]name newname\n\n"
     "  Wildcards in newname keep the old name's characters: REN *.TXT *.BAK.\n"
     "  The new name has no drive or directory.\n"},
    {"SET",
     "Shows, sets or removes environment variables.\n\nSET [variable=[value]]\n\n"
     "  SET alone shows them all; SET variable= removes one.\n"},
    {"SHIFT", "Moves the arguments of a batch file down by one (%1 becomes %0).\n\nSHIFT\n"},
    {"TIME",
     "Shows or sets the time.\n\nTIME [time]\n\n"
     "  Without a time: shows it and asks for a new one (RETURN keeps it).\n"
     "  The time is hours[:minutes[:seconds[.hundredths]]], with a or p for\n"
     "  the 12-hour clock.\n"},
    {"TYPE", "Shows a text file.\n\nTYPE [drive:][path]name\n"},
    {"VER", "Shows the DOS version.\n\nVER\n"},
    {"VERIFY", "Shows or sets whether the DOS checks its writes.\n\nVERIFY [ON | OFF]\n"},
    {"VOL", "Shows the label of a drive.\n\nVOL [drive:]\n"},
};

// True when name is one whole word of list. With the list "CD CHDIR", both "CD" and "CHDIR" match,
// but "CH" and "cd" do not.
bool names(const char* list, const char* name) {
    size_t n = strlen(name);
    for (const char* p = list; *p;) {
        const char* e = strchr(p, ' ');
        // The last word has no blank after it and runs to the end of the list.
        size_t len = e ? (size_t)(e - p) : strlen(p);
        // The lengths must agree first, or "REN" would also match the start of "RENAME" (3 against
        // 6). strncmp is needed because a word inside the list ends at a blank, not at a null.
        if (len == n && strncmp(p, name, n) == 0) return true;
        if (!e) break;
        // Steps over exactly one blank. For "CHDIR" in "CD CHDIR", the first word has length 2, p
        // moves on by 3, and the second word matches.
        p = e + 1;
    }
    return false;
}

}  // namespace

// A /? of its own, the first word: "IF /?==/? ..." (a batch file's
// IF %1==/?) still compares, "ECHO /?x" echoes.
bool asks_help(const std::string& args) {
    size_t i = 0;
    while (i < args.size() && (args[i] == ' ' || args[i] == '\t')) i++;
    // The order of the tests matters: compare accepts i at the very end and fails there, so args[i
    // + 2] is read only once both characters are known to be present. "  /? x" gives i = 2 and
    // finds a blank at index 4, so it asks for help; a lone "/" fails at compare.
    return args.compare(i, 2, "/?") == 0 && (i + 2 == args.size() || strchr(" \t", args[i + 2]));
}

// The name must be in capitals, as in the table. One that no row has prints nothing and reports no
// error, so a new command needs its own row here.
void cmd_help(const char* name) {
    for (const Help& h : HELP)
        if (names(h.names, name)) { out(h.text); return; }
}

}  // namespace pc98
