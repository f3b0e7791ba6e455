// The menu definition and function-key files compiled into the nine work
// files and the entry image.
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "core/state.h"
#include "menudata/menudata.h"
#include "platform/hw.h"

namespace {

using menutest::MenuMachine;
using Lines = std::vector<std::string>;

class Workfiles : public MenuMachine {
protected:
    // A work file as DOS stored it (upper-case name), split at CR LF.
    std::string raw(const std::string& name)
    {
        std::string up;
        for (char c : name) up += (char)toupper((unsigned char)c);
        FILE* f = std::fopen((dir + "/" + up).c_str(), "rb");
        if (!f) f = std::fopen((dir + "/" + name).c_str(), "rb");
        if (!f) return "<missing>";
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        return s;
    }
    Lines lines(const std::string& name)
    {
        std::string s = raw(name);
        Lines out;
        size_t at = 0;
        while (at < s.size()) {
            size_t e = s.find("\r\n", at);
            EXPECT_NE(e, std::string::npos) << name << ": a line without CR LF";
            if (e == std::string::npos) break;
            out.push_back(s.substr(at, e - at));
            at = e + 2;
        }
        return out;
    }
    void build_all()
    {
        build_title_files();
        build_entry_files();
        build_outline_files();
        build_fkey_lines();
        build_fkey_labels();
    }
    void SetUp() override
    {
        MenuMachine::SetUp();
        memset(&::cfg, 0, sizeof ::cfg);
        strcpy(::cfg.menu_dat, "MENU.DAT");
        strcpy(::cfg.func_dat, "FUNC.DAT");
    }
};

// Line by line (line numbers on the right):
const char* const MENU[] = {
    "; the menu",                // 1
    "",                          // 2
    "TITLE CN \x82`\x82""a",       // 3  item 1 (ＡＢ)
    "SUBMENU YL \x82\x62",       // 4  entry 1 (ｂ)
    "CD \\GAMES",                // 5
    "GAME.EXE /X",               // 6
    "",                          // 7
    "  SUBMENU RD second",       // 8  entry 2, indented
    "EDIT.EXE",                  // 9
    "TITLE BL empty",            // 10 item 2, no entries
    "TITLE GR third",            // 11 item 3
    "SUBMENU WT e3",             // 12 entry 3
    "DIR",                       // 13
    "TITLE XX END",              // 14 end marker
    "SUBMENU MG end",            // 15 bounds entry 3's commands ... and itself has none
};

std::string joined(const char* const* l, size_t n, bool last_newline = true)
{
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += l[i];
        if (i + 1 < n || last_newline) s += "\r\n";
    }
    return s;
}

TEST_F(Workfiles, MenuDefinitionGivesTheNineFilesLineByLine)
{
    write_file("MENU.DAT", joined(MENU, std::size(MENU), false));  // last line without CR LF
    write_file("FUNC.DAT",
               "FUNC1  Copy\r\n"
               "COPY A B\r\n"
               "FUNC2  \r\n"            // 7 bytes: an empty label, the key still counts
               "\r\n"
               "FUNC3  LONGLABEL12345\r\n"
               "ECHO 3\r\n"
               "FUNC\r\n");             // end marker
    build_all();

    EXPECT_EQ(item_count, 3);
    EXPECT_EQ(lines("name1.dat"), (Lines{"CN \x82`\x82""a", "BL empty", "GR third", "XX END"}));
    EXPECT_EQ(lines("name7.dat"), (Lines{"3", "10", "11", "14"}));
    EXPECT_EQ(lines("name2.dat"), (Lines{"4", "8", "12", "15"}));
    EXPECT_EQ(lines("name8.dat"),
              (Lines{"SUBMENU YL \x82\x62", "  SUBMENU RD second", "SUBMENU WT e3", "SUBMENU MG end"}));
    // Offsets of each SUBMENU line's first byte in name8.dat (CR LF counted).
    int o2 = (int)strlen(MENU[3]) + 2;
    int o3 = o2 + (int)strlen(MENU[7]) + 2;
    int o4 = o3 + (int)strlen(MENU[11]) + 2;
    EXPECT_EQ(lines("pointer.dat"),
              (Lines{"0", std::to_string(o2), std::to_string(o3), std::to_string(o4)}));
    EXPECT_EQ(lines("name3.dat"), (Lines{MENU[2], MENU[3], MENU[7], MENU[9], MENU[10], MENU[11],
                                         MENU[13], MENU[14]}));
    // Item i's entries lie between lines L(i) and L(i + 1) of name3.dat: item 2 has none.
    EXPECT_EQ(lines("name4.dat"), (Lines{"1", "4", "5", "7"}));
    EXPECT_EQ(lines("name5.dat"), (Lines{"1", "3", "5", "7"}));
    EXPECT_EQ(lines("name6.dat"), (Lines{"Copy", "", "LONGLABEL1", ""}));

    // The entry image is name8.dat in a DOS block, ended by a NUL.
    ASSERT_NE(entry_image, 0);
    std::string image = raw("name8.dat");
    for (size_t i = 0; i < image.size(); i++)
        ASSERT_EQ(peekb(entry_image, (uint16_t)i), (uint8_t)image[i]) << i;
    EXPECT_EQ(peekb(entry_image, (uint16_t)image.size()), 0);
}

TEST_F(Workfiles, MissingDefinitionFilesGiveNineEmptyFiles)
{
    build_all();
    for (const char* f : {"name1.dat", "name2.dat", "name3.dat", "name4.dat", "name5.dat",
                          "name6.dat", "name7.dat", "name8.dat", "pointer.dat"})
        EXPECT_EQ(raw(f), "") << f;
    EXPECT_EQ(item_count, -1);
    ASSERT_NE(entry_image, 0);
    EXPECT_EQ(peekb(entry_image, 0), 0);
}

TEST_F(Workfiles, OverlongLinesAreCutAndStillCountAsOneLine)
{
    std::string longc(300, 'x');            // a comment of 300 bytes
    std::string sub = "SUBMENU CN " + std::string(200, 'e');
    // A line whose 127th byte is a lead byte loses the whole character.
    std::string kanji = "SUBMENU CN " + std::string(115, 'k') + "\x82\xa0\x82\xa0";
    write_file("MENU.DAT", longc + "\r\nTITLE CN one\r\n" + sub + "\r\nCMD\r\n" + kanji +
                               "\r\nTITLE CN end\r\nSUBMENU CN x\r\n");
    build_all();
    EXPECT_EQ(lines("name7.dat"), (Lines{"2", "6"}));
    EXPECT_EQ(lines("name2.dat"), (Lines{"3", "5", "7"}));
    Lines e = lines("name8.dat");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0], sub.substr(0, 127));
    EXPECT_EQ(e[1], kanji.substr(0, 126));
}

TEST_F(Workfiles, EntryImageOver64KBIsCutAfterItsLastWholeLine)
{
    // 700 entries of 100 bytes (102 with CR LF): 71400 bytes in name8.dat.
    std::string menu = "TITLE CN one\r\n";
    for (int i = 0; i < 700; i++) {
        char head[32];
        snprintf(head, sizeof head, "SUBMENU CN %03d", i);
        menu += std::string(head) + std::string(100 - strlen(head), '.') + "\r\nCMD\r\n";
    }
    menu += "TITLE CN end\r\n";
    write_file("MENU.DAT", menu);
    build_all();

    Lines p = lines("pointer.dat");
    ASSERT_EQ(p.size(), 700u);
    int whole = 65535 / 102;  // entries that fit whole
    for (int i = 0; i < whole; i++) ASSERT_EQ(p[i], std::to_string(102 * i)) << i;
    // The rest point at the NUL that ends the image: an empty text.
    for (int i = whole; i < 700; i++) ASSERT_EQ(p[i], std::to_string(102 * whole)) << i;
    ASSERT_NE(entry_image, 0);
    EXPECT_EQ(peekb(entry_image, (uint16_t)(102 * whole)), 0);
    EXPECT_EQ(peekb(entry_image, (uint16_t)(102 * whole - 1)), '\n');
    // The command lines still know every entry.
    EXPECT_EQ(lines("name2.dat").size(), 700u);
}

TEST_F(Workfiles, ColourNamesSetTheTitleFaceColour)
{
    const struct { const char* name; int colour; } table[] = {
        {"BL", 3}, {"RD", 4}, {"MG", 12}, {"GR", 13}, {"CN", 11}, {"YL", 6}, {"WT", 15},
    };
    for (const auto& c : table) {
        lib.title_face = 0;
        colour_by_name(c.name);
        EXPECT_EQ(lib.title_face, c.colour) << c.name;
    }
    // A field that names no colour leaves the colour of the text drawn before.
    for (const char* other : {"XX", "bl", "B", ""}) {
        lib.title_face = 6;
        colour_by_name(other);
        EXPECT_EQ(lib.title_face, 6) << other;
    }
    // Only the two letters of the field count.
    colour_by_name("RD rest of the line");
    EXPECT_EQ(lib.title_face, 4);
}

}  // namespace
