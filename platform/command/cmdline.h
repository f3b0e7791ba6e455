// Scanning a command line: the pure part of the interpreter, without DOS
// state, so that tests can hold tables of lines and what becomes of them.
//
// Every scan here steps over a Shift-JIS character whole: a lead byte
// (81h-9Fh, E0h-FCh) and the byte after it are one character, so a second
// byte that happens to be "|" (ポ is 83h 7Ch), "\" or a letter is never taken
// for a pipe, a path separator or something to upper-case.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pc98 {

bool sjis_lead(unsigned char c);
// Bytes of the character at s[i]: 2 for a lead byte with a second byte after it, else 1.
size_t char_len(const std::string& s, size_t i);
// ASCII letters to upper case; both bytes of a two-byte character are kept.
std::string upper(const std::string& s);

bool is_blank(char c);                 // blank or tab
// DOS's argument delimiters: blank, tab, comma, semicolon, equal sign.
bool is_delim(char c);
std::string ltrim(const std::string& s);
std::string trim(const std::string& s);   // blanks, tabs, CR and LF at both ends

// The redirections of a line: "< file", "> file", ">> file", outside double
// quotes. The last of each kind counts.
struct Redirection {
    std::string in, out;
    bool append = false;
};
struct RedirParse {
    bool ok = true;          // false: a redirection without its file name ("Syntax error")
    std::string rest;        // the line without them (each replaced by one blank)
    Redirection redir;
};
RedirParse parse_redirections(const std::string& line);

// The commands of a line between its pipes ("|" outside double quotes), in
// order; a line without a pipe is one. False when one of them is empty
// ("dir |", "| more"): DOS says "Syntax error".
bool split_pipes(const std::string& line, std::vector<std::string>& parts);

// Splits at DOS's delimiters; double quotes group (and stay in the word).
std::vector<std::string> split_args(const std::string& s);
// The first word of s after blanks ("" when none); quotes group.
std::string first_word(const std::string& s);

// An external command: the program name (up to a blank, or a "/" after its
// first character; quotes group and are taken off) and the tail after it.
void split_command(const std::string& line, std::string& name, std::string& tail);

// The internal-command word at the start of line: letters only, ended by the
// end of the line or by a character that can follow a command name ("DIR/W",
// "CD\", "ECHO.", "CD.."). False when the first word is something else.
bool command_word(const std::string& line, std::string& word, std::string& args);

// Expands a batch line: %0-%9 from arg(n), %NAME% from env(NAME) (the name
// in upper case), %% to %; a lone % is dropped. Cut to max_len bytes.
std::string expand_percent(const std::string& line, const std::function<std::string(int)>& arg,
                           const std::function<std::string(const std::string&)>& env, size_t max_len);

// A new file name made from src ("ABC.TXT") by a pattern with wildcards,
// as DOS applies one to the base name and the extension apart: "?" takes
// the source's character at that place, "*" the rest of the source from
// that place, anything else stands for itself ("B*.BAK" gives "BBC.BAK").
std::string apply_wild_name(const std::string& src, const std::string& pattern);

// Shift-JIS-aware replacement of every occurrence of what by with.
std::string replace_all(const std::string& s, const std::string& what, const std::string& with);

}  // namespace pc98
