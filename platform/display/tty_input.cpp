// The terminal's bytes to key and mouse events.
//
// Keys: F1-F10 f.1-f.10 (with SHIFT/CTRL the SHIFT/CTRL codes), F11 and End
// HELP, F12 toggles the kana lock, Home HOME/CLR, PgUp ROLL UP, PgDn ROLL
// DOWN, Insert INS, Delete DEL, the cursor keys, ESC, Tab, Enter, Backspace.
#include "display/tty_input.h"
#include "display/tty_kitty.h"

#include <cstdio>
#include <cstring>

#include "display/frontend.h"
#include "bios/keyboard.h"

namespace pc98 {

namespace {

// Decodes one UTF-8 sequence whose length the caller has already worked out from the lead byte; p
// must have len readable bytes. The three bytes EF BD B1 give 0xF000 | 0xF40 | 0x31, which is
// U+FF71.
uint32_t utf8_cp(const unsigned char* p, size_t len) {
    if (len == 1) return p[0];
    if (len == 2) return (uint32_t)(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    if (len == 3) return (uint32_t)(p[0] & 0x0F) << 12 | (uint32_t)(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    return (uint32_t)(p[0] & 0x07) << 18 | (uint32_t)(p[1] & 0x3F) << 12 | (uint32_t)(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
}

// Splits the parameters of a CSI sequence into fields at ';' and subfields at ':'. A value left
// empty stays -1 so that pv can put a default in its place: "1;5:3" gives {{1}, {5, 3}} and an
// empty string gives {{-1}}.
std::vector<std::vector<int>> params(const std::string& p) {
    std::vector<std::vector<int>> out(1, std::vector<int>(1, -1));
    for (char ch : p) {
        if (ch >= '0' && ch <= '9') {
            int& v = out.back().back();
            v = (v < 0 ? 0 : v) * 10 + (ch - '0');
            // The cap keeps the next multiplication by ten within int, however many digits arrive.
            if (v > 10000000) v = 10000000;
        } else if (ch == ';') {
            out.emplace_back(1, -1);
        } else if (ch == ':') {
            out.back().push_back(-1);
        }
    }
    return out;
}

// Reads subfield j of field i, with def standing in for one that is absent or was left empty, so
// callers need no size checks.
int pv(const std::vector<std::vector<int>>& p, size_t i, size_t j, int def) {
    if (i >= p.size() || j >= p[i].size() || p[i][j] < 0) return def;
    return p[i][j];
}

// xterm/kitty modifier parameter (1 + bits) to shift byte bits.
uint8_t mods_of(int m) {
    // A missing or zero parameter means no modifiers. Otherwise one is taken off to get the bits:
    // 6 becomes 5, which is SHIFT and CTRL. Bits without a counterpart here are dropped.
    if (m < 1) return 0;
    m -= 1;
    uint8_t b = 0;
    if (m & 1) b |= SHIFT_SHIFT;
    if (m & 2) b |= SHIFT_GRPH;
    if (m & 4) b |= SHIFT_CTRL;
    if (m & 64) b |= SHIFT_CAPS;
    return b;
}

}  // namespace

// The wait is timed from the first byte put into an empty buffer; bytes added later don't extend
// it. Past 65536 bytes the oldest go first, which bounds the memory an unterminated sequence can
// hold.
void InputParser::feed(const char* p, size_t n, int64_t now_us) {
    if (buf_.empty()) since_ = now_us;
    buf_.append(p, n);
    if (buf_.size() > 65536) buf_.erase(0, buf_.size() - 65536);
}

void InputParser::parse(int64_t now_us, std::vector<InputEvent>& out) {
    // Staleness is decided once for the whole buffer, so when a lone ESC is given up, the bytes
    // after it are resolved in the same pass.
    bool stale = !buf_.empty() && now_us - since_ >= STALE_US;
    size_t i = 0, from = out.size();
    while (i < buf_.size()) {
        size_t used = one(i, stale, out);
        if (used == 0) break;  // incomplete sequence: wait for more
        i += used;
    }
    // Only the consumed bytes go. If some were consumed and an incomplete sequence remains, its
    // wait starts afresh at now_us; if nothing was consumed, since_ keeps its value so that the
    // wait can run out.
    buf_.erase(0, i);
    if (buf_.empty()) since_ = 0;
    else if (i) since_ = now_us;
    count_quit(now_us, out, from);
}

// The session's way out when its program takes every key (the terminal's
// own Ctrl-C and Ctrl-\ reach the program): Ctrl-\ three times in a row
// within QUIT_US. The first two are keys as any other.
void InputParser::count_quit(int64_t now_us, std::vector<InputEvent>& out, size_t from) {
    // Looked up on first use and kept for all parsers; zero means not found yet, and until it is
    // found there is no quit detection.
    static uint16_t quit_code = 0;
    if (!quit_code && !kbd_code_for_char(0x1C, &quit_code)) return;
    for (size_t k = from; k < out.size(); k++) {
        InputEvent& e = out[k];
        // Releases, repeats and modifier events neither count nor break the run, so holding CTRL
        // down or letting go of the key between presses does no harm. Another key's press resets
        // it.
        if (e.type != InputEvent::KEY || e.ev != 1) continue;
        if (e.code != quit_code) {
            quits_ = 0;
            continue;
        }
        // The window runs from the first press, not from the previous one. Presses at 0, 1.0 and
        // 1.9 seconds quit; with presses at 0, 1.5 and 2.5 seconds the last one starts a new count
        // at 1.
        if (quits_ == 0 || now_us - first_quit_ > QUIT_US) quits_ = 0, first_quit_ = now_us;
        if (++quits_ == 3) {
            quits_ = 0;
            // The third press is overwritten in place, so the caller gets QUIT instead of the key.
            e = InputEvent();
            e.type = InputEvent::QUIT;
        }
    }
}

// Parses one event at offset i; returns the bytes used, 0 when more are needed.
size_t InputParser::one(size_t i, bool stale, std::vector<InputEvent>& out) {
    const std::string& s = buf_;
    unsigned char c = (unsigned char)s[i];
    if (c != 0x1b) return text(i, stale, out);
    // A lone ESC may be the key or the start of a sequence whose rest hasn't arrived. Only the
    // passing of STALE_US tells them apart.
    if (i + 1 >= s.size()) {
        if (!stale) return 0;
        named("ESC", 0, 1, out);
        return 1;
    }
    unsigned char c1 = (unsigned char)s[i + 1];
    if (c1 == '[') {
        // Skips parameter and intermediate bytes (0x20 to 0x3F); the first byte outside that range
        // ends the sequence and selects its meaning.
        size_t j = i + 2;
        while (j < s.size() && (unsigned char)s[j] >= 0x20 && (unsigned char)s[j] < 0x40) j++;
        if (j >= s.size()) {
            if (!stale) return 0;
            // Only the ESC is consumed here, so the loop in parse goes on with '[' and the rest as
            // ordinary characters.
            named("ESC", 0, 1, out);
            return 1;
        }
        unsigned char fin = (unsigned char)s[j];
        if (fin == '[' && j == i + 2) {  // Linux console F1-F5: ESC [ [ A..E
            // The second '[' would otherwise pass for a final byte, leaving the letter behind to
            // be typed. When stale, the three bytes present are dropped without an event.
            if (j + 1 >= s.size()) return stale ? 3 : 0;
            unsigned char k = (unsigned char)s[j + 1];
            if (k >= 'A' && k <= 'E') fkey(k - 'A' + 1, 0, 1, out);
            return 4;
        }
        // csi gets the text between '[' and the final byte; the count returned covers everything
        // from ESC to the final byte, whether or not csi made an event of it.
        csi(s.substr(i + 2, j - (i + 2)), (char)fin, out);
        return j - i + 1;
    }
    if (c1 == 'O') {
        if (i + 2 >= s.size()) {
            if (!stale) return 0;
            named("ESC", 0, 1, out);
            return 1;
        }
        ss3((char)s[i + 2], out);
        return 3;
    }
    if (c1 == '_') {
        // An application program command (the graphics protocol's answers),
        // up to the string terminator ESC \.
        size_t end = s.find("\x1b\\", i + 2);
        // The terminator may arrive in a later read, so the search starts over from the command's
        // beginning on each parse until it is found or the wait runs out.
        if (end == std::string::npos) {
            if (!stale) return 0;
            named("ESC", 0, 1, out);
            return 1;
        }
        std::string body = s.substr(i + 2, end - (i + 2));
        char id[16];
        snprintf(id, sizeof id, "Gi=%d;", KittyImage::QUERY_ID);
        // Only the answer carrying the query's own id becomes an event, and press is set only if
        // the text after it is exactly "OK". Other commands are swallowed, so their text is never
        // typed.
        if (body.compare(0, strlen(id), id) == 0) {
            InputEvent e;
            e.type = InputEvent::GRAPHICS;
            e.press = body.compare(strlen(id), std::string::npos, "OK") == 0;
            out.push_back(e);
        }
        return end + 2 - i;
    }
    // ESC followed by anything else: the ESC key, then the rest as typed.
    named("ESC", 0, 1, out);
    // The next byte is left for the following pass: ESC x gives the ESC key and then X.
    return 1;
}

size_t InputParser::text(size_t i, bool stale, std::vector<InputEvent>& out) {
    const std::string& s = buf_;
    unsigned char c = (unsigned char)s[i];
    if (c < 0x80) {
        ascii(c, out);
        return 1;
    }
    // UTF-8: half-width katakana come as U+FF61-U+FF9F, keys of the kana
    // layout; a character Shift-JIS has in two bytes comes as an input
    // method hands it over; others are not typed.
    size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // A character split between two reads waits for its remaining bytes; once stale, the fragment
    // is discarded. A byte that can't lead a sequence has length 1 and is consumed without an
    // event.
    if (i + len > s.size()) return stale ? s.size() - i : 0;
    uint32_t cp = utf8_cp((const unsigned char*)s.data() + i, len);
    uint8_t s1, s2;
    if (cp >= 0xFF61 && cp <= 0xFF9F) {
        // U+FF61 to U+FF9F map in order onto the single bytes 0xA1 to 0xDF, so U+FF71 becomes
        // 0xB1.
        char_key((uint8_t)(cp - 0xFF61 + 0xA1), 0, 1, out);
    } else if (len > 1 && text_utf8_sjis(s.substr(i, len), s1, s2)) {
        InputEvent e;
        e.type = InputEvent::TEXT;
        e.code = (uint16_t)(s1 << 8 | s2);
        out.push_back(e);
    }
    return len;
}

void InputParser::csi(const std::string& body, char fin, std::vector<InputEvent>& out) {
    // A private prefix marks a report from the terminal, not a key. It is taken off first because
    // params would skip it and its meaning would be lost.
    char prefix = 0;
    std::string p = body;
    if (!p.empty() && (p[0] == '<' || p[0] == '?' || p[0] == '>' || p[0] == '=')) {
        prefix = p[0];
        p.erase(0, 1);
    }
    auto pr = params(p);
    if (prefix == '<' && (fin == 'M' || fin == 'm')) {
        InputEvent e;
        e.type = InputEvent::MOUSE;
        // The button number is passed on undecoded, and the final letter alone tells press (M)
        // from release (m).
        e.button = pv(pr, 0, 0, 0);
        e.col = pv(pr, 1, 0, 1);
        e.row = pv(pr, 2, 0, 1);
        e.press = fin == 'M';
        out.push_back(e);
        return;
    }
    if (prefix == '?' && fin == 'u') {  // the kitty protocol answered
        InputEvent e;
        e.type = InputEvent::KITTY;
        out.push_back(e);
        return;
    }
    if (prefix == '?' && fin == 'c') {  // primary device attributes
        InputEvent e;
        e.type = InputEvent::ATTRIBUTES;
        out.push_back(e);
        return;
    }
    // Without this, a prefixed report ending in a letter such as R would be taken for a function
    // key.
    if (prefix) return;  // other reports
    // The second field holds the modifiers and, after a colon, the event type. Plain ESC [ A has
    // neither and is an unmodified press; ESC [ 1;5A is CTRL with UP, and ESC [ 1;1:3B is DOWN
    // released.
    int mod = pv(pr, 1, 0, 1);
    int ev = pv(pr, 1, 1, 1);
    uint8_t mods = mods_of(mod);
    switch (fin) {
    case 'A': named("UP", mods, ev, out); return;
    case 'B': named("DOWN", mods, ev, out); return;
    case 'C': named("RIGHT", mods, ev, out); return;
    case 'D': named("LEFT", mods, ev, out); return;
    case 'H': named("HOME", mods, ev, out); return;
    case 'F': named("HELP", mods, ev, out); return;
    case 'P': fkey(1, mods, ev, out); return;
    case 'Q': fkey(2, mods, ev, out); return;
    case 'R': fkey(3, mods, ev, out); return;
    case 'S': fkey(4, mods, ev, out); return;
    // This sequence is itself the shifted Tab, so SHIFT is added even when no modifier was sent.
    case 'Z': named("TAB", (uint8_t)(mods | SHIFT_SHIFT), ev, out); return;
    case '~': tilde(pv(pr, 0, 0, 0), mods, ev, out); return;
    case 'u': kitty_key(pr, out); return;
    default: return;
    }
}

// This form carries no parameters, so its keys are always plain presses. An unknown letter gives
// no event, though one has already counted it as used.
void InputParser::ss3(char k, std::vector<InputEvent>& out) {
    switch (k) {
    case 'A': named("UP", 0, 1, out); break;
    case 'B': named("DOWN", 0, 1, out); break;
    case 'C': named("RIGHT", 0, 1, out); break;
    case 'D': named("LEFT", 0, 1, out); break;
    case 'H': named("HOME", 0, 1, out); break;
    case 'F': named("HELP", 0, 1, out); break;
    case 'P': case 'Q': case 'R': case 'S': fkey(k - 'P' + 1, 0, 1, out); break;
    case 'M': named("RETURN", 0, 1, out); break;
    default: break;
    }
}

void InputParser::tilde(int n, uint8_t mods, int ev, std::vector<InputEvent>& out) {
    switch (n) {
    case 1: case 7: named("HOME", mods, ev, out); break;
    case 2: named("INS", mods, ev, out); break;
    case 3: named("DEL", mods, ev, out); break;
    case 4: case 8: named("HELP", mods, ev, out); break;
    case 5: named("ROLLUP", mods, ev, out); break;
    case 6: named("ROLLDOWN", mods, ev, out); break;
    // The numbering skips 16 and 22, hence the different offsets: 15 is F5, 17 is F6 and 21 is
    // F10.
    case 11: case 12: case 13: case 14: case 15: fkey(n - 10, mods, ev, out); break;
    case 17: case 18: case 19: case 20: case 21: fkey(n - 11, mods, ev, out); break;
    case 23: fkey(11, mods, ev, out); break;
    case 24: fkey(12, mods, ev, out); break;
    default: break;
    }
}

void InputParser::fkey(int n, uint8_t mods, int ev, std::vector<InputEvent>& out) {
    if (n == 11) {
        named("HELP", mods, ev, out);
        return;
    }
    if (n == 12) {
        // Only a press toggles the lock; a repeat or release would otherwise flip it again.
        if (ev == 1) {
            kana_ = !kana_;
            InputEvent e;
            e.type = InputEvent::KANA;
            e.mods = kana_ ? SHIFT_KANA : 0;
            out.push_back(e);
        }
        return;
    }
    char name[8];
    // CTRL wins over SHIFT when both are held, as a name takes one prefix. The longest, "C-F10",
    // fits the eight bytes with its terminator.
    snprintf(name, sizeof name, "%sF%d", (mods & SHIFT_CTRL) ? "C-" : (mods & SHIFT_SHIFT) ? "S-" : "", n);
    named(name, mods, ev, out);
}

// kitty: CSI code[:shifted[:base]] ; mods[:event] ; text u
void InputParser::kitty_key(const std::vector<std::vector<int>>& pr, std::vector<InputEvent>& out) {
    int code = pv(pr, 0, 0, 0);
    int shifted = pv(pr, 0, 1, 0);
    int mod = pv(pr, 1, 0, 1);
    int ev = pv(pr, 1, 1, 1);
    int txt = pv(pr, 2, 0, 0);
    uint8_t mods = mods_of(mod);
    // modifier keys alone
    uint8_t bit = 0;
    switch (code) {
    case 57441: case 57447: bit = SHIFT_SHIFT; break;
    case 57442: case 57448: bit = SHIFT_CTRL; break;
    case 57443: case 57449: bit = SHIFT_GRPH; break;
    case 57358: {
        // This key reports the lock state carried in its modifiers for each event, whichever kind
        // it is, and types nothing.
        InputEvent e;
        e.type = InputEvent::CAPS;
        e.mods = mods & SHIFT_CAPS;
        out.push_back(e);
        return;
    }
    default: break;
    }
    if (bit) {
        InputEvent e;
        e.type = InputEvent::MODIFIER;
        e.mods = bit;
        e.ev = (uint8_t)ev;
        // The left-hand codes handled above end at 57443 and the right-hand ones begin at 57447,
        // so one comparison gives the side.
        e.side = code >= 57447 ? 1 : 0;
        out.push_back(e);
        return;
    }
    switch (code) {
    case 27: named("ESC", mods, ev, out); return;
    case 13: case 57414: named("RETURN", mods, ev, out); return;
    case 9: named("TAB", mods, ev, out); return;
    case 127: case 8: named("BS", mods, ev, out); return;
    case 57417: named("LEFT", mods, ev, out); return;
    case 57418: named("RIGHT", mods, ev, out); return;
    case 57419: named("UP", mods, ev, out); return;
    case 57420: named("DOWN", mods, ev, out); return;
    case 57421: named("ROLLUP", mods, ev, out); return;
    case 57422: named("ROLLDOWN", mods, ev, out); return;
    case 57423: named("HOME", mods, ev, out); return;
    case 57424: named("HELP", mods, ev, out); return;
    case 57425: named("INS", mods, ev, out); return;
    case 57426: named("DEL", mods, ev, out); return;
    default: break;
    }
    if (code >= 57399 && code <= 57416) {  // keypad digits and operators
        static const char kp[] = "0123456789./*-+\r=,";
        // The string is indexed by distance from 57399: code 57410 is entry 11, '/'. The result
        // then goes through the character path below like a typed key.
        code = (unsigned char)kp[code - 57399];
        if (code == '\r') {
            named("RETURN", mods, ev, out);
            return;
        }
    }
    if (code >= 57344) return;  // other functional keys
    int ch = code;
    // The text the terminal supplies comes first, since it reflects the user's layout; then the
    // shifted code, then a plain upper-case conversion for letters. With code 97, SHIFT and
    // neither of the others, ch is 65, 'A'.
    if (txt > 0) ch = txt;
    else if ((mods & SHIFT_SHIFT) && shifted > 0) ch = shifted;
    else if ((mods & SHIFT_SHIFT) && code >= 'a' && code <= 'z') ch = code - 32;
    if (ch >= 0xFF61 && ch <= 0xFF9F) ch = ch - 0xFF61 + 0xA1;
    else if (ch > 0x7E) return;
    char_key((uint8_t)ch, mods, ev, out);
}

// A control byte or ASCII character from the terminal (legacy input).
void InputParser::ascii(unsigned char c, std::vector<InputEvent>& out) {
    uint8_t mods = 0;
    switch (c) {
    case 0x0D: case 0x0A: named("RETURN", 0, 1, out); return;
    case 0x09: named("TAB", 0, 1, out); return;
    case 0x7F: case 0x08: named("BS", 0, 1, out); return;
    case 0x1B: named("ESC", 0, 1, out); return;
    default: break;
    }
    // The terminal has already folded CTRL into the byte, so the modifier is restored here for the
    // event.
    if (c < 0x20) {  // CTRL with a letter (or @ [ \ ] ^ _)
        char_key(c, SHIFT_CTRL, 1, out);
        return;
    }
    // characters typed with SHIFT on the PC-9801 keyboard
    if ((c >= 'A' && c <= 'Z') || strchr("!\"#$%&'()=`|~{+*}<>?_", c)) mods |= SHIFT_SHIFT;
    char_key(c, mods, 1, out);
}

void InputParser::char_key(uint8_t ch, uint8_t mods, int ev, std::vector<InputEvent>& out) {
    // Folds CTRL combinations into control codes, as legacy input delivers them: 'c' (0x63)
    // becomes 0x03. Both protocols thus reach the same key lookup, and the result is below 0x20,
    // so the kana lock leaves it alone.
    if ((mods & SHIFT_CTRL) && ((ch >= 'a' && ch <= 'z') || (ch >= '@' && ch <= '_'))) ch &= 0x1F;
    if (kana_ && ch >= 0x20 && ch < 0x7F) {
        uint8_t k = kana_for_key(ch, (mods & SHIFT_SHIFT) != 0);
        // A key without a kana keeps its ASCII character.
        if (k) ch = k;
    }
    uint16_t code;
    if (ch == ' ') {
        if (!kbd_code_by_name("SPACE", &code)) return;
    } else if (!kbd_code_for_char(ch, &code)) {
        return;
    }
    InputEvent e;
    e.type = InputEvent::KEY;
    e.code = code;
    e.mods = mods;
    e.ev = (uint8_t)ev;
    out.push_back(e);
}

void InputParser::named(const char* name, uint8_t mods, int ev, std::vector<InputEvent>& out) {
    uint16_t code;
    // A name the keyboard table doesn't know gives no event, so callers need not check.
    if (!kbd_code_by_name(name, &code)) return;
    InputEvent e;
    e.type = InputEvent::KEY;
    e.code = code;
    e.mods = mods;
    e.ev = (uint8_t)ev;
    out.push_back(e);
}

// The kana lock's characters of the keys, by the unshifted ASCII character.
uint8_t kana_for_key(uint8_t ch, bool shift) {
    // Each key string runs parallel to the byte table after it; an entry must be added or moved in
    // both at the same position.
    static const char keys[] = "1234567890-^\\qwertyuiop@[asdfghjkl;:]zxcvbnm,./_";
    static const uint8_t kana[] = {0xC7, 0xCC, 0xB1, 0xB3, 0xB4, 0xB5, 0xD4, 0xD5, 0xD6, 0xDC, 0xCE, 0xCD, 0xB0,
                                   0xC0, 0xC3, 0xB2, 0xBD, 0xB6, 0xDD, 0xC5, 0xC6, 0xD7, 0xBE, 0xDE, 0xDF,
                                   0xC1, 0xC4, 0xBC, 0xCA, 0xB7, 0xB8, 0xCF, 0xC9, 0xD8, 0xDA, 0xB9, 0xD1,
                                   0xC2, 0xBB, 0xBF, 0xCB, 0xBA, 0xD0, 0xD3, 0xC8, 0xD9, 0xD2, 0xDB};
    static const char skeys[] = "34567890ez,./[]";
    static const uint8_t skana[] = {0xA7, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xA6, 0xA8, 0xAF, 0xA4, 0xA1, 0xA5, 0xA2, 0xA3};
    if (ch >= 'A' && ch <= 'Z') ch = (uint8_t)(ch - 'A' + 'a');
    // SHIFT tries its own short table first; a key not in it falls through to the unshifted kana.
    if (shift)
        for (int i = 0; skeys[i]; i++)
            if (skeys[i] == ch) return skana[i];
    for (int i = 0; keys[i]; i++)
        if (keys[i] == ch) return kana[i];
    return 0;
}

}  // namespace pc98
