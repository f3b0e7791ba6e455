// The console device (CON): output into text VRAM at the DOS cursor with the
// console's attribute, scrolling and the escape sequences of the PC-9801
// console; the function-key row; input from the BIOS key buffer with the
// cursor keys translated through their key definitions (INT DCh).
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <deque>

#include "bios/keyboard.h"
#include "dos/codeset.h"
#include "dos/dos_internal.h"

namespace pc98 {

namespace {

// Erasing uses this fixed attribute, not the console's current one, so cells cleared after a
// colour change come out visible and white. Bit 0 is the one that sgr(8) clears to hide text.
constexpr uint8_t BLANK_ATTR = 0xE1;
constexpr uint8_t FKEY_ATTR = 0xE5;  // white, reverse

const char* const FKEY_LABELS[10] = {"C1", "CU", "CA", "S1", "SU", "VOID", "NWL", "INS", "REP", "^Z"};

std::deque<uint8_t> g_input;      // bytes of keys already taken from the BIOS buffer
std::deque<uint8_t> g_cooked;     // rest of a line read through handle 0

DosShared& dos() { return machine().dos; }

int row() { return peekb(CON_SEG, CON_ROW); }
int col() { return peekb(CON_SEG, CON_COL); }
bool fkey_shown() { return dos().con_fkey_row != 0; }
// Last row that text may use. With 25 rows and the key row shown it is 25 - 1 - 1 = 23. Scrolling,
// clearing and cursor moves all stop here, which keeps them off the key labels.
int bottom() { return con_rows() - 1 - (fkey_shown() ? 1 : 0); }

// Row and column live in low memory; this brings the displayed cursor to them. A cell takes 2
// bytes and a row 160, so row 2, column 5 gives offset 330.
void sync_cursor() {
    Video& v = machine().video;
    v.cursor_offset = (uint16_t)(row() * 160 + col() * 2);
    v.frame++;
}

// Out-of-range positions are pulled to the nearest edge, so callers may pass unchecked sums and
// parameters. It moves the position bytes alone; the visible cursor follows at the next
// sync_cursor().
void set_pos(int r, int c) {
    if (c < 0) c = 0;
    if (c > 79) c = 79;
    if (r < 0) r = 0;
    if (r > bottom()) r = bottom();
    pokeb(CON_SEG, CON_ROW, (uint8_t)r);
    pokeb(CON_SEG, CON_COL, (uint8_t)c);
}

// The character word and its attribute word sit at the same offset in two separate segments, so
// both must be written for a cell to be right.
void put_cell(int r, int c, uint16_t code, uint8_t attr) {
    uint16_t off = (uint16_t)(r * 160 + c * 2);
    pokew(0xA000, off, code);
    pokew(0xA200, off, attr);
}

void blank_cells(int r, int c1, int c2) {
    for (int c = c1; c <= c2; c++) put_cell(r, c, 0x0020, BLANK_ATTR);
}

void blank_rows(int r1, int r2) {
    for (int r = r1; r <= r2; r++) blank_cells(r, 0, 79);
}

void copy_row(int from, int to) {
    movedata(0xA000, (uint16_t)(from * 160), 0xA000, (uint16_t)(to * 160), 160);
    movedata(0xA200, (uint16_t)(from * 160), 0xA200, (uint16_t)(to * 160), 160);
}

// Scrolls rows top..bottom up (n > 0) or down (n < 0) by one.
void scroll(int top, int bot, bool up) {
    // Without this test an empty range would still lose a row, because the blanking after each
    // loop does not depend on the loop having run.
    if (top > bot) return;
    if (up) {
        // Rows are copied from the top down so that each one is read before it is overwritten; the
        // downward scroll below runs the other way for the same reason.
        for (int r = top; r < bot; r++) copy_row(r + 1, r);
        blank_rows(bot, bot);
    } else {
        for (int r = bot; r > top; r--) copy_row(r - 1, r);
        blank_rows(top, top);
    }
}

// The column stays as it is; callers that want the start of the line set it to 0 themselves.
void line_feed() {
    int r = row() + 1;
    if (r > bottom()) {
        scroll(0, bottom(), true);
        r = bottom();
    }
    pokeb(CON_SEG, CON_ROW, (uint8_t)r);
}

// The wrap happens at once: after a character in column 79 the cursor is already at column 0 of
// the next row, and on the bottom row the text has scrolled.
void advance(int cells) {
    int c = col() + cells;
    if (c >= 80) {
        pokeb(CON_SEG, CON_COL, 0);
        line_feed();
    } else {
        pokeb(CON_SEG, CON_COL, (uint8_t)c);
    }
}

void put_char(uint16_t code) {
    put_cell(row(), col(), code, dos().con_attr);
    advance(1);
}

void put_double(uint8_t s1, uint8_t s2) {
    uint8_t j1, j2;
    sjis_to_jis(s1, s2, j1, j2);
    // The code word holds the JIS row less 20h in its low byte and the second byte in its high
    // byte; the right half has bit 7 of the high byte set as well. Shift-JIS 88 9F is JIS 30 21,
    // so the cells get 2110h and A110h.
    uint8_t lo = (uint8_t)(j1 - 0x20);
    if (j1 >= 0x29 && j1 <= 0x2B) {  // half-width rows: one cell
        put_char((uint16_t)(lo | (j2 << 8)));
        return;
    }
    if (col() == 79) {               // a full-width character does not split
        pokeb(CON_SEG, CON_COL, 0);
        line_feed();
    }
    uint8_t a = dos().con_attr;
    put_cell(row(), col(), (uint16_t)(lo | (j2 << 8)), a);
    put_cell(row(), col() + 1, (uint16_t)(lo | ((j2 | 0x80) << 8)), a);
    advance(2);
}

void clear_text() {
    blank_rows(0, bottom());
    set_pos(0, 0);
}

void set_lines(bool lines20) {
    // Asking for the mode already set must not clear the screen, which the rest of this function
    // does.
    if ((dos().con_lines20 != 0) == lines20) return;
    // Set before anything is drawn, since con_rows() and bottom() work from this flag.
    dos().con_lines20 = lines20 ? 1 : 0;
    Regs r;
    r.ah = 0x0B;
    r.al = machine().video.crt_mode;
    int86(0x18, r);
    // The current mode is asked from the BIOS first so that bit 0 alone changes and the other mode
    // bits go back as they were.
    uint8_t mode = lines20 ? (uint8_t)(r.al | 1) : (uint8_t)(r.al & ~1);
    Regs s;
    s.ah = 0x0A;
    s.al = mode;
    int86(0x18, s);
    pokeb(CON_SEG, CON_LINES25, lines20 ? 0 : 1);
    // At least 25 rows are blanked even when the new mode has 20, so rows 20 to 24, the old key
    // row among them, keep no leftovers.
    blank_rows(0, std::max<int>(25, con_rows()) - 1);
    pokeb(CON_SEG, CON_BOTTOM, (uint8_t)bottom());
    set_pos(0, 0);
    con_fkey_draw();
}

void set_fkey_row(bool on) {
    if (fkey_shown() == on) return;
    int last = con_rows() - 1;
    dos().con_fkey_row = on ? 1 : 0;
    pokeb(CON_SEG, CON_FKEY, on ? 1 : 0);
    if (on) {
        // The row becomes the key labels; a cursor there moves up with the text.
        if (row() >= last) {
            // The flag is already set, so bottom() is now last - 1; the scroll names the full
            // height itself to lift the cursor's line out of the key row.
            scroll(0, last, true);
            pokeb(CON_SEG, CON_ROW, (uint8_t)(last - 1));
        }
        con_fkey_draw();
    } else {
        blank_rows(last, last);
    }
    pokeb(CON_SEG, CON_BOTTOM, (uint8_t)bottom());
}

// Reorders the colour bits of the escape sequences into the top three bits of the attribute.
// Colour 6 has bits 4 and 2 set, giving 20h + 80h = A0h.
uint8_t ansi_colour(int k) {
    return (uint8_t)(((k & 4) ? 0x20 : 0) | ((k & 1) ? 0x40 : 0) | ((k & 2) ? 0x80 : 0));
}

// A colour replaces the top three bits and keeps the low five. 40 to 47 also set the reverse bit,
// so the colour fills the cell behind the character: 41 turns E1h into 45h. A foreground colour
// chosen later leaves reverse on until 0 resets everything. Unknown numbers change nothing.
void sgr(int n) {
    uint8_t& a = dos().con_attr;
    if (n == 0) a = 0xE1;
    else if (n == 4) a |= 0x08;
    else if (n == 5) a |= 0x02;
    else if (n == 7) a |= 0x04;
    else if (n == 8) a &= (uint8_t)~0x01;
    else if (n >= 30 && n <= 37) a = (uint8_t)((a & 0x1F) | ansi_colour(n - 30));
    else if (n >= 16 && n <= 23) a = (uint8_t)((a & 0x1F) | ansi_colour(n - 16));
    else if (n >= 40 && n <= 47) a = (uint8_t)((a & 0x1F) | 0x04 | ansi_colour(n - 40));
    pokeb(CON_SEG, CON_ATTR, a);
}

// The answer is queued as if typed, behind bytes already waiting, and counts from 1: row 4, column
// 9 is sent as ESC [5;10R.
void report_cursor() {
    char buf[16];
    snprintf(buf, sizeof buf, "\x1b[%d;%dR", row() + 1, col() + 1);
    for (char* p = buf; *p; p++) g_input.push_back((uint8_t)*p);
}

// Runs ESC [ params final.
void csi(const char* params, char final) {
    bool priv = params[0] == '>';
    if (priv) params++;
    int v[8] = {0};
    int nv = 0;
    bool any = false;
    for (const char* p = params; *p && nv < 8; p++) {
        if (*p >= '0' && *p <= '9') { v[nv] = v[nv] * 10 + (*p - '0'); any = true; if (v[nv] > 999) v[nv] = 999; }
        else if (*p == ';') { nv++; any = true; }
    }
    // Up to here nv has counted separators, so "5;10" stands at 1 and becomes 2. An empty string
    // stays at 0, which is how "m" without parameters is told apart below.
    if (any) nv++;
    // A count that is missing or 0 acts as 1, so ESC [A moves up one row.
    int n1 = nv > 0 && v[0] > 0 ? v[0] : 1;
    if (priv) {
        if (final != 'h' && final != 'l') return;
        bool h = final == 'h';
        // The sense differs by number: h hides the key row (1) and the cursor (5), but for 3 it
        // selects 20 lines.
        if (v[0] == 1) set_fkey_row(!h);
        else if (v[0] == 3) set_lines(h);
        else if (v[0] == 5) {
            machine().video.cursor_shown = h ? 0 : 1;
            pokeb(CON_SEG, CON_CURSOR_ON, h ? 0 : 1);
        }
        return;
    }
    switch (final) {
    case 'H': case 'f': {
        int r = nv > 0 && v[0] > 0 ? v[0] : 1;
        int c = nv > 1 && v[1] > 0 ? v[1] : 1;
        set_pos(r - 1, c - 1);
        break;
    }
    case 'A': set_pos(row() - n1, col()); break;
    case 'B': set_pos(row() + n1, col()); break;
    case 'C': set_pos(row(), col() + n1); break;
    case 'D': set_pos(row(), col() - n1); break;
    case 'J':
        // Clearing everything also sends the cursor home; the two partial forms include the
        // cursor's own cell and leave the cursor in place.
        if (v[0] == 2) clear_text();
        else if (v[0] == 1) { if (row() > 0) blank_rows(0, row() - 1); blank_cells(row(), 0, col()); }
        else { blank_cells(row(), col(), 79); if (row() < bottom()) blank_rows(row() + 1, bottom()); }
        break;
    case 'K':
        if (v[0] == 1) blank_cells(row(), 0, col());
        else if (v[0] == 2) blank_cells(row(), 0, 79);
        else blank_cells(row(), col(), 79);
        break;
    // Inserting or deleting lines scrolls just the part from the cursor's row down. No screen has
    // more than 30 rows, so further steps would only move blank ones.
    case 'L': for (int i = 0; i < n1 && i < 30; i++) scroll(row(), bottom(), false); break;
    case 'M': for (int i = 0; i < n1 && i < 30; i++) scroll(row(), bottom(), true); break;
    case 'm':
        if (nv == 0) sgr(0);
        for (int i = 0; i < nv; i++) sgr(v[i]);
        break;
    case 's': dos().con_saved_row = (uint8_t)row(); dos().con_saved_col = (uint8_t)col(); break;
    // set_pos() limits the saved place to the present screen: row 24 saved before the key row came
    // on is restored as row 23.
    case 'u': set_pos(dos().con_saved_row, dos().con_saved_col); break;
    case 'n': if (v[0] == 6) report_cursor(); break;
    default: break;
    }
}

void end_escape() { dos().con_esc_len = 0; }

// One byte of an escape sequence (after ESC).
void escape_byte(uint8_t b) {
    DosShared& d = dos();
    char* e = d.con_esc;
    uint8_t& len = d.con_esc_len;  // bytes after ESC, plus one
    if (len == 1) {
        switch (b) {
        case '[': case '=': e[0] = (char)b; len = 2; return;
        case '*': clear_text(); break;
        case 'D': line_feed(); break;
        case 'E': pokeb(CON_SEG, CON_COL, 0); line_feed(); break;
        case 'M':
            if (row() == 0) scroll(0, bottom(), false);
            else set_pos(row() - 1, col());
            break;
        default: break;
        }
        end_escape();
        return;
    }
    if (e[0] == '=') {
        e[len - 1] = (char)b;
        if (++len == 4) {
            // Row and column each arrive with 20h added, so the bytes 25h 2Ah mean row 5, column
            // 10. The casts keep bytes from 80h up from turning negative.
            set_pos((uint8_t)e[1] - 0x20, (uint8_t)e[2] - 0x20);
            end_escape();
        }
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {
        e[len - 1] = 0;
        csi(e + 1, (char)b);
        end_escape();
        return;
    }
    // The limit keeps a place free for the 0 that ends the parameters when the final byte comes.
    if (len >= sizeof d.con_esc - 1) { end_escape(); return; }  // too long: dropped
    e[len - 1] = (char)b;
    len++;
}

// Escape state and a waiting lead byte are kept in the machine's DOS state, so sequences and
// double-byte characters may be split over several calls. The order of the tests matters: bytes of
// an escape sequence are taken first and are neither echoed nor mistaken for lead bytes.
void out_byte(uint8_t b) {
    DosShared& d = dos();
    if (d.con_esc_len) { escape_byte(b); return; }
    if (d.con_pending_lead) {
        uint8_t lead = d.con_pending_lead;
        d.con_pending_lead = 0;
        if (b >= 0x40 && b <= 0xFC && b != 0x7F) {
            // The lead byte was held back from the echo until now, so the host output gets both
            // bytes of a character or neither.
            if (echo_on()) { echo_byte(lead); echo_byte(b); }
            put_double(lead, b);
            return;
        }
        // not a second byte: the lead byte is dropped, b goes on alone
    }
    if (sjis_lead_byte(b)) { d.con_pending_lead = b; return; }
    if (echo_on() && (b >= 0x20 || b == 0x09 || b == 0x0A)) echo_byte(b);
    switch (b) {
    case 0x00: return;
    case 0x07: outp(0x37, 0x06); outp(0x37, 0x07); return;
    case 0x08: if (col() > 0) pokeb(CON_SEG, CON_COL, (uint8_t)(col() - 1)); return;
    // A tab writes blanks up to the next multiple of 8, overwriting what is there: from column 5
    // it writes three. From column 72 on it fills the row and wraps.
    case 0x09: { int n = 8 - col() % 8; for (int i = 0; i < n; i++) put_char(0x20); return; }
    case 0x0A: line_feed(); return;
    case 0x0B: if (row() > 0) pokeb(CON_SEG, CON_ROW, (uint8_t)(row() - 1)); return;
    case 0x0C: if (col() < 79) pokeb(CON_SEG, CON_COL, (uint8_t)(col() + 1)); return;
    case 0x0D: pokeb(CON_SEG, CON_COL, 0); return;
    case 0x1A: clear_text(); return;
    case 0x1B: d.con_esc_len = 1; return;
    case 0x1E: set_pos(0, 0); return;
    default: put_char(b); return;
    }
}

// ---- keyboard -------------------------------------------------------------------------
// Moves keys from the BIOS buffer into the byte queue until it holds one.
bool fill_input() {
    uint16_t key;
    while (g_input.empty() && kbd_buffer_get(&key, true)) {
        uint8_t scan = (uint8_t)(key >> 8), ch = (uint8_t)key;
        if (scan >= 0x3A && scan <= 0x3D) {
            // Scan codes 3Ah to 3Dh select definitions 0 to 3, the ones INT DCh reads and sets as
            // 19h to 1Ch. A definition ends at its first 0 or after 6 bytes.
            const uint8_t* def = dos().keydef[scan - 0x3A];
            for (int i = 0; i < 6 && def[i]; i++) g_input.push_back(def[i]);
        } else if (ch) {
            g_input.push_back(ch);
        } else if (scan == 0x6B) {
            g_input.push_back(0x1A);  // f.10, "^Z" on the key row: end of file
        } else if (scan >= 0x36 && scan <= 0x3F) {
            // ROLL UP/DOWN, INS, DEL, HOME/CLR, HELP: a NUL byte, so that a
            // program reading the console sees the key (its scan code is at
            // port 41h); line input ignores it.
            g_input.push_back(0);
        }
    }
    return !g_input.empty();
}

// A line from the keyboard with echo and BS editing; ends at RETURN (not
// stored). max counts the bytes the line may hold.
std::string read_line(size_t max) {
    std::string s;
    for (;;) {
        uint8_t c = con_getch();
        if (c == 0) continue;
        if (c == 0x0D) {
            con_write("\r", 1);
            // The CR written above is not echoed to the host, so the line end there has to come
            // from this call.
            if (echo_on()) echo_return();
            return s;
        }
        // If the INT 23h handler returns, the input so far is thrown away and the line starts
        // afresh.
        if (c == 0x03) { con_write("^C\r\n", 4); Regs r; int86(0x23, r); s.clear(); continue; }
        if (c == 0x08 || c == 0x7F) {
            if (s.empty()) continue;
            size_t n = 1;
            // the last character may be a double-byte one
            size_t i = 0, last = 0;
            // Character borders can only be found from the start, as a second byte may have the
            // same value as a single one. For 41h 88h 9Fh the walk stops with last = 1, so two
            // bytes go, and two cells are wiped.
            while (i < s.size()) { last = i; i += sjis_lead_byte((uint8_t)s[i]) && i + 1 < s.size() ? 2 : 1; }
            n = s.size() - last;
            s.resize(last);
            for (size_t k = 0; k < n; k++) con_write("\x08 \x08", 3);
            continue;
        }
        if (c < 0x20 && c != 0x09 && c != 0x1A) continue;
        // One place is kept for the caller's CR: with max 128 the line takes 127 bytes, and
        // further ones are refused with a beep. RETURN and BS are handled above, so a full line
        // can still be ended or shortened.
        if (s.size() + 1 >= max) { outp(0x37, 0x06); outp(0x37, 0x07); continue; }
        if (c == 0x1A) {  // end of file (COPY CON ends at it): kept, shown as ^Z
            s += (char)c;
            con_write("^Z", 2);
            continue;
        }
        s += (char)c;
        char e = (char)c;
        con_write(&e, 1);
    }
}

}  // namespace

uint8_t con_rows() {
    Machine& m = machine();
    if (m.video.rows == 30) return 30;
    return m.dos.con_lines20 ? 20 : 25;
}

// The key row and the 20-line setting outlive a reset; the cursor, attribute, half-received
// sequences and queued input do not. con_rows() and con_fkey_draw() go through machine(), so that
// must already give this machine.
void con_reset(Machine& m) {
    DosShared& d = m.dos;
    d.con_attr = 0xE1;
    d.con_esc_len = 0;
    d.con_pending_lead = 0;
    uint8_t* low = m.low;
    low[0x600 + CON_ROW] = 0;
    low[0x600 + CON_COL] = 0;
    low[0x600 + CON_FKEY] = d.con_fkey_row;
    low[0x600 + CON_LINES25] = d.con_lines20 ? 0 : 1;
    low[0x600 + CON_CURSOR_ON] = 1;
    low[0x600 + CON_ATTR] = d.con_attr;
    low[0x600 + CON_BOTTOM] = (uint8_t)(con_rows() - 1 - (d.con_fkey_row ? 1 : 0));
    g_input.clear();
    g_cooked.clear();
    con_fkey_draw();
}

void con_fkey_draw() {
    if (!fkey_shown()) return;
    int r = con_rows() - 1;
    blank_cells(r, 0, 79);
    for (int i = 0; i < 10; i++) {
        // Two groups of five: labels start at columns 4, 11, 18, 25, 32 and 42, 49, 56, 63, 70.
        // Each is padded to six cells, which leaves one blank between neighbours.
        int c = i < 5 ? 4 + i * 7 : 42 + (i - 5) * 7;
        const char* l = FKEY_LABELS[i];
        for (int k = 0; k < 6; k++) {
            uint8_t ch = k < (int)strlen(l) ? (uint8_t)l[k] : ' ';
            put_cell(r, c + k, ch, FKEY_ATTR);
        }
    }
}

void dos_console_cursor(int& r, int& c) {
    r = row();
    c = col();
}

void dos_console_place(int r, int c) {
    set_pos(r, c);
    sync_cursor();
}

void con_write(const char* s, size_t n) {
    // The row may lie below the text area, on the key row for instance; it is pulled back first so
    // that the text does not overwrite the labels.
    if (row() > bottom()) pokeb(CON_SEG, CON_ROW, (uint8_t)bottom());
    for (size_t i = 0; i < n; i++) out_byte((uint8_t)s[i]);
    sync_cursor();
    if (echo_on()) echo_flush();
}

void con_puts(const char* s) { con_write(s, strlen(s)); }

bool con_poll(uint8_t& c) {
    if (!fill_input()) return false;
    c = g_input.front();
    g_input.pop_front();
    return true;
}

// Waits without limit. Each empty try is counted in the session's input state before the machine
// is given its idle time.
uint8_t con_getch() {
    uint8_t c;
    while (!con_poll(c)) {
        machine().input.empty_polls.fetch_add(1);
        machine_idle();
    }
    return c;
}

// Both places must be emptied, as keys already turned into bytes are no longer in the BIOS buffer.
// The rest of a line held for handle reads stays.
void con_flush_input() {
    g_input.clear();
    kbd_buffer_reset();
}

// Handle reads from CON: a whole line is read (with echo) and handed out with
// CR LF, as much as the caller asks for at a time.
uint32_t con_read_cooked(void* buf, uint32_t n) {
    // A new line is asked for only when the last one is used up. With "DIR" typed and n = 2,
    // successive reads return "DI", "R" with CR, then LF.
    if (g_cooked.empty()) {
        std::string line = read_line(128);
        // RETURN took the cursor back to column 0 without leaving the row; this moves it to the
        // next one.
        con_write("\n", 1);
        for (char c : line) g_cooked.push_back((uint8_t)c);
        g_cooked.push_back(0x0D);
        g_cooked.push_back(0x0A);
    }
    uint32_t k = 0;
    while (k < n && !g_cooked.empty()) {
        ((uint8_t*)buf)[k++] = g_cooked.front();
        g_cooked.pop_front();
    }
    return k;
}

// ---- standard input and output for the character functions ----------------------------
void stdout_write(const char* s, size_t n) {
    uint32_t done;
    file_write(1, s, (uint32_t)n, done);
}

// An empty slot 0 counts as the console, which also lets the callers below use the slot without a
// null test once this has returned false.
static bool stdin_is_con() {
    FilePtr& f = handle_slot(0);
    return !f || f->kind == FK_CON;
}

bool stdin_ready() {
    if (stdin_is_con()) return fill_input();
    // A file is ready even at its end; stdin_getch() then reports the end through eof.
    return handle_slot(0)->kind == FK_FILE;
}

uint8_t stdin_getch(bool& eof) {
    eof = false;
    if (stdin_is_con()) return con_getch();
    uint8_t c = 0;
    uint32_t got = 0;
    file_read(0, &c, 1, got);
    // The flag separates a real end from a 1Ah byte stored in the file, which is returned with eof
    // false.
    if (got == 0) { eof = true; return 0x1A; }
    return c;
}

// INT 21h AH=0Ah: DS:DX buffer: max bytes (with CR), count out, the bytes, CR.
void line_input(uint16_t seg, uint16_t off) {
    uint8_t max = peekb(seg, off);
    if (max == 0) return;
    std::string s;
    if (stdin_is_con()) {
        s = read_line(max);
    } else {
        for (;;) {
            bool eof;
            uint8_t c = stdin_getch(eof);
            if (eof || c == 0x0D) break;
            // Lines end at CR, so the LF that follows it is still unread and turns up at the start
            // of the next call, where it is skipped.
            if (c == 0x0A) continue;
            // Bytes past the limit are read and dropped up to the CR, so the next call starts on a
            // new line.
            if (s.size() + 1 < max) s += (char)c;
        }
    }
    // The count leaves out the CR. With max 5 at most 4 bytes fit: "DIR" stores 3 at off + 1, the
    // letters from off + 2 and the CR at off + 5.
    pokeb(seg, (uint16_t)(off + 1), (uint8_t)s.size());
    for (size_t i = 0; i < s.size(); i++) pokeb(seg, (uint16_t)(off + 2 + i), (uint8_t)s[i]);
    pokeb(seg, (uint16_t)(off + 2 + s.size()), 0x0D);
}

// ---- INT 29h and INT DCh ---------------------------------------------------------------
void int_29h(Regs& r) {
    char c = (char)r.al;
    con_write(&c, 1);
}

void int_dch(Regs& r) {
    switch (r.cl) {
    case 0x0C:   // get a key definition
        // Numbers outside the four definitions are ignored, which keeps the index within keydef.
        if (r.ax >= 0x19 && r.ax <= 0x1C)
            far_write(r.ds, r.dx, dos().keydef[r.ax - 0x19], 6);
        break;
    case 0x0D:   // set a key definition
        if (r.ax >= 0x19 && r.ax <= 0x1C)
            far_read(r.ds, r.dx, dos().keydef[r.ax - 0x19], 6);
        break;
    case 0x12:   // product version
        r.ax = machine().cfg.dos_version;
        break;
    default:
        break;
    }
}

}  // namespace pc98
