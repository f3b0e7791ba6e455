// The graphics as kitty-protocol images, tile by tile.
#include "display/tty_kitty.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/display.h"

namespace pc98 {

namespace {

const char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends to out without clearing it. Three bytes make four characters, and a remainder of one or
// two is padded with '=': the single byte 0x41 gives "QQ==". Empty input adds nothing.
void base64(const uint8_t* p, size_t n, std::string& out) {
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = (uint32_t)p[i] << 16 | (uint32_t)p[i + 1] << 8 | p[i + 2];
        out += B64[v >> 18], out += B64[v >> 12 & 63], out += B64[v >> 6 & 63], out += B64[v & 63];
    }
    if (n - i == 1) {
        uint32_t v = (uint32_t)p[i] << 16;
        out += B64[v >> 18], out += B64[v >> 12 & 63], out += "==";
    } else if (n - i == 2) {
        uint32_t v = (uint32_t)p[i] << 16 | (uint32_t)p[i + 1] << 8;
        out += B64[v >> 18], out += B64[v >> 12 & 63], out += B64[v >> 6 & 63], out += '=';
    }
}

// Images drawn under the text and under cells that have a background of
// their own (highlighted text keeps its ground over the picture).
const char Z_UNDER[] = "-1073741825";
// A multiple of four, so no base64 group is split between chunks and padding can occur only in the
// last one.
const size_t CHUNK = 4096;

}  // namespace

static_assert(KittyImage::QUERY_ID == 31, "the query below names its id");
// AAAA is base64 for three zero bytes, the one RGB pixel that s=1, v=1 and f=24 announce.
const char* KittyImage::query() { return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"; }

const char* KittyImage::remove_all() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

// Unusable scales and line heights are replaced, and lines_ is held to what the rows can show.
// Emptying sent_ makes the next update send each tile at its new place.
void KittyImage::layout(int left, int top, int scale, int pc_rows, int line_height, int lines) {
    left_ = left, top_ = top, scale_ = scale < 1 ? 1 : scale;
    pc_rows_ = pc_rows, lh_ = line_height > 0 ? line_height : 16;
    lines_ = std::min(lines, pc_rows_ * lh_);
    tiles_x_ = 80 / TILE_COLS, tiles_y_ = pc_rows_;
    sent_.clear();
}

int KittyImage::update(const uint8_t* rgb, std::string& out) {
    const size_t line = (size_t)SCREEN_W * 3, lines = (size_t)lines_;
    bool all = sent_.size() != line * lines;
    // The zeros only give the copy its size; the flag is what forces sending, as a black tile
    // would compare equal to them.
    if (all) sent_.assign(line * lines, 0);
    const size_t tw = (size_t)TILE_COLS * 8 * 3;
    int n = 0;
    for (int ty = 0; ty < tiles_y_; ty++)
        for (int tx = 0; tx < tiles_x_; tx++) {
            bool changed = all;
            // The last rows may reach past the picture, so comparing and copying stop at lines_,
            // which keeps both inside the buffers.
            const int y1 = std::min((ty + 1) * lh_, lines_);
            for (int y = ty * lh_; y < y1 && !changed; y++) {
                size_t o = y * line + tx * tw;
                changed = memcmp(rgb + o, &sent_[o], tw) != 0;
            }
            if (!changed) continue;
            for (int y = ty * lh_; y < y1; y++) {
                size_t o = y * line + tx * tw;
                memcpy(&sent_[o], rgb + o, tw);
            }
            tile(rgb, tx, ty, out);
            n++;
        }
    return n;
}

void KittyImage::tile(const uint8_t* rgb, int tx, int ty, std::string& out) {
    const int w = TILE_COLS * 8, h = lh_;
    // The zero fill supplies the black below the picture, since only lines that exist are copied
    // over it.
    raw_.assign((size_t)w * h * 3, 0);
    for (int y = 0; y < h && ty * lh_ + y < lines_; y++)
        memcpy(&raw_[(size_t)y * w * 3], rgb + ((size_t)(ty * lh_ + y) * SCREEN_W + tx * w) * 3, (size_t)w * 3);
    uLongf len = compressBound((uLong)raw_.size());
    packed_.resize(len);
    // If zlib fails or saves nothing, the raw pixels go out, and the header then leaves out o=z so
    // that the terminal doesn't try to inflate them.
    bool z = compress2(packed_.data(), &len, raw_.data(), (uLong)raw_.size(), 6) == Z_OK && len < raw_.size();
    std::string data;
    if (z) base64(packed_.data(), len, data);
    else base64(raw_.data(), raw_.size(), data);
    // The tile's cell: the cursor goes there, the image is placed at it
    // and the cursor stays.
    char head[200];
    // Cursor positions count from 1. With scale 1 and no offset, tile (2, 3) goes to row 4, column
    // 17, as image FIRST_ID + 32 when there are ten tiles across. The id and placement stay the
    // same for a tile, so a resend replaces the old picture.
    snprintf(head, sizeof head, "\x1b[%d;%dH\x1b_Ga=T,t=d,f=24,%ss=%d,v=%d,i=%u,p=1,c=%d,r=%d,C=1,q=2,z=%s",
             top_ + ty * scale_ + 1, left_ + tx * TILE_COLS * scale_ + 1, z ? "o=z," : "", w, h,
             FIRST_ID + (uint32_t)(ty * tiles_x_ + tx), TILE_COLS * scale_, scale_, Z_UNDER);
    out += head;
    // The first chunk completes the header already written; later ones open their own command
    // carrying only m. For 10000 characters the chunks are 4096 with m=1, 4096 with m=1 and 1808
    // with m=0. Data that fits one chunk needs no m.
    for (size_t at = 0; at < data.size() || at == 0; at += CHUNK) {
        size_t n = data.size() - at < CHUNK ? data.size() - at : CHUNK;
        bool more = at + n < data.size();
        if (at) out += "\x1b_G";
        if (at || more) out += more ? (at ? "m=1" : ",m=1") : "m=0";
        out += ';';
        out.append(data, at, n);
        out += "\x1b\\";
        if (!more) break;
    }
}

}  // namespace pc98
