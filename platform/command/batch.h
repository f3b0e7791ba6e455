// Reading batch files a line at a time.
//
// A batch file is opened anew, by its name, for every line and read on from
// the byte offset after the line read last, so a program may rewrite the
// batch file that runs it and the interpreter goes on with whatever the file
// holds at that offset (the menu's hand-off depends on it). The file is
// reached through the DOS's own file calls; tests put a source of their own
// in its place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pc98 {

constexpr size_t BATCH_LINE_MAX = 255;   // longest line kept (the rest is cut)

// Where a batch file's bytes come from.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Opens the file anew at offset; false when it is not there.
    virtual bool open_at(uint64_t offset) = 0;
    // Up to n bytes from where the last read ended; 0 at the end.
    virtual size_t read(char* buf, size_t n) = 0;
    virtual void close() = 0;
};

// The file of a DOS path, through INT 21h (open, seek, read, close).
std::unique_ptr<LineSource> dos_line_source(const std::string& dos_path);

enum class ReadResult { Line, End, Missing };

// Reads the line at offset and moves offset past it (past its LF). The line
// is given without its CR LF; a Ctrl-Z ends the file (the offset stays on it).
ReadResult read_batch_line(LineSource& src, uint64_t& offset, std::string& line);

}  // namespace pc98
