// The machine's picture as terminal cells.
#include "display/tty_picture.h"

#include <iconv.h>
#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cstring>

#include "display/frontend.h"
#include "machine/font.h"
#include "machine/machine.h"

namespace pc98 {

// ---- charset ---------------------------------------------------------------------------

Charset::Charset(const std::string& codeset) {
    utf8_ = codeset.empty() || codeset == "UTF-8" || codeset == "utf8";
    if (!utf8_) {
        iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
        if (cd != (iconv_t)-1) cd_ = cd;
    }
    loc_ = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
}

Charset::~Charset() {
    if (cd_) iconv_close((iconv_t)cd_);
    if (loc_) freelocale((locale_t)loc_);
}

int Charset::width(uint32_t cp) const {
    if (cp < 0x80) return cp >= 0x20 && cp < 0x7F ? 1 : -1;
    if (!loc_) return -1;
    locale_t old = uselocale((locale_t)loc_);
    int w = wcwidth((wchar_t)cp);
    uselocale(old);
    return w;
}

bool Charset::encode(const std::string& u8, int width, std::string& out) {
    (void)width;
    bool ascii = std::all_of(u8.begin(), u8.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (utf8_ || ascii) {
        out = u8;
        return true;
    }
    if (!cd_) return missed_++, false;
    auto convert = [&](const std::string& from) {
        char buf[16];
        char* in = const_cast<char*>(from.data());
        size_t inleft = from.size(), outleft = sizeof buf;
        char* o = buf;
        iconv((iconv_t)cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv((iconv_t)cd_, &in, &inleft, &o, &outleft) == (size_t)-1 || inleft) return false;
        out.assign(buf, (size_t)(o - buf));
        return true;
    };
    // Characters Unicode has twice: the machine's text comes in the forms
    // of the PC's code page; charsets of the JIS tables (EUC-JP) have the
    // JIS forms (and may have the others elsewhere, as EUC-JP has the
    // tilde among the supplementary kanji: not the machine's character).
    static const char* const twice[][2] = {
        {"\xef\xbc\x8d", "\xe2\x88\x92"},  // hyphen-minus: minus sign
        {"\xef\xbd\x9e", "\xe3\x80\x9c"},  // tilde: wave dash
        {"\xe2\x88\xa5", "\xe2\x80\x96"},  // parallel to: double vertical line
        {"\xef\xbf\xa0", "\xc2\xa2"},      // cent sign
        {"\xef\xbf\xa1", "\xc2\xa3"},      // pound sign
        {"\xef\xbf\xa2", "\xc2\xac"},      // not sign
    };
    for (const auto& t : twice)
        if (u8 == t[0] && convert(t[1])) return true;
    if (convert(u8)) return true;
    missed_++;
    return false;
}

// ---- helpers ---------------------------------------------------------------------------

namespace {

// The colour a graphic colour number shows in, as 0xRRGGBB.
uint32_t glyph_rgb(const Video& v, uint8_t c) {
    if (v.mode16) {
        const uint8_t* p = v.palette[c & 15];
        return (uint32_t)((p[0] & 15) * 17) << 16 | (uint32_t)((p[1] & 15) * 17) << 8 | (uint32_t)((p[2] & 15) * 17);
    }
    return (c & 2 ? 0xFF0000u : 0) | (c & 4 ? 0x00FF00u : 0) | (c & 1 ? 0x0000FFu : 0);
}

bool glyph_empty(const uint8_t* rows, int stride) {
    for (int i = 0; i < 16; i++)
        if (rows[i * stride]) return false;
    return true;
}

// One-cell stand-ins for the graphic characters.
char ascii_frame(uint8_t code) {
    switch (code) {
    case 0x95: case 0x94: return '-';
    case 0x96: case 0x97: return '|';
    case 0x8F: case 0x90: case 0x91: case 0x92: case 0x93:
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F: return '+';
    case 0xE0: case 0xE2: return '=';
    default: return code < 0x8F ? '#' : '?';
    }
}

uint32_t first_cp(const std::string& s) {
    const unsigned char* p = (const unsigned char*)s.data();
    if (s.empty()) return 0;
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xE0) == 0xC0 && s.size() >= 2) return (uint32_t)(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    if ((p[0] & 0xF0) == 0xE0 && s.size() >= 3)
        return (uint32_t)(p[0] & 0x0F) << 12 | (uint32_t)(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    if (s.size() >= 4)
        return (uint32_t)(p[0] & 0x07) << 18 | (uint32_t)(p[1] & 0x3F) << 12 | (uint32_t)(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    return 0;
}

// The UTF-8 of a code point into s (room for 4): its length.
size_t utf8_put(char* s, uint32_t cp) {
    if (cp < 0x80) {
        s[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800) {
        s[0] = (char)(0xC0 | cp >> 6), s[1] = (char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        s[0] = (char)(0xE0 | cp >> 12), s[1] = (char)(0x80 | (cp >> 6 & 0x3F)), s[2] = (char)(0x80 | (cp & 0x3F));
        return 3;
    }
    s[0] = (char)(0xF0 | cp >> 18), s[1] = (char)(0x80 | (cp >> 12 & 0x3F)), s[2] = (char)(0x80 | (cp >> 6 & 0x3F));
    s[3] = (char)(0x80 | (cp & 0x3F));
    return 4;
}

// The block character of a pattern of lit sub-blocks.
//  half: bit 0 top, bit 1 bottom; quadrant: 0 top-left, 1 top-right,
//  2 bottom-left, 3 bottom-right; sextant: two columns of three rows,
//  bits 0-5 left to right, top to bottom.
uint32_t block_cp(int kind, unsigned bits) {
    static const uint16_t quad[16] = {0x20,   0x2598, 0x259D, 0x2580, 0x2596, 0x258C, 0x259E, 0x259B,
                                      0x2597, 0x259A, 0x2590, 0x259C, 0x2584, 0x2599, 0x259F, 0x2588};
    if (kind == BLOCKS_HALF) return bits == 1 ? 0x2580 : bits == 2 ? 0x2584 : bits ? 0x2588 : 0x20;
    if (kind == BLOCKS_QUADRANT) return quad[bits & 15];
    if (bits == 0) return 0x20;
    if (bits == 63) return 0x2588;
    if (bits == 21) return 0x258C;
    if (bits == 42) return 0x2590;
    return 0x1FB00 + bits - 1 - (bits > 21) - (bits > 42);
}

int distance(uint32_t a, uint32_t b) {
    int dr = (int)(a >> 16) - (int)(b >> 16);
    int dg = (int)(a >> 8 & 255) - (int)(b >> 8 & 255);
    int db = (int)(a & 255) - (int)(b & 255);
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

}  // namespace

// ---- layout ------------------------------------------------------------------------------

TtyPicture::TtyPicture(const TermCaps& caps, int frames, int blocks) : caps_(caps), cs_(caps.codeset) {
    frames_ascii_ = frames < 0 ? !caps.box : frames == 1;
    if (blocks < 0) blocks = caps.sextants ? BLOCKS_SEXTANT : caps.blocks ? BLOCKS_QUADRANT : BLOCKS_NONE;
    if (!caps.utf8 && blocks > 0) blocks = BLOCKS_NONE;
    blocks_ = blocks;
}

bool TtyPicture::layout(int cols, int rows, int pc_rows, int line_height) {
    cols_ = cols, rows_ = rows, pc_rows_ = pc_rows;
    lh_ = line_height > 0 ? line_height : 16;
    // the picture's lines: the graphics' 400, or more with rows below them
    ph_ = std::max(SCREEN_H, std::min(SCREEN_H_MAX, pc_rows * lh_));
    int s = std::min(cols / 80, rows / pc_rows);
    if (s > 4) s = 4;
    if (s < 1) return false;
    scale_ = s;
    ox_ = (cols - 80 * s) / 2;
    oy_ = (rows - pc_rows * s) / 2;
    return true;
}

void TtyPicture::cell_of(int pc_row, int pc_col, int& row, int& col) const {
    row = oy_ + pc_row * scale_;
    col = ox_ + pc_col * scale_;
}

void TtyPicture::pixel_of(int col, int row, int& x, int& y) const {
    int c = col - 1 - ox_, r = row - 1 - oy_;
    x = (c * 8 + 4) / scale_;
    y = (r * lh_ + lh_ / 2) / scale_;
    x = std::max(0, std::min(SCREEN_W - 1, x));
    y = std::max(0, std::min(SCREEN_H - 1, y));  // the mouse moves over the graphics
}

// ---- composing ---------------------------------------------------------------------------

// The colour most pixels of the graphics in the area have (leaving out
// `skip` when asked and another colour is there). Colours are told apart
// by their RGB: colour numbers that show the same colour count as one (the
// first of them stands for it), in the order they first appear; only the
// first eight found take part.
uint32_t TtyPicture::dominant(int x0, int y0, int w, int h, uint32_t skip, bool use_skip) const {
    const int ye = std::min(y0 + h, ph_), xe = std::min(x0 + w, SCREEN_W);
    if (ye <= y0 || xe <= x0) return 0;
    if (one_number(gnum_.data(), x0, y0, xe - x0, ye - y0)) return colour_[gnum_[(size_t)y0 * SCREEN_W + x0]];
    int raw[2][PIXEL_NUMBERS] = {};  // (two counts, for the even and odd pixels, go faster)
    for (int y = y0; y < ye; y++) {
        const uint8_t* row = &gnum_[(size_t)y * SCREEN_W];
        int x = x0;
        for (; x + 1 < xe; x += 2) raw[0][row[x]]++, raw[1][row[x + 1]]++;
        if (x < xe) raw[0][row[x]]++;
    }
    int cnt[PIXEL_NUMBERS] = {};
    uint32_t present = 0;
    for (int i = 0; i < PIXEL_NUMBERS; i++)
        if (raw[0][i] + raw[1][i]) cnt[canon_[i]] += raw[0][i] + raw[1][i], present |= 1u << canon_[i];
    uint8_t order[8];
    int n = first_seen(gnum_.data(), x0, y0, xe - x0, ye - y0, present, 8, order);
    int best = -1;
    for (int i = 0; i < n; i++) {
        if (use_skip && colour_[order[i]] == skip) continue;
        if (best < 0 || cnt[order[i]] > cnt[order[best]]) best = i;
    }
    if (best < 0) return colour_[order[0]];
    return colour_[order[best]];
}

// True when every pixel of the area has the same colour number.
bool TtyPicture::one_number(const uint8_t* px, int x0, int y0, int w, int h) {
    const uint8_t* p = &px[(size_t)y0 * SCREEN_W + x0];
    const uint8_t c0 = p[0];
    if (w == 8 || w == 16) {
        uint64_t all = 0x0101010101010101ull * c0, a;
        for (int y = 0; y < h; y++, p += SCREEN_W)
            for (int x = 0; x < w; x += 8) {
                memcpy(&a, p + x, 8);
                if (a != all) return false;
            }
        return true;
    }
    for (int y = 0; y < h; y++, p += SCREEN_W)
        for (int x = 0; x < w; x++)
            if (p[x] != c0) return false;
    return true;
}

// The colours (first colour numbers of their RGB) of the area in the order
// they first appear, row by row: the first `limit` of those in `present`.
int TtyPicture::first_seen(const uint8_t* px, int x0, int y0, int w, int h, uint32_t present, int limit,
                           uint8_t* order) const {
    const int want = std::min(__builtin_popcount(present), limit);
    int n = 0;
    uint32_t seen = 0;
    for (int y = y0; y < y0 + h && n < want; y++) {
        const uint8_t* row = &px[(size_t)y * SCREEN_W + x0];
        for (int x = 0; x < w; x++) {
            const int c = canon_[row[x]];
            if (seen >> c & 1) continue;
            seen |= 1u << c;
            order[n++] = (uint8_t)c;
            if (n == want) break;
        }
    }
    return n;
}

void TtyPicture::blit(int x0, int y0, int x1, int y1, TCell& t) {
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || w * h > MEMO_PIXELS) return fit(x0, y0, x1, y1, t);
    uint8_t px[MEMO_PIXELS];
    for (int y = 0; y < h; y++) memcpy(px + y * w, &pnum_[(size_t)(y0 + y) * SCREEN_W + x0], (size_t)w);
    const int n = w * h;
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ (uint64_t)(w << 8 | h);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        memcpy(&v, px + i, 8);
        hash = (hash ^ v) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    for (; i < n; i++) hash = (hash ^ px[i]) * 0x100000001B3ull;
    if (memo_.empty()) memo_.resize(MEMO_SLOTS);
    const size_t home = (size_t)(hash ^ hash >> 29) & (MEMO_SLOTS - 1);
    MemoEntry* free_slot = nullptr;
    for (size_t k = 0; k < 4; k++) {
        MemoEntry& e = memo_[(home + k) & (MEMO_SLOTS - 1)];
        if (e.gen != memo_gen_) {
            if (!free_slot) free_slot = &e;
            continue;
        }
        if (e.hash == hash && e.w == w && e.h == h && !memcmp(e.px, px, (size_t)n)) {
            t = e.cell;
            return;
        }
    }
    fit(x0, y0, x1, y1, t);
    if (!free_slot) return;  // (a crowded neighbourhood: fitted each time)
    free_slot->gen = memo_gen_;
    free_slot->w = (uint8_t)w;
    free_slot->h = (uint8_t)h;
    free_slot->hash = hash;
    memcpy(free_slot->px, px, (size_t)n);
    free_slot->cell = t;
}

// The best fit of one terminal cell's pixels (x0..x1, y0..y1) by a block
// character and its two colours.
void TtyPicture::fit(int x0, int y0, int x1, int y1, TCell& t) const {
    t.flags = 0;
    t.alt_len = 0;
    if (caps_.colours == 0 || x1 <= x0 || y1 <= y0) {
        t.set(" ", 1);
        t.fg = t.bg = 0;
        return;
    }
    const int sw = blocks_ == BLOCKS_QUADRANT || blocks_ == BLOCKS_SEXTANT ? 2 : 1;
    const int sh = blocks_ == BLOCKS_SEXTANT ? 3 : blocks_ == BLOCKS_NONE ? 1 : 2;
    const int w = x1 - x0, h = y1 - y0;
    // One colour number all over (most cells of a picture): a blank in it.
    if (one_number(pnum_.data(), x0, y0, w, h)) {
        t.set(" ", 1);
        t.fg = 0;
        t.bg = colour_[pnum_[(size_t)y0 * SCREEN_W + x0]];
        return;
    }
    // Each sub-block's pixels of each colour number, each colour's pixels
    // (colour numbers of the same RGB together), and the colours in the
    // order they first appear (only the first 16 take part in the pair).
    uint16_t hist[6][PIXEL_NUMBERS];
    const int subs = sw * sh;
    memset(hist, 0, sizeof hist[0] * subs);
    uint8_t sx[8];
    int colsof[2] = {}, rowsof[3] = {};
    for (int x = 0; x < w; x++) sx[x] = (uint8_t)(x * sw / w), colsof[sx[x]]++;
    uint32_t numbers = 0;  // the colour numbers met
    for (int y = 0; y < h; y++) {
        const int sy = y * sh / h;
        rowsof[sy]++;
        const uint8_t* row = &pnum_[(size_t)(y0 + y) * SCREEN_W + x0];
        uint16_t(*hs)[PIXEL_NUMBERS] = &hist[sy * sw];
        for (int x = 0; x < w; x++) hs[sx[x]][row[x]]++, numbers |= 1u << row[x];
    }
    // merged: the counts of the colours' first numbers
    uint32_t present = 0;
    for (uint32_t m = numbers; m; m &= m - 1) {
        const int i = __builtin_ctz(m), c = canon_[i];
        present |= 1u << c;
        if (c != i)
            for (int k = 0; k < subs; k++) hist[k][c] += hist[k][i], hist[k][i] = 0;
    }
    int cnt[PIXEL_NUMBERS] = {};
    for (uint32_t m = present; m; m &= m - 1) {
        const int c = __builtin_ctz(m);
        for (int k = 0; k < subs; k++) cnt[c] += hist[k][c];
    }
    uint8_t order[PIXEL_NUMBERS];
    const int n = first_seen(pnum_.data(), x0, y0, w, h, present, PIXEL_NUMBERS, order);
    const int listed = std::min(n, 16);
    // The pair: the colour most pixels have (the ground), and the one that
    // stands out most from it by its pixels and its difference (the ink: a
    // clock's hand, a line). Pixels nearer the ink than the ground count as
    // ink.
    int g = 0;
    for (int i = 1; i < listed; i++)
        if (cnt[order[i]] > cnt[order[g]]) g = i;
    const uint32_t ground = colour_[order[g]];
    uint32_t ink = ground;
    int inkc = order[g];
    int64_t best = 0;
    for (int i = 0; i < listed; i++) {
        if (i == g) continue;
        int64_t wt = (int64_t)cnt[order[i]] * distance(colour_[order[i]], ground);
        if (wt > best) best = wt, ink = colour_[order[i]], inkc = order[i];
    }
    unsigned bits = 0;
    if (ink != ground && blocks_ != BLOCKS_NONE) {
        int near[6] = {};
        for (int i = 0; i < n; i++) {  // every colour, listed or not
            const int c = order[i];
            const uint32_t rgb = colour_[c];
            if (c != inkc && (c == order[g] || distance(rgb, ink) >= distance(rgb, ground))) continue;
            for (int k = 0; k < subs; k++) near[k] += hist[k][c];
        }
        // Sparse ink (lines) lights every sub-block it touches; ink that
        // covers much of the cell lights the sub-blocks it mostly fills.
        int inked = 0;
        for (int k = 0; k < subs; k++) inked += near[k];
        bool sparse = inked * 100 < w * h * 35;
        for (int k = 0; k < subs; k++) {
            const int sn = rowsof[k / sw] * colsof[k % sw];
            if (sn && near[k] && (sparse ? near[k] * 16 >= sn : near[k] * 2 >= sn)) bits |= 1u << k;
        }
    }
    uint32_t fa = ink, fb = ground;
    unsigned all = (1u << subs) - 1;
    int pop = __builtin_popcount(bits);
    // the lighter of a pattern and its inverse, the same one for a tie
    if (pop * 2 > subs || (pop * 2 == subs && !(bits & 1))) {
        bits = ~bits & all;
        std::swap(fa, fb);
    }
    if (bits == 0) {
        t.set(" ", 1);
        t.fg = 0;
        t.bg = fb;
        return;
    }
    char u8[4];
    size_t len = utf8_put(u8, block_cp(blocks_, bits));
    t.set(u8, len);
    t.fg = fa;
    t.bg = fb;
    t.alt_len = (uint8_t)utf8_put(t.alt, block_cp(blocks_, ~bits & all));
}

// The text cell (row, col) as a character, when it shows one: used = the
// text cells it takes (1, or 2 for a two-cell character), 0 for graphics.
void TtyPicture::text_cell(const Machine& m, int row, int col, bool blink_on, TCell* out, int& used) {
    const Video& v = m.video;
    used = 0;
    TCell& t = out[0];
    int y0 = row * lh_;
    int h = y0 + lh_ > ph_ ? ph_ - y0 : lh_;
    int cell = row * 80 + col;
    uint8_t lo = v.text[cell * 2], hi = v.text[cell * 2 + 1];
    uint8_t attr = v.text[0x2000 + cell * 2];
    bool visible = v.text_on && (attr & 1) && (!(attr & 2) || blink_on);
    std::string s;
    int width = 1;
    bool has_glyph = false, unsure = false;
    if (visible) {
        if (hi == 0) {
            has_glyph = !glyph_empty(font_ank(lo), 1);
            if (has_glyph) {
                if (frames_ascii_ && ((lo >= 0x80 && lo < 0xA0) || lo >= 0xE0)) s = ascii_frame(lo);
                else text_single_utf8(s, lo);
                if (cs_.width(first_cp(s)) != 1) s = (lo >= 0x80 && lo < 0xA0) || lo >= 0xE0 ? ascii_frame(lo) : '?';
            }
        } else {
            uint8_t j1 = (uint8_t)(lo + 0x20), j2 = hi & 0x7F;
            const uint8_t* k = font_kanji(j1, j2);
            if (j1 >= 0x29 && j1 <= 0x2B) {
                has_glyph = !glyph_empty(k, 2);
                if (has_glyph) {
                    if (frames_ascii_ && j1 == 0x2B) s = (j2 == 0x28) ? "-" : "+";
                    else text_half_utf8(s, j1, j2);
                    if (cs_.width(first_cp(s)) != 1) s = j1 == 0x2B ? (j2 == 0x28 ? "-" : "+") : "?";
                }
            } else if (!(hi & 0x80) && col < 79) {
                has_glyph = !glyph_empty(k, 2) || !glyph_empty(k + 1, 2);
                if (has_glyph) {
                    s = text_jis_utf8(j1, j2);
                    width = 2;
                    unsure = cs_.width(first_cp(s)) != 2;
                }
            }
        }
    }
    bool underline = visible && (attr & 8);
    std::string enc;
    if (visible && (has_glyph || underline)) {
        if (s.empty()) s = " ";
        if (!cs_.encode(s, width, enc)) enc = width == 2 ? "??" : "?", unsure = false;
        uint32_t tc = (attr & 0x40 ? 0xFF0000u : 0) | (attr & 0x80 ? 0x00FF00u : 0) | (attr & 0x20 ? 0x0000FFu : 0);
        uint32_t gc = dominant(col * 8, y0, 8 * width, h, 0, false);
        t.set(enc.data(), enc.size());
        t.fg = (attr & 4) ? gc : tc;
        t.bg = (attr & 4) ? tc : image_ ? COLOUR_DEFAULT : gc;
        t.flags = (uint8_t)((underline ? CELL_UNDERLINE : 0) | (width == 2 ? CELL_WIDE : 0) |
                            (unsure ? CELL_UNSURE : 0) | ((attr & 4) ? CELL_REVERSE : 0));
        used = width;
        return;
    }
    // A character drawn on the graphics from the font (a title or a menu
    // item): the character itself over its two cells, in its colour on the
    // colour under it, where no text stands. Over an image the image has
    // it, pixel for pixel (a character of the terminal's font over it would
    // blur it, and terminals blend a cell's background over images).
    if (col < 79 && v.graphics_on && !image_) {
        const GlyphCell* g = glyph_at(v, v.page_show, row, col);
        uint16_t next = (uint16_t)(v.text[(cell + 1) * 2] | v.text[(cell + 1) * 2 + 1] << 8);
        if (g && (next == 0x0020 || next == 0)) {
            const std::string& u = text_jis_utf8(g->j1, g->j2);
            if (!cs_.encode(u, 2, enc)) enc = "??";
            t.set(enc.data(), enc.size());
            t.fg = glyph_rgb(v, g->colour);
            t.bg = dominant(col * 8, y0, 16, h, t.fg, true);
            t.flags = (uint8_t)(CELL_WIDE | (enc != "??" && cs_.width(first_cp(u)) != 2 ? CELL_UNSURE : 0));
            used = 2;
        }
    }
}

void TtyPicture::compose(const Machine& m, int64_t now, std::vector<TCell>& cells) {
    const Video& v = m.video;
    const int page = v.page_show & 1;
    const bool blink_on = blink_phase_on(now, m.video.blink_origin_us);
    // What every cell depends on: when any of it changed, all are composed.
    std::vector<uint8_t> global;
    auto add = [&](const void* p, size_t n) { global.insert(global.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    add(v.palette, sizeof v.palette);
    add(v.digital, sizeof v.digital);
    uint8_t modes[6] = {v.mode16, v.graphics_on, v.text_on, v.page_show, (uint8_t)pc_rows_, image_};
    add(modes, sizeof modes);
    add(&m.input.pointer, sizeof m.input.pointer);
    int geometry[5] = {cols_, rows_, scale_, pc_rows_, lh_};
    add(geometry, sizeof geometry);
    bool full = cells.size() != (size_t)cols_ * rows_ || global != global_;
    global_.swap(global);
    // What each text cell depends on: its pixels in the four planes, its
    // character and attribute, the glyph remembered there; compared with
    // their copies from the last call.
    const size_t ncells = (size_t)pc_rows_ * 80;
    bool all = full;  // every cell composed
    if (last_cell_.size() != ncells * 8) last_cell_.assign(ncells * 8, 0), all = true;
    if (last_planes_.size() != sizeof v.planes[0]) last_planes_.assign(sizeof v.planes[0], 0), all = true;
    std::vector<uint8_t> dirty(ncells, all ? 1 : 0);
    for (int p = 0; p < 4; p++) {
        const uint8_t* now_p = v.planes[page][p];
        uint8_t* was = &last_planes_[(size_t)p * PLANE_SIZE];
        for (int y = 0; y < SCREEN_H && y / lh_ < pc_rows_; y++) {
            const uint8_t* a = now_p + y * 80;
            uint8_t* b = was + y * 80;
            if (!memcmp(a, b, 80)) continue;
            if (!all) {
                uint8_t* d = &dirty[(size_t)(y / lh_) * 80];
                for (int col = 0; col < 80; col++) d[col] |= a[col] != b[col];
            }
            memcpy(b, a, 80);
        }
    }
    for (int row = 0; row < pc_rows_; row++)
        for (int col = 0; col < 80; col++) {
            int cell = row * 80 + col;
            uint8_t attr = v.text[0x2000 + cell * 2];
            const GlyphCell* g = glyph_at(v, page, row, col);
            uint8_t in[8] = {v.text[cell * 2], v.text[cell * 2 + 1], attr,
                             (uint8_t)((attr & 2) && blink_on),  // a blinking cell changes with the phase
                             (uint8_t)(g ? 1 : 0), g ? g->j1 : (uint8_t)0, g ? g->j2 : (uint8_t)0, g ? g->colour : (uint8_t)0};
            uint8_t* was = &last_cell_[(size_t)cell * 8];
            if (memcmp(in, was, 8)) memcpy(was, in, 8), dirty[(size_t)cell] = 1;
        }
    // A cell's neighbours take part in it (two-cell characters, glyphs
    // over two cells, the background under them).
    std::vector<uint8_t> near(dirty);
    for (size_t i = 0; i < ncells; i++)
        if (dirty[i]) {
            if (i % 80 > 0) near[i - 1] = 1;
            if (i % 80 < 79) near[i + 1] = 1;
        }
    dirty.swap(near);
    // The right half of a two-cell character is written with its left half.
    if (span_.size() != ncells) span_.assign(ncells, 1);
    for (size_t i = 1; i < ncells; i++)
        if (dirty[i] && !dirty[i - 1] && span_[i - 1] == 2) dirty[i - 1] = 1;

    // The pixels as colour numbers; colour numbers that show the same RGB
    // are told apart by none of the fitting (the first of them stands for all).
    const size_t npx = (size_t)SCREEN_W * SCREEN_H_MAX;
    if (gnum_.size() != npx) gnum_.assign(npx, PIXEL_BLANK), pnum_.assign(npx, PIXEL_BLANK);
    if (image_) gfx_.resize(npx * 3);  // (black below the graphics' lines)
    render_number_colours(m, colour_);
    if (++memo_gen_ == 0) {  // (the generations came round: forget them all)
        memo_.assign(memo_.size(), MemoEntry());
        memo_gen_ = 1;
    }
    for (int i = 0; i < PIXEL_NUMBERS; i++) {
        canon_[i] = (uint8_t)i;
        for (int j = 0; j < i; j++)
            if (colour_[j] == colour_[i]) {
                canon_[i] = (uint8_t)j;
                break;
            }
    }
    for (int c = 0; c < 16; c++) palette_[c] = glyph_rgb(v, (uint8_t)c);

    const int s = scale_;
    if (full) cells.assign((size_t)cols_ * rows_, TCell());
    TCell tc[2];
    uint8_t fit[80];  // the cells of a row shown as graphics
    // Only the text rows with cells to compose are drawn.
    for (int row = 0; row < pc_rows_; row++) {
        const uint8_t* drow = &dirty[(size_t)row * 80];
        if (!memchr(drow, 1, 80)) continue;
        const int y0 = row * lh_, y1 = std::min(ph_, (row + 1) * lh_);
        const int h = y1 - y0;
        render_graphics_numbers(m, gnum_.data(), y0, y1);
        if (image_) {
            const uint8_t* g = &gnum_[(size_t)y0 * SCREEN_W];
            uint8_t* o = &gfx_[(size_t)y0 * SCREEN_W * 3];
            for (size_t i = 0; i < (size_t)h * SCREEN_W; i++, o += 3) {
                uint32_t c = colour_[g[i]];
                o[0] = (uint8_t)(c >> 16), o[1] = (uint8_t)(c >> 8), o[2] = (uint8_t)c;
            }
        }
        memset(fit, 0, sizeof fit);
        bool any_fit = false;
        for (int col = 0; col < 80; col++) {
            if (!drow[col]) continue;
            int used = 0;
            tc[0] = TCell();
            text_cell(m, row, col, blink_on, tc, used);
            span_[(size_t)row * 80 + col] = (uint8_t)(used ? used : 1);
            if (used == 2) span_[(size_t)row * 80 + col + 1] = 0;
            int trow = oy_ + row * s, tcol = ox_ + col * s;
            if (used) {
                // the character at the top left of its block, the rest its background
                TCell fill;
                fill.bg = tc[0].bg;
                if (caps_.colours == 0 && (tc[0].flags & CELL_REVERSE)) fill.flags = CELL_REVERSE;
                for (int i = 0; i < s; i++)
                    for (int j = 0; j < s * used; j++) cells[(size_t)(trow + i) * cols_ + tcol + j] = fill;
                TCell& l = cells[(size_t)trow * cols_ + tcol];
                l = tc[0];
                if (used == 2) {
                    TCell& r = cells[(size_t)trow * cols_ + tcol + 1];
                    r = tc[0];
                    r.flags = CELL_RIGHT;
                    r.set("", 0);
                }
                col += used - 1;
                continue;
            }
            if (image_) {
                // the graphics are the image under the cells
                for (int i = 0; i < s; i++)
                    for (int j = 0; j < s; j++) {
                        TCell& g = cells[(size_t)(trow + i) * cols_ + tcol + j];
                        g = TCell();
                        g.bg = COLOUR_DEFAULT;
                    }
                continue;
            }
            fit[col] = 1;
            any_fit = true;
        }
        if (!any_fit) continue;
        // The cells shown as graphics: the text layer over them (a reverse
        // blank, a vertical line), then each terminal cell's fit. (The
        // cursor is the terminal's own; the text is composed without it.)
        memcpy(&pnum_[(size_t)y0 * SCREEN_W], &gnum_[(size_t)y0 * SCREEN_W], (size_t)h * SCREEN_W);
        render_text_numbers(m, pnum_.data(), now, ph_, row, row + 1, fit);
        const int trow = oy_ + row * s;
        for (int col = 0; col < 80; col++) {
            if (!fit[col]) continue;
            const int tcol = ox_ + col * s;
            for (int i = 0; i < s; i++) {
                int py0 = y0 + i * h / s, py1 = y0 + (i + 1) * h / s;
                for (int j = 0; j < s; j++) {
                    int px0 = col * 8 + j * 8 / s, px1 = col * 8 + (j + 1) * 8 / s;
                    blit(px0, py0, px1, py1, cells[(size_t)(trow + i) * cols_ + tcol + j]);
                }
            }
        }
    }
}

}  // namespace pc98
