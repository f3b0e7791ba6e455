// The batch forms: ECHO, REM, GOTO, IF, SHIFT, CALL, PAUSE, FOR, EXIT.
#include <cstdlib>
#include <cstring>

#include "command/commands.h"
#include "dos/dos.h"
#include "command/shell.h"

namespace pc98 {

void cmd_echo(const std::string& args) {
    // The character after ECHO separates; "ECHO." prints an empty line.
    if (trim(args).empty() && (args.empty() || is_blank(args[0]))) {
        out(sh.echo ? "ECHO is on\n" : "ECHO is off\n");
        return;
    }
    std::string text = args.substr(1);
    if (args[0] != '.') {
        std::string w = upper(trim(text));
        if (w == "ON") { sh.echo = true; return; }
        if (w == "OFF") { sh.echo = false; return; }
    }
    out(text + "\n");
}

void cmd_rem(const std::string&) {}

// The key comes from standard input, as DOS reads it ("PAUSE < NUL" goes on).
void cmd_pause(const std::string&) {
    out("Press any key to continue . . .");
    ask_key();
    out("\n");
}

// GOTO label: the batch file is read from its start for ":label" (the first
// eight characters count, any case); without it, "Label not found" ends
// batch processing.
void cmd_goto(const std::string& args) {
    if (sh.batch.empty()) return;
    std::string label = trim(args);
    while (!label.empty() && label[0] == ':') label.erase(0, 1);
    label = upper(first_word(label)).substr(0, 8);
    Batch& b = sh.batch.back();
    uint64_t at = 0;
    std::string l;
    for (;;) {
        ReadResult r = read_batch_line(*b.src, at, l);
        if (r == ReadResult::Missing) { errmsg("Batch file missing"); batch_end_all(); return; }
        if (r == ReadResult::End) break;
        std::string t = ltrim(l);
        if (t.empty() || t[0] != ':') continue;
        std::string name = upper(first_word(t.substr(1))).substr(0, 8);
        if (name == label) { b.offset = at; return; }
    }
    errmsg("Label not found");
    batch_end_all();
}

void cmd_shift(const std::string&) {
    if (!sh.batch.empty()) sh.batch.back().shift++;
}

void cmd_call(const std::string& args) { execute_call(args); }

namespace {

bool file_exists(const std::string& pattern) {
    DosPath p;
    if (dos_resolve(pattern.c_str(), p) != 0) return false;
    if (p.device) return true;  // X:\DIR\NUL: the directory is there
    std::vector<DosFindEntry> e;
    return dos_find(pattern.c_str(), 0, e) == 0 && !e.empty();
}

// A string of IF's a==b: up to a blank or "==" outside quotes.
std::string take_operand(const std::string& s, size_t& i, bool stop_at_eq) {
    std::string w;
    bool q = false;
    while (i < s.size() && (q || (!is_blank(s[i]) && !(stop_at_eq && s.compare(i, 2, "==") == 0)))) {
        size_t n = char_len(s, i);
        if (n == 1 && s[i] == '"') q = !q;
        w.append(s, i, n);
        i += n;
    }
    return w;
}

// True when s starts with the keyword k (any case) and a blank after it.
bool keyword(const std::string& s, const char* k) {
    size_t n = strlen(k);
    return s.size() > n && upper(s.substr(0, n)) == k && is_blank(s[n]);
}

}  // namespace

// IF [NOT] ERRORLEVEL n | EXIST file | a==b command
void cmd_if(const std::string& args) {
    std::string s = ltrim(args);
    bool neg = false;
    if (keyword(s, "NOT")) { neg = true; s = ltrim(s.substr(3)); }
    bool cond;
    size_t i = 0;
    if (keyword(s, "ERRORLEVEL")) {
        s = ltrim(s.substr(10));
        std::string w = take_operand(s, i, false);
        char* end;
        long n = strtol(w.c_str(), &end, 10);
        if (w.empty() || *end) { errmsg("Syntax error"); return; }
        cond = sh.errorlevel >= n;
    } else if (keyword(s, "EXIST")) {
        s = ltrim(s.substr(5));
        std::string w = take_operand(s, i, false);
        if (w.empty()) { errmsg("Syntax error"); return; }
        cond = file_exists(w);
    } else {
        std::string left = take_operand(s, i, true);
        while (i < s.size() && is_blank(s[i])) i++;
        if (s.compare(i, 2, "==") != 0) { errmsg("Syntax error"); return; }
        i += 2;
        while (i < s.size() && s[i] == '=') i++;
        while (i < s.size() && is_blank(s[i])) i++;
        std::string right = take_operand(s, i, false);
        cond = left == right;
    }
    std::string rest = ltrim(s.substr(i));
    if (rest.empty()) { errmsg("Syntax error"); return; }
    if (cond != neg) execute(rest);
}

// FOR %V IN (set) DO command. In a batch file the variable is written %%V
// (the line's expansion has made it %V by now). Each word of the set (DOS's
// delimiters) is put for %V in the command; a word with wildcards stands
// for the files it matches, each with the word's drive and directory. With
// echo on each command is shown before it runs, unless it starts with "@".
void cmd_for(const std::string& args) {
    std::string s = ltrim(args);
    // The variable is one single-byte character after the "%".
    if (s.size() < 2 || s[0] != '%' || s[1] == '%' || is_blank(s[1]) || char_len(s, 1) != 1) {
        errmsg("Syntax error");
        return;
    }
    std::string var = s.substr(0, 2);
    s = ltrim(s.substr(2));
    if (!keyword(s, "IN")) { errmsg("Syntax error"); return; }
    s = ltrim(s.substr(2));
    if (s.empty() || s[0] != '(') { errmsg("Syntax error"); return; }
    size_t close = std::string::npos;
    for (size_t i = 1; i < s.size(); i += char_len(s, i))
        if (s[i] == ')') { close = i; break; }
    if (close == std::string::npos) { errmsg("Syntax error"); return; }
    std::vector<std::string> set = split_args(s.substr(1, close - 1));
    s = ltrim(s.substr(close + 1));
    if (!keyword(s, "DO")) { errmsg("Syntax error"); return; }
    std::string command = ltrim(s.substr(2));
    // "@" before the command keeps it from being echoed.
    bool quiet = false;
    while (!command.empty() && command[0] == '@') {
        quiet = true;
        command = ltrim(command.substr(1));
    }
    if (command.empty()) { errmsg("Syntax error"); return; }
    if (sh.in_for) { errmsg("FOR cannot be nested"); return; }

    struct Item {
        std::string text;
        bool found;  // a name a wildcard found on the disk
    };
    std::vector<Item> items;
    for (auto& w : set) {
        if (w.find_first_of("*?") == std::string::npos) { items.push_back({w, false}); continue; }
        size_t cut = 0;
        for (size_t i = 0; i < w.size(); i += char_len(w, i))
            if (w[i] == '\\' || w[i] == '/' || w[i] == ':') cut = i + 1;
        std::vector<DosFindEntry> found;
        if (dos_find(w.c_str(), 0, found) != 0) continue;
        for (auto& e : found) items.push_back({w.substr(0, cut) + e.name, true});
    }
    // A name found on the disk is one word to the host shell, as it stands:
    // DOS names may hold ` $ ( ) & ' and the like, which the shell would
    // read as commands of their own. (A "|" after DO pipes the whole FOR.)
    // (A name that needs no quoting, most of them, looks up no program.)
    auto put = [&](const Item& item) {
        std::string plain = replace_all(command, var, item.text);
        if (!item.found) return plain;
        std::string word = shell_word(item.text);
        return word != item.text && runs_on_host(plain) ? replace_all(command, var, word) : plain;
    };

    sh.in_for = true;
    size_t depth = sh.batch.size();
    std::string top = depth ? sh.batch.back().path : "";
    for (auto& item : items) {
        if (sh.exiting) break;
        uint64_t at = depth ? sh.batch.back().offset : 0;
        std::string line = put(item);
        // With echo on, each command is shown as a batch line is.
        if (sh.echo && !quiet) out("\n" + prompt_text() + line + "\n");
        execute(line);
        // A batch file CALLed for one word runs before the next word.
        if (sh.batch.size() > depth) {
            sh.in_for = false;
            run_batches_down_to(depth);
            sh.in_for = true;
        }
        // Another batch file named without CALL (or a GOTO, or the end of
        // batch processing) leaves the FOR.
        if (sh.batch.size() != depth || (depth && (sh.batch.back().path != top || sh.batch.back().offset != at)))
            break;
    }
    sh.in_for = false;
}

void cmd_exit(const std::string& args) {
    std::string a = trim(args);
    sh.exiting = true;
    sh.exit_code = sh.errorlevel;
    if (!a.empty()) {
        char* end;
        long n = strtol(a.c_str(), &end, 10);
        if (!*end) sh.exit_code = (int)(n & 0xFF);
    }
}

}  // namespace pc98
