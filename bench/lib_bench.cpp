// The screen library's drawing costs: a whole-screen box fill through the
// graphic charger, and a 100-character text_put into text VRAM.
#include <benchmark/benchmark.h>

#include <cstring>

#include "machine/machine.h"
#include "screen/graphics.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/window.h"

namespace {

void machine_up() {
    static bool up = false;
    if (up) return;
    pc98::machine_create_local(pc98::Config{});
    pc98::machine().video.mode16 = 1;
    lib.rows = 25;
    lib.line_height = 16;
    up = true;
}

void BM_gbox_fill_screen(benchmark::State& st) {
    machine_up();
    int c = 0;
    for (auto _ : st) {
        gbox_fill(0, 0, 639, 399, c);
        c = (c + 1) & 15;
    }
}
BENCHMARK(BM_gbox_fill_screen)->Unit(benchmark::kMicrosecond);

void BM_gbox_fill_unaligned(benchmark::State& st) {
    machine_up();
    for (auto _ : st) gbox_fill(3, 5, 630, 390, 9);
}
BENCHMARK(BM_gbox_fill_unaligned)->Unit(benchmark::kMicrosecond);

void BM_text_put_100(benchmark::State& st) {
    machine_up();
    char s[101];
    for (int i = 0; i < 100; i++) s[i] = (char)('A' + i % 26);
    s[100] = 0;
    for (auto _ : st) text_put(1, 3, 12, 0, s);
}
BENCHMARK(BM_text_put_100)->Unit(benchmark::kMicrosecond);

void BM_text_put_100_kanji(benchmark::State& st) {
    machine_up();
    char s[101];
    for (int i = 0; i < 100; i += 2) {
        s[i] = '\x8a';
        s[i + 1] = '\xbf';
    }
    s[100] = 0;
    for (auto _ : st) text_put(1, 3, 7, 0, s);
}
BENCHMARK(BM_text_put_100_kanji)->Unit(benchmark::kMicrosecond);

}  // namespace

// A title of ten kanji in graphics (shadow and face: 640 bytes written
// through the charger's read-modify-write), as every menu page draws them.
void BM_title_put_10(benchmark::State& st) {
    machine_up();
    lib.graphics = 1;
    const char* s = "\x8a\xbf\x8e\x9a\x8a\xbf\x8e\x9a\x8a\xbf\x8e\x9a\x8a\xbf\x8e\x9a\x8a\xbf\x8e\x9a";
    for (auto _ : st) title_put(5, 3, s);
}
BENCHMARK(BM_title_put_10)->Unit(benchmark::kMicrosecond);

// A panel of the menu's boxes (frame, edges and fill) of 30 x 8 cells.
void BM_gpanel_box(benchmark::State& st) {
    machine_up();
    lib.graphics = 1;
    for (auto _ : st) gpanel(40, 64, 280, 192, 1, 1);
}
BENCHMARK(BM_gpanel_box)->Unit(benchmark::kMicrosecond);

// The function-key row read back (the check that the labels still show).
void BM_text_cells_get_row(benchmark::State& st) {
    machine_up();
    uint16_t c[80], a[80];
    for (auto _ : st) {
        text_cells_get(1, 25, 80, c, a);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_text_cells_get_row)->Unit(benchmark::kMicrosecond);
