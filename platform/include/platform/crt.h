// The DOS compiler's run-time library, as the system's programs use it.
// Everything here goes through DOS (INT 21h) on the machine: buffered streams
// in text mode (CR LF on disk, '\n' in memory, Ctrl-Z ends a text file),
// printf to standard output (the DOS console), system() through COMSPEC,
// a 15-bit rand, and the program's exit.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace crt {

struct FILE;  // a buffered stream over a DOS handle

FILE* fopen(const char* path, const char* mode);  // "r" "w" "a" "r+" "w+" "a+", "b" for binary
int fclose(FILE* f);                              // 0, or -1 (EOF) on error
char* fgets(char* buf, int n, FILE* f);           // nullptr at end or error
int fputs(const char* s, FILE* f);                // >= 0, or -1 on error
int fputc(int c, FILE* f);
int fgetc(FILE* f);                               // -1 at end
size_t fread(void* p, size_t size, size_t n, FILE* f);
size_t fwrite(const void* p, size_t size, size_t n, FILE* f);
int fprintf(FILE* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int fseek(FILE* f, long off, int whence);         // whence: 0 set, 1 cur, 2 end
long ftell(FILE* f);
int fflush(FILE* f);
int feof(FILE* f);
int ferror(FILE* f);

int remove(const char* path);                     // 0 or -1
int rename(const char* from, const char* to);     // 0 or -1 (also when `to` exists)
int chmod(const char* path, int mode);            // mode: MODE_READ | MODE_WRITE
constexpr int MODE_READ = 0x0100;
constexpr int MODE_WRITE = 0x0080;

// Standard output through DOS (handle 1): the console.
int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int vprintf(const char* fmt, va_list ap);
int puts(const char* s);
int putchar(int c);

// Runs COMSPEC /C line, waits, returns the interpreter's exit code (-1 when
// it could not be started).
int system(const char* line);

constexpr int RAND_LIMIT = 0x7FFF;  // rand() gives 0..RAND_LIMIT (15 bits)
int rand();
void srand(unsigned seed);

[[noreturn]] void exit(int code);

// Program's argument vector as DOS gave it (argv[0] is the program's path).
int argc();
char** argv();

}  // namespace crt

// Each of the system's programs defines this instead of main; the platform's
// program entry attaches to the machine, builds the PSP and environment,
// calls it, and gives back DOS resources when it returns.
int dos_main(int argc, char** argv);
