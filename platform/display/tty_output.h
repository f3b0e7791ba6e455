// The terminal's output: a grid of cells (what each terminal cell is to
// show), and the writer that brings the terminal from what it shows to a new
// grid with the fewest bytes it can: only the cells that changed, in the
// colours the terminal has.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pc98 {

enum : uint8_t {
    CELL_UNDERLINE = 1,
    CELL_WIDE = 2,     // the left half of a two-cell character
    CELL_RIGHT = 4,    // the right half (written with its left half)
    CELL_UNSURE = 8,   // a two-cell character some terminals show one cell wide
    CELL_REVERSE = 16, // highlighted (shown in reverse video where there are no colours)
};

// A colour that is the terminal's own default (the background an image
// under the text shows through).
constexpr uint32_t COLOUR_DEFAULT = 0x1000000;

struct TCell {
    char ch[12] = {' ', 0};  // the bytes of the character in the terminal's charset
    uint8_t len = 1;
    uint8_t flags = 0;
    uint32_t fg = 0, bg = 0;  // 0xRRGGBB, or COLOUR_DEFAULT
    // A block character's complement (the cell's other pixels), which shows
    // the same cell with fg and bg swapped; alt_len 0: none.
    char alt[4] = {};
    uint8_t alt_len = 0;
    bool operator==(const TCell& o) const {
        return len == o.len && flags == o.flags && fg == o.fg && bg == o.bg && !memcmp(ch, o.ch, len);
    }
    void set(const char* s, size_t n) {
        if (n > sizeof ch) n = sizeof ch;
        memcpy(ch, s, n);
        len = (uint8_t)n;
    }
};

// Colours of the 16-colour terminal palette (the usual xterm values), for
// choosing the nearest.
extern const uint32_t ANSI16[16];

class ScreenWriter {
public:
    // colours: 0 none, 8, 16, 256, 1 << 24 (as TermCaps::colours).
    explicit ScreenWriter(int colours) : colours_(colours) {}
    int colours() const { return colours_; }
    // The colours the picture is made of (the machine's palette): in 16
    // colours each gets a terminal colour of its own, the nearest such.
    void set_palette(const uint32_t rgb[16]);

    // The terminal shows nothing known (after a clear, a resize, a hand-over).
    void invalidate();
    // Appends to out what brings the terminal to cells (cols x rows, row-major):
    // all of it after invalidate(), else only the cells that differ from the
    // last grid written. True when cells were written.
    bool write(const std::vector<TCell>& cells, int cols, int rows, std::string& out);
    // True when write() with this size clears the screen and writes all.
    bool will_clear(int cols, int rows) const { return shadow_.size() != (size_t)rows * cols || cols != cols_; }
    // The cursor to a cell (0-based), and what the writer knows of it.
    void move_to(int row, int col, std::string& out);
    void forget_cursor() { cur_row_ = cur_col_ = -1; }

    // The terminal colour numbers for a colour (for tests and the writer).
    int index256(uint32_t rgb) const;
    int index16(uint32_t rgb) const;
    int index8(uint32_t rgb) const;

    // Updates up to this many bytes go without the synchronized-output marks.
    static constexpr size_t SMALL_UPDATE = 256;

private:
    void sgr(const TCell& t, std::string& out);
    void colour(bool fg, uint32_t rgb, std::string& out);

    int colours_;
    std::vector<TCell> shadow_;
    int cols_ = 0, rows_ = 0;
    int cur_row_ = -1, cur_col_ = -1;
    bool sgr_valid_ = false, ul_ = false, rev_ = false;
    uint32_t fg_ = 0, bg_ = 0;
    uint32_t pal_rgb_[16] = {};
    int8_t pal_idx_[16] = {};
    bool pal_set_ = false;
    struct CacheEntry {
        uint32_t rgb = 0;  // with bit 31 set once used
        uint8_t index = 0;
    };
    CacheEntry cache_[32];  // 256-colour numbers of colours seen
};

}  // namespace pc98
