// Composing one full frame: every text cell written (kanji and attributes
// included) over a graphics page in 16 colours.
#include <benchmark/benchmark.h>

#include <vector>

#include "display/display.h"
#include "machine/machine.h"

using namespace pc98;

static void BM_RenderFullFrame(benchmark::State& state) {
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
    std::vector<uint8_t> rgb((size_t)SCREEN_W * SCREEN_H_MAX * 3);
    int64_t t = 0;
    for (auto _ : state) {
        render_frame(m, rgb.data(), t += 16000);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_RenderFullFrame)->Unit(benchmark::kMillisecond);
