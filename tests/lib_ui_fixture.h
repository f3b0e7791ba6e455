// A machine with DOS (drive C: over a fresh temporary directory), the
// library state the windows, dialogs, editor and chooser read, and a key
// script: keys typed one at a time, each only when the program finds the
// keyboard empty (on a key poll through INT 18h or a DOS idle call), so that
// the key-buffer flush and port 41h see what a person typing would give.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bios/keyboard.h"
#include "dos/dos.h"
#include "support/lib_state.h"
#include "support/temp_drive.h"
#include "platform/hw.h"
#include "machine/machine.h"
#include "screen/state.h"
#include "screen/text.h"

namespace uitest {

struct Key {
    uint16_t code;
    uint8_t shift = 0;       // SHIFT_* bits held while the key is typed
    bool with_next = false;  // the next key is typed at once after it (type-ahead)
    bool text = false;       // code: a two-byte character handed over as an input method does (no key)
};

// The program asked for a key after the script ran out.
struct ScriptEnd : std::runtime_error {
    ScriptEnd() : std::runtime_error("the program still waits for a key after the last key of the script") {}
};

class UiMachine : public ::testing::Test {
protected:
    pc98::Config cfg;
    std::unique_ptr<testsupport::TempDrive> drive;
    std::string dir;  // host directory of C:
    std::deque<Key> script;
    int empty_after_end = 0;
    std::function<void()> on_first_wait;  // runs once when the program first waits; keys follow
    int keys_typed = 0;
    int skip_waits = 0;                   // waits that find no key before the next is typed

    static UiMachine* self;
    static FarAddr rom18, rom28;

    void SetUp() override { start(); }

    void TearDown() override {
        setvect(0x18, rom18);
        setvect(0x28, rom28);
        self = nullptr;
        drive.reset();
    }

    void start() {
        testsupport::TempDriveOptions opt;
        opt.cfg = cfg;
        opt.dos_path = "C:\\PELMO.EXE";
        opt.env = {"COMSPEC=Z:\\COMMAND.COM", "TMP=C:\\"};
        drive = std::make_unique<testsupport::TempDrive>(opt);
        dir = drive->root();
        pc98::machine().clock.mode = pc98::CLOCK_SIM;
        pc98::clock_set_us(946684800LL * 1000000);  // 2000-01-01 00:00

        testsupport::lib_state_reset();
        lib.graphics = 0;
        lib.c_dark = 9; lib.c_light = 10; lib.c_title_slot = 11;
        lib.c_lamp_on = 12; lib.c_lamp_off = 13;
        lib.inset_h = 4; lib.inset_v = 6;
        lib.line_color = 4;
        lib.win_title = 6; lib.guide_mes = 7; lib.error_mes = 2; lib.warning_mes = 4;
        lib.ch_frame = 6; lib.ch_item = 7; lib.ch_high = 3;
        lib.time_x = 73; lib.time_y = 2; lib.date_x = 62; lib.date_y = 2; lib.clock_colour = 7;
        text_clear(1, 1, 80, 25);

        self = this;
        rom18 = getvect(0x18);
        rom28 = getvect(0x28);
        setvect(0x18, handler_address(bios_key_hook));
        setvect(0x28, handler_address(idle_hook));
    }

    void type(std::initializer_list<Key> keys) {
        for (const Key& k : keys) script.push_back(k);
    }
    void type_codes(std::initializer_list<uint16_t> codes) {
        for (uint16_t c : codes) script.push_back(Key{c, 0});
    }
    void type_text(const char* s) {
        for (; *s; s++) {
            uint16_t code;
            ASSERT_TRUE(pc98::kbd_code_for_char((uint8_t)*s, &code)) << *s;
            script.push_back(Key{code, 0});
        }
    }
    void type_keys(const std::vector<Key>& keys) {
        for (const Key& k : keys) script.push_back(k);
    }

    // The keyboard is empty and the program waits: type the next key.
    void feed() {
        if (on_first_wait) {
            auto f = on_first_wait;
            on_first_wait = nullptr;
            f();
            return;  // the key comes at the next poll
        }
        if (skip_waits > 0) {
            skip_waits--;
            return;
        }
        if (pc98::kbd_buffer_count() > 0) return;
        if (script.empty()) {
            if (++empty_after_end > 2000) throw ScriptEnd{};
            return;
        }
        for (;;) {
            Key k = script.front();
            script.pop_front();
            pc98::kbd_shift_set(k.shift);
            if (k.text) pc98::kbd_text((uint8_t)(k.code >> 8), (uint8_t)k.code);
            else pc98::kbd_press(k.code);
            keys_typed++;
            if (!k.with_next || script.empty()) break;
        }
    }

    static void chain(FarAddr rom, uint8_t n, Regs& r) {
        FarAddr mine = getvect(n);
        setvect(n, rom);
        int86(n, r);
        setvect(n, mine);
    }

    static void bios_key_hook(Regs& r) {
        if (r.ah == 0x05 && self && pc98::kbd_buffer_count() == 0) self->feed();
        chain(rom18, 0x18, r);
    }

    static void idle_hook(Regs& r) {
        if (self) self->feed();
        chain(rom28, 0x28, r);
    }

    // ---- reading the screen ----
    static uint16_t cell(int x, int y) {
        const uint8_t* t = pc98::machine().video.text;
        int o = (y - 1) * 160 + (x - 1) * 2;
        return (uint16_t)(t[o] | t[o + 1] << 8);
    }
    static uint8_t attr(int x, int y) { return pc98::machine().video.text[0x2000 + (y - 1) * 160 + (x - 1) * 2]; }
    static std::string text_at(int x, int y, int n) {
        char buf[256];
        text_read(x, y, n, buf);
        return buf;
    }
    // Graphic colour of a pixel of the page drawn.
    static int pixel(int x, int y) {
        const pc98::Video& v = pc98::machine().video;
        int off = y * 80 + x / 8, bit = 7 - x % 8, c = 0;
        for (int p = 0; p < 4; p++)
            if (v.planes[v.page_draw][p][off] >> bit & 1) c |= 1 << p;
        return c;
    }
    static std::vector<uint8_t> text_copy() {
        const uint8_t* t = pc98::machine().video.text;
        return std::vector<uint8_t>(t, t + sizeof pc98::machine().video.text);
    }
    static std::vector<uint8_t> planes_copy() {
        const pc98::Video& v = pc98::machine().video;
        const uint8_t* p = &v.planes[0][0][0];
        return std::vector<uint8_t>(p, p + sizeof v.planes);
    }
    // The largest DOS block free now, in paragraphs.
    static uint16_t dos_largest() {
        Regs r;
        r.ah = 0x48;
        r.bx = 0xFFFF;
        int86(0x21, r);
        return r.bx;
    }
    // Fills every text cell with a pattern of characters and attributes.
    static void text_pattern() {
        uint8_t* t = pc98::machine().video.text;
        for (int i = 0; i < 80 * 25; i++) {
            t[i * 2] = (uint8_t)(0x21 + i % 90);
            t[i * 2 + 1] = 0;
            t[0x2000 + i * 2] = (uint8_t)(0x01 | (i % 8) << 5 | (i % 3 == 0 ? 4 : 0));
            t[0x2000 + i * 2 + 1] = 0;
        }
    }
};

// The screen as it stood when the program first waited for a key: what a
// modal window or list showed before it closed again.
class ShownMachine : public UiMachine {
protected:
    std::vector<uint8_t> shown;
    void SetUp() override {
        UiMachine::SetUp();
        on_first_wait = [this] { shown = text_copy(); };
    }
    uint16_t at(int x, int y) const {
        int o = (y - 1) * 160 + (x - 1) * 2;
        return (uint16_t)(shown[o] | shown[o + 1] << 8);
    }
    uint8_t at_attr(int x, int y) const { return shown[0x2000 + (y - 1) * 160 + (x - 1) * 2]; }
    std::string text_shown(int x, int y, int n) const {
        std::string s;
        for (int i = 0; i < n; i++) s += (char)(at(x + i, y) & 0xFF);
        return s;
    }
};

inline UiMachine* UiMachine::self = nullptr;
inline FarAddr UiMachine::rom18 = 0;
inline FarAddr UiMachine::rom28 = 0;

}  // namespace uitest
