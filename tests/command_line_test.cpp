// The command interpreter's scanning of a line (redirections, arguments, the
// command word, percent expansion), Shift-JIS characters included, and its
// batch-file reading through a byte source.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "command/batch.h"
#include "command/cmdline.h"
#include "support/temp_drive.h"

using namespace pc98;

namespace {

// Shift-JIS characters whose second byte is an ASCII character that the
// scans look for.
#define PO "\x83\x7C"    // ポ: second byte "|"
#define SO "\x83\x5C"    // ソ: second byte "\"
#define DI "\x83\x61"    // ヂ: second byte "a"

TEST(CommandLine, Redirections) {
    struct Case {
        const char* line;
        bool ok;
        const char* rest;
        const char* in;
        const char* out;
        bool append;
    } cases[] = {
        {"echo hi > out.txt", true, "echo hi  ", "", "out.txt", false},
        {"echo hi>out.txt", true, "echo hi ", "", "out.txt", false},
        {"sort < in.txt >> log.txt", true, "sort    ", "in.txt", "log.txt", true},
        {"a > one > two", true, "a    ", "", "two", false},            // the last one counts
        {"echo \"a > b\" c", true, "echo \"a > b\" c", "", "", false},   // quoted: text
        {"echo a>b|more", true, "echo a |more", "", "b", false},       // a pipe ends the name
        {"echo >", false, "", "", "", false},                          // "Syntax error"
        {"echo < > x", false, "", "", "", false},
        // The name keeps a character whose second byte is "|": nothing after
        // it becomes a pipe.
        {"date > " PO "touch INJ.TXT", true, "date   INJ.TXT", "", PO "touch", false},
        {"type " SO ".TXT>" PO ".TXT", true, "type " SO ".TXT ", "", PO ".TXT", false},
        {"echo " PO "|more", true, "echo " PO "|more", "", "", false},
    };
    for (auto& c : cases) {
        RedirParse p = parse_redirections(c.line);
        EXPECT_EQ(p.ok, c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(p.rest, c.rest) << c.line;
        EXPECT_EQ(p.redir.in, c.in) << c.line;
        EXPECT_EQ(p.redir.out, c.out) << c.line;
        EXPECT_EQ(p.redir.append, c.append) << c.line;
    }
}

// A line's commands between pipes: "|" outside double quotes, never the
// second byte of a two-byte character; an empty command is a syntax error.
TEST(CommandLine, Pipes) {
    struct Case {
        const char* line;
        bool ok;
        std::vector<std::string> parts;
    } cases[] = {
        {"dir", true, {"dir"}},
        {"dir | more", true, {"dir ", " more"}},
        {"dir|sort|more", true, {"dir", "sort", "more"}},
        {"echo \"a|b\" | more", true, {"echo \"a|b\" ", " more"}},
        {"echo " PO "|more", true, {"echo " PO, "more"}},  // its 7Ch second byte stays its own
        {"type " PO "x", true, {"type " PO "x"}},
        {"dir |", false, {}},
        {"| more", false, {}},
        {"dir || more", false, {}},
    };
    for (auto& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(split_pipes(c.line, parts), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(parts, c.parts) << c.line;
        }
    }
}

TEST(CommandLine, ArgumentsSplitAtDosDelimiters) {
    struct Case {
        const char* tail;
        std::vector<std::string> args;
    } cases[] = {
        {"a b", {"a", "b"}},
        {"a,b;c=d\te", {"a", "b", "c", "d", "e"}},       // DOS's five delimiters
        {"  ,,a  ;; b==  ", {"a", "b"}},                 // runs of them are one
        {"\"x y\",z", {"\"x y\"", "z"}},                 // quotes group and stay
        {"/W *.TXT", {"/W", "*.TXT"}},
        {"", {}},
        {PO " " SO "," DI, {PO, SO, DI}},
        {"\x83,b", {"\x83", "b"}},                       // a lead byte before "," is one byte
    };
    for (auto& c : cases) EXPECT_EQ(split_args(c.tail), c.args) << c.tail;
}

TEST(CommandLine, CommandWord) {
    struct Case {
        const char* line;
        bool is_word;
        const char* word;
        const char* args;
    } cases[] = {
        {"dir /w", true, "DIR", " /w"},
        {"DIR/W", true, "DIR", "/W"},
        {"cd..", true, "CD", ".."},
        {"cd\\menu", true, "CD", "\\menu"},
        {"echo.", true, "ECHO", "."},
        {"echo>x", true, "ECHO", ">x"},
        {"copy", true, "COPY", ""},
        {"pelmo.exe", true, "PELMO", ".exe"},             // the caller finds no such command
        {"c:", true, "C", ":"},
        {"echo" PO, false, "", ""},                     // a two-byte character ends no name
        {PO "echo", false, "", ""},
        {"1abc", false, "", ""},
        {"x-y", false, "", ""},
    };
    for (auto& c : cases) {
        std::string w, a;
        EXPECT_EQ(command_word(c.line, w, a), c.is_word) << c.line;
        if (!c.is_word) continue;
        EXPECT_EQ(w, c.word) << c.line;
        EXPECT_EQ(a, c.args) << c.line;
    }
}

TEST(CommandLine, ProgramNameAndTail) {
    struct Case {
        const char* line;
        const char* name;
        const char* tail;
    } cases[] = {
        {"pelmo /b", "pelmo", "/b"},
        {"dasuk/gcls", "dasuk", "/gcls"},
        {"\"my prog\" x", "my prog", "x"},
        {"C:\\" SO "\\A.EXE  x ", "C:\\" SO "\\A.EXE", "x"},
        {"/x y", "/x", "y"},
    };
    for (auto& c : cases) {
        std::string n, t;
        split_command(c.line, n, t);
        EXPECT_EQ(n, c.name) << c.line;
        EXPECT_EQ(t, c.tail) << c.line;
    }
}

TEST(CommandLine, PercentExpansion) {
    std::vector<std::string> args = {"TEST.BAT", "one", "two"};
    std::map<std::string, std::string> env = {{"PATH", "C:\\;Z:\\"}, {"X", "ex"}};
    auto arg = [&](int n) { return (size_t)n < args.size() ? args[(size_t)n] : std::string(); };
    auto var = [&](const std::string& k) { return env.count(k) ? env[k] : std::string(); };
    struct Case {
        const char* line;
        const char* want;
    } cases[] = {
        {"echo %1 %2 [%3]", "echo one two []"},
        {"%0", "TEST.BAT"},
        {"echo %path%", "echo C:\\;Z:\\"},             // names in any case
        {"echo %NONE%.", "echo ."},
        {"echo 100%%", "echo 100%"},
        {"for %%f in (a) do echo %%f", "for %f in (a) do echo %f"},
        {"echo 50% lone", "echo 50 lone"},            // a lone % is dropped
        {"echo " PO "%x%" PO, "echo " PO "ex" PO},
    };
    for (auto& c : cases) EXPECT_EQ(expand_percent(c.line, arg, var, 255), c.want) << c.line;
    EXPECT_EQ(expand_percent(std::string(300, 'x'), arg, var, 255).size(), 255u);
}

TEST(CommandLine, UpperCaseKeepsTwoByteCharacters) {
    EXPECT_EQ(upper("abc.txt"), "ABC.TXT");
    // ヂ (83h 61h) upper-cased byte by byte would become ア (83h 41h).
    EXPECT_EQ(upper("a" DI "b"), "A" DI "B");
    EXPECT_EQ(replace_all("%f " DI "%f", "%f", "X"), "X " DI "X");
}

// ---- batch reading --------------------------------------------------------------------------------
// Bytes in memory that a test may change between reads, as a program
// rewrites the batch file that runs it.
class MemorySource : public LineSource {
public:
    std::string text;
    bool present = true;
    int opens = 0;
    bool open_at(uint64_t offset) override {
        if (!present) return false;
        opens++;
        pos = offset;
        return true;
    }
    size_t read(char* buf, size_t n) override {
        if (pos >= text.size()) return 0;
        size_t k = std::min(n, text.size() - (size_t)pos);
        memcpy(buf, text.data() + pos, k);
        pos += k;
        return k;
    }
    void close() override {}

private:
    uint64_t pos = 0;
};

TEST(BatchReading, LinesEndsAndTheOffset) {
    MemorySource src;
    src.text = "first\r\nsecond\nthird\r\n\r\nlast";
    uint64_t off = 0;
    std::string l;
    struct Want {
        ReadResult r;
        const char* line;
        uint64_t off;
    } want[] = {
        {ReadResult::Line, "first", 7},
        {ReadResult::Line, "second", 14},
        {ReadResult::Line, "third", 21},
        {ReadResult::Line, "", 23},
        {ReadResult::Line, "last", 27},     // no line end at the end of the file
        {ReadResult::End, "", 27},
    };
    for (auto& w : want) {
        EXPECT_EQ(read_batch_line(src, off, l), w.r);
        EXPECT_EQ(l, w.line);
        EXPECT_EQ(off, w.off);
    }
    EXPECT_EQ(src.opens, 6);  // opened anew for every line
}

TEST(BatchReading, CtrlZEndsTheFileAndLongLinesAreCut) {
    MemorySource src;
    src.text = std::string(300, 'x') + "\r\nok\r\n\x1A" "after\r\n";
    uint64_t off = 0;
    std::string l;
    ASSERT_EQ(read_batch_line(src, off, l), ReadResult::Line);
    EXPECT_EQ(l.size(), BATCH_LINE_MAX);
    EXPECT_EQ(off, 302u);  // the offset passes the whole line
    ASSERT_EQ(read_batch_line(src, off, l), ReadResult::Line);
    EXPECT_EQ(l, "ok");
    EXPECT_EQ(read_batch_line(src, off, l), ReadResult::End);
    EXPECT_EQ(off, 306u);  // stays on the Ctrl-Z
}

TEST(BatchReading, ARewrittenFileIsReadOnAtTheOffset) {
    MemorySource src;
    src.text = "@echo off\r\nPELMO\r\n";
    uint64_t off = 0;
    std::string l;
    read_batch_line(src, off, l);
    read_batch_line(src, off, l);
    EXPECT_EQ(l, "PELMO");
    // PELMO writes the entry's commands after its own line.
    src.text = "@echo off\r\nPELMO\r\nDIR\r\nPELMO\r\n";
    ASSERT_EQ(read_batch_line(src, off, l), ReadResult::Line);
    EXPECT_EQ(l, "DIR");
    src.present = false;
    EXPECT_EQ(read_batch_line(src, off, l), ReadResult::Missing);
}

TEST(BatchReading, ThroughTheDosFileCalls) {
    testsupport::TempDrive d;
    d.mkdir("SUB");
    d.write("SUB/RUN.BAT", "one\r\ntwo\r\n");
    auto src = dos_line_source("C:\\SUB\\RUN.BAT");
    uint64_t off = 0;
    std::string l;
    ASSERT_EQ(read_batch_line(*src, off, l), ReadResult::Line);
    EXPECT_EQ(l, "one");
    d.write("SUB/RUN.BAT", "one\r\nTWO\r\nthree\r\n");
    ASSERT_EQ(read_batch_line(*src, off, l), ReadResult::Line);
    EXPECT_EQ(l, "TWO");
    ASSERT_EQ(read_batch_line(*src, off, l), ReadResult::Line);
    EXPECT_EQ(l, "three");
    EXPECT_EQ(read_batch_line(*src, off, l), ReadResult::End);
    d.write("SUB/RUN.BAT", "one\r\n");  // cut short under the offset
    EXPECT_EQ(read_batch_line(*src, off, l), ReadResult::End);
    auto gone = dos_line_source("C:\\SUB\\NONE.BAT");
    off = 0;
    EXPECT_EQ(read_batch_line(*gone, off, l), ReadResult::Missing);
    auto dir = dos_line_source("C:\\SUB");
    EXPECT_EQ(read_batch_line(*dir, off, l), ReadResult::Missing);
}

}  // namespace
