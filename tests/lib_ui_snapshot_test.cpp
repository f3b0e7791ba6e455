// Pictures of a yes/no dialog and of the list chooser over a graphics
// background, written as PNGs into the test's working directory (the build
// directory) for a person to look at, with their important pixels checked.
#include "lib_ui_fixture.h"
#include "display/display.h"
#include "platform/kit.h"
#include "screen/chooser.h"
#include "screen/keys.h"
#include "screen/graphics.h"
#include "screen/window.h"

using namespace uitest;

namespace {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << (int)c.r << "," << (int)c.g << "," << (int)c.b << ")";
}

class LibUiSnapshot : public UiMachine {
protected:
    std::vector<uint8_t> picture;

    void SetUp() override {
        UiMachine::SetUp();
        lib.graphics = 1;
        pokeb(0, 0x54C, peekb(0, 0x54C) | 0x04);
        graph_start();
        gpage_show(1);
        gpage_draw(1);
        palette_default();
        // the library's normal palette, with a dark blue background
        palette_set(0, 1, 2, 6);
        palette_set(9, 3, 3, 3);
        palette_set(10, 11, 11, 11);
        palette_set(11, 0, 14, 14);
        palette_set(12, 15, 8, 8);
        palette_set(13, 0, 15, 0);
        palette_set(14, 0, 0, 0);
        background();
    }

    // Something like the main screen: a raised frame, panels, lamps, bands.
    void background() {
        gbox_fill(0, 0, 639, 399, 0);
        gpanel(4, 4, 635, 395, 0, 0);
        for (int i = 0; i < 7; i++) gbox_fill(20 + i * 86, 30, 90 + i * 86, 60, i + 1);
        gpanel(20, 80, 300, 370, 3, 1);
        gpanel(340, 80, 620, 370, 2, 1);
        for (int i = 0; i < 8; i++) glamp_put(360 + i * 30, 340, i & 1, i & 3);
        for (int y = 100; y < 360; y += 8) gline(40, y, 280, y + 8, 1 + (y / 8) % 7);
        text_put(4, 3, 15, 0, "PELMO  screen library");
    }

    void snap(const char* name) {
        ASSERT_TRUE(pc98::snapshot_png(pc98::machine(), name)) << name;
        picture.resize(pc98::SCREEN_W * pc98::SCREEN_H_MAX * 3);
        pc98::render_frame(pc98::machine(), picture.data(), pc98::clock_now_us());
    }
    Rgb px(int x, int y) const {
        const uint8_t* p = &picture[((size_t)y * pc98::SCREEN_W + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    }
    static Rgb palette(int n) {
        const uint8_t* e = pc98::machine().video.palette[n];
        return Rgb{(uint8_t)(e[0] * 17), (uint8_t)(e[1] * 17), (uint8_t)(e[2] * 17)};
    }
    // Whether some pixel of the text cell shows the colour.
    bool cell_has(int x, int y, Rgb c) const {
        for (int py = (y - 1) * 16; py < y * 16; py++)
            for (int pxl = (x - 1) * 8; pxl < x * 8; pxl++)
                if (px(pxl, py) == c) return true;
        return false;
    }
};

const Rgb CYAN{0, 255, 255}, WHITE{255, 255, 255}, YELLOW{255, 255, 0};

TEST_F(LibUiSnapshot, YesNoDialogOverTheMenuScreen) {
    auto planes_before = planes_copy();
    lib.win_title = 5;
    on_first_wait = [this] { snap("lib_dialog_snapshot.png"); };
    type_codes({0x2E6E});
    // version line as title, the quit question as message
    EXPECT_EQ(ask_yes_no(0, 0, 0, "PELMO Ver 1.00",
                         "\x83\x81\x83\x6a\x83\x85\x81\x5b\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48",
                         1),
              0);
    // window (26, 10)-(53, 16): panel (202, 154)-(422, 262), shadow beyond
    EXPECT_EQ(px(400, 230), palette(0));      // the panel's inside
    EXPECT_EQ(px(202, 200), palette(10));     // raised: left edge light
    EXPECT_EQ(px(422, 200), palette(9));      // right edge dark
    EXPECT_EQ(px(424, 200), palette(14));     // drop shadow
    EXPECT_EQ(px(300, 180), palette(9));      // the separator under the title row
    EXPECT_EQ(px(300, 181), palette(10));
    EXPECT_TRUE(cell_has(28, 11, CYAN));      // title in WIN_TITLE 5
    EXPECT_TRUE(cell_has(29, 13, WHITE));     // message
    EXPECT_TRUE(cell_has(30, 15, CYAN));      // "Yes or No?"
    EXPECT_FALSE(cell_has(40, 14, WHITE));    // a blank row inside
    // closed again: the background is back, pixel for pixel
    EXPECT_EQ(planes_copy(), planes_before);
}

TEST_F(LibUiSnapshot, ListChooserOverTheMenuScreen) {
    static const ChooserEntry shapes[] = {
        {0, "\xcf\xb3\xbd\x91\x49\x91\xf0", nullptr},  // ﾏｳｽ選択
        {1, "1.ARROW", nullptr}, {2, "2.HAND", nullptr}, {3, "3.CROSS", nullptr},
        {4, "4.PEN", nullptr},   {5, "5.WATCH", nullptr}, {0, "", nullptr},
    };
    lib.ch_frame = 4;
    lib.ch_item = 5;
    lib.ch_high = 6;
    auto planes_before = planes_copy();
    // the kit's default pointer beside the list: white edge, black inside
    kit_mouse_start(15, 14);
    kit_mouse_move(500, 250);
    kit_mouse_show();
    on_first_wait = [this] { snap("lib_chooser_snapshot.png"); };
    type_codes({KEY_DOWN, KEY_DOWN, KEY_RETURN});
    EXPECT_EQ(list_choose(1, 48, 6, shapes), 3);
    // w = 4 + 7, r = 59: window (48, 6)-(60, 13), panel (378, 90)-(478, 198)
    EXPECT_EQ(px(460, 150), palette(0));            // inside the panel, beside "CROSS"
    EXPECT_EQ(px(378, 150), palette(10));           // raised left edge
    EXPECT_EQ(px(480, 150), palette(14));           // drop shadow
    EXPECT_EQ(px(420, 111), palette(9));            // thin separator under the title
    EXPECT_EQ(px(473, 112), palette(10));           // (the highlighted row covers the rest)
    EXPECT_TRUE(cell_has(53, 7, WHITE));            // the title
    EXPECT_TRUE(cell_has(49, 9, Rgb{0, 255, 0}));   // hot key "2" in the frame colour 4
    EXPECT_TRUE(cell_has(50, 9, Rgb{0, 255, 0}));   // the bar
    EXPECT_TRUE(cell_has(52, 9, CYAN));             // "HAND" in the item colour 5
    EXPECT_EQ(px(8 * 58 + 4, 16 * 7 + 8), YELLOW);  // row 1 highlighted: yellow reversed
    EXPECT_EQ(px(500, 250), palette(15));           // the pointer's tip at its hot spot
    EXPECT_EQ(px(502, 256), palette(14));           // its inside
    EXPECT_EQ(px(520, 250), palette(0));
    kit_mouse_end();
    EXPECT_EQ(planes_copy(), planes_before);
}

}  // namespace
