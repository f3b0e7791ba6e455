// The machine's picture as terminal cells: the text layer (and the
// characters drawn on the graphics from the font) as real characters in the
// terminal's charset, the graphics in block characters (half blocks,
// quadrants or sextants, each cell's colour pair fitted to its pixels),
// scaled by a whole number to fill the terminal and centred in it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "display/frontend.h"
#include "display/tty_output.h"
#include "display/tty_term.h"

namespace pc98 {

struct Machine;

// The charset and the widths of the running locale.
class Charset {
public:
    explicit Charset(const std::string& codeset);
    ~Charset();
    Charset(const Charset&) = delete;
    Charset& operator=(const Charset&) = delete;
    bool utf8() const { return utf8_; }
    // The character (UTF-8) in the terminal's charset, taking `width`
    // cells: false when the terminal cannot show it so.
    bool encode(const std::string& u8, int width, std::string& out);
    // wcwidth of a code point in the running locale.
    int width(uint32_t cp) const;
    // Characters encode could not give (shown as "?").
    unsigned missed() const { return missed_; }

private:
    bool utf8_ = true;
    unsigned missed_ = 0;
    void* cd_ = nullptr;  // iconv descriptor from UTF-8
    void* loc_ = nullptr; // locale_t
};

// BLOCKS_IMAGE: the front end's choice of an image under the cells (the
// kitty graphics protocol) even where the terminal does not answer its query.
enum BlockKind { BLOCKS_NONE = 0, BLOCKS_HALF = 1, BLOCKS_QUADRANT = 2, BLOCKS_SEXTANT = 3, BLOCKS_IMAGE = 4 };

class TtyPicture {
public:
    // frames: -1 from the locale, 0 box-drawing, 1 one-cell stand-ins;
    // blocks: -1 the finest the terminal has, else a BlockKind.
    TtyPicture(const TermCaps& caps, int frames, int blocks = -1);

    // Lays the picture of pc_rows text rows of line_height lines each out
    // in a terminal of cols x rows: the largest whole scale that fits (at
    // most 4), centred. False when not even scale 1 fits.
    bool layout(int cols, int rows, int pc_rows, int line_height = 16);
    int scale() const { return scale_; }
    int left() const { return ox_; }
    int top() const { return oy_; }
    int cols() const { return cols_; }
    int rows() const { return rows_; }

    // The cells of the terminal for the machine's picture at machine time
    // now_us. Given what the last call left in cells, only the text cells
    // whose pixels, characters or glyphs changed are composed again.
    void compose(const Machine& m, int64_t now_us, std::vector<TCell>& cells);
    // The graphics as an image under the cells (the kitty graphics
    // protocol): the cells then leave the graphics out (blank, in the
    // terminal's own background) and text over them keeps that background,
    // so the picture shows through.
    void set_image(bool on) { image_ = on; }
    bool image() const { return image_; }
    // Characters of the text the terminal's charset could not show.
    unsigned charset_missed() const { return cs_.missed(); }
    // The graphics layer as last composed for the image (SCREEN_W x lines(),
    // 24-bit), while set_image is on.
    const uint8_t* graphics() const { return gfx_.data(); }
    int lines() const { return ph_; }
    int line_height() const { return lh_; }
    int pc_rows() const { return pc_rows_; }
    // The palette the picture was composed in (for the 16-colour mapping).
    const uint32_t* palette() const { return palette_; }
    // The terminal cell of a text cell, and the pixel of a terminal cell (1-based col, row).
    void cell_of(int pc_row, int pc_col, int& row, int& col) const;
    void pixel_of(int col, int row, int& x, int& y) const;

private:
    void text_cell(const Machine& m, int row, int col, bool blink_on, TCell* out, int& used);
    // The best fit of one terminal cell's pixels, from the memo when the
    // same pixels were fitted before in this compose (a picture's borders,
    // fills and patterns repeat: a first screen has about 200 kinds of cell
    // among 1400).
    void blit(int x0, int y0, int x1, int y1, TCell& t);
    void fit(int x0, int y0, int x1, int y1, TCell& t) const;
    uint32_t dominant(int x0, int y0, int w, int h, uint32_t skip, bool use_skip) const;
    static bool one_number(const uint8_t* px, int x0, int y0, int w, int h);
    int first_seen(const uint8_t* px, int x0, int y0, int w, int h, uint32_t present, int limit, uint8_t* order) const;

    TermCaps caps_;
    Charset cs_;
    bool frames_ascii_;
    int blocks_;
    bool image_ = false;
    int cols_ = 80, rows_ = 25, pc_rows_ = 25, scale_ = 1, ox_ = 0, oy_ = 0, lh_ = 16, ph_ = 400;
    std::vector<uint8_t> gfx_;           // the graphics in 24-bit, for the image
    std::vector<uint8_t> gnum_, pnum_;   // colour numbers: the graphics layer, and with the text over it
    uint32_t colour_[PIXEL_NUMBERS] = {};  // each colour number's RGB
    uint8_t canon_[PIXEL_NUMBERS] = {};    // the first colour number of the same RGB
    std::vector<uint8_t> global_;      // what every cell depends on, as last composed
    std::vector<uint8_t> last_planes_;  // the page's planes as last composed
    std::vector<uint8_t> last_cell_;    // each text cell's character, attribute, blink, glyph
    std::vector<uint8_t> span_;        // text cells each took: 2 a two-cell character, 0 its right half, else 1
    uint32_t palette_[16] = {};
    // Cells fitted in this compose (the fit depends on the colours, which
    // each compose takes anew): entries of another generation are empty.
    static constexpr int MEMO_SLOTS = 512, MEMO_PIXELS = 8 * 20;
    struct MemoEntry {
        uint32_t gen = 0;
        uint8_t w = 0, h = 0;
        uint64_t hash = 0;
        uint8_t px[MEMO_PIXELS];
        TCell cell;
    };
    std::vector<MemoEntry> memo_;
    uint32_t memo_gen_ = 0;
};

}  // namespace pc98
