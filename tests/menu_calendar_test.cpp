// Calendar rules, the monthly extract, the month calendar's colours and the
// memo table rows.
#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "core/state.h"
#include "calendar/calendar.h"
#include "menu_fixture.h"
#include "screen/datetime.h"
#include "dos/fault.h"

using menutest::MenuMachine;

TEST(CalendarRules, LeapYears) {
    struct { int year, leap; } cases[] = {{1996, 1}, {2000, 1}, {2100, 0}, {1900, 0}, {2026, 0}, {2028, 1}};
    for (auto& c : cases) EXPECT_EQ(leap_year(c.year), c.leap) << c.year;
}

TEST(CalendarRules, ClockYear) {
    EXPECT_EQ(clock_year_of(1996), 96);
    EXPECT_EQ(clock_year_of(2003), 3);
}

TEST(CalendarRules, WeekGridRows) {
    // 1st on a Saturday: one day in the first row, day 2 in row 1, 30 and 31 in row 5.
    EXPECT_EQ(week_row_of(1, 6), 0);
    EXPECT_EQ(week_row_of(2, 6), 1);
    EXPECT_EQ(week_row_of(30, 6), 5);
    EXPECT_EQ(week_row_of(31, 6), 5);
    // 1st on a Sunday: days 1-7 in row 0, day 8 in row 1.
    EXPECT_EQ(week_row_of(7, 0), 0);
    EXPECT_EQ(week_row_of(8, 0), 1);
}

class Calendar : public MenuMachine {
protected:
    void SetUp() override {
        MenuMachine::SetUp();
        strcpy(cfg_menu().cale_dat, "CALE.DAT");
    }
    static ProgramConfig& cfg_menu() { return ::cfg; }
    int today_year() { int y, m, d, w; date_get(&y, &m, &d, &w); return y * 10000 + m * 100 + d; }
    int colour_at(int x, int y) { return attr_at(x, y) >> 5; }
};

TEST_F(Calendar, WeekdayOfAsksTheClockAndPutsTheDateBack) {
    sim_time(2026, 12, 20, 10, 0, 0);
    EXPECT_EQ(weekday_of(96, 5, 1), 3);  // 1 May 1996, a Wednesday
    EXPECT_EQ(weekday_of(0, 1, 1), 6);   // 1 January 2000, a Saturday
    EXPECT_EQ(today_year(), 20261220);
}

TEST_F(Calendar, ExtractTakesTheMonthsLinesInFileOrder) {
    sim_time(2026, 11, 10, 9, 0, 0);
    write_file("CALE.DAT",
               "2026/11/03$culture\r\n"
               "2026/12/24%eve\r\n"
               "****/11/15!yearly\r\n"
               "****/**/31&monthly\r\n"
               "2025/11/01&other year\r\n"
               "plain line\r\n");
    memo_extract_build();
    std::string got;
    FILE* f = std::fopen((dir + "/TMP.DAT").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[256];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    got.assign(buf, n);
    EXPECT_EQ(got, "03$culture\r\n15!yearly\r\n31&monthly\r\n");
    EXPECT_EQ(cur_year, 2026);
    EXPECT_EQ(cur_month, 11);
    EXPECT_EQ(cur_day, 10);
}

// August 2026 begins on a Saturday: six week rows, days 30 and 31 under Sunday
// and Monday in the sixth row (text row 13 with the calendar at column 6, row 5).
TEST_F(Calendar, MonthStartingOnSaturday) {
    sim_time(2026, 8, 11, 12, 0, 0);
    write_file("CALE.DAT", "2026/08/11$mountain\r\n2026/08/12!starred\r\n****/**/31&end\r\n");
    memo_extract_build();
    calendar_draw(6, 5);
    // day 1 under Saturday (digits at col + 4*6 + 1 = 31 and 32), row 8
    EXPECT_EQ(text_at(31, 8, 2), " 1");
    EXPECT_EQ(colour_at(32, 8), 5);           // Saturday cyan
    EXPECT_EQ(text_at(6, 13, 3), " 30");      // Sunday of the sixth row
    EXPECT_EQ(colour_at(7, 13), 2);           // Sunday red
    EXPECT_EQ(text_at(10, 13, 3), " 31");
    EXPECT_EQ(colour_at(12, 13), 7);          // "&" keeps the weekday colour
    // today (the 11th, a Tuesday: w = 2, row 2 → text row 10): magenta "$", blinking reverse
    EXPECT_EQ(attr_at(15, 10), (3 << 5) | 1 | 6);
    EXPECT_EQ(attr_at(16, 10), (3 << 5) | 1 | 6);
    // the 12th has a green star after it
    EXPECT_EQ(text_at(21, 10, 1), "*");
    EXPECT_EQ(colour_at(21, 10), 4);
    // the name field shows today's name in its colour
    EXPECT_NE(text_at(15, 13, 20).find("mountain"), std::string::npos);
}

TEST_F(Calendar, DayThirtyOneSkippedInShortMonths) {
    sim_time(2026, 9, 1, 12, 0, 0);  // September: 30 days
    write_file("CALE.DAT", "****/**/31$never\r\n");
    memo_extract_build();
    calendar_draw(6, 5);
    // nothing is drawn past the 30th and no colour is given to a 31st
    for (int y = 8; y <= 13; y++) EXPECT_EQ(text_at(5, y, 30).find("31"), std::string::npos) << y;
}

TEST_F(Calendar, SameDayNamedTwiceLastMarkWins) {
    // 2026-05-06 is a Wednesday: "(" then "&" leaves the weekday colour.
    sim_time(2026, 5, 1, 12, 0, 0);
    write_file("CALE.DAT", "2026/05/06(\r\n2026/05/06&meeting\r\n");
    memo_extract_build();
    calendar_draw(6, 5);
    // May 2026 begins on a Friday (w1 = 5): the 6th is in row 1, Wednesday (w = 3)
    EXPECT_EQ(colour_at(19, 9), 7);
    // The memo table shows the first line as the substitute holiday in red,
    // the second in cyan.
    memo_page_draw();
    EXPECT_EQ(text_at(41, 5, 11), " 6 \x90U\x91\xd6\x8bx\x93\xfa");  // 振替休日
    EXPECT_EQ(colour_at(44, 5), 2);
    EXPECT_EQ(text_at(41, 6, 10), " 6 meeting");
    EXPECT_EQ(colour_at(44, 6), 5);
    EXPECT_EQ(text_at(41, 7, 2), "  ");  // past the end: blank
}

// A failing disk while the month's extract is written (a full disk, a
// refusal, an I/O error, a failing rename): afterwards TMP.DAT is this
// month's whole extract, or there is none (the calendar then shows no
// marks); never a part of it, nor an older month's extract that a
// calendar opened earlier left. The next build, on a sound disk, works.
TEST_F(Calendar, FailingDiskLeavesTheExtractWholeOrAbsent) {
    using pc98::DosOp;
    std::string cale = "2026/10/02$october\r\n";
    for (int d = 1; d <= 28; d++)
        cale += "2026/11/" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "&memo number " +
                std::to_string(d) + " of the month\r\n";
    write_file("CALE.DAT", cale);
    std::string whole;
    for (int d = 1; d <= 28; d++)
        whole += std::string(d < 10 ? "0" : "") + std::to_string(d) + "&memo number " + std::to_string(d) +
                 " of the month\r\n";
    auto extract = [&]() -> std::string {
        FILE* f = std::fopen((dir + "/TMP.DAT").c_str(), "rb");
        if (!f) return "<none>";
        std::string s;
        int c;
        while ((c = std::fgetc(f)) != EOF) s += (char)c;
        std::fclose(f);
        return s;
    };
    struct { DosOp op; const char* name; int err; const char* why; } cases[] = {
        {DosOp::Write, "TMP.$$$", ENOSPC, "full disk while the lines go out"},
        {DosOp::Write, "TMP.$$$", EIO, "I/O error on write"},
        {DosOp::Create, "TMP.$$$", EACCES, "the temporary file cannot be made"},
        {DosOp::Create, "TMP.$$$", ENOSPC, "no room for a new file"},
        {DosOp::Rename, "TMP.$$$", EACCES, "the commit's last rename fails"},
        {DosOp::Rename, "TMP.$$$", EIO, "the commit's last rename fails with an I/O error"},
        {DosOp::Rename, "TMP.DAT", EIO, "the rename to the backup fails"},
        {DosOp::Delete, "TMP.BAK", EACCES, "the old backup cannot be deleted"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        pc98::dos_fault_clear();
        sim_time(2026, 10, 10, 9, 0, 0);  // a calendar opened in October ...
        memo_extract_build();
        ASSERT_EQ(extract(), "02$october\r\n");
        memo_extract_build();             // ... twice, so that a backup is there
        sim_time(2026, 11, 10, 9, 0, 0);  // ... then in November, on a failing disk
        pc98::dos_fault_set(c.op, c.name, c.err);
        memo_extract_build();
        pc98::dos_fault_clear();
        std::string now = extract();
        EXPECT_TRUE(now == whole || now == "<none>") << now;
        struct stat st;
        EXPECT_NE(stat((dir + "/TMP.$$$").c_str(), &st), 0) << "the temporary file is left";
        memo_extract_build();
        EXPECT_EQ(extract(), whole) << "the next build";
    }
}
