// A run of bytes written to a graphics plane in one go (far_write, pokew,
// a block move) leaves the planes and the remembered glyphs exactly as the
// same bytes written one by one: for every charger mode, in 8- and
// 16-colour mode, and whatever the glyph tracking is doing at the time.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/hw.h"

using namespace pc98;

namespace {

constexpr uint16_t PLANE_SEGS[4] = {0xA800, 0xB000, 0xB800, 0xE000};

// What a run may change: the draw page's planes and the glyph tracking
// (the buffers are kept from one take to the next).
struct Snapshot {
    std::vector<uint8_t> planes, cover, glyphs, ghosts;
    uint16_t count[2] = {};
    uint8_t pending = 0;
    template <class T>
    static void copy(std::vector<uint8_t>& to, const T& from) {
        to.assign((const uint8_t*)&from, (const uint8_t*)&from + sizeof from);
    }
    void take(const Video& v) {
        copy(planes, v.planes);
        copy(cover, v.glyph_cover);
        copy(glyphs, v.glyphs);
        copy(ghosts, v.glyph_ghosts);
        count[0] = v.glyph_count[0];
        count[1] = v.glyph_count[1];
        pending = v.glyph_pending;
    }
};

// The first plane difference, for the failure message.
std::string first_difference(const Snapshot& a, const Snapshot& b) {
    if (a.planes != b.planes)
        for (size_t i = 0; i < a.planes.size(); i++)
            if (a.planes[i] != b.planes[i])
                return "plane byte " + std::to_string(i) + ": " + std::to_string(a.planes[i]) + " vs " +
                       std::to_string(b.planes[i]);
    if (a.cover != b.cover) return "cover counts";
    if (a.glyphs != b.glyphs) return "glyph cells";
    if (a.ghosts != b.ghosts) return "covered glyphs";
    if (a.count[0] != b.count[0] || a.count[1] != b.count[1]) return "glyph counts";
    if (a.pending != b.pending) return "pending glyph";
    return "";
}

enum GlyphState {
    NO_GLYPH,      // nothing remembered, nothing armed
    ARMED,         // a glyph read from the CG, its first byte not yet written
    ROWS,          // a glyph's first byte written: its rows are coming
    UNDER,         // a remembered glyph under the run
    UNDER_ARMED,   // a remembered glyph under the run, and another armed
};

class PlaneRuns : public ::testing::Test {
protected:
    void SetUp() override { machine_create_local(Config{}); }

    static void charger(uint8_t mode, int colour) {
        outp(0x7C, mode);
        for (int p = 0; p < 4; p++) outp(0x7E, (colour >> p) & 1 ? 0xFF : 0x00);
    }
    // A glyph read out of the font, as a program reads one to draw it.
    static void cg_read(uint8_t j1, uint8_t j2) {
        outp(0x68, 0x0B);
        outp(0xA1, j2);
        outp(0xA3, (uint8_t)(j1 - 0x20));
        outp(0x68, 0x0A);
    }
    // A glyph drawn whole: 16 rows of 3 bytes from byte column xb of row y.
    static void glyph_draw(uint8_t j1, uint8_t j2, int xb, int y, int colour) {
        cg_read(j1, j2);
        charger(0xC0, colour);
        for (int r = 0; r < 16; r++)
            for (int b = 0; b < 3; b++) pokeb(0xA800, (uint16_t)((y + r) * 80 + xb + b), (uint8_t)(0x81 >> b));
        outp(0x7C, 0x00);
    }

    // The planes filled with a pattern, the glyph tracking put in `state`,
    // then the charger set for the run.
    static void prepare(bool mode16, GlyphState state, uint8_t mode, int colour) {
        outp(0x6A, mode16 ? 0x01 : 0x00);
        Video& v = machine().video;
        static std::vector<uint8_t> pattern;
        if (pattern.empty())
            for (uint32_t i = 0; i < sizeof v.planes; i++) pattern.push_back((uint8_t)(i * 7 + (i >> 15) * 61 + (i >> 5)));
        memcpy(v.planes, pattern.data(), sizeof v.planes);
        memset(v.glyphs, 0, sizeof v.glyphs);
        memset(v.glyph_cover, 0, sizeof v.glyph_cover);
        memset(v.glyph_ghosts, 0, sizeof v.glyph_ghosts);
        v.glyph_count[0] = v.glyph_count[1] = 0;
        v.glyph_pending = 0;
        if (state == UNDER || state == UNDER_ARMED) {
            glyph_draw(0x30, 0x21, 9, 96, 6);   // cell row 6, column 9
            glyph_draw(0x30, 0x22, 11, 96, 3);  // its neighbour, sharing byte column 11
        }
        if (state == ARMED || state == ROWS || state == UNDER_ARMED) cg_read(0x34, 0x41);
        charger(mode, colour);
        if (state == ROWS) pokeb(0xA800, (uint16_t)(200 * 80 + 40), 0x18);
    }
};

struct RunCase {
    uint8_t mode;
    int colour;
};

TEST_F(PlaneRuns, ARunWritesWhatItsBytesOneByOneWrite) {
    const RunCase modes[] = {
        {0x00, 0},   // charger off: the plane of the address only
        {0x80, 9},   // tile write
        {0x8A, 13},  // tile write, red and intensity left out
        {0xC0, 5},   // read-modify-write
        {0xC0, 15},
        {0xC9, 6},   // read-modify-write, blue and intensity left out
        {0x40, 3},   // the read-modify-write bit without the charger: off
    };
    const GlyphState states[] = {NO_GLYPH, ARMED, ROWS, UNDER, UNDER_ARMED};
    const size_t lengths[] = {1, 2, 3, 16, 37};
    // Runs over the glyphs' boxes (rows 96-111, byte columns 9-13), in the
    // blue plane and in the intensity plane.
    const uint32_t starts[] = {96 * 80 + 8, 100 * 80 + 10, 111 * 80 + 13};
    // Mixed data with zero bytes among the others, and zeros alone (which
    // change no pixel in read-modify-write mode, but do in the others).
    uint8_t mixed[80], zeros[80] = {};
    for (int i = 0; i < 80; i++) mixed[i] = (uint8_t)(i % 5 == 2 ? 0 : 0x5A ^ (i * 29));
    Snapshot bytes, run, word;
    for (const uint8_t* data : {mixed, zeros})
    for (int m16 = 0; m16 < 2; m16++)
        for (const RunCase& rc : modes)
            for (GlyphState st : states)
                for (size_t n : lengths)
                    for (uint32_t start : starts)
                        for (int plane : {0, 3}) {
                            SCOPED_TRACE(std::string(data == zeros ? "zeros" : "mixed") + " mode16 " + std::to_string(m16) + " mode " + std::to_string(rc.mode) +
                                         " state " + std::to_string(st) + " n " + std::to_string(n) + " at " +
                                         std::to_string(start) + " plane " + std::to_string(plane));
                            uint16_t seg = PLANE_SEGS[plane], off = (uint16_t)start;
                            prepare(m16, st, rc.mode, rc.colour);
                            for (size_t i = 0; i < n; i++) pokeb(seg, (uint16_t)(off + i), data[i]);
                            bytes.take(machine().video);
                            prepare(m16, st, rc.mode, rc.colour);
                            far_write(seg, off, data, n);
                            run.take(machine().video);
                            ASSERT_EQ(first_difference(bytes, run), "");
                            if (n == 2) {
                                prepare(m16, st, rc.mode, rc.colour);
                                pokew(seg, off, (uint16_t)(data[0] | data[1] << 8));
                                word.take(machine().video);
                                ASSERT_EQ(first_difference(bytes, word), "") << "pokew";
                            }
                        }
}

// Two runs stated: a short and a long one in read-modify-write mode, and a
// tile write, over planes that all hold 3Ch.
TEST_F(PlaneRuns, ReadModifyWriteAndTileRunsGiveTheseBytes) {
    outp(0x6A, 0x01);
    struct Case {
        uint8_t mode;
        int colour;
        size_t n;
        uint8_t want[4][3];  // the first three bytes of each plane
    } cases[] = {
        // colour 5: tiles FFh, 00h, FFh, 00h; the data 0Fh 00h F0h ...
        {0xC0, 5, 3, {{0x3F, 0x3C, 0xFC}, {0x30, 0x3C, 0x0C}, {0x3F, 0x3C, 0xFC}, {0x30, 0x3C, 0x0C}}},
        {0xC0, 5, 24, {{0x3F, 0x3C, 0xFC}, {0x30, 0x3C, 0x0C}, {0x3F, 0x3C, 0xFC}, {0x30, 0x3C, 0x0C}}},
        // red left out: it keeps 3Ch
        {0xC2, 5, 24, {{0x3F, 0x3C, 0xFC}, {0x3C, 0x3C, 0x3C}, {0x3F, 0x3C, 0xFC}, {0x30, 0x3C, 0x0C}}},
        // tile write of colour 9 whatever the data
        {0x80, 9, 3, {{0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}}},
    };
    uint8_t data[24];
    for (int i = 0; i < 24; i++) data[i] = i % 3 == 0 ? 0x0F : i % 3 == 1 ? 0x00 : 0xF0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " n " + std::to_string(c.n));
        outp(0x7C, 0x00);
        for (int p = 0; p < 4; p++) memset(&machine().video.planes[0][p][800], 0x3C, 25);
        charger(c.mode, c.colour);
        far_write(0xA800, 800, data, c.n);
        outp(0x7C, 0x00);
        for (int p = 0; p < 4; p++)
            for (int b = 0; b < 3; b++) EXPECT_EQ(machine().video.planes[0][p][800 + b], c.want[p][b]) << p << "," << b;
        for (int p = 0; p < 4; p++) EXPECT_EQ(machine().video.planes[0][p][800 + c.n], 0x3C) << "past the run";
    }
}

// Whether a remembered glyph outlives a run over its box: in read-modify-
// write mode only bytes with bits set wipe it; other modes wipe it with any
// byte. Run alone and while another glyph is armed (its rows write nothing
// away in read-modify-write mode).
TEST_F(PlaneRuns, AGlyphUnderARunIsWipedOnlyByAChange) {
    struct Case {
        uint8_t mode;
        uint8_t byte;
        bool armed;
        bool kept;
    } cases[] = {
        {0xC0, 0x00, false, true},  {0xC0, 0x10, false, false}, {0x80, 0x00, false, false},
        {0x00, 0xFF, false, false}, {0xC0, 0x10, true, true},   {0x80, 0x00, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " byte " + std::to_string(c.byte) + (c.armed ? " armed" : ""));
        machine_create_local(Config{});
        outp(0x6A, 0x01);
        glyph_draw(0x30, 0x21, 9, 96, 6);
        ASSERT_NE(glyph_at(machine().video, 0, 6, 9), nullptr);
        if (c.armed) cg_read(0x34, 0x41);
        charger(c.mode, 2);
        if (c.armed) pokeb(0xA800, 0, 0x01);  // the armed glyph's first byte, elsewhere
        const uint8_t run[4] = {0x00, c.byte, 0x00, 0x00};
        far_write(0xA800, (uint16_t)(104 * 80 + 8), run, 4);
        outp(0x7C, 0x00);
        EXPECT_EQ(glyph_at(machine().video, 0, 6, 9) != nullptr, c.kept);
    }
}

}  // namespace
