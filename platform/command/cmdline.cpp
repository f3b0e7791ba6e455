// Scanning a command line (see cmdline.h).
#include "command/cmdline.h"

#include <cctype>
#include <cstring>

namespace pc98 {

bool sjis_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A lead byte counts as such only before a possible second byte (40h-7Eh,
// 80h-FCh): a lone lead byte before a blank or a control byte is one byte.
size_t char_len(const std::string& s, size_t i) {
    if (!sjis_lead((unsigned char)s[i]) || i + 1 >= s.size()) return 1;
    unsigned char t = (unsigned char)s[i + 1];
    return (t >= 0x40 && t <= 0xFC && t != 0x7F) ? 2 : 1;
}

std::string upper(const std::string& s) {
    std::string o = s;
    for (size_t i = 0; i < o.size();) {
        size_t n = char_len(o, i);
        if (n == 1 && o[i] >= 'a' && o[i] <= 'z') o[i] = (char)(o[i] - 'a' + 'A');
        i += n;
    }
    return o;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_delim(char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; }

// Blanks, CR and LF are ASCII below 40h: they are never the second byte of a
// two-byte character, so trimming needs no character walk.
std::string ltrim(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && is_blank(s[i])) i++;
    return s.substr(i);
}

std::string trim(const std::string& s) {
    std::string t = ltrim(s);
    while (!t.empty() && (is_blank(t.back()) || t.back() == '\r' || t.back() == '\n')) t.pop_back();
    return t;
}

RedirParse parse_redirections(const std::string& line) {
    RedirParse p;
    // "<" and ">" are below 40h: never the second byte of a two-byte
    // character, so a line without them has no redirection.
    if (!memchr(line.data(), '<', line.size()) && !memchr(line.data(), '>', line.size())) {
        p.rest = line;
        return p;
    }
    bool quoted = false;
    for (size_t i = 0; i < line.size();) {
        size_t n = char_len(line, i);
        char c = line[i];
        if (n == 2 || quoted || (c != '<' && c != '>')) {
            if (n == 1 && c == '"') quoted = !quoted;
            p.rest.append(line, i, n);
            i += n;
            continue;
        }
        bool app = false;
        i++;
        if (c == '>' && i < line.size() && line[i] == '>') { app = true; i++; }
        while (i < line.size() && is_blank(line[i])) i++;
        size_t j = i;
        while (j < line.size()) {
            size_t m = char_len(line, j);
            if (m == 1 && (is_blank(line[j]) || line[j] == '<' || line[j] == '>' || line[j] == '|')) break;
            j += m;
        }
        if (j == i) { p.ok = false; return p; }
        std::string name = line.substr(i, j - i);
        if (c == '<') p.redir.in = name;
        else { p.redir.out = name; p.redir.append = app; }
        p.rest += ' ';
        i = j;
    }
    return p;
}

bool split_pipes(const std::string& line, std::vector<std::string>& parts) {
    parts.assign(1, std::string());
    bool quoted = false;
    for (size_t i = 0; i < line.size();) {
        size_t n = char_len(line, i);
        if (n == 1 && line[i] == '"') quoted = !quoted;
        if (n == 1 && line[i] == '|' && !quoted) parts.emplace_back();
        else parts.back().append(line, i, n);
        i += n;
    }
    if (parts.size() == 1) return true;
    for (const std::string& p : parts)
        if (trim(p).empty()) return false;
    return true;
}

std::vector<std::string> split_args(const std::string& s) {
    std::vector<std::string> a;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_delim(s[i])) i++;
        if (i >= s.size()) break;
        std::string w;
        bool q = false;
        while (i < s.size() && (q || !is_delim(s[i]))) {
            size_t n = char_len(s, i);
            if (n == 1 && s[i] == '"') q = !q;
            w.append(s, i, n);
            i += n;
        }
        a.push_back(w);
    }
    return a;
}

std::string first_word(const std::string& s) {
    std::string t = ltrim(s);
    size_t j = 0;
    bool q = false;
    while (j < t.size() && (q || !is_blank(t[j]))) {
        if (t[j] == '"') q = !q;
        j += char_len(t, j);
    }
    return t.substr(0, j);
}

void split_command(const std::string& line, std::string& name, std::string& tail) {
    size_t j = 0;
    bool q = false;
    while (j < line.size() && (q || (!is_blank(line[j]) && !(line[j] == '/' && j > 0)))) {
        if (line[j] == '"') q = !q;
        j += char_len(line, j);
    }
    name = line.substr(0, j);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    tail = trim(line.substr(j));
}

bool command_word(const std::string& line, std::string& word, std::string& args) {
    size_t j = 0;
    while (j < line.size() && isalpha((unsigned char)line[j]) && (unsigned char)line[j] < 0x80) j++;
    if (j == 0) return false;
    char next = j < line.size() ? line[j] : 0;
    if (next && !strchr(" \t/\\.;,=+:\"[]<>|", next)) return false;
    word = upper(line.substr(0, j));
    args = line.substr(j);
    return true;
}

std::string expand_percent(const std::string& line, const std::function<std::string(int)>& arg,
                           const std::function<std::string(const std::string&)>& env, size_t max_len) {
    // "%" is never the second byte of a two-byte character either.
    if (line.find('%') == std::string::npos) return line.size() > max_len ? line.substr(0, max_len) : line;
    std::string o;
    for (size_t i = 0; i < line.size();) {
        size_t n = char_len(line, i);
        if (n == 2 || line[i] != '%') { o.append(line, i, n); i += n; continue; }
        if (i + 1 < line.size() && line[i + 1] == '%') { o += '%'; i += 2; continue; }
        if (i + 1 < line.size() && isdigit((unsigned char)line[i + 1])) {
            o += arg(line[i + 1] - '0');
            i += 2;
            continue;
        }
        // %NAME%: the name runs to the next "%" (which is never a second byte).
        size_t j = line.find('%', i + 1);
        if (j == std::string::npos) { i++; continue; }  // a lone % is dropped
        o += env(upper(line.substr(i + 1, j - i - 1)));
        i = j + 1;
    }
    if (o.size() > max_len) o.resize(max_len);
    return o;
}

namespace {

// A name part (base or extension) made from the source's by a pattern as
// DOS applies one: "?" takes the source's character at that place, "*" the
// rest of the source from that place, anything else stands for itself.
std::string map_part(const std::string& src, const std::string& pat) {
    std::string o;
    for (size_t i = 0; i < pat.size(); i++) {
        if (pat[i] == '*') {
            if (i < src.size()) o += src.substr(i);
            break;
        }
        if (pat[i] == '?') {
            if (i < src.size()) o += src[i];
            continue;
        }
        o += pat[i];
    }
    return o;
}

}  // namespace

// (see cmdline.h)
std::string apply_wild_name(const std::string& src, const std::string& pattern) {
    size_t sd = src.find('.'), pd = pattern.find('.');
    std::string sb = src.substr(0, sd), se = sd == std::string::npos ? "" : src.substr(sd + 1);
    std::string pb = pattern.substr(0, pd), pe = pd == std::string::npos ? "" : pattern.substr(pd + 1);
    std::string b = map_part(sb, pb), e = map_part(se, pe);
    return e.empty() ? b : b + "." + e;
}

std::string replace_all(const std::string& s, const std::string& what, const std::string& with) {
    if (what.empty()) return s;
    std::string o;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, what.size(), what) == 0) { o += with; i += what.size(); continue; }
        size_t n = char_len(s, i);
        o.append(s, i, n);
        i += n;
    }
    return o;
}

}  // namespace pc98
