// The DOS services the internal commands use, each one INT 21h call (the
// path strings go through the program's data segment as a DOS program's
// would). Results are 0 or a DosError unless said otherwise.
#pragma once
#include <cstdint>
#include <string>

namespace pc98 {
namespace doscall {

uint16_t remove(const std::string& path);                          // 41h
uint16_t rename(const std::string& from, const std::string& to);   // 56h
uint16_t mkdir(const std::string& path);                           // 39h
uint16_t rmdir(const std::string& path);                           // 3Ah
// Creates a file that must not exist yet (5Bh); the handle in h.
uint16_t create_new(const std::string& path, int& h);
uint16_t get_attr(const std::string& path, uint8_t& attr);         // 43h 00h
// Seek (42h): whence 0 start, 1 here, 2 end; the new position in pos.
uint16_t seek(int h, int32_t off, int whence, uint32_t& pos);
uint16_t get_ftime(int h, uint16_t& time, uint16_t& date);        // 57h 00h
uint16_t set_ftime(int h, uint16_t time, uint16_t date);          // 57h 01h
// Free bytes of a drive (36h; -1 drive not valid). drive: 0 = A.
int64_t free_bytes(int drive);

struct Date { int year, month, day, weekday; };
struct Time { int hour, minute, second, hundredths; };
Date get_date();                                                   // 2Ah
bool set_date(int year, int month, int day);                       // 2Bh: false = refused
Time get_time();                                                   // 2Ch
bool set_time(int hour, int minute, int second, int hundredths);   // 2Dh

// The country information (38h 00h) as the commands use it.
struct Country {
    int code = 1;
    int date_format = 0;        // 0 month-day-year, 1 day-month-year, 2 year-month-day
    char thousands = ',', decimal = '.', date_sep = '-', time_sep = ':';
    bool clock24 = false;
};
Country country();

bool get_verify();                                                 // 54h
void set_verify(bool on);                                          // 2Eh
bool get_break();                                                  // 33h 00h
void set_break(bool on);                                           // 33h 01h

// Standard input as DOS reads it (so "< file" answers a question): a line
// (0Ah, without its CR) and one key without echo (07h). eof is set when
// standard input is a file that has run out.
std::string read_line(size_t max, bool& eof);
char read_key(bool& eof);

}  // namespace doscall
}  // namespace pc98
