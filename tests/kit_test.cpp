// The utility kit: the mouse state word through a press, hold and release,
// the pointer's range, position, shape and show counter (and that it never
// touches the planes); the one-file buffered access; the program path; the
// directory search's records; the 30-line driver detection; the console clear.
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <map>

#include "lib_ui_fixture.h"
#include "platform/kit.h"

using namespace uitest;

namespace {

// The kit's calls take no handle: the open file and the running mouse belong to the kit as a whole
// and would outlast a test. TearDown therefore ends both while the machine is still up, and runs
// even where a test has already closed or ended them, or never started them.
class KitOps : public UiMachine {
protected:
    void TearDown() override {
        kit_file_close();
        kit_mouse_end();
        UiMachine::TearDown();
    }
    // A reference to the live state, so each use after a kit call reads the new values.
    pc98::Pointer& ptr() { return pc98::machine().input.pointer; }
    // Byte i is 'a' + i % 26, which lets a test tell from a character how far into the file it
    // stands. A failed ASSERT leaves only this helper; the test itself goes on.
    void write_host(const char* name, size_t n) {
        std::string p = dir + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (size_t i = 0; i < n; i++) std::fputc('a' + (int)(i % 26), f);
        std::fclose(f);
    }
    std::string read_host(const char* name) {
        std::string p = dir + "/" + name, s;
        FILE* f = std::fopen(p.c_str(), "rb");
        // A missing file gives a text that differs from what the tests expect, and so shows up in
        // the failure message.
        if (!f) return "<none>";
        int c;
        while ((c = std::fgetc(f)) != EOF) s += (char)c;
        std::fclose(f);
        return s;
    }
};

// The state word as the table has it: 01h left down, 02h right down, 04h moved, 08h nothing
// changed, 10h left just pressed, 20h left just released, 40h right just pressed, 80h right just
// released. A press also sets the down bit, so left pressed while right is held is 10h + 01h + 02h
// = 13h. Each state is relative to the poll before it, so the order of the rows matters.
TEST_F(KitOps, MouseStateWordThroughPressHoldAndRelease) {
    // The mouse is put in place before the kit starts, as the first row expects a poll without
    // movement.
    pc98::mouse_set(100, 100, 0);
    kit_mouse_start(15, 0);
    const struct { int x, y; uint8_t buttons; uint16_t state; const char* what; } steps[] = {
        {100, 100, 0, 0x08, "nothing"},
        {100, 100, 1, 0x11, "left pressed"},
        {100, 100, 1, 0x09, "left held, no change"},
        {130, 110, 1, 0x05, "moved while held"},
        {130, 110, 1, 0x09, "held again"},
        {130, 110, 0, 0x20, "left released"},
        {130, 110, 0, 0x08, "nothing"},
        {130, 110, 2, 0x42, "right pressed"},
        {130, 110, 2, 0x0A, "right held, no change"},
        {130, 110, 3, 0x13, "left pressed while right held"},
        {130, 110, 0, 0xA0, "both released"},
        {140, 110, 0, 0x04, "moved"},
    };
    for (auto& s : steps) {
        pc98::mouse_set(s.x, s.y, s.buttons);
        EXPECT_EQ(kit_mouse_poll(), s.state) << s.what;
        EXPECT_EQ(kit_mouse_x(), s.x) << s.what;
        EXPECT_EQ(kit_mouse_y(), s.y) << s.what;
    }
}

TEST_F(KitOps, PointerStaysInItsRangeAndKeepsAMove) {
    kit_mouse_start(15, 0);
    kit_mouse_range(100, 50, 300, 250);
    pc98::mouse_set(600, 10, 0);
    kit_mouse_poll();
    EXPECT_EQ(kit_mouse_x(), 300);
    EXPECT_EQ(kit_mouse_y(), 50);
    // The mouse itself still stands at (600, 10). The poll after the move reports 04h once, and
    // the next one gives 08h and leaves the pointer at (150, 200), because only a change of the
    // mouse's own position carries the pointer along.
    kit_mouse_move(150, 200);
    EXPECT_EQ(kit_mouse_poll(), 0x04);  // the move counts as movement
    EXPECT_EQ(kit_mouse_x(), 150);
    EXPECT_EQ(kit_mouse_poll(), 0x08);  // the mouse has not moved: the pointer stays
    EXPECT_EQ(kit_mouse_y(), 200);
    // The range applies to a move at once, without a poll: 0 becomes the left limit 100 and 399
    // the lower limit 250.
    kit_mouse_move(0, 399);
    EXPECT_EQ(kit_mouse_x(), 100);
    EXPECT_EQ(kit_mouse_y(), 250);
}

// The counter starts at -1 and the pointer is visible at 0. Each hide takes one off and each show
// adds one, so two hides from 0 give -2 and need two shows to undo.
TEST_F(KitOps, ShowCounterShapeAndEnd) {
    FarAddr before = getvect(0x15);
    kit_mouse_start(15, 1);
    EXPECT_NE(getvect(0x15), before);  // the mouse interrupt is hooked
    EXPECT_EQ(ptr().show, -1);
    EXPECT_EQ(ptr().pattern[0], 0x8000);  // the default arrow
    kit_mouse_show();
    EXPECT_EQ(ptr().show, 0);
    kit_mouse_hide();
    kit_mouse_hide();
    EXPECT_EQ(ptr().show, -2);
    kit_mouse_show();
    kit_mouse_show();
    uint16_t pat[32];
    // Word 31 becomes 1111h * 15 = FFFFh, so checking the last word shows that the copy reached
    // the end of all 32.
    for (int i = 0; i < 32; i++) pat[i] = (uint16_t)(0x1111 * (i % 16));
    kit_mouse_shape(7, 8, 4, 6, pat);
    EXPECT_EQ(ptr().show, 0);  // hidden and shown around the change
    EXPECT_EQ(ptr().hot_x, 7);
    EXPECT_EQ(ptr().hot_y, 8);
    EXPECT_EQ(ptr().colour1, 4);
    EXPECT_EQ(ptr().colour2, 6);
    EXPECT_EQ(ptr().pattern[31], 0xFFFF);
    kit_mouse_end();
    EXPECT_EQ(ptr().show, -1);
    EXPECT_EQ(getvect(0x15), before);
}

TEST_F(KitOps, PointerNeverTouchesThePlanes) {
    // Taken before the start and compared after the end, so that starting, showing, polling,
    // moving, hiding and ending are all covered.
    auto before = planes_copy();
    kit_mouse_start(15, 0);
    kit_mouse_show();
    for (int i = 0; i < 10; i++) {
        pc98::mouse_set(i * 60, i * 35, (uint8_t)(i & 1));
        kit_mouse_poll();
    }
    kit_mouse_move(320, 200);
    kit_mouse_hide();
    kit_mouse_end();
    EXPECT_EQ(planes_copy(), before);
}

TEST_F(KitOps, BufferedWriteThenRead) {
    ASSERT_EQ(kit_file_create("C:\\OUT.DAT"), 1);
    std::string text = "twenty-five bytes of text";
    for (char ch : text) kit_file_putc((uint8_t)ch);
    // The writes are buffered, so the host file is complete only after the close.
    kit_file_close();
    EXPECT_EQ(read_host("OUT.DAT"), text);

    // The name in lower case must find the file created as OUT.DAT.
    ASSERT_EQ(kit_file_ropen("C:\\out.dat"), 1);
    std::string got;
    for (int ch; (ch = kit_file_getc()) >= 0;) got += (char)ch;
    EXPECT_EQ(got, text);
    // The end of the file is a lasting state: another read gives -1 again, and so does a read
    // after a failed open.
    EXPECT_EQ(kit_file_getc(), -1);
    kit_file_close();
    EXPECT_EQ(kit_file_ropen("C:\\MISSING.DAT"), 0);
    EXPECT_EQ(kit_file_getc(), -1);
}

// With a buffer of 10 bytes the 23-byte file takes three fills of 10, 10 and 3. The first getc
// hands out one byte but fills the whole buffer, so its last byte is already 'a' + 9 = 'j'.
TEST_F(KitOps, BufferGivenByTheCaller) {
    uint16_t off = near_alloc(10);
    ASSERT_NE(off, 0);
    kit_file_buffer(data_seg(), off, 10);
    write_host("IN.TXT", 23);
    ASSERT_EQ(kit_file_ropen("C:\\IN.TXT"), 1);
    EXPECT_EQ(kit_file_getc(), 'a');
    EXPECT_EQ(peekb(data_seg(), (uint16_t)(off + 9)), 'j');  // ten bytes read ahead into it
    // Starts at 1 for the byte already read above.
    int n = 1;
    while (kit_file_getc() >= 0) n++;
    EXPECT_EQ(n, 23);
    kit_file_close();
    // The kit must let go of the buffer before near_free, or it would go on using memory that is
    // no longer the test's. The file is closed first, since an open file reads through that
    // buffer.
    kit_file_buffer(0, 0, 0);
    near_free(off);
}

TEST_F(KitOps, ProgramPathFromTheEnvironment) {
    char buf[80];
    kit_program_path(buf, sizeof buf);
    EXPECT_STREQ(buf, "C:\\PELMO.EXE");
    // Room for five characters and the closing NUL, so the 12-character path ends after "C:\PE".
    char small[6];
    kit_program_path(small, sizeof small);
    EXPECT_STREQ(small, "C:\\PE");  // cut to the buffer
}

TEST_F(KitOps, SearchRecords) {
    write_host("A.TXT", 5);
    write_host("BB.DAT", 300);
    write_host("LONGNAME.TXT", 70000);
    struct tm t = {};
    t.tm_year = 1996 - 1900; t.tm_mon = 4; t.tm_mday = 1; t.tm_hour = 9; t.tm_min = 5; t.tm_sec = 8;
    // Leaves it to mktime to find out whether summer time applies, so that 09:05:08 is local time
    // as it stands.
    t.tm_isdst = -1;
    struct utimbuf ut;
    ut.actime = ut.modtime = mktime(&t);
    ASSERT_EQ(utime((dir + "/BB.DAT").c_str(), &ut), 0);

    KitFindRecord recs[8];
    // The fill makes an untouched record recognisable: after three matches recs[3] must still read
    // 5555h.
    memset(recs, 0x55, sizeof recs);
    int n = kit_file_find("C:\\*.*", 0, recs, 8);
    ASSERT_EQ(n, 3);
    // Looked up by name, so the test does not depend on the order in which the search returns the
    // files.
    std::map<std::string, KitFindRecord> byname;
    for (int i = 0; i < n; i++) byname[recs[i].name] = recs[i];
    ASSERT_TRUE(byname.count("A.TXT"));
    ASSERT_TRUE(byname.count("BB.DAT"));
    ASSERT_TRUE(byname.count("LONGNAME.TXT"));
    EXPECT_EQ(byname["A.TXT"].size, 5u);
    // 70000 is 11170h; a size cut to 16 bits would read 4464.
    EXPECT_EQ(byname["LONGNAME.TXT"].size, 70000u);  // 32 bits
    const KitFindRecord& b = byname["BB.DAT"];
    EXPECT_EQ(b.size, 300u);
    // The year counts from 1980, so 1996 is 16. It stands above bit 9, the month above bit 5 and
    // the day below.
    EXPECT_EQ(b.date, (16 << 9) | (5 << 5) | 1);     // 1996-05-01
    EXPECT_EQ(b.time, (9 << 11) | (5 << 5) | 4);     // 09:05:08, seconds / 2
    EXPECT_EQ(b.attr & 0x10, 0);
    EXPECT_EQ(recs[3].time, 0x5555);                 // nothing written past the count

    EXPECT_EQ(kit_file_find("C:\\*.TXT", 0, recs, 8), 2);
    // The limit caps both the records and the count returned: three files match, but room for one
    // gives 1, and room for none gives 0.
    EXPECT_EQ(kit_file_find("C:\\*.*", 0, recs, 1), 1);
    EXPECT_EQ(kit_file_find("C:\\*.XYZ", 0, recs, 8), 0);
    EXPECT_EQ(kit_file_find("C:\\*.*", 0, recs, 0), 0);
}

TEST_F(KitOps, SearchKeepsTheCallersTransferArea) {
    Regs r;
    // Function 2Fh of INT 21h returns the address of the current disk transfer area in ES:BX.
    r.ah = 0x2F;
    int86(0x21, r);
    uint16_t seg = r.es, off = r.bx;
    write_host("A.TXT", 5);
    KitFindRecord rec;
    EXPECT_EQ(kit_file_find("C:\\*.*", 0, &rec, 1), 1);
    // Cleared so that the ES:BX left from the first call cannot pass for the answer of the second.
    r = Regs();
    r.ah = 0x2F;
    int86(0x21, r);
    EXPECT_EQ(r.es, seg);
    EXPECT_EQ(r.bx, off);
}

TEST_F(KitOps, NoThirtyLineDriver) { EXPECT_EQ(kit_30line_detect(), 0); }

class KitOpsFirstKind : public KitOps {
protected:
    void SetUp() override {
        // Set before the base set-up runs, so that the machine comes up with the driver already
        // configured.
        cfg.lines30 = 1;
        KitOps::SetUp();
    }
};
TEST_F(KitOpsFirstKind, Detected) { EXPECT_EQ(kit_30line_detect(), 0x80); }

class KitOpsSecondKind : public KitOps {
protected:
    void SetUp() override {
        cfg.lines30 = 2;
        KitOps::SetUp();
    }
};
// Bit 1 (02h) stays set through all the steps, while bit 2 (04h) follows the extended mode and not
// the number of rows. That is why 25 and 30 rows both give 06h here.
TEST_F(KitOpsSecondKind, DetectedAndItsExtendedMode) {
    EXPECT_EQ(kit_30line_detect(), 0x06);  // the driver starts with 30 rows
    // on 25 rows the driver is still there and in its extended mode
    kit_30line_set_rows(25);
    // The rows are checked only after both calls, the row count first and then the mode.
    kit_30line_set_mode(0xB100);
    EXPECT_EQ(pc98::machine().video.rows, 25);
    EXPECT_EQ(kit_30line_detect(), 0x06);
    kit_30line_set_rows(30);
    kit_30line_set_mode(0xB190);
    EXPECT_EQ(kit_30line_detect(), 0x06);
    EXPECT_EQ(pc98::machine().video.rows, 30);
    // only leaving the extended mode (1802h) clears bit 2
    Regs r;
    // Leaving the extended mode also takes the screen from 30 rows back to 25.
    r.ax = 0x1802;
    int86(0x18, r);
    EXPECT_EQ(kit_30line_detect(), 0x02);
    EXPECT_EQ(pc98::machine().video.rows, 25);
}

TEST_F(KitOps, ConsoleClear) {
    // One text at the first cell and one far down to the right, so a clear that covers only part
    // of the screen is noticed.
    text_put(1, 1, 7, 0, "some text");
    text_put(70, 20, 7, 0, "more");
    kit_console_clear();
    EXPECT_EQ(text_at(1, 1, 9), "         ");
    EXPECT_EQ(text_at(70, 20, 4), "    ");
}

}  // namespace
