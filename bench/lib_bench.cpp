// The screen library's drawing costs: a whole-screen box fill through the
// graphic charger, and a 100-character text_put into text VRAM.
#include <benchmark/benchmark.h>

#include <cstring>

#include "machine/machine.h"
#include "screen/graphics.h"
#include "screen/state.h"
#include "screen/text.h"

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
