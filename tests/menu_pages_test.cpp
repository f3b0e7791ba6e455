// The menu pages and the selection loops over hand-made work files: tags,
// box counts, titles, keys across the two pages, submenus, the label rows
// and the idle screen saver.
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include "menu_fixture.h"
#include "core/state.h"
#include "core/mainscreen.h"
#include "menudata/menudata.h"
#include "bios/keyboard.h"
#include "platform/kit.h"
#include "screen/datetime.h"
#include "screen/graphics.h"
#include "screen/keys.h"

using namespace menutest;

namespace {

// Full-width "ＩＴＥＭ" and a full-width two-digit number.
std::string fw_title(const char* word, int n)
{
    std::string s;
    for (const char* p = word; *p; p++) {
        s += '\x82';
        s += (char)(0x60 + (*p - 'A'));
    }
    s += '\x82';
    s += (char)(0x4F + n / 10);
    s += '\x82';
    s += (char)(0x4F + n % 10);
    return s;
}

class MenuPages : public MenuMachine {
protected:
    // A menu of `items` items (plus the end marker); item i has `entries(i)`
    // entries. Writes the work files the pages read.
    void menu(int items, int p1, int (*entries)(int))
    {
        std::string n1, n3, n4, n8, ptr;
        int line3 = 0;
        const char* colours[] = {"RD", "BL", "GR", "YL"};
        for (int i = 1; i <= items + 1; i++) {
            const char* col = colours[i % 4];
            std::string t = std::string(col) + " " + fw_title("ITEM", i);
            n1 += t + "\r\n";
            n3 += "TITLE " + t + "\r\n";
            line3++;
            n4 += std::to_string(line3) + "\r\n";
            int ne = i <= items ? entries(i) : 0;
            for (int e = 1; e <= ne; e++) {
                std::string sl = "SUBMENU WT " + fw_title("ENTRY", i * 10 + e);
                n3 += sl + "\r\n";
                line3++;
                ptr += std::to_string(n8.size()) + "\r\n";
                n8 += sl + "\r\n";
            }
        }
        write_file("name1.dat", n1);
        write_file("name3.dat", n3);
        write_file("name4.dat", n4);
        write_file("name8.dat", n8);
        write_file("pointer.dat", ptr);
        write_file("name6.dat", labels());
        item_count = (int16_t)items;
        page1_count = (int16_t)p1;
        entry_image = mem_alloc((uint32_t)n8.size() + 16);
        file_load("C:\\name8.dat", (uint16_t)(n8.size() + 1), entry_image);
        remembered_item = 1;
        fkey_pressed = 0;
        last_key = 0;
        main_palette_set();
        main_screen_draw_menu_area();
    }
    static std::string labels()
    {
        std::string s;
        for (int k = 1; k <= 30; k++)
            s += "L" + std::to_string(k) + "\r\n";
        return s;
    }
    void main_screen_draw_menu_area()
    {
        gbox_fill(0, 0, 639, 399, 0);
        lib.double_frame = 2;
    }

    // Types keys: values below 100h are characters, the rest KeyCodes.
    static void press(uint16_t k)
    {
        if (k < 0x100)
            pc98::kbd_code_for_char((uint8_t)k, &k);
        pc98::kbd_press(k);
    }
    static void keys(std::initializer_list<uint16_t> ks)
    {
        for (uint16_t k : ks)
            press(k);
    }

    // Some pixel of the rectangle has this colour.
    static bool colour_in(int x1, int y1, int x2, int y2, int c)
    {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                if (pixel(x, y) == c)
                    return true;
        return false;
    }
    std::string tag() { return text_at(40, 2, 8); }
};

int four(int) { return 4; }

TEST_F(MenuPages, TwelveItemsOnTwoPages)
{
    menu(12, 8, four);
    main_page_draw(1);
    EXPECT_EQ(tag(), "page 1/2");
    EXPECT_EQ(attr_at(40, 2), 0xA1);
    EXPECT_EQ(pixel(580, 32 * 8 + 24), 2);    // box 8
    EXPECT_EQ(pixel(580, 32 * 9 + 24), 0);    // no box 9
    EXPECT_TRUE(colour_in(315, 48, 600, 63, 3));    // item 1 titled in BL
    EXPECT_TRUE(colour_in(44, 47, 269, 65, 11));    // page title in CN
    EXPECT_EQ(pixel(60, 50), 2);                     // title box
    main_page_draw(2);
    EXPECT_EQ(tag(), "page 2/2");
    EXPECT_EQ(pixel(580, 32 * 4 + 24), 2);
    EXPECT_EQ(pixel(580, 32 * 5 + 24), 0);
    EXPECT_TRUE(colour_in(44, 47, 269, 65, 13));    // page title in GR
    EXPECT_TRUE(colour_in(315, 48, 600, 63, 3));    // item 9 (9 % 4 = 1: BL)
    EXPECT_FALSE(colour_in(315, 48, 600, 63, 4));
}

TEST_F(MenuPages, OnePage)
{
    menu(8, 8, four);
    main_page_draw(1);
    EXPECT_EQ(tag(), "page 1/1");
}

TEST_F(MenuPages, DigitAndLetterAcrossPages)
{
    menu(12, 8, four);
    remembered_item = 11;   // page 2, position 3
    keys({'3', 'C', KEY_RETURN});
    EXPECT_EQ(main_menu_show(), 11);
    EXPECT_EQ(remembered_item, 11);
    EXPECT_EQ(tag(), "page 2/2");

    remembered_item = 11;
    keys({'3', KEY_RETURN});
    EXPECT_EQ(main_menu_show(), 3);
    EXPECT_EQ(tag(), "page 1/2");

    remembered_item = 1;
    keys({'D', KEY_RETURN});   // fourth item of page 2
    EXPECT_EQ(main_menu_show(), 12);
    remembered_item = 1;
    keys({'d', 'k', KEY_RETURN});   // lower case selects and commands nothing
    EXPECT_EQ(main_menu_show(), 1);
    keys({'K'});
    EXPECT_EQ(main_menu_show(), 0x244B);
}

TEST_F(MenuPages, WrapAndPageKeys)
{
    menu(12, 8, four);
    const struct { std::initializer_list<uint16_t> ks; uint16_t result; } cases[] = {
        {{KEY_UP, KEY_RETURN}, 8},
        {{KEY_UP, KEY_DOWN, KEY_RETURN}, 1},
        {{KEY_UP, KEY_SPACE, KEY_RETURN}, 1},
        {{KEY_LEFT, KEY_DOWN, KEY_RETURN}, 2},          // ← on page 1 changes nothing
        {{KEY_RIGHT, KEY_UP, KEY_RETURN}, 12},          // page 2, wrap to its last box
        {{KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_RETURN}, 10},   // → on page 2 changes nothing
        {{KEY_RIGHT, KEY_LEFT, KEY_RETURN}, 1},
        {{0x6400}, 0x6200},                             // f·3
        {{KEY_HELP}, KEY_HELP},
        {{KEY_ESC, 'y'}, KEY_ESC},
    };
    for (auto& c : cases) {
        remembered_item = 1;
        fkey_pressed = 0;
        main_page_draw(1);
        for (uint16_t k : c.ks)
            press(k);
        EXPECT_EQ(main_menu_show(), c.result);
        pc98::kbd_buffer_reset();
    }
    remembered_item = 1;
    keys({0x9400});   // CTRL+f·3
    EXPECT_EQ(main_menu_show(), 0x6200);
    EXPECT_EQ(fkey_pressed, 0x9400);
    EXPECT_EQ(fkey_number(fkey_pressed), 23);
}

TEST_F(MenuPages, RetractMessage)
{
    menu(2, 8, four);
    keys({KEY_TAB});
    main_menu_show();
    EXPECT_EQ(text_at(65, 24, 10), "retract OK");
    EXPECT_EQ(attr_at(65, 24), 0xA1);
}

TEST_F(MenuPages, SubmenuExtentAndKeys)
{
    menu(12, 8, [](int i) { return i == 5 ? 0 : i % 3 + 1; });
    // item 3: entries of items 1 (2) and 2 (3) come before it
    main_page_draw(1);
    main_result = 3;
    keys({KEY_DOWN, KEY_RETURN});   // one entry: ↓ wraps to it
    EXPECT_EQ(submenu_show(), 1);
    EXPECT_EQ(entry_count, 1);
    EXPECT_EQ(entry_offset, 5);
    EXPECT_EQ(pixel(580, 32 * 1 + 24), 7);   // entry box, drawn normal again
    EXPECT_EQ(pixel(580, 32 * 2 + 24), 0);

    main_result = 4;   // 2 entries: ↓ ↓ wraps
    keys({KEY_DOWN, KEY_DOWN, KEY_RETURN});
    EXPECT_EQ(submenu_show(), 1);
    keys({'2', KEY_RETURN});
    EXPECT_EQ(submenu_show(), 2);

    // ESC, ← and → leave; over page 1 fkey_pressed is 0, over page 2 it is →
    for (uint16_t k : {KEY_ESC, KEY_LEFT, KEY_RIGHT}) {
        main_page_draw(1);
        keys({k});
        EXPECT_EQ(submenu_show(), KEY_ESC);
        EXPECT_EQ(fkey_pressed, 0);
        main_page_draw(2);
        keys({k});
        EXPECT_EQ(submenu_show(), KEY_ESC);
        EXPECT_EQ(fkey_pressed, KEY_RIGHT);
    }
    // back on the main menu, → in fkey_pressed brings page 2
    keys({KEY_RETURN});
    remembered_item = 2;
    EXPECT_EQ(main_menu_show(), 10);

    // an item without entries: RETURN does nothing
    main_page_draw(1);
    main_result = 5;
    keys({KEY_RETURN, '1', KEY_RETURN, KEY_ESC});
    EXPECT_EQ(submenu_show(), KEY_ESC);
    EXPECT_EQ(entry_count, 0);

    // a function key from a submenu
    main_result = 1;
    keys({0x8300});
    EXPECT_EQ(submenu_show(), 0x6200);
    EXPECT_EQ(fkey_pressed, 0x8300);
}

TEST_F(MenuPages, TabInSubmenuRemembersTheEntry)
{
    menu(3, 8, four);
    main_result = 2;
    keys({KEY_DOWN, KEY_DOWN, KEY_TAB});
    EXPECT_EQ(submenu_show(), KEY_TAB);
    EXPECT_EQ(cursor_entry, 3);
    EXPECT_EQ(entry_offset, 4);
}

TEST_F(MenuPages, EntryRedrawShowsTheEntryText)
{
    menu(3, 8, four);
    main_result = 2;
    keys({KEY_ESC});
    submenu_show();
    menu_boxes_draw(4, 7);
    entry_redraw(40, 5);   // entry 2 of item 2, white face
    EXPECT_TRUE(colour_in(315, 80, 600, 95, 15));
    EXPECT_FALSE(colour_in(315, 112, 600, 127, 15));
}

// Runs `loop` while a helper presses the given shift keys after the loop
// has polled a while, records the label row, then ends it with a key.
template <class F>
std::string labels_while(uint8_t shift, uint16_t end_key, F loop, uint16_t* result,
                         uint8_t* attr5 = nullptr)
{
    std::string row;
    std::atomic<bool> done{false};
    // The loop runs on until time is held two seconds on, then waits there.
    pc98::Clock& clk = pc98::machine().clock;
    clk.mode = pc98::CLOCK_SIM;
    int64_t hold = clk.sim_us + 2000000;
    pc98::kbd_shift_set(shift);
    __atomic_store_n(&clk.sim_limit_us, hold, __ATOMIC_SEQ_CST);
    std::thread helper([&] {
        while (__atomic_load_n(&clk.sim_us, __ATOMIC_SEQ_CST) < hold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        char buf[100];
        text_read(1, 25, 80, buf);
        row = buf;
        if (attr5)
            *attr5 = pc98::machine().video.text[0x2000 + 24 * 160 + 4 * 2];

        pc98::kbd_shift_set(0);
        pc98::kbd_press(end_key);
        __atomic_store_n(&clk.sim_limit_us, 0, __ATOMIC_SEQ_CST);
        pc98::input_notify();
        done = true;
    });
    *result = loop();
    helper.join();
    return row;
}

TEST_F(MenuPages, ShiftAndCtrlLabelRows)
{
    menu(3, 8, four);
    sim_time(2026, 12, 20, 9, 0, 0);
    uint16_t r;
    std::string row = labels_while(pc98::SHIFT_SHIFT, KEY_TAB, [] { return main_menu_show(); }, &r);
    EXPECT_EQ(r, KEY_TAB);
    EXPECT_EQ(row.substr(0, 2), "+S");
    EXPECT_EQ(row.substr(4, 3), "L11");
    EXPECT_EQ(row.substr(70, 3), "L20");
    uint8_t a5 = 0;
    row = labels_while(pc98::SHIFT_CTRL, KEY_TAB, [] { return main_menu_show(); }, &r, &a5);
    EXPECT_EQ(row.substr(0, 2), "+C");
    EXPECT_EQ(row.substr(4, 3), "L21");
    EXPECT_EQ(a5, 0x81);
    row = labels_while(pc98::SHIFT_SHIFT | pc98::SHIFT_CAPS, KEY_TAB, [] { return main_menu_show(); }, &r);
    EXPECT_EQ(row.substr(0, 2), "+S");
    row = labels_while(pc98::SHIFT_SHIFT | pc98::SHIFT_KANA, KEY_TAB, [] { return main_menu_show(); }, &r, &a5);
    // plain labels; a shorter label leaves the tail of the longer one there
    EXPECT_EQ(row.substr(0, 2), "  ");
    EXPECT_EQ(row.substr(4, 2), "L1");
    EXPECT_EQ(a5, 0xC1);
    EXPECT_EQ(row.substr(42, 2), "L6");
    // after the keys are let go the plain row comes back with two blanks
    keys({KEY_TAB});
    EXPECT_EQ(main_menu_show(), KEY_TAB);
}

// Labels L1..L30 with a prefix: "NEW" gives NEW1..NEW30, one byte longer
// than L1..L30 each; "ABC" the same size as "NEW".
static std::string labels_named(const char* prefix)
{
    std::string s;
    for (int k = 1; k <= 30; k++)
        s += prefix + std::to_string(k) + "\r\n";
    return s;
}

// The label file changes on the disk while the main selection waits, as a
// host program would change it: the label row shows each change without a
// key, within the second after it, whatever the change did to the file's
// size and time stamp.
TEST_F(MenuPages, LabelRowFollowsTheLabelFileWhileTheSelectionWaits)
{
    menu(3, 8, four);
    sim_time(2026, 12, 20, 9, 0, 0);
    const std::string path = dir + "/name6.dat";
    struct Step {
        const char* why;
        const char* content;     // nullptr: the file is removed
        bool stamp_kept;         // its modification time put back as it was
        const char* label1;      // then shown at column 5 of row 25
    } steps[] = {
        {"rewritten longer", "NEW", false, "NEW1"},
        {"the same size, the stamp put back", "ABC", true, "ABC1"},
        {"removed", nullptr, false, "    "},
        {"back again", "L", false, "L1  "},
    };
    const int n = (int)(sizeof steps / sizeof steps[0]);
    std::string seen[n];
    std::string first;
    // The clock is held half a second into a second, and let run one second
    // after each change.
    pc98::Clock& clk = pc98::machine().clock;
    int64_t hold = clk.sim_us + 1500000;
    __atomic_store_n(&clk.sim_limit_us, hold, __ATOMIC_SEQ_CST);
    std::thread helper([&] {
        while (__atomic_load_n(&clk.sim_us, __ATOMIC_SEQ_CST) < hold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        first = text_at(5, 25, 4);
        for (int i = 0; i < n; i++) {
            const Step& st = steps[i];
            struct stat before = {};
            stat(path.c_str(), &before);
            if (st.content) {
                write_file("name6.dat", labels_named(st.content));
            } else {
                remove(path.c_str());
            }
            if (st.stamp_kept) {
                struct timespec t[2] = {before.st_atim, before.st_mtim};
                utimensat(AT_FDCWD, path.c_str(), t, 0);
            }
            hold += 1000000;
            __atomic_store_n(&clk.sim_limit_us, hold, __ATOMIC_SEQ_CST);
            pc98::input_notify();
            // the loop has until the clock reaches the limit, and some
            // host time after, to show it
            for (int w = 0; w < 3000; w++) {
                seen[i] = text_at(5, 25, 4);
                if (seen[i] == st.label1 && __atomic_load_n(&clk.sim_us, __ATOMIC_SEQ_CST) >= hold)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        pc98::kbd_press(KEY_TAB);
        __atomic_store_n(&clk.sim_limit_us, 0, __ATOMIC_SEQ_CST);
        pc98::input_notify();
    });
    EXPECT_EQ(main_menu_show(), KEY_TAB);
    helper.join();
    EXPECT_EQ(first, "L1  ");
    for (int i = 0; i < n; i++)
        EXPECT_EQ(seen[i], steps[i].label1) << steps[i].why;
}

// Shown again as it stands, the row is no new picture; another set, other
// labels, or something else written over the row, and it is drawn again.
TEST_F(MenuPages, LabelRowIsDrawnOnlyWhenItWouldChange)
{
    menu(3, 8, four);
    sim_time(2026, 12, 20, 9, 0, 0);
    struct Case {
        const char* why;
        void (*before)();
        int set;
        bool drawn;
        const char* label1;
    } cases[] = {
        {"the first show", [] {}, 0, true, "L1 "},
        {"the same set again", [] {}, 0, false, "L1 "},
        {"the SHIFT set", [] {}, 11, true, "L11"},
        {"the SHIFT set again", [] {}, 11, false, "L11"},
        {"the row cleared by someone else", [] { text_clear(1, 25, 80, 25); }, 11, true, "L11"},
        {"one cell of it overwritten", [] { text_put(13, 25, 6, 0, "x"); }, 11, true, "L11"},
        {"the plain set", [] {}, 0, true, "L1 "},
    };
    for (const Case& c : cases) {
        c.before();
        uint32_t frame = pc98::machine().video.frame;
        fkey_labels_show(c.set);
        EXPECT_EQ(pc98::machine().video.frame != frame, c.drawn) << c.why;
        EXPECT_EQ(text_at(5, 25, 3), c.label1) << c.why;
        EXPECT_EQ(text_at(12, 25, 1), "L") << c.why;
    }
}

// PELMO's own rebuild of the label file shows at the next pass, whatever
// its size and time stamp.
TEST_F(MenuPages, LabelRowShowsTheLabelFileRebuilt)
{
    menu(3, 8, four);
    sim_time(2026, 12, 20, 9, 0, 0);
    fkey_labels_show(0);
    EXPECT_EQ(text_at(5, 25, 3), "L1 ");
    // the same size as L1..L30 ("FUNC" lines give the label from byte 8 on)
    std::string f;
    for (int k = 1; k <= 30; k++)
        f += "FUNC   M" + std::to_string(k) + "\r\nECHO\r\n";
    f += "FUNC\r\n";
    write_file("FUNC.DAT", f);
    strcpy(::cfg.func_dat, "FUNC.DAT");
    build_fkey_labels();
    fkey_labels_show(0);
    EXPECT_EQ(text_at(5, 25, 3), "M1 ");
    fkey_labels_show(21);
    EXPECT_EQ(text_at(5, 25, 3), "M21");
}

TEST_F(MenuPages, TwoIdleMinutesStartTheSaver)
{
    menu(12, 8, four);
    sim_time(2026, 12, 20, 9, 0, 0);
    remembered_item = 10;   // page 2, position 2
    keys({KEY_DOWN});
    EXPECT_EQ(main_menu_show(), 0x1E53);
    EXPECT_EQ(remembered_item, 11);
    int h, m, s;
    time_get(&h, &m, &s);
    EXPECT_NEAR(h * 3600 + m * 60 + s, 9 * 3600 + 120, 1);

    main_result = 2;
    sim_time(2026, 12, 20, 9, 10, 0);
    EXPECT_EQ(submenu_show(), 0x1E53);
}

TEST(FkeyNumber, ScanRanges)
{
    const struct { uint16_t key; int k; } cases[] = {
        {0x6200, 1}, {0x6B00, 10}, {0x8200, 11}, {0x8B00, 20}, {0x9200, 21}, {0x9B00, 30},
        {0x9400, 23}, {0x6C00, 0}, {0x8C00, 0}, {0x9C00, 0}, {0x1C0D, 0}, {0x6231, 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(fkey_number(c.key), c.k) << std::hex << c.key;
}

TEST(MouseShape, Fields)
{
    char lines[6][80] = {"13 white", "  2", "", "", "", ""};
    //                     col 1, fields from col 2, 8, 15, ...
    snprintf(lines[2], 80, " %6d %6d %6d %6d %6d %6d %6d %6d", -1, 65535, 32768, 1, 0, 3, 5, 7);
    snprintf(lines[3], 80, "32768");   // written from column 1: loses the 3
    snprintf(lines[4], 80, " 12x  ");
    int c1, c2;
    uint16_t pat[32];
    mouse_shape_parse(lines, &c1, &c2, pat);
    EXPECT_EQ(c1, 13);
    EXPECT_EQ(c2, 2);
    const uint16_t want[8] = {0xFFFF, 0xFFFF, 0x8000, 1, 0, 3, 5, 7};
    for (int j = 0; j < 8; j++)
        EXPECT_EQ(pat[j], want[j]) << j;
    EXPECT_EQ(pat[8], 2768);
    EXPECT_EQ(pat[9], 0);
    EXPECT_EQ(pat[16], 12);
    for (int j = 24; j < 32; j++)
        EXPECT_EQ(pat[j], 0);
}

}  // namespace

namespace {

TEST_F(MenuPages, PageHintIsUsedOnce)
{
    menu(12, 8, four);
    main_page_draw(2);
    main_result = 10;
    keys({KEY_ESC});
    EXPECT_EQ(submenu_show(), KEY_ESC);
    EXPECT_EQ(fkey_pressed, KEY_RIGHT);
    // back on page 2, ← to page 1 and HELP; after HELP page 1 stays
    remembered_item = 10;
    keys({KEY_LEFT, KEY_HELP});
    EXPECT_EQ(main_menu_show(), KEY_HELP);
    EXPECT_EQ(tag(), "page 1/2");
    EXPECT_EQ(remembered_item, 1);
    keys({KEY_HELP});
    EXPECT_EQ(main_menu_show(), KEY_HELP);
    EXPECT_EQ(tag(), "page 1/2");
}

// A steady left or right press somewhere, and what the loops make of it.
// Runs `loop` while a helper, once the loop has polled a few times, lets
// the mouse go (a press from before the loop's screen counts only after it
// was released) and presses at (x, y) with the given buttons.
template <class F>
uint16_t press_while(int x, int y, int buttons, F loop)
{
    std::atomic<uint32_t>& polls = pc98::machine().input.empty_polls;
    std::atomic<bool> done{false};
    uint32_t p0 = polls.load();
    std::thread helper([&] {
        while (!done && polls.load() - p0 < 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const pc98::Mouse& m = pc98::machine().input.mouse;
        pc98::mouse_set(m.x, m.y, 0);
        uint32_t p1 = polls.load();
        while (!done && polls.load() - p1 < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!done)
            pc98::mouse_set(x, y, (uint8_t)buttons);
    });
    uint16_t r = loop();
    done = true;
    helper.join();
    return r;
}

TEST_F(MenuPages, MouseAreas)
{
    menu(12, 8, four);
    mouse_cursor_load();   // no mouse.dat: the kit's arrow
    const struct { int x, y, buttons; uint16_t result; uint16_t fkey; } cases[] = {
        {400, 32 * 3 + 20, 1, 3, 0},          // box 3
        {400, 32 * 8 + 30, 1, 8, 0},          // box 8, low in its band
        {50, 390, 1, 0x6200, 0x6200},         // f·1 label
        {560, 390, 1, 0x6200, 0x6B00},        // f·10 label
        {100, 88, 1, 0x1352, 0},              // calendar title: R
        {200, 88, 1, 0x1454, 0},              // T
        {45, 88, 1, 0x1559, 0},               // previous month: Y
        {260, 88, 1, 0x2A58, 0},              // next month: X
        {150, 150, 1, 0x254C, 0},             // calendar days: L
        {150, 230, 1, 0x1157, 0},             // name panel: W
        {8, 8, 1, 0x2F4D, 0},                 // mouse button: M
    };
    for (auto& c : cases) {
        remembered_item = 1;
        fkey_pressed = 0;
        EXPECT_EQ(press_while(c.x, c.y, c.buttons, main_menu_show), c.result) << c.x << "," << c.y;
        if (c.fkey) {
            EXPECT_EQ(fkey_pressed, c.fkey) << c.x << "," << c.y;
        }
        pc98::mouse_set(c.x, c.y, 0);
        kit_mouse_poll();
        kit_mouse_poll();
    }
    // the submenu: right button anywhere leaves, a box chooses its entry
    main_result = 2;
    EXPECT_EQ(press_while(500, 300, 2, submenu_show), KEY_ESC);
    pc98::mouse_set(500, 300, 0);
    kit_mouse_poll();
    kit_mouse_poll();
    EXPECT_EQ(press_while(400, 32 * 2 + 20, 1, submenu_show), 2);
    pc98::mouse_set(400, 32 * 2 + 20, 0);
    kit_mouse_poll();
    kit_mouse_poll();
    kit_mouse_end();
}

// The press that chose an item is still down when the submenu comes up, on
// the pixel row of entry 2: it chooses nothing until it is let go; a new
// press then counts. A press that begins while a screen is drawn after a
// key counts at once.
TEST_F(MenuPages, PressThatChoseCountsInTheNextScreenOnlyAfterRelease)
{
    menu(12, 8, four);
    mouse_cursor_load();
    remembered_item = 1;
    fkey_pressed = 0;
    EXPECT_EQ(press_while(400, 32 * 2 + 20, 1, main_menu_show), 2);   // still held
    main_result = 2;
    EXPECT_EQ(press_while(400, 32 * 3 + 20, 1, submenu_show), 3);
    // a key leaves the next submenu; a press made before the main menu is
    // drawn again then chooses at once
    pc98::mouse_set(400, 32 * 3 + 20, 0);
    kit_mouse_poll();
    pc98::kbd_press(KEY_ESC);
    EXPECT_EQ(submenu_show(), KEY_ESC);
    remembered_item = 1;
    pc98::mouse_set(400, 32 * 4 + 20, 1);
    EXPECT_EQ(main_menu_show(), 4);
    pc98::mouse_set(400, 32 * 4 + 20, 0);
    kit_mouse_poll();
    kit_mouse_end();
}

}  // namespace

namespace {

class MenuCursor : public MenuMachine {};

TEST_F(MenuCursor, LoadsTheShapeFile)
{
    std::string l3, l4;
    char f[16];
    for (int j = 0; j < 8; j++) {
        snprintf(f, sizeof f, " %6d", j == 0 ? -1 : 32768 >> j);
        l3 += f;
    }
    write_file("mouse.dat", "12 colour one\r\n3\r\n" + l3 + "\r\n" + l3 + "\r\n    -1\r\n\r\n");
    strcpy(prog_dir, "C:\\");
    mouse_cursor_load();
    const pc98::Pointer& p = pc98::machine().input.pointer;
    EXPECT_EQ(p.colour1, 12);
    EXPECT_EQ(p.colour2, 3);
    EXPECT_EQ(p.pattern[0], 0xFFFF);
    EXPECT_EQ(p.pattern[1], 0x4000);
    EXPECT_EQ(p.pattern[7], 0x0100);
    EXPECT_EQ(p.pattern[8], 0xFFFF);
    EXPECT_EQ(p.pattern[16], 0xFFFF);
    EXPECT_EQ(p.pattern[17], 0);
    EXPECT_EQ(p.pattern[31], 0);
    EXPECT_EQ(p.hot_x, 0);
    EXPECT_EQ(p.hot_y, 0);
    EXPECT_EQ(p.x2, 623);
    EXPECT_EQ(p.y2, 383);
    EXPECT_EQ(p.x, 278);
    EXPECT_EQ(p.y, 144);
    kit_mouse_end();
}

TEST_F(MenuCursor, MissingFileKeepsTheArrow)
{
    strcpy(prog_dir, "C:\\NONE\\");
    mouse_cursor_load();
    const pc98::Pointer& p = pc98::machine().input.pointer;
    EXPECT_TRUE(p.active);
    EXPECT_EQ(p.colour1, 14);
    EXPECT_EQ(p.colour2, 15);
    EXPECT_NE(p.pattern[0] | p.pattern[1] | p.pattern[2], 0);   // the kit's arrow
    EXPECT_EQ(p.x, 278);
    EXPECT_EQ(p.y, 144);
    kit_mouse_end();
}

}  // namespace

namespace {

class MenuRetractFails : public MenuPages {
protected:
    void SetUp() override
    {
        cfg.retract_fail = 1;
        MenuPages::SetUp();
    }
};

TEST_F(MenuRetractFails, ShowsRetractNoInRed)
{
    menu(2, 8, four);
    keys({KEY_TAB});
    EXPECT_EQ(main_menu_show(), KEY_TAB);
    EXPECT_EQ(text_at(65, 24, 10), "retract NO");
    EXPECT_EQ(attr_at(65, 24), 0x41);
}

}  // namespace
