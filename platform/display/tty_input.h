// The terminal's input as events: a parser from the bytes the terminal sends
// (escape sequences of the keys, the kitty keyboard protocol, SGR 1006 mouse
// reports, UTF-8 text) to PC-9801 key events and mouse reports. It does no
// input or output and keeps no time of its own: the caller gives it the
// bytes and the time they came, and takes the events.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc98 {

struct InputEvent {
    enum Type : uint8_t {
        KEY,       // a PC-9801 key: code, mods (SHIFT_* it came with), ev
        MODIFIER,  // a modifier key alone (kitty protocol): mods = its SHIFT_* bit, ev, side
        CAPS,      // the caps lock state (kitty protocol): mods = SHIFT_CAPS or 0
        KANA,      // the kana lock toggled: mods = SHIFT_KANA or 0
        MOUSE,     // an SGR report: button (with its motion/wheel bits), col, row (1-based), press
        KITTY,     // the terminal answered the kitty keyboard protocol's query
        GRAPHICS,  // the terminal answered the kitty graphics protocol's query: press = it takes images
        ATTRIBUTES,  // the terminal's primary device attributes (the answer to the last query)
        QUIT,      // Ctrl-\ the third time within QUIT_US: the user wants out of the session
        TEXT,      // a full-width character typed or pasted: code = its Shift-JIS bytes (lead << 8 | trail)
    };
    Type type = KEY;
    uint16_t code = 0;
    uint8_t mods = 0;
    uint8_t ev = 1;  // 1 pressed, 2 repeated, 3 released
    uint8_t side = 0;  // MODIFIER: 0 left, 1 right
    int button = 0, col = 0, row = 0;
    bool press = false;
};

class InputParser {
public:
    // Bytes read from the terminal at time now_us.
    void feed(const char* p, size_t n, int64_t now_us);
    // Appends the events of the complete sequences to out. An ESC (or a
    // sequence cut short) that has waited STALE_US for the rest is taken
    // as typed: the ESC key, then the other bytes.
    void parse(int64_t now_us, std::vector<InputEvent>& out);
    // Bytes wait for the rest of a sequence; until when they may wait.
    bool waiting() const { return !buf_.empty(); }
    int64_t stale_at() const { return since_ + STALE_US; }
    // Drops what waits (the terminal was handed over).
    void clear() { buf_.clear(), since_ = 0; }
    bool kana() const { return kana_; }

    static constexpr int64_t STALE_US = 30000;
    static constexpr int64_t QUIT_US = 2000000;

private:
    size_t one(size_t i, bool stale, std::vector<InputEvent>& out);
    size_t text(size_t i, bool stale, std::vector<InputEvent>& out);
    void csi(const std::string& body, char fin, std::vector<InputEvent>& out);
    void ss3(char k, std::vector<InputEvent>& out);
    void tilde(int n, uint8_t mods, int ev, std::vector<InputEvent>& out);
    void fkey(int n, uint8_t mods, int ev, std::vector<InputEvent>& out);
    void kitty_key(const std::vector<std::vector<int>>& pr, std::vector<InputEvent>& out);
    void ascii(unsigned char c, std::vector<InputEvent>& out);
    void char_key(uint8_t ch, uint8_t mods, int ev, std::vector<InputEvent>& out);
    void named(const char* name, uint8_t mods, int ev, std::vector<InputEvent>& out);
    void count_quit(int64_t now_us, std::vector<InputEvent>& out, size_t from);

    std::string buf_;
    int64_t since_ = 0;  // when the bytes in buf_ began to wait
    bool kana_ = false;
    int quits_ = 0;           // Ctrl-\ presses in a row
    int64_t first_quit_ = 0;  // when the first of them came
};

}  // namespace pc98
