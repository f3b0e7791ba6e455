// The renderer, the text and attribute dumps and PNG snapshots.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/frontend.h"
#include "machine/font.h"
#include "machine/machine.h"

using namespace pc98;

namespace {

struct Px {
    uint8_t r, g, b;
    bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << (int)p.r << "," << (int)p.g << "," << (int)p.b << ")";
}
const Px BLACK{0, 0, 0}, WHITE{255, 255, 255}, RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255},
    CYAN{0, 255, 255}, YELLOW{255, 255, 0};

class DisplayRender : public ::testing::Test {
protected:
    void SetUp() override {
        machine_create_local(Config{});
        m = &machine();
        Video& v = m->video;
        memset(v.planes, 0, sizeof v.planes);
        for (int i = 0; i < 4000; i += 2) {
            v.text[i] = 0x20;
            v.text[i + 1] = 0;
            v.text[0x2000 + i] = 0xE1;
            v.text[0x2000 + i + 1] = 0;
        }
        v.rows = 25;
        v.text_on = 1;
        v.graphics_on = 1;
        v.mode16 = 1;
        v.page_show = 0;
        v.cursor_shown = 0;
        for (int n = 0; n < 16; n++) {
            v.palette[n][0] = n & 2 ? 15 : 0;
            v.palette[n][1] = n & 4 ? 15 : 0;
            v.palette[n][2] = n & 1 ? 15 : 0;
        }
        m->input.pointer.show = -1;
        rgb.assign((size_t)SCREEN_W * SCREEN_H_MAX * 3, 0);
    }

    void render(int64_t now = 0) { render_frame(*m, rgb.data(), now); }
    Px at(int x, int y) const {
        const uint8_t* p = &rgb[((size_t)y * SCREEN_W + x) * 3];
        return Px{p[0], p[1], p[2]};
    }

    // Text cell helpers (0-based column and row).
    void cell(int col, int row, uint8_t lo, uint8_t hi, uint8_t attr) {
        int o = (row * 80 + col) * 2;
        m->video.text[o] = lo;
        m->video.text[o + 1] = hi;
        m->video.text[0x2000 + o] = attr;
    }
    void str(int col, int row, const char* s, uint8_t attr) {
        for (; *s; s++) cell(col++, row, (uint8_t)*s, 0, attr);
    }
    void kanji(int col, int row, uint16_t jis, uint8_t attr) {
        uint8_t lo = (uint8_t)((jis >> 8) - 0x20), hi = (uint8_t)jis;
        cell(col, row, lo, hi, attr);
        cell(col + 1, row, lo, hi | 0x80, attr);
    }
    // Fill a graphics box with a colour by writing the planes directly.
    void box(int x1, int y1, int x2, int y2, int colour, int page = 0) {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                for (int p = 0; p < 4; p++) {
                    uint8_t& b = m->video.planes[page][p][y * 80 + x / 8];
                    uint8_t bit = (uint8_t)(0x80 >> (x & 7));
                    b = (colour >> p & 1) ? (b | bit) : (b & ~bit);
                }
    }
    // The rendered 8 pixels of a cell's raster line as a bit row (set = colour c).
    uint8_t bits_at(int col, int y, Px c) const {
        uint8_t b = 0;
        for (int i = 0; i < 8; i++)
            if (at(col * 8 + i, y) == c) b |= (uint8_t)(0x80 >> i);
        return b;
    }

    Machine* m = nullptr;
    std::vector<uint8_t> rgb;
};

TEST_F(DisplayRender, GraphicsThroughAnalogPaletteAndPages) {
    box(0, 0, 15, 15, 5);
    box(16, 0, 31, 15, 12);
    box(32, 0, 47, 15, 7, 1);
    render();
    EXPECT_EQ(at(3, 3), (Px{0, 255, 255})) << "colour 5 = blue+green planes through the default palette";
    EXPECT_EQ(at(20, 3), (Px{0, 255, 0}));
    EXPECT_EQ(at(40, 3), BLACK) << "page 1 is not shown";

    m->video.palette[5][0] = 15, m->video.palette[5][1] = 8, m->video.palette[5][2] = 1;
    m->video.page_show = 1;
    render();
    EXPECT_EQ(at(40, 3), WHITE);
    EXPECT_EQ(at(3, 3), BLACK);
    m->video.page_show = 0;
    render();
    EXPECT_EQ(at(3, 3), (Px{255, 136, 17})) << "a palette change shows at once";

    m->video.graphics_on = 0;
    render();
    EXPECT_EQ(at(3, 3), BLACK);
}

TEST_F(DisplayRender, EightColourModeUsesDigitalPalette) {
    // colours 0-7 in eight 8-pixel columns, colour 9 (intensity + blue) after them
    for (int c = 0; c < 8; c++) box(c * 8, 0, c * 8 + 7, 7, c);
    box(64, 0, 71, 7, 9);
    m->video.mode16 = 0;
    render();
    const Px expect[8] = {BLACK, BLUE, RED, {255, 0, 255}, GREEN, CYAN, YELLOW, WHITE};
    for (int c = 0; c < 8; c++) EXPECT_EQ(at(c * 8 + 2, 2), expect[c]) << "colour " << c;
    EXPECT_EQ(at(66, 2), BLUE) << "no intensity plane in 8-colour mode";

    // A8h holds entries 3 (high nibble) and 7, AEh entries 0 and 4; nibble bits g r b.
    m->video.digital[0] = 0x41;  // entry 3 green, entry 7 blue
    m->video.digital[3] = 0x27;  // entry 0 red, entry 4 white
    render();
    EXPECT_EQ(at(3 * 8 + 2, 2), GREEN);
    EXPECT_EQ(at(7 * 8 + 2, 2), BLUE);
    EXPECT_EQ(at(0 * 8 + 2, 2), RED);
    EXPECT_EQ(at(4 * 8 + 2, 2), WHITE);
}

TEST_F(DisplayRender, TextColoursAndAttributes) {
    box(0, 0, 639, 399, 1);  // blue background everywhere
    const uint8_t ch = 'H';
    const uint8_t* g = font_ank(ch);
    struct Case {
        uint8_t attr;
        const char* what;
    };
    // Column 2*i gets the case; check each raster line against what the glyph should give.
    const Case cases[] = {{0xE1, "white"}, {0x41, "red"}, {0x81, "green"}, {0xC1, "yellow"},
                          {0xE5, "reverse"}, {0xE9, "underline"}, {0xF1, "vertical line"},
                          {0xE0, "secret"}, {0xE3, "blink"}};
    for (size_t i = 0; i < std::size(cases); i++) cell((int)i * 2, 0, ch, 0, cases[i].attr);
    for (int64_t now : {int64_t(0), int64_t(600000)}) {
        render(now);
        bool blink_on = now == 0;
        for (size_t i = 0; i < std::size(cases); i++) {
            uint8_t a = cases[i].attr;
            Px c{(uint8_t)(a & 0x40 ? 255 : 0), (uint8_t)(a & 0x80 ? 255 : 0), (uint8_t)(a & 0x20 ? 255 : 0)};
            for (int line = 0; line < 16; line++) {
                uint8_t want = g[line];
                if (a & 8 && line == 15) want = 0xFF;
                if (a & 0x10) want |= 0x80;
                if (a & 4) want = (uint8_t)~want;
                if (!(a & 1) || ((a & 2) && !blink_on)) want = 0;
                EXPECT_EQ(bits_at((int)i * 2, line, c), want) << cases[i].what << " line " << line << " t=" << now;
                // every pixel not in the text colour shows the graphics
                for (int x = 0; x < 8; x++) {
                    if (!(want & (0x80 >> x))) {
                        EXPECT_EQ(at((int)i * 16 + x, line), BLUE);
                    }
                }
            }
        }
    }
    // A blank cell is transparent, in reverse it is a block of its colour.
    render();
    EXPECT_EQ(at(4, 20), BLUE);
    cell(0, 1, 0x20, 0, 0x45);
    render();
    EXPECT_EQ(at(4, 20), RED);
    // Text display off shows only the graphics.
    m->video.text_on = 0;
    render();
    EXPECT_EQ(at(4, 20), BLUE);
}

TEST_F(DisplayRender, FullWidthCharacterCoversTwoCells) {
    const uint16_t NICHI = 0x467C;  // 日
    kanji(10, 3, NICHI, 0xE1);
    // a half-width-row character (Shift-JIS 86h 47h = JIS 2B28h) takes one cell
    cell(20, 3, 0x0B, 0x28, 0xC1);
    cell(21, 3, 'A', 0, 0xC1);
    render();
    const uint8_t* k = font_kanji(0x46, 0x7C);
    int y0 = 3 * 16;
    for (int line = 0; line < 16; line++) {
        EXPECT_EQ(bits_at(10, y0 + line, WHITE), k[line * 2]) << "left half, line " << line;
        EXPECT_EQ(bits_at(11, y0 + line, WHITE), k[line * 2 + 1]) << "right half, line " << line;
    }
    const uint8_t* h = font_kanji(0x2B, 0x28);
    const uint8_t* a = font_ank('A');
    for (int line = 0; line < 16; line++) {
        EXPECT_EQ(bits_at(20, y0 + line, YELLOW), h[line * 2]);
        EXPECT_EQ(bits_at(21, y0 + line, YELLOW), a[line]);
    }
    // The right cell takes its own attribute.
    cell(11, 3, 0x46 - 0x20, 0x7C | 0x80, 0x41);
    render();
    for (int line = 0; line < 16; line++) EXPECT_EQ(bits_at(11, y0 + line, RED), k[line * 2 + 1]);
}

// The rows follow the text GDC's raster lines a row; the picture is as high
// as the rows shown, the graphics staying on its first 400 lines.
TEST_F(DisplayRender, RowsAndLineHeightSetThePicture) {
    const uint8_t* g = font_ank('X');
    // 20-line mode: rows of 20 lines, row 20 at lines 380-399
    str(0, 19, "X", 0xE1);
    m->video.rows = 20;
    m->video.tgdc.lines_per_row = 20;
    EXPECT_EQ(screen_height(*m), 400);
    render();
    for (int line = 0; line < 16; line++) EXPECT_EQ(bits_at(0, 380 + line, WHITE), g[line]);
    // a 30-line driver: 30 rows of 16 lines, 480 lines; row 26 starts at
    // line 400 and row 30 at line 464, below the graphics
    memset(m->video.planes[0][PLANE_GREEN], 0xFF, PLANE_SIZE);   // colour 4 everywhere
    str(0, 25, "X", 0xE1);
    str(0, 29, "X", 0xE1);
    m->video.rows = 30;
    m->video.tgdc.lines_per_row = 16;
    EXPECT_EQ(screen_height(*m), 480);
    rgb.assign((size_t)SCREEN_W * SCREEN_H_MAX * 3, 0x55);
    render();
    for (int line = 0; line < 16; line++) {
        EXPECT_EQ(bits_at(0, 400 + line, WHITE), g[line]) << line;
        EXPECT_EQ(bits_at(0, 464 + line, WHITE), g[line]) << line;
    }
    EXPECT_EQ(at(100, 399), (Px{0, 255, 0})) << "the graphics' last line";
    EXPECT_EQ(at(100, 400), (Px{0, 0, 0})) << "no graphics below line 400";
    EXPECT_EQ(at(639, 479), (Px{0, 0, 0}));
    // and back: 25 rows, 400 lines
    m->video.rows = 25;
    EXPECT_EQ(screen_height(*m), 400);
}

TEST_F(DisplayRender, CursorFormAndBlink) {
    m->video.cursor_offset = (2 * 80 + 5) * 2;
    m->video.cursor_shown = 1;
    m->video.tgdc.cursor_top = 14;
    m->video.tgdc.cursor_bottom = 15;
    m->video.tgdc.cursor_blink = 1;
    render(0);
    for (int line = 0; line < 16; line++)
        EXPECT_EQ(bits_at(5, 32 + line, WHITE), line >= 14 ? 0xFF : 0) << line;
    render(600000);
    EXPECT_EQ(bits_at(5, 32 + 15, WHITE), 0) << "blink off phase";
    m->video.tgdc.cursor_blink = 0;
    render(600000);
    EXPECT_EQ(bits_at(5, 32 + 15, WHITE), 0xFF);
    m->video.cursor_shown = 0;
    render(0);
    EXPECT_EQ(bits_at(5, 32 + 15, WHITE), 0);
    // The blink counts from the machine's power-on: whatever the time of
    // day then, its first 533 ms are the on phase, the next the off phase.
    m->video.cursor_shown = 1;
    m->video.tgdc.cursor_blink = 1;
    const int64_t power_on = 1800000000LL * 1000000 + 123456;  // not a multiple of the phase
    m->video.blink_origin_us = power_on;
    for (auto [after, on] : {std::pair<int64_t, bool>{0, true}, {533000, true}, {534000, false}, {1066000, false},
                             {1067000, true}}) {
        render(power_on + after);
        EXPECT_EQ(bits_at(5, 32 + 15, WHITE), on ? 0xFF : 0) << after << " us after power-on";
    }
    EXPECT_EQ(blink_turn_in_us(power_on + 100, power_on), 533233);
    EXPECT_EQ(blink_turn_in_us(power_on - 1, power_on), 1);  // a clock set back: the phase before
}

TEST_F(DisplayRender, MousePointerIsASpriteOverGraphics) {
    Pointer& p = m->input.pointer;
    for (int r = 0; r < 16; r++) {
        p.pattern[r] = 0xFF00;         // left half in colour 1
        p.pattern[16 + r] = 0x0180;    // two middle columns in colour 2 on top
    }
    p.colour1 = 2;
    p.colour2 = 7;
    p.hot_x = 8, p.hot_y = 8;
    p.x = 108, p.y = 58;  // top-left at (100, 50)
    p.show = 0;
    std::vector<uint8_t> planes(sizeof m->video.planes);
    memcpy(planes.data(), m->video.planes, planes.size());
    render();
    EXPECT_EQ(at(100, 50), RED);
    EXPECT_EQ(at(107, 65), WHITE);
    EXPECT_EQ(at(108, 50), WHITE);
    EXPECT_EQ(at(110, 50), BLACK);
    EXPECT_EQ(at(99, 50), BLACK);
    EXPECT_EQ(memcmp(planes.data(), m->video.planes, planes.size()), 0) << "the planes are untouched";
    // Text covers the pointer like it covers graphics.
    cell(12, 3, 0x20, 0, 0xE5);
    render();
    EXPECT_EQ(at(100, 50), WHITE);
    p.show = -1;
    cell(12, 3, 0x20, 0, 0xE1);
    render();
    EXPECT_EQ(at(100, 50), BLACK);
}

TEST_F(DisplayRender, TextDumpFormat) {
    str(0, 0, "C:\\>dir ~", 0xE1);
    kanji(10, 0, 0x467C, 0xE1);  // 日
    kanji(12, 0, 0x4B5C, 0xE1);  // 本
    cell(14, 0, 0xB1, 0, 0xE1);  // ｱ
    cell(15, 0, 0x0B, 0x28, 0xE1);  // one-cell line
    cell(16, 0, 0x09, 0x41, 0xE1);  // half-width 'A'
    cell(17, 0, 0x0A, 0x31, 0xE1);  // half-width katakana ｱ
    const uint8_t frame[] = {0x98, 0x95, 0x99, 0x96, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x93, 0x92, 0x00, 0x0D};
    for (size_t i = 0; i < sizeof frame; i++) cell(20 + (int)i, 1, frame[i], 0, 0xE1);
    cell(79, 2, 0x46 - 0x20, 0x7C, 0xE1);  // a left half in the last column
    std::string d = text_dump(*m);
    std::vector<std::string> lines;
    size_t s = 0;
    for (size_t e; (e = d.find('\n', s)) != std::string::npos; s = e + 1) lines.push_back(d.substr(s, e - s));
    EXPECT_EQ(s, d.size()) << "every line ends in a newline";
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "C:\\>dir ~ 日本ｱ─Aｱ" + std::string(62, ' '));
    EXPECT_EQ(lines[1], std::string(20, ' ') + "┌─┐│└┘╭╮╰╯├┤  " + std::string(46, ' '));
    EXPECT_EQ(lines[2], std::string(79, ' ') + "日");
    EXPECT_EQ(lines[3], std::string(80, ' '));
    m->video.rows = 20;
    std::string d20 = text_dump(*m);
    EXPECT_EQ(std::count(d20.begin(), d20.end(), '\n'), 20);
}

TEST_F(DisplayRender, AttrDumpFormat) {
    cell(0, 0, 'A', 0, 0x45);
    cell(79, 0, 'A', 0, 0x0F);
    cell(1, 24, 'A', 0, 0x00);
    std::string d = attr_dump(*m);
    ASSERT_EQ(d.size(), 25u * (80 * 3));
    EXPECT_EQ(d.substr(0, 9), "45 E1 E1 ");
    EXPECT_EQ(d.substr(80 * 3 - 4, 4), " 0F\n");
    EXPECT_EQ(d.substr(24 * 240, 9), "E1 00 E1 ");
    EXPECT_EQ(d.back(), '\n');
}

// The hand-made test screen, written as PNG for a person to judge.
TEST_F(DisplayRender, SnapshotOfTestScreen) {
    Video& v = m->video;
    // graphics: 16 colour boxes along the bottom, a panel behind the text
    for (int c = 0; c < 16; c++) box(c * 40, 320, c * 40 + 39, 399, c);
    box(8, 8, 631, 135, 9);
    v.palette[9][0] = 3, v.palette[9][1] = 3, v.palette[9][2] = 6;
    static const char* const names[8] = {"black", "blue", "red", "magenta", "green", "cyan", "yellow", "white"};
    static const uint8_t modes[6] = {0, 4, 8, 16, 2, 0};  // normal reverse underline vline blink (secret: no +1)
    for (int c = 0; c < 8; c++)
        for (int mo = 0; mo < 6; mo++) {
            uint8_t a = (uint8_t)(c * 32 + (mo == 5 ? 0 : 1) + modes[mo]);
            for (int i = 0; names[c][i]; i++) cell(2 + mo * 12 + i, 1 + c, (uint8_t)names[c][i], 0, a);
        }
    // kanji line: 日本語の表示 (JIS)
    const uint16_t text[] = {0x467C, 0x4B5C, 0x386C, 0x244E, 0x493D, 0x3C28};
    for (int i = 0; i < 6; i++) kanji(4 + i * 2, 11, text[i], 0xC1);
    str(18, 11, "ABC abc 0123 \xB1\xB2\xB3", 0xA1);
    // a frame of line-drawing codes
    int x1 = 40, y1 = 10, x2 = 70, y2 = 17;
    for (int x = x1 + 1; x < x2; x++) cell(x, y1, 0x95, 0, 0xE1), cell(x, y2, 0x95, 0, 0xE1), cell(x, y1 + 2, 0x95, 0, 0xE1);
    for (int y = y1 + 1; y < y2; y++) cell(x1, y, 0x96, 0, 0xE1), cell(x2, y, 0x96, 0, 0xE1);
    cell(x1, y1, 0x9C, 0, 0xE1), cell(x2, y1, 0x9D, 0, 0xE1), cell(x1, y2, 0x9E, 0, 0xE1), cell(x2, y2, 0x9F, 0, 0xE1);
    cell(x1, y1 + 2, 0x93, 0, 0xE1), cell(x2, y1 + 2, 0x92, 0, 0xE1);
    str(x1 + 2, y1 + 1, "Frame", 0xE1);
    kanji(x1 + 2, y1 + 4, 0x4B5C, 0xE1);
    for (int c = 0; c < 16; c++) {
        char num[4];
        snprintf(num, sizeof num, "%2d", c);
        str(c * 5 + 1, 19, num, 0xE1);
    }
    // a square frame with a separator of the one-cell line character (86h 47h)
    cell(2, 13, 0x98, 0, 0x81), cell(20, 13, 0x99, 0, 0x81), cell(2, 16, 0x9A, 0, 0x81), cell(20, 16, 0x9B, 0, 0x81);
    for (int x = 3; x < 20; x++) cell(x, 13, 0x95, 0, 0x81), cell(x, 16, 0x95, 0, 0x81), cell(x, 15, 0x0B, 0x28, 0x81);
    for (int y = 14; y < 16; y++) cell(2, y, 0x96, 0, 0x81), cell(20, y, 0x96, 0, 0x81);
    str(4, 14, "Square", 0x81);
    // the mouse pointer: an arrow, black outline first, the white inside on top
    static const uint16_t outline[16] = {0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00, 0xFF80,
                                         0xFFC0, 0xFE00, 0xEF00, 0xC700, 0x0780, 0x0380, 0, 0};
    static const uint16_t inside[16] = {0, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                                        0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0, 0, 0};
    Pointer& p = m->input.pointer;
    for (int r = 0; r < 16; r++) p.pattern[r] = outline[r], p.pattern[16 + r] = inside[r];
    p.colour1 = 0, p.colour2 = 15;
    p.x = 600, p.y = 200, p.hot_x = 0, p.hot_y = 0, p.show = 0;
    v.cursor_shown = 1;
    v.cursor_offset = (22 * 80 + 2) * 2;
    str(0, 22, "A>", 0xE1);
    render(0);
    ASSERT_TRUE(png_write("display_test_screen.png", rgb.data(), SCREEN_W, SCREEN_H));

    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, "display_test_screen.png"));
    EXPECT_EQ(img.width, 640u);
    EXPECT_EQ(img.height, 400u);
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(back, std::vector<uint8_t>(rgb.begin(), rgb.begin() + (size_t)SCREEN_W * SCREEN_H * 3))
        << "the PNG holds exactly the rendered picture";

    EXPECT_FALSE(png_write("/nonexistent-dir/x.png", rgb.data(), SCREEN_W, SCREEN_H));
}

}  // namespace
