// DOS, drive and file utilities.
#pragma once
#include <cstdint>

int env_get(const char* name, char* dst);
const char* prog_path_get();
int dir_change(const char* path);
int file_copy(const char* src, const char* dst);  // 1, 0, -1 (disk full)
int head_retract();
int free_kb();
uint16_t dos_version();
int cpu_type();
int drive_current();
