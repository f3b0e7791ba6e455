// Composing one full frame: every text cell written (kanji and attributes
// included) over a graphics page in 16 colours.
#include <benchmark/benchmark.h>

#include <vector>

#include "display/display.h"
#include "machine/machine.h"

using namespace pc98;

static void full_frame_machine() {
    machine_create_local(Config{});
    Machine& m = machine();
    Video& v = m.video;
    v.graphics_on = 1;
    v.text_on = 1;
    v.mode16 = 1;
    v.rows = 25;
    for (int p = 0; p < 4; p++)
        for (uint32_t i = 0; i < PLANE_SIZE; i++) v.planes[0][p][i] = (uint8_t)(i * (p + 3) >> p);
    for (int n = 0; n < 16; n++) v.palette[n][0] = v.palette[n][1] = v.palette[n][2] = (uint8_t)n;
    for (int cell = 0; cell < 2000; cell++) {
        int col = cell % 80;
        uint8_t* c = v.text + cell * 2;
        if (col >= 40 && col < 60) {  // full-width characters
            c[0] = 0x46 - 0x20;
            c[1] = (uint8_t)((col & 1) ? 0x7C | 0x80 : 0x7C);
        } else {
            c[0] = (uint8_t)('!' + cell % 90);
            c[1] = 0;
        }
        v.text[0x2000 + cell * 2] = (uint8_t)((0x21 + ((cell * 37) & 0xDE)) | 1);
    }
    v.cursor_shown = 1;
}

static void BM_RenderFullFrame(benchmark::State& state) {
    full_frame_machine();
    Machine& m = machine();
    std::vector<uint8_t> rgb((size_t)SCREEN_W * SCREEN_H_MAX * 3);
    int64_t t = 0;
    for (auto _ : state) {
        render_frame(m, rgb.data(), t += 16000);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_RenderFullFrame)->Unit(benchmark::kMillisecond);

// The terminal front end's picture of the same frame: composed as cells
// (graphics in quadrants), then written as the difference from the last
// (one text cell changed a frame).
#include "display/tty_output.h"
#include "display/tty_picture.h"

static void BM_TtyComposeAndWrite(benchmark::State& state) {
    full_frame_machine();
    Machine& m = machine();
    Video& v = m.video;
    TermCaps caps;
    caps.colours = 256;
    caps.codeset = "UTF-8";
    TtyPicture pic(caps, 0, 2);
    pic.layout(80, 25, 25);
    ScreenWriter w(256);
    std::vector<TCell> cells;
    std::string out;
    int64_t t = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        v.text[(10 * 80 + 10) * 2] ^= 1;
        pic.compose(m, t += 16000, cells);
        out.clear();
        w.write(cells, 80, 25, out);
        bytes += out.size();
    }
    state.counters["bytes"] = benchmark::Counter((double)bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TtyComposeAndWrite)->Unit(benchmark::kMillisecond);

// The same frame composed whole each time (as after a resize or a
// hand-over), in quadrants, written whole.
static void BM_TtyComposeWhole(benchmark::State& state) {
    full_frame_machine();
    Machine& m = machine();
    TermCaps caps;
    caps.colours = 256;
    caps.codeset = "UTF-8";
    TtyPicture pic(caps, 0, 2);
    pic.layout(80, 25, 25);
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<TCell> cells;
        pic.compose(m, 0, cells);
        ScreenWriter w(256);
        std::string out;
        w.write(cells, 80, 25, out);
        bytes += out.size();
    }
    state.counters["bytes"] = benchmark::Counter((double)bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TtyComposeWhole)->Unit(benchmark::kMillisecond);

// The kitty-protocol path: the cells (the graphics left to the image) and
// the image's tiles. Whole: every tile, as for a first frame. Line: a line
// of the graphics changes a frame (as a clock's hand): its tiles only.
#include "display/tty_kitty.h"

static void BM_TtyImageWhole(benchmark::State& state) {
    full_frame_machine();
    Machine& m = machine();
    TermCaps caps;
    caps.codeset = "UTF-8";
    size_t bytes = 0;
    for (auto _ : state) {
        TtyPicture pic(caps, 0, 2);
        pic.set_image(true);
        pic.layout(80, 25, 25);
        std::vector<TCell> cells;
        pic.compose(m, 0, cells);
        ScreenWriter w(1 << 24);
        std::string out;
        w.write(cells, 80, 25, out);
        KittyImage img;
        img.layout(0, 0, 1, 25, 16, pic.lines());
        img.update(pic.graphics(), out);
        bytes += out.size();
    }
    state.counters["bytes"] = benchmark::Counter((double)bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TtyImageWhole)->Unit(benchmark::kMillisecond);

static void BM_TtyImageLine(benchmark::State& state) {
    full_frame_machine();
    Machine& m = machine();
    Video& v = m.video;
    TermCaps caps;
    caps.codeset = "UTF-8";
    TtyPicture pic(caps, 0, 2);
    pic.set_image(true);
    pic.layout(80, 25, 25);
    std::vector<TCell> cells;
    ScreenWriter w(1 << 24);
    KittyImage img;
    img.layout(0, 0, 1, 25, 16, pic.lines());
    std::string out;
    pic.compose(m, 0, cells);
    w.write(cells, 80, 25, out);
    img.update(pic.graphics(), out);
    size_t bytes = 0;
    int64_t t = 0;
    for (auto _ : state) {
        // a line of 40 pixels across rows 20-23 toggled in the blue plane
        for (int y = 320; y < 360; y++) v.planes[v.page_show & 1][PLANE_BLUE][y * 80 + 10 + (y - 320) / 8] ^= 0x80;
        pic.compose(m, t += 16000, cells);
        out.clear();
        w.write(cells, 80, 25, out);
        img.update(pic.graphics(), out);
        bytes += out.size();
    }
    state.counters["bytes"] = benchmark::Counter((double)bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TtyImageLine)->Unit(benchmark::kMillisecond);
