// Text and attribute dumps of the text layer, and PNG snapshots of the
// picture: what tests and outside checks read.
#include <iconv.h>
#include <png.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "display/display.h"
#include "display/frontend.h"
#include "dos/codeset.h"
#include "machine/graphic_chars.h"

namespace pc98 {

namespace {

void utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | cp >> 6);
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xE0 | cp >> 12);
        out += (char)(0x80 | (cp >> 6 & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

// The PC-9801's graphic characters E0h-FFh; 0 where there is no sensible
// character ('?'). Those of 80h-9Fh come with the font's own table.
constexpr uint16_t GRAPHIC_E0[32] = {
    0x2550, 0x255E, 0x256A, 0x2561, 0x25E2, 0x25E3, 0x25E5, 0x25E4,  // E0h-E7h
    0x2660, 0x2665, 0x2666, 0x2663, 0x25CF, 0x25CB, 0x2571, 0x2572,  // E8h-EFh
    0x2573, 0x5186, 0x5E74, 0x6708, 0x65E5, 0x6642, 0x5206, 0x79D2,  // F0h-F7h: cross, 円年月日時分秒
    0, 0, 0, 0, 0x005C, 0, 0, 0,                                     // F8h-FFh
};

void single_byte(std::string& out, uint8_t c) {
    if (c >= 0x20 && c < 0x7F) out += (char)c;
    else if (c < 0x20 || c == 0x7F || c == 0xA0) out += ' ';
    else if (c >= 0xA1 && c <= 0xDF) utf8(out, 0xFF61 + (c - 0xA1));
    else {
        uint16_t cp = c < 0xA0 ? ank_graphic_unicode(c) : GRAPHIC_E0[c - 0xE0];
        if (cp) utf8(out, cp);
        else out += '?';
    }
}

// JIS X 0208 rows 21h-7Eh to UTF-8, converted through iconv once, a row
// when a character of it is first asked for (a screen has a few rows'
// characters; all of them take milliseconds); the way back is built whole
// when first asked for.
class JisTable {
public:
    const std::string& get(uint8_t j1, uint8_t j2) {
        int a = j1 - 0x21;
        if (!row_done_[a].load(std::memory_order_acquire)) build_row(a);
        return cell_[a * 94 + (j2 - 0x21)];
    }
    // The JIS code of a character (jis row << 8 | cell), 0 when none.
    uint16_t find(const std::string& u8) {
        std::call_once(codes_once_, [this] { build_codes(); });
        auto it = code_.find(u8);
        return it == code_.end() ? 0 : it->second;
    }
    ~JisTable() {
        if (cd_ != (iconv_t)-1) iconv_close(cd_);
    }

private:
    static constexpr const char* CODESETS[2] = {"EUC-JP-MS", "EUC-JP"};

    // The character of a code through cd into u8; false when it has none.
    static bool convert(iconv_t cd, int a, int b, std::string& u8) {
        char in[2] = {(char)(0xA1 + a), (char)(0xA1 + b)};
        char buf[8];
        char* ip = in;
        char* op = buf;
        size_t il = 2, ol = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0 || op == buf) return false;
        u8.assign(buf, (size_t)(op - buf));
        return true;
    }

    // A row's characters, from the first codeset iconv has.
    void build_row(int a) {
        std::lock_guard<std::mutex> lock(mu_);
        if (row_done_[a].load(std::memory_order_relaxed)) return;
        if (cell_.empty()) {
            cell_.assign(94 * 94, std::string("?"));
            for (const char* from : CODESETS)
                if ((cd_ = iconv_open("UTF-8", from)) != (iconv_t)-1) break;
        }
        std::string u8;
        if (cd_ != (iconv_t)-1)
            for (int b = 0; b < 94; b++)
                if (convert(cd_, a, b, u8)) cell_[a * 94 + b] = u8;
        row_done_[a].store(true, std::memory_order_release);
    }

    // The characters back to their codes, the first (lowest) code first,
    // and the other codeset's forms of the characters Unicode has twice
    // after them.
    void build_codes() {
        std::string u8;
        for (const char* from : CODESETS) {
            iconv_t cd = iconv_open("UTF-8", from);
            if (cd == (iconv_t)-1) continue;
            for (int a = 0; a < 94; a++)
                for (int b = 0; b < 94; b++)
                    if (convert(cd, a, b, u8)) code_.emplace(u8, (uint16_t)((0x21 + a) << 8 | (0x21 + b)));
            iconv_close(cd);
        }
    }

    std::mutex mu_;
    iconv_t cd_ = (iconv_t)-1;
    std::atomic<bool> row_done_[94] = {};
    std::vector<std::string> cell_;
    std::once_flag codes_once_;
    std::unordered_map<std::string, uint16_t> code_;
};
JisTable jis_table;

// The one-cell characters of the half-width rows 29h-2Bh.
void half_width(std::string& out, uint8_t j1, uint8_t j2) {
    if (j1 == 0x29 && j2 >= 0x21 && j2 <= 0x7E) out += (char)j2;                              // ASCII
    else if (j1 == 0x2A && j2 >= 0x21 && j2 <= 0x5F) utf8(out, 0xFF61 + (j2 - 0x21));          // katakana
    else if (uint16_t cp = half_graphic_unicode(j1, j2)) utf8(out, cp);                       // lines, blocks
    else out += '?';
}

}  // namespace

void text_single_utf8(std::string& out, uint8_t code) { single_byte(out, code); }
const std::string& text_jis_utf8(uint8_t j1, uint8_t j2) {
    static const std::string none("?");
    if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return none;
    return jis_table.get(j1, j2);
}
void text_half_utf8(std::string& out, uint8_t j1, uint8_t j2) { half_width(out, j1, j2); }

bool text_utf8_sjis(const std::string& u8, uint8_t& s1, uint8_t& s2) {
    uint16_t jis = jis_table.find(u8);
    if (!jis) return false;
    jis_to_sjis((uint8_t)(jis >> 8), (uint8_t)jis, s1, s2);
    return true;
}

std::string text_dump(const Machine& m) {
    const Video& v = m.video;
    const int rows = v.rows ? v.rows : 25;
    std::string out;
    out.reserve((size_t)rows * 90);
    for (int row = 0; row < rows; row++) {
        for (int col = 0; col < 80; col++) {
            const uint8_t* w = v.text + (row * 80 + col) * 2;
            uint8_t lo = w[0], hi = w[1];
            if (hi == 0) {
                single_byte(out, lo);
                continue;
            }
            uint8_t j1 = (uint8_t)(lo + 0x20), j2 = hi & 0x7F;
            bool valid = j1 >= 0x21 && j1 <= 0x7E && j2 >= 0x21 && j2 <= 0x7E;
            if (j1 >= 0x29 && j1 <= 0x2B) {
                half_width(out, j1, j2);
            } else if (hi & 0x80) {
                out += ' ';  // a right half without its left half
            } else {
                out += text_jis_utf8(j1, j2);
                if (col < 79) {
                    col++;  // the right half is shown from this cell's code
                    if (!valid) out += '?';
                }
            }
        }
        out += '\n';
    }
    return out;
}

std::string attr_dump(const Machine& m) {
    const Video& v = m.video;
    const int rows = v.rows ? v.rows : 25;
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve((size_t)rows * 240);
    for (int row = 0; row < rows; row++) {
        for (int col = 0; col < 80; col++) {
            uint8_t a = v.text[0x2000 + (row * 80 + col) * 2];
            if (col) out += ' ';
            out += hex[a >> 4];
            out += hex[a & 15];
        }
        out += '\n';
    }
    return out;
}

bool png_write(const char* path, const uint8_t* rgb, int w, int h) {
    if (!path || !rgb || w <= 0 || h <= 0) return false;
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // survives the error longjmp
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_compression_level(png, 6);
        png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; y++) png_write_row(png, (png_const_bytep)(rgb + (size_t)y * w * 3));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (fclose(f) != 0) ok = false;
    if (!ok) remove(path);
    return ok;
}

bool snapshot_png(const Machine& m, const char* path) {
    std::vector<uint8_t> rgb((size_t)SCREEN_W * SCREEN_H_MAX * 3);
    render_frame(m, rgb.data(), machine_ready() ? clock_now_us() : 0);
    return png_write(path, rgb.data(), SCREEN_W, screen_height(m));
}

}  // namespace pc98
