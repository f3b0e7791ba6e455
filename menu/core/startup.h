// PELMO's start-up (startup.cpp): the configuration, the screen and the
// work files made ready before the main loop.
#pragma once
#include <cstdint>

void startup(int argc, char** argv);
void config_read(const char* path);    // PELMO.cfg into cfg
int16_t page1_count_of(const char* s); // leading decimal digits, else 0
