// The interpreter's line scanning, checked for properties rather than only
// for crashes: a redirection's name and an argument are whole characters of
// the line (a Shift-JIS character is never cut), what is left of the line
// holds no redirection any more (scanning it again changes nothing), an
// argument splits no further, and upper-casing keeps two-byte characters.
// A property that fails aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "command/cmdline.h"

using namespace pc98;

namespace {

void check(bool ok) {
    if (!ok) abort();
}

// True when part occurs in s starting and ending on character boundaries.
bool whole_in(const std::string& s, const std::string& part) {
    std::vector<bool> boundary(s.size() + 1, false);
    for (size_t i = 0; i < s.size(); i += char_len(s, i)) boundary[i] = true;
    boundary[s.size()] = true;
    for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1))
        if (boundary[p] && boundary[p + part.size()]) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line((const char*)data, size > 4096 ? 4096 : size);

    RedirParse p = parse_redirections(line);
    if (p.ok) {
        for (const std::string* n : {&p.redir.in, &p.redir.out})
            if (!n->empty()) check(whole_in(line, *n));
        RedirParse again = parse_redirections(p.rest);
        check(again.ok && again.redir.in.empty() && again.redir.out.empty() && again.rest == p.rest);
    }

    for (const std::string& a : split_args(line)) {
        check(!a.empty() && whole_in(line, a));
        check(split_args(a) == std::vector<std::string>{a});
    }

    std::string u = upper(line);
    check(u.size() == line.size() && upper(u) == u);
    for (size_t i = 0; i < line.size(); i += char_len(line, i))
        if (char_len(line, i) == 2) check(u.compare(i, 2, line, i, 2) == 0);

    std::string name, tail;
    split_command(line, name, tail);
    check(name.size() + tail.size() <= line.size());
    return 0;
}
