// Writing a grid of cells to the terminal: the difference from what it
// shows, in the colours it has.
#include "display/tty_output.h"

#include <algorithm>
#include <cstdio>

namespace pc98 {

const uint32_t ANSI16[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
                             0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

namespace {

// A distance between colours weighted as the eye weighs them (green most).
int distance(uint32_t a, uint32_t b) {
    int dr = (int)(a >> 16) - (int)(b >> 16);
    int dg = (int)(a >> 8 & 255) - (int)(b >> 8 & 255);
    int db = (int)(a & 255) - (int)(b & 255);
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

int nearest(uint32_t rgb, const uint32_t* table, int n) {
    int best = 0, bd = distance(rgb, table[0]);
    for (int i = 1; i < n; i++) {
        int d = distance(rgb, table[i]);
        if (d < bd) bd = d, best = i;
    }
    return best;
}

// A number in decimal.
void put_num(std::string& out, unsigned v) {
    char buf[10];
    int n = 0;
    do buf[n++] = (char)('0' + v % 10), v /= 10;
    while (v);
    while (n) out += buf[--n];
}

}  // namespace

void ScreenWriter::set_palette(const uint32_t rgb[16]) {
    if (pal_set_ && std::equal(rgb, rgb + 16, pal_rgb_)) return;
    std::copy(rgb, rgb + 16, pal_rgb_);
    pal_set_ = true;
    // Each distinct colour of the palette its own terminal colour: the pairs
    // taken nearest first.
    struct Pair {
        int d, p, t;
    };
    std::vector<Pair> pairs;
    bool first[16];
    for (int p = 0; p < 16; p++) {
        first[p] = std::find(rgb, rgb + p, rgb[p]) == rgb + p;
        if (first[p])
            for (int t = 0; t < 16; t++) pairs.push_back({distance(rgb[p], ANSI16[t]), p, t});
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d < b.d; });
    bool pal_done[16] = {}, term_used[16] = {};
    for (const Pair& q : pairs) {
        if (pal_done[q.p] || term_used[q.t]) continue;
        pal_done[q.p] = term_used[q.t] = true;
        pal_idx_[q.p] = (int8_t)q.t;
    }
    // then better by exchanges: two colours swap their terminal colours, or
    // one takes a free one, while the sum of the distances falls
    for (bool better = true; better;) {
        better = false;
        for (int p = 0; p < 16; p++) {
            if (!first[p]) continue;
            for (int q = p + 1; q < 16; q++) {
                if (!first[q]) continue;
                int a = pal_idx_[p], b = pal_idx_[q];
                if (distance(rgb[p], ANSI16[b]) + distance(rgb[q], ANSI16[a]) <
                    distance(rgb[p], ANSI16[a]) + distance(rgb[q], ANSI16[b])) {
                    std::swap(pal_idx_[p], pal_idx_[q]);
                    better = true;
                }
            }
            for (int t = 0; t < 16; t++)
                if (!term_used[t] && distance(rgb[p], ANSI16[t]) < distance(rgb[p], ANSI16[pal_idx_[p]])) {
                    term_used[pal_idx_[p]] = false;
                    term_used[t] = true;
                    pal_idx_[p] = (int8_t)t;
                    better = true;
                }
        }
    }
    for (int p = 0; p < 16; p++)
        if (!first[p]) pal_idx_[p] = pal_idx_[std::find(rgb, rgb + p, rgb[p]) - rgb];
    sgr_valid_ = false;
}

int ScreenWriter::index16(uint32_t rgb) const {
    if (pal_set_)
        for (int p = 0; p < 16; p++)
            if (pal_rgb_[p] == rgb) return pal_idx_[p];
    return nearest(rgb, ANSI16, 16);
}

int ScreenWriter::index8(uint32_t rgb) const { return nearest(rgb, ANSI16, 8); }

int ScreenWriter::index256(uint32_t rgb) const {
    static const int levels[6] = {0, 95, 135, 175, 215, 255};
    auto level = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; i++)
            if (std::abs(v - levels[i]) < std::abs(v - levels[best])) best = i;
        return best;
    };
    int r = (int)(rgb >> 16), g = (int)(rgb >> 8 & 255), b = (int)(rgb & 255);
    int lr = level(r), lg = level(g), lb = level(b);
    uint32_t cube = (uint32_t)levels[lr] << 16 | (uint32_t)levels[lg] << 8 | (uint32_t)levels[lb];
    int grey_i = ((r + g + b) / 3 - 8 + 5) / 10;
    if (grey_i < 0) grey_i = 0;
    if (grey_i > 23) grey_i = 23;
    uint32_t gv = (uint32_t)(8 + grey_i * 10);
    uint32_t grey = gv << 16 | gv << 8 | gv;
    if (distance(rgb, grey) < distance(rgb, cube)) return 232 + grey_i;
    return 16 + 36 * lr + 6 * lg + lb;
}

void ScreenWriter::invalidate() {
    shadow_.clear();
    cur_row_ = cur_col_ = -1;
    sgr_valid_ = false;
}

void ScreenWriter::colour(bool fg, uint32_t rgb, std::string& out) {
    if (out.back() != '[') out += ';';
    if (rgb == COLOUR_DEFAULT) {
        out += fg ? "39" : "49";
    } else if (colours_ >= (1 << 24)) {
        out += fg ? "38;2;" : "48;2;";
        put_num(out, rgb >> 16);
        out += ';';
        put_num(out, rgb >> 8 & 255);
        out += ';';
        put_num(out, rgb & 255);
    } else if (colours_ >= 256) {
        // a picture has few colours: the last ones looked up are kept
        uint32_t key = rgb | 1u << 31;
        CacheEntry& e = cache_[(rgb * 2654435761u) >> 27];
        if (e.rgb != key) e.rgb = key, e.index = (uint8_t)index256(rgb);
        out += fg ? "38;5;" : "48;5;";
        put_num(out, e.index);
    } else if (colours_ >= 16) {
        int i = index16(rgb);
        put_num(out, (unsigned)(i < 8 ? (fg ? 30 : 40) + i : (fg ? 90 : 100) + i - 8));
    } else {
        put_num(out, (unsigned)((fg ? 30 : 40) + index8(rgb)));
    }
}

void ScreenWriter::sgr(const TCell& t, std::string& out) {
    bool ul = t.flags & CELL_UNDERLINE;
    bool rev = colours_ == 0 && (t.flags & CELL_REVERSE);
    size_t start = out.size();
    out += "\x1b[";
    if (colours_) {
        bool fg_matters = ul || !(t.len == 1 && t.ch[0] == ' ');
        // colours compared as the terminal shows them
        if (!sgr_valid_ || (t.fg != fg_ && fg_matters)) {
            colour(true, t.fg, out);
            fg_ = t.fg;
        }
        if (!sgr_valid_ || t.bg != bg_) {
            colour(false, t.bg, out);
            bg_ = t.bg;
        }
    } else if (!sgr_valid_ || rev != rev_) {
        out += rev ? "7" : "27";
        rev_ = rev;
    }
    if (!sgr_valid_ || ul != ul_) {
        if (out.back() != '[') out += ';';
        out += ul ? "4" : "24";
        ul_ = ul;
    }
    if (out.size() == start + 2) out.resize(start);
    else out += 'm';
    sgr_valid_ = true;
}

void ScreenWriter::move_to(int row, int col, std::string& out) {
    if (row == cur_row_ && col == cur_col_) return;
    out += "\x1b[";
    if (row != cur_row_) {
        put_num(out, (unsigned)row + 1);
        out += ';';
    }
    put_num(out, (unsigned)col + 1);
    out += row == cur_row_ ? 'G' : 'H';
    cur_row_ = row;
    cur_col_ = col;
}

bool ScreenWriter::write(const std::vector<TCell>& cells, int cols, int rows, std::string& out) {
    const size_t n = (size_t)rows * cols;
    if (cells.size() < n) return false;
    const size_t start = out.size();
    bool full = shadow_.size() != n || cols != cols_;
    bool any = false;
    if (full) {
        out += "\x1b[?2026h\x1b[0m\x1b[2J";
        any = true;
        sgr_valid_ = false;
        cur_row_ = -1;
        shadow_.assign(n, TCell());
        cols_ = cols, rows_ = rows;
    }
    std::vector<uint8_t> dirty(n, full ? 1 : 0);
    if (!full) {
        for (size_t i = 0; i < n; i++) dirty[i] = !(cells[i] == shadow_[i]);
        // A changed half of a wide character redraws its other half.
        for (size_t i = 0; i < n; i++) {
            if (!dirty[i]) continue;
            bool left = (shadow_[i].flags & CELL_WIDE) || (cells[i].flags & CELL_WIDE);
            bool right = (shadow_[i].flags & CELL_RIGHT) || (cells[i].flags & CELL_RIGHT);
            if (left && (int)(i % cols) < cols - 1) dirty[i + 1] = 1;
            if (right && i % cols > 0) dirty[i - 1] = 1;
        }
        for (size_t i = n; i-- > 0;) {
            if (dirty[i] && ((shadow_[i].flags & CELL_RIGHT) || (cells[i].flags & CELL_RIGHT)) && i % cols > 0)
                dirty[i - 1] = 1;
        }
    }
    for (size_t i = 0; i < n; i++) {
        if (!dirty[i]) continue;
        const TCell& t = cells[i];
        int row = (int)(i / cols), col = (int)(i % cols);
        if (t.flags & CELL_RIGHT) {
            // shown by its left half; if that was not written now, blank it
            if (!(i % cols > 0 && dirty[i - 1] && (cells[i - 1].flags & CELL_WIDE))) {
                if (!any) out += "\x1b[?2026h";
                any = true;
                move_to(row, col, out);
                TCell blank = t;
                blank.flags = 0;
                blank.set(" ", 1);
                sgr(blank, out);
                out += ' ';
                cur_col_ = col + 1;
            }
            shadow_[i] = t;
            continue;
        }
        if (!any) out += "\x1b[?2026h";
        any = true;
        move_to(row, col, out);
        // A block character in the colours the terminal has already: as it
        // is or as its complement in the swapped colours, which shows the
        // same (the shadow keeps the cell as the picture made it).
        TCell inv;
        const bool swap = t.alt_len && colours_ && sgr_valid_ && !(t.flags & CELL_UNDERLINE) &&
                          (t.bg != fg_) + (t.fg != bg_) < (t.fg != fg_) + (t.bg != bg_);
        if (swap) {
            inv = t;
            inv.set(t.alt, t.alt_len);
            inv.fg = t.bg;
            inv.bg = t.fg;
        }
        const TCell& w = swap ? inv : t;
        sgr(w, out);
        if (w.flags & CELL_UNSURE) {
            // A character some terminals show one cell wide: clear both
            // cells, write it, then place the cursor explicitly.
            out += "  ";
            char buf[16];
            snprintf(buf, sizeof buf, "\x1b[%dG", col + 1);
            out += buf;
            out.append(w.ch, w.len);
            snprintf(buf, sizeof buf, "\x1b[%dG", col + 3);
            out += buf;
        } else {
            out.append(w.ch, w.len);
        }
        cur_col_ = col + ((t.flags & CELL_WIDE) ? 2 : 1);
        if (cur_col_ >= cols) cur_row_ = -1;  // the cursor's place after the last column varies
        shadow_[i] = t;
    }
    if (any) {
        // An update that goes out in one small write reaches the terminal
        // whole; larger ones (and every redraw after a clear) are marked as
        // one synchronized frame, so that the terminal shows them at once.
        const size_t mark = sizeof "\x1b[?2026h" - 1;
        if (!full && out.size() - start - mark < SMALL_UPDATE) out.erase(start, mark);
        else out += "\x1b[?2026l";
    }
    return any;
}

}  // namespace pc98
