// Library start and stop, command-line switches and the settings files.
#pragma once
#include <cstdint>

int16_t lib_start(int argc, char** argv);
void lib_end();
int setting_get(const char* key, char* out);   // out holds 81 bytes
int setting_number(const char* key);
int setting_flag(const char* first, const char* second);
