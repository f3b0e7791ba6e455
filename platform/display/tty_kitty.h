// The graphics as an image in terminals that speak the kitty graphics
// protocol: the graphics layer, pixel for pixel, cut into tiles of whole
// text cells, each its own image placed in the cells it covers (the
// terminal scales it to them), under the text. Only tiles whose pixels
// changed are sent again. Tiles go as direct transmissions of 24-bit RGB,
// zlib-compressed, base64 in chunks of at most 4096 bytes, and keep the
// cursor where it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc98 {

class KittyImage {
public:
    // Text columns a tile is wide (one text row high).
    static constexpr int TILE_COLS = 8;
    // The first tile's image id (tile k has FIRST_ID + k).
    static constexpr uint32_t FIRST_ID = 0x98000;
    // The query for the protocol (a 1 x 1 image, transmitted, not kept); a
    // terminal that speaks it answers ESC _ G i=QUERY_ID ; OK ESC \.
    static constexpr int QUERY_ID = 31;
    static const char* query();
    // The deletion of every image placed on the screen.
    static const char* remove_all();

    // The picture of pc_rows text rows of line_height lines at terminal
    // cell (left, top) (0-based), each text cell scale x scale terminal
    // cells; the pixels have `lines` lines (black below them).
    void layout(int left, int top, int scale, int pc_rows, int line_height, int lines);
    // The terminal shows none of the tiles (a clear, a resize, a hand-over).
    void invalidate() { sent_.clear(); }
    // Appends to out what brings the terminal's image to rgb (640 wide,
    // `lines` lines, 24-bit): after invalidate() every tile,
    // else the tiles that changed. Returns the number of tiles written.
    int update(const uint8_t* rgb, std::string& out);
    int tiles() const { return tiles_x_ * tiles_y_; }

private:
    void tile(const uint8_t* rgb, int tx, int ty, std::string& out);

    int left_ = 0, top_ = 0, scale_ = 1, pc_rows_ = 25, lh_ = 16, lines_ = 400;
    int tiles_x_ = 0, tiles_y_ = 0;
    std::vector<uint8_t> sent_;  // the pixels as last sent
    std::vector<uint8_t> raw_, packed_;
};

}  // namespace pc98
