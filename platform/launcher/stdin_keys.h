// Text as the PC-9801's keys (the script's `type` step and a headless
// session's standard input type the same way), and the headless session
// without a script, whose keyboard is standard input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc98 {

struct Child;

// The keys that type the UTF-8 character at p (n bytes there): ASCII and
// half-width katakana as the keys that give them; another character as an
// input method hands it over, its two Shift-JIS bytes, each as
// SCAN_XFER << 8 | byte (see key_type). Returns the bytes the character
// takes; 0 when the n bytes are the start of a character and no more. A
// character no key gives (a control code without a key, a byte that is no
// UTF-8, a character Shift-JIS lacks) adds no key and says so in why.
size_t text_char_keys(const char* p, size_t n, std::vector<uint16_t>& keys, std::string& why);

// Types the key at keys[i] (or the two bytes of a full-width character that
// start there) into the machine: pressed and let go. Returns how many
// entries it took; 0 when the key buffer has no room for them (nothing is
// typed then).
size_t key_type(const std::vector<uint16_t>& keys, size_t i);

// Room for the keys at keys[i] in the BIOS key buffer (which drops a key
// that comes when it is full).
bool key_room(const std::vector<uint16_t>& keys, size_t i);

// A headless session without a script, until the command interpreter ends:
// standard input is typed as keys whenever a program waits for one; when a
// program waits for a key after standard input has ended, the session ends
// (exit code STDIN_ENDED, with a message). timeout_s < 0: no limit on the
// session, else it ends after that many seconds (exit code 4). Returns the
// launcher's exit code, or -1 when a signal asked the launcher to end (the
// child is still running then).
constexpr int STDIN_ENDED = 5;
int stdin_keys_session(Child& child, double timeout_s);

}  // namespace pc98
