// The terminal front end: the machine's screen in a terminal, keys and mouse
// from the terminal into the machine.
//
// The parts: the terminal itself (tty_term: description, modes, signals),
// its input (tty_input: bytes to events), the picture as cells
// (tty_picture) and the writer of the cells that changed (tty_output). This
// file runs them: it feeds the keys into the machine and shows a frame when
// the program has finished one (it waits for input again: output on
// demand), or on a tick for what changes without the program (blinking, a
// program that draws without waiting).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bios/keyboard.h"
#include "display/display_waker.h"
#include "display/frontend.h"
#include "display/tty_input.h"
#include "display/tty_kitty.h"
#include "display/tty_output.h"
#include "display/tty_picture.h"
#include "display/tty_term.h"

namespace pc98 {

namespace {

const char KITTY_QUERY[] = "\x1b[?u\x1b[c";  // kitty flags query, then primary attributes
const char KITTY_PUSH[] = "\x1b[>31u";        // disambiguate, events, alternates, all keys, text
const char KITTY_POP[] = "\x1b[<u";

int64_t mono_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

class Tty {
public:
    Tty(const FrontOptions& opt) : opt_(opt) {}

    bool open(int in_fd, int out_fd, std::string& err) {
        if (!term_.open(in_fd, out_fd, err)) return false;
        // --blocks image: the graphics as an image whether the terminal says
        // it takes them or not; auto: where it answers the query (and has
        // colours); a block kind: never.
        int blocks = opt_.blocks == BLOCKS_IMAGE ? -1 : opt_.blocks;
        picture_.reset(new TtyPicture(term_.caps(), opt_.frames, blocks));
        writer_.reset(new ScreenWriter(term_.caps().colours));
        // (not on the Linux console, which would print the query)
        const char* term = getenv("TERM");
        bool console = term && (!strncmp(term, "linux", 5) || !strcmp(term, "dumb"));
        image_probe_ = opt_.blocks == -1 && term_.caps().colours != 0 && !console;
        if (opt_.blocks == BLOCKS_IMAGE) image_on();
        return true;
    }

    int run(const std::function<bool()>& should_stop) {
        Machine& m = machine();
        DisplayWaker waker;
        int stop_fd = opt_.stop_fd;
        int64_t next_stop_check = 0;
        m.session.front_pid.store(getpid());
        enter();
        // A first look while the interpreter and the menu start: the first
        // compose's own costs (its buffers, the machine's pages in this
        // process) are then paid before the program's first frame waits
        // for it.
        if (term_.active()) update(m, mono_us(), false);
        int64_t next_tick = mono_us(), next_shot_check = 0;
        const char* shot = getenv("PC98_TTY_SHOT");
        std::string shot_path = shot ? shot : "";
        int result = 0;
        std::vector<InputEvent> events;
        while (true) {
            // With a descriptor that tells of the end, the (system call of
            // the) check waits for it, or a second.
            if (stop_fd < 0 || mono_us() >= next_stop_check) {
                if (should_stop()) break;
                next_stop_check = mono_us() + 1000000;
            }
            if (TermSignals::stop_signal() || hung_up_ || quit_) {
                result = 1;
                break;
            }
            handoff(m);
            if (TermSignals::take_continued() && term_.active()) {
                // stopped and continued: the shell may have reset the terminal
                leave();
                enter();
            }
            int64_t now = mono_us();
            int64_t until = next_tick;
            if (parser_.waiting()) until = std::min(until, parser_.stale_at());
            if (hold_until_) until = std::min(until, hold_until_);
            if (!pending_.empty()) until = std::min(until, now + 5000);  // the BIOS buffer was full
            if (!shot_path.empty()) until = std::min(until, next_shot_check);
            int64_t timeout_us = until <= now ? 0 : (until - now + 999) / 1000 * 1000;  // whole ms: no spinning
            struct pollfd pfd[3] = {{waker.fd(), POLLIN, 0}, {stop_fd, POLLIN, 0}, {term_.in_fd(), POLLIN, 0}};
            int nfds = term_.active() ? 3 : 2;
            // Asleep from here: a frame finished after the look below
            // signals (the signal waits for the sleep and ends it).
            m.session.front_asleep.store(1);
            if (news(m)) timeout_us = 0;
            struct timespec ts = {(time_t)(timeout_us / 1000000), (long)(timeout_us % 1000000) * 1000};
            int r = ppoll(pfd, (nfds_t)nfds, &ts, TermSignals::sleep_mask());
            m.session.front_asleep.store(0);
            bool woken = TermSignals::take_woken() || news(m);
            if (r > 0 && pfd[1].revents) stop_fd = -1;  // told once: should_stop() takes it from there
            if (r < 0 && errno == EINTR && !woken) next_tick = 0;  // a signal (SIGWINCH: the size) is seen at once
            if (r > 0 && (pfd[0].revents & POLLIN)) {
                waker.drain();
                woken = true;
            }
            if (r > 0 && nfds == 3 && (pfd[2].revents & (POLLIN | POLLHUP | POLLERR))) read_input();
            now = mono_us();
            if (term_.active()) {
                events.clear();
                parser_.parse(now, events);
                for (const InputEvent& e : events) event(e, now);
                feed_keys(now);
            }
            if (woken) {
                handoff(m);
                // a frame the program finished: shown now
                uint32_t pf = m.session.present_frame.load();
                if (pf != presented_) {
                    presented_ = pf;
                    presented_at_ = now;
                    // (drawing again already: shown once it rests)
                    if (term_.active() && m.video.frame != pf) unshown(now);
                    else if (term_.active() && update(m, now, true)) active_at_ = now;
                }
                // the buzzer switched (it wakes the loop): the bell now
                if (buzzer_known_ && m.input.buzzer_count != buzzer_seen_ && term_.active()) update(m, now, false);
                if (unshown_) next_tick = std::min(next_tick, unshown_at_);
            }
            // A program that polls the keyboard or finishes frames shows its
            // frames itself.
            uint32_t polls = m.input.empty_polls.load();
            if (polls != polls_) polls_ = polls, waits_at_ = now;
            if (!shot_path.empty() && now >= next_shot_check && term_.active()) {
                next_shot_check = now + 200000;
                take_shot(m, shot_path, now);
            }
            if (now >= next_tick && term_.active() && (unshown_ || now - presented_at_ >= OWN_FRAMES_US) &&
                drawing(m, now)) {
                next_tick = now + DRAWING_LOOK_US;  // a look again soon
            } else if (now >= next_tick) {
                // "Active" means the picture really changed: a program that
                // rewrites the same pixels keeps the slower rate.
                if (term_.active() && update(m, now, unshown_)) active_at_ = now;
                drawing_since_ = 0;
                // While the program shows its frames itself, the tick is for
                // what changes on its own (blinking cells, a program that
                // stops waiting): once a second, and at the blink phase's
                // turn while a cell blinks. Else 30 frames a second while
                // things happen, 15 when all is still.
                bool own = now - presented_at_ < 2000000 || now - waits_at_ < 1000000;
                int64_t period = own ? 1000000 : now - active_at_ < 2000000 ? 33000 : 66000;
                if (own && blinking_) {
                    int64_t t = clock_now_us();
                    period = std::min<int64_t>(period, blink_turn_in_us(t, m.video.blink_origin_us) + 1000);
                }
                next_tick = now + period;
                if (unshown_) next_tick = std::min(next_tick, unshown_at_);
            }
        }
        m.session.front_pid.store(0);
        if (term_.active()) leave();
        // Japanese the terminal could not show: say why, once the screen is
        // the user's again.
        if (picture_ && picture_->charset_missed())
            fprintf(stderr,
                    "pc98: the locale's charset %s has no Japanese (%u characters showed as ?): "
                    "use a UTF-8 locale, e.g. LANG=C.UTF-8\n",
                    term_.caps().codeset.empty() ? "?" : term_.caps().codeset.c_str(), picture_->charset_missed());
        return result;
    }

private:
    // The tick shows what changed without the program's frames; but a
    // program in the middle of drawing (its first screen, before it waits
    // for a key) is not shown half-drawn: while the picture changed in the
    // last few milliseconds, the tick waits for it to rest, for a while at
    // most (a program that draws all the time is shown all the same).
    static constexpr int64_t DRAWING_LOOK_US = 2000, DRAWING_MAX_US = 100000;
    // How long after the program's last frame the tick leaves its frames to it.
    static constexpr int64_t OWN_FRAMES_US = 500000;
    bool drawing(const Machine& m, int64_t now) {
        uint32_t f = m.video.frame;
        if (f != drawn_frame_) {
            drawn_frame_ = f;
            drawn_at_ = now;
            if (!drawing_since_) drawing_since_ = now;
        }
        return drawing_since_ && now - drawn_at_ < DRAWING_LOOK_US && now - drawing_since_ < DRAWING_MAX_US;
    }

    // What the display's wake-up tells of: a finished frame not yet taken,
    // a hand-over of the terminal.
    bool news(const Machine& m) const {
        return m.session.present_frame.load() != presented_ || m.session.handoff.load() != m.session.handoff_ack.load();
    }

    // A frame the program finished that was not shown, because it drew on
    // before it was composed: shown once the picture rests.
    void unshown(int64_t now) {
        if (!unshown_) unshown_since_ = now;
        unshown_ = true;
        unshown_at_ = now + DRAWING_LOOK_US;
    }

    // For test drivers: when SHOT.req appears, the terminal is brought up
    // to date and the machine's picture of that moment saved to SHOT.
    void take_shot(Machine& m, const std::string& path, int64_t now) {
        std::string req = path + ".req";
        struct stat st;
        if (stat(req.c_str(), &st) != 0) return;
        unlink(req.c_str());
        update(m, now, true);
        std::string tmp = path + ".tmp";
        if (snapshot_png(m, tmp.c_str())) rename(tmp.c_str(), path.c_str());
    }

    // ---- the hand-over to host programs ----
    void handoff(Machine& m) {
        uint32_t h = m.session.handoff.load();
        if (h == m.session.handoff_ack.load()) return;
        if (h & 1) {
            if (term_.active()) leave();
            TermSignals::set_handed_over(true);
        } else if (!term_.active()) {
            TermSignals::set_handed_over(false);
            enter();
            update(m, mono_us(), true);
        }
        m.session.handoff_ack.store(h);
        word_wake(&m.session.handoff_ack);
    }

    // ---- terminal modes ----
    void enter() {
        term_.set_leave_extra(kitty_ ? KITTY_POP : "");
        // The graphics protocol's query goes before the keyboard protocol's
        // and the device attributes: a terminal that does not speak it
        // answers only the attributes.
        std::string extra = image_probe_ && !image_known_ ? KittyImage::query() : "";
        extra += kitty_ ? KITTY_PUSH : KITTY_QUERY;
        term_.enter(extra);
        if (image_) image_->invalidate();
        parser_.clear();
        writer_->invalidate();
        cursor_state_ = -1;
        cursor_shape_ = -1;
        cursor_visible_ = false;  // the enter sequence hides it
        size_known_ = false;
        last_key_ = Key{};
        have_key_ = false;
    }

    void leave() {
        out_.clear();
        std::string extra = image_ ? KittyImage::remove_all() : "";
        extra += kitty_ ? KITTY_POP : "";
        term_.leave(extra);
        // keys held when the terminal went away are let go; keys not yet
        // taken in are dropped (the host program gets what is typed now)
        pending_.clear();
        held_ = held_left_ = held_right_ = pulse_ = 0;
        hold_until_ = 0;
        apply_shift();
    }

    void flush() {
        if (out_.empty()) return;
        if (!term_.write_all(out_)) hung_up_ = true;
        out_.clear();
    }

    // ---- input ----
    void read_input() {
        char buf[4096];
        ssize_t n = read(term_.in_fd(), buf, sizeof buf);
        if (n > 0) {
            int64_t now = mono_us();
            active_at_ = now;
            parser_.feed(buf, (size_t)n, now);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            hung_up_ = true;  // the terminal went away
        }
    }

    void event(const InputEvent& e, int64_t now) {
        (void)now;
        switch (e.type) {
        case InputEvent::KEY: key_event(e.code, e.mods, e.ev); break;
        case InputEvent::TEXT:
            if (pending_.size() < 256) pending_.push_back({e.code, 0, false, true});
            break;
        case InputEvent::MODIFIER: {
            uint8_t& h = e.side ? held_right_ : held_left_;
            if (e.ev == 3) h &= (uint8_t)~e.mods;
            else h |= e.mods;
            held_ = held_left_ | held_right_;
            apply_shift();
            break;
        }
        case InputEvent::CAPS: caps_ = e.mods != 0; apply_shift(); break;
        case InputEvent::KANA: kana_ = e.mods != 0; apply_shift(); break;
        case InputEvent::MOUSE: mouse(e.button, e.col, e.row, e.press); break;
        case InputEvent::GRAPHICS:
            if (image_probe_ && !image_known_ && e.press) image_on();
            image_known_ = true;
            break;
        case InputEvent::ATTRIBUTES: image_known_ = true; break;
        case InputEvent::QUIT: quit_ = true; break;  // ends the session as closing the window does
        case InputEvent::KITTY:
            if (!kitty_) {
                kitty_ = true;
                term_.set_leave_extra(KITTY_POP);
                out_ += KITTY_PUSH;
                flush();
            }
            break;
        }
    }

    // From now on the graphics are an image under the cells.
    void image_on() {
        if (image_) return;
        image_.reset(new KittyImage());
        picture_->set_image(true);
        writer_->invalidate();
        layout_rows_ = 0;  // laid out again
        cursor_state_ = -1;
        have_key_ = false;  // composed again now
    }

    void mouse(int b, int x, int y, bool press) {
        int px, py;
        picture_->pixel_of(x, y, px, py);
        if (!(b & 64) && !(b & 32)) {  // a button changed (wheel events are ignored)
            uint8_t bit = (b & 3) == 0 ? 1 : (b & 3) == 2 ? 2 : 0;
            if (press) buttons_ |= bit;
            else buttons_ &= (uint8_t)~bit;
        }
        if (b & 64) return;
        mouse_set(px, py, buttons_);
    }

    // A key of the PC-9801 keyboard: pressed (1), repeated (2) or released (3).
    void key_event(uint16_t code, uint8_t mods, int ev) {
        if (kitty_) {
            held_ = (uint8_t)(mods & (SHIFT_SHIFT | SHIFT_CTRL | SHIFT_GRPH));
            held_left_ = held_, held_right_ = 0;
            caps_ = (mods & SHIFT_CAPS) != 0;
            apply_shift();
            if (ev == 3) {
                kbd_release((uint8_t)(code >> 8));
                return;
            }
            if (ev == 2 && !pending_.empty()) return;  // no backlog of repeats
            pending_.push_back({code, 0, false, false});
        } else {
            if (pending_.size() < 256) pending_.push_back({code, (uint8_t)(mods & ~SHIFT_CAPS), true, false});
        }
    }

    struct Pending {
        uint16_t code;
        uint8_t mods;
        bool release;  // legacy input: the key is let go at once
        bool text;     // code: the two Shift-JIS bytes of a full-width character
    };

    // Keys go into the BIOS buffer as it has room, so pasted text is not lost.
    void feed_keys(int64_t now) {
        if (hold_until_ && now >= hold_until_) {
            hold_until_ = 0;
            pulse_ = 0;
            apply_shift();
        }
        while (!pending_.empty() && kbd_buffer_count() < 16) {
            Pending k = pending_.front();
            if (k.text) {
                if (!kbd_text((uint8_t)(k.code >> 8), (uint8_t)k.code)) break;  // no room for both yet
                pending_.pop_front();
                continue;
            }
            pending_.pop_front();
            if (!kitty_) {
                // SHIFT/CTRL carried by the key stay in the shift byte a moment
                pulse_ = k.mods;
                apply_shift();
                hold_until_ = k.mods ? now + 150000 : 0;
            }
            kbd_press(k.code);
            if (k.release) kbd_release((uint8_t)(k.code >> 8));
        }
    }

    void apply_shift() {
        uint8_t b = (uint8_t)(held_ | pulse_);
        if (caps_) b |= SHIFT_CAPS;
        if (kana_) b |= SHIFT_KANA;
        if (b != shift_sent_ || !shift_known_) {
            kbd_shift_set(b);
            shift_sent_ = b;
            shift_known_ = true;
        }
    }

    // ---- output ----
    struct Key {
        uint32_t frame;
        int16_t px, py, show;
        bool blink;
        int rows;
        uint16_t cursor;
        uint8_t cursor_shown;
        bool operator==(const Key& o) const {
            return frame == o.frame && px == o.px && py == o.py && show == o.show && blink == o.blink &&
                   rows == o.rows && cursor == o.cursor && cursor_shown == o.cursor_shown;
        }
    };

    // Brings the terminal up to date; true when cells were written. On the
    // tick (demand false) a frame the program is still drawing waits for it
    // to finish, while it shows its frames itself.
    bool update(Machine& m, int64_t now_mono, bool demand) {
        // SIGWINCH tells of a resize; a check each second also catches
        // terminals that are not ours to get the signal from.
        bool resized = false;
        if (TermSignals::take_resized() || !size_known_ || now_mono - size_checked_ > 1000000) {
            size_checked_ = now_mono;
            int c = 0, r = 0;
            if (term_.size(c, r)) {
                if (c != term_cols_ || r != term_rows_) {
                    too_small_shown_ = false;
                    term_cols_ = c;
                    term_rows_ = r;
                    resized = true;
                }
            } else if (!size_known_) {
                term_cols_ = 80, term_rows_ = 25;
            }
            size_known_ = true;
        }
        if (!buzzer_known_) {
            buzzer_seen_ = m.input.buzzer_count;
            buzzer_known_ = true;
        }
        if (m.input.buzzer_count != buzzer_seen_) {
            if (now_mono - bell_at_ > 100000) {
                out_ += '\a';
                bell_at_ = now_mono;
            }
            buzzer_seen_ = m.input.buzzer_count;
        }
        const Video& v = m.video;
        int rows = v.rows ? v.rows : 25;
        if (rows > 30) rows = 30;
        int need_rows = rows < 25 ? 25 : rows;
        if (term_cols_ < 80 || term_rows_ < need_rows) {
            if (!too_small_shown_) {
                if (image_) {
                    out_ += KittyImage::remove_all();
                    image_->invalidate();
                }
                char msg[200];
                snprintf(msg, sizeof msg,
                         "\x1b[0m\x1b[H\x1b[2J The terminal is %dx%d; the PC-9801 screen needs at least 80x%d."
                         "\r\n Please make the terminal larger.",
                         term_cols_, term_rows_, need_rows);
                out_ += msg;
                too_small_shown_ = true;
                writer_->invalidate();
                cursor_state_ = -1;
                cursor_visible_ = false;
                out_ += term_.caps().cursor_off;
            }
            flush();
            return false;
        }
        if (too_small_shown_) {
            too_small_shown_ = false;
            writer_->invalidate();
        }
        int lh = v.tgdc.lines_per_row ? v.tgdc.lines_per_row : 16;
        if (resized || rows != layout_rows_ || lh != layout_lh_) {
            picture_->layout(term_cols_, term_rows_, need_rows, lh);
            if (image_)
                image_->layout(picture_->left(), picture_->top(), picture_->scale(), need_rows, lh, picture_->lines());
            layout_rows_ = rows;
            layout_lh_ = lh;
            writer_->invalidate();
            cursor_state_ = -1;
        }
        int64_t now = clock_now_us();
        // The blink phase matters while a cell blinks (the cursor blinks by itself).
        bool blinking = false;
        for (int i = 0; i < rows * 80 && !blinking; i++) blinking = (v.text[0x2000 + i * 2] & 3) == 3;
        blinking_ = blinking;
        Key key{v.frame, m.input.pointer.x, m.input.pointer.y, m.input.pointer.show, blinking && blink_phase_on(now, v.blink_origin_us),
                rows, v.cursor_offset, v.cursor_shown};
        bool fresh = !have_key_ || resized;
        bool full_check = now_mono - last_compose_ > 1000000 || unshown_;
        if (!fresh && key == last_key_ && !full_check) {
            flush();
            return false;
        }
        if (!demand && !fresh && now_mono - presented_at_ < OWN_FRAMES_US && key.blink == last_key_.blink) {
            // the program shows its frames when it has finished them
            flush();
            return false;
        }
        bool same_content = picture_unchanged(m, content_);
        if (!fresh && same_content) {
            Key k = key;
            k.frame = last_key_.frame;
            if (k == last_key_ && !full_check) {
                last_key_ = key;
                flush();
                return false;
            }
        }
        last_key_ = key;
        have_key_ = true;
        last_compose_ = now_mono;
        picture_->compose(m, now, cells_);
        if (v.frame != key.frame && (!unshown_ || now_mono - unshown_since_ < DRAWING_MAX_US)) {
            // The program drew while the cells were composed: they may show
            // its picture half-drawn. The terminal keeps the last whole one
            // until the picture rests (the cells composed again then).
            unshown(now_mono);
            flush();
            return false;
        }
        unshown_ = false;
        writer_->set_palette(picture_->palette());
        size_t at = out_.size();
        bool cleared = writer_->will_clear(picture_->cols(), picture_->rows());
        bool wrote = writer_->write(cells_, picture_->cols(), picture_->rows(), out_);
        if (image_) {
            // the tiles after the cells (a clear takes the images with it)
            if (cleared) image_->invalidate();
            image_out_.clear();
            if (image_->update(picture_->graphics(), image_out_)) {
                // one synchronized frame with the cells
                static const char BEGIN[] = "\x1b[?2026h", END[] = "\x1b[?2026l";
                const size_t n = sizeof END - 1;
                if (out_.size() >= at + n && out_.compare(out_.size() - n, n, END) == 0) out_.resize(out_.size() - n);
                else out_.insert(at, BEGIN);
                out_ += image_out_;
                out_ += END;
                writer_->forget_cursor();
                wrote = true;
            }
        }
        if (wrote) cursor_state_ = -1;
        place_cursor(v, need_rows);
        flush();
        return wrote;
    }

    void place_cursor(const Video& v, int rows) {
        int cell = v.cursor_offset / 2;
        bool show = v.text_on && v.cursor_shown && cell < rows * 80;
        int lh = v.tgdc.lines_per_row ? v.tgdc.lines_per_row : 16;
        int shape = v.tgdc.cursor_top >= lh / 2 ? (v.tgdc.cursor_blink ? 3 : 4) : (v.tgdc.cursor_blink ? 1 : 2);
        int state = show ? cell * 8 + shape : -2;
        if (state == cursor_state_) return;
        const TermCaps& caps = term_.caps();
        if (show) {
            int r, c;
            picture_->cell_of(cell / 80, cell % 80, r, c);
            writer_->move_to(r, c, out_);
            if (shape != cursor_shape_) {
                char buf[24];
                snprintf(buf, sizeof buf, "\x1b[%d q", shape);
                out_ += buf;
                cursor_shape_ = shape;
            }
            if (!cursor_visible_) out_ += caps.cursor_on;
            cursor_visible_ = true;
        } else if (cursor_visible_) {
            out_ += caps.cursor_off;
            cursor_visible_ = false;
        }
        cursor_state_ = state;
    }

    FrontOptions opt_;
    Terminal term_;
    InputParser parser_;
    std::unique_ptr<TtyPicture> picture_;
    std::unique_ptr<ScreenWriter> writer_;
    bool hung_up_ = false;
    bool quit_ = false;  // the user typed the way out
    bool kitty_ = false;
    // the graphics as an image: asked for, the answer known, on
    std::unique_ptr<KittyImage> image_;
    bool image_probe_ = false, image_known_ = false;
    std::string image_out_;
    std::string out_;
    int64_t active_at_ = 0;
    uint32_t presented_ = 0;
    int64_t presented_at_ = -10000000;
    uint32_t polls_ = 0;           // empty key polls seen
    int64_t waits_at_ = -10000000;  // when a program last polled the keyboard
    bool blinking_ = false;        // a cell blinks
    bool unshown_ = false;         // a frame waits to be shown (see unshown)
    int64_t unshown_since_ = 0, unshown_at_ = 0;
    uint32_t drawn_frame_ = 0;     // the picture's frame counter as the tick last saw it
    int64_t drawn_at_ = 0, drawing_since_ = 0;  // when it moved, and since when the tick waits

    // keyboard state
    std::deque<Pending> pending_;
    uint8_t held_ = 0, held_left_ = 0, held_right_ = 0, pulse_ = 0;
    bool caps_ = false, kana_ = false;
    uint8_t shift_sent_ = 0;
    bool shift_known_ = false;
    int64_t hold_until_ = 0;
    uint8_t buttons_ = 0;

    // screen state
    int term_cols_ = 0, term_rows_ = 0;
    bool size_known_ = false, too_small_shown_ = false;
    int64_t size_checked_ = 0;
    int layout_rows_ = 0, layout_lh_ = 0;
    std::vector<TCell> cells_;
    std::vector<uint8_t> content_;
    int cursor_state_ = -1, cursor_shape_ = -1;
    bool cursor_visible_ = false;
    Key last_key_{};
    bool have_key_ = false;
    int64_t last_compose_ = 0;
    uint32_t buzzer_seen_ = 0;
    bool buzzer_known_ = false;
    int64_t bell_at_ = 0;
};

}  // namespace

int tty_run_on(int in_fd, int out_fd, const FrontOptions& opt, const std::function<bool()>& should_stop) {
    TermSignals signals;
    Tty tty(opt);
    std::string err;
    if (!tty.open(in_fd, out_fd, err)) {
        fprintf(stderr, "pc98: %s\n", err.c_str());
        return 1;
    }
    return tty.run(should_stop);
}

int tty_stop_signal() { return TermSignals::stop_signal(); }

int tty_run(const FrontOptions& opt, const std::function<bool()>& should_stop) {
    return tty_run_on(-1, -1, opt, should_stop);
}

}  // namespace pc98
