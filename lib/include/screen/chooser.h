// List chooser.
#pragma once
#include <cstdint>

struct ChooserEntry {
    int16_t id;                 // negative: separator
    const char* text;           // entry 0: the title
    const ChooserEntry* nested; // another table, or nullptr
};

int list_choose(int initial, int x, int y, const ChooserEntry* table);
int list_choose_level(int* row, int x, int y, const ChooserEntry* table);
