// Reading batch files through the DOS (see batch.h).
#include "command/batch.h"

#include "dos/dos.h"
#include "platform/hw.h"

namespace pc98 {

namespace {

// Holds at most one DOS handle, with -1 meaning none. open_at closes the previous one first, so
// one object serves line after line.
class DosFileSource : public LineSource {
public:
    explicit DosFileSource(std::string path) : path_(std::move(path)) {}
    ~DosFileSource() override { close(); }
    bool open_at(uint64_t offset) override {
        close();
        dos_reopen_hint(path_.c_str());  // opened again for every line
        int h = dos_open(path_.c_str(), 0);
        if (h < 0) return false;
        handle_ = h;
        Regs r;
        r.ax = 0x4200;  // seek from the start
        r.bx = (uint16_t)h;
        // The offset is split into CX:DX, high word first: 0x12345 gives CX=1 and DX=0x2345.
        r.cx = (uint16_t)(offset >> 16);
        r.dx = (uint16_t)offset;
        int86(0x21, r);
        // A failed seek still counts as opened, because the file exists: read then gives 0 bytes
        // and the caller sees End, not Missing.
        past_end_ = r.carry();
        return true;
    }
    size_t read(char* buf, size_t n) override {
        if (handle_ < 0 || past_end_) return 0;
        long got = dos_read(handle_, buf, n);
        return got > 0 ? (size_t)got : 0;
    }
    void close() override {
        if (handle_ >= 0) dos_close(handle_);
        handle_ = -1;
    }

private:
    std::string path_;
    int handle_ = -1;
    bool past_end_ = false;
};

}  // namespace

std::unique_ptr<LineSource> dos_line_source(const std::string& dos_path) {
    return std::make_unique<DosFileSource>(dos_path);
}

ReadResult read_batch_line(LineSource& src, uint64_t& offset, std::string& line) {
    line.clear();
    if (!src.open_at(offset)) return ReadResult::Missing;
    char buf[512];
    // Counts consumed bytes, including CR, LF and those cut from an overlong line, so offset lands
    // on the next line: "DIR\r\n" gives 5 for a three-character line.
    uint64_t used = 0;
    bool done = false;
    while (!done) {
        size_t n = src.read(buf, sizeof buf);
        if (n == 0) break;
        for (size_t i = 0; i < n; i++) {
            char c = buf[i];
            if (c == 0x1A) { done = true; break; }  // Ctrl-Z ends the file; the offset stays on it
            used++;
            if (c == '\n') { done = true; break; }
            if (line.size() < BATCH_LINE_MAX) line += c;
        }
    }
    src.close();
    // An empty line has consumed at least its LF, so zero means end of file. A last line without
    // LF still comes back as Line.
    if (used == 0) return ReadResult::End;
    offset += used;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return ReadResult::Line;
}

}  // namespace pc98
