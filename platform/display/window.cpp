// The window front end (SDL2): the picture scaled, host keys to PC-9801
// keys with the shift byte kept current, the mouse to the bus mouse, the
// buzzer to a quiet square-wave tone.
//
// Keys: F1-F10 f.1-f.10 (with SHIFT/CTRL the SHIFT/CTRL codes), F11 and End
// HELP, Home HOME/CLR, PgUp ROLL UP, PgDn ROLL DOWN, Insert INS, Delete DEL,
// Pause STOP, Print Screen COPY, Henkan XFER, Muhenkan NFER; SHIFT, CTRL,
// CAPS LOCK as themselves, Alt as GRPH, F12 or the Katakana/Hiragana key
// toggles the kana lock. Characters come as the host keyboard types them.
//
// Screenshot for test drivers: with PC98_WINDOW_SHOT=FILE.png in the
// environment, creating FILE.png.req makes the window save what it shows
// (at its size) to FILE.png and remove the request.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_waker.h"
#include "display/frontend.h"
#include "bios/keyboard.h"

namespace pc98 {

namespace {

int64_t mono_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

// The descriptor of the window's connection to the display server, which
// becomes readable when the server has events for it; -1 when it is not
// known (then the loop pumps SDL's events at a short interval).
int display_fd(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

// Starts SDL's video on a driver that shows a window. Left to itself SDL
// goes on to its off-screen driver when the display server turns the
// connection down, which a busy X server does now and then: the window
// would then show nothing (and its loop pump events every 10 ms). So the
// drivers of the displays named in the environment are tried by name, a
// few times each; a driver the user names in SDL_VIDEODRIVER is taken as
// it is.
bool video_init() {
    const char* user = getenv("SDL_VIDEODRIVER");
    if (user && *user) return SDL_Init(SDL_INIT_VIDEO) == 0;
    const char* x = getenv("DISPLAY");
    const char* wl = getenv("WAYLAND_DISPLAY");
    for (int attempt = 0; attempt < 5; attempt++) {
        if (attempt) SDL_Delay(20 * attempt);
        for (const char* name : {x && *x ? "x11" : nullptr, wl && *wl ? "wayland" : nullptr}) {
            if (!name) continue;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
            if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        }
    }
    return false;
}

// SIGINT, SIGTERM and SIGHUP end the window like closing it.
volatile sig_atomic_t g_window_signal = 0;
void on_window_signal(int sig) { g_window_signal = sig; }

struct WindowSignals {
    static constexpr int SIGS[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction old[3];
    WindowSignals() {
        g_window_signal = 0;
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = on_window_signal;
        for (int i = 0; i < 3; i++) sigaction(SIGS[i], &sa, &old[i]);
    }
    ~WindowSignals() {
        for (int i = 0; i < 3; i++) sigaction(SIGS[i], &old[i], nullptr);
    }
};

// ---- buzzer -------------------------------------------------------------------------
// The programs switch the buzzer with busy loops that are very short on the
// host, so every switch-on sounds for at least a short beep.
struct Tone {
    std::atomic<int64_t> until_us{0};
    std::atomic<bool> on{false};
    double phase = 0;
    int rate = 48000;
};
Tone g_tone;

void audio_callback(void*, Uint8* stream, int len) {
    int16_t* out = (int16_t*)stream;
    int n = len / 2;
    bool sound = g_tone.on.load() || mono_us() < g_tone.until_us.load();
    const double step = 2000.0 / g_tone.rate;  // the PC-9801 buzzer's 2 kHz
    for (int i = 0; i < n; i++) {
        int16_t v = 0;
        if (sound) {
            v = g_tone.phase < 0.5 ? 1800 : -1800;
            g_tone.phase += step;
            if (g_tone.phase >= 1) g_tone.phase -= 1;
        }
        out[i] = v;
    }
}

// ---- keys ---------------------------------------------------------------------------------
const char* named_key(SDL_Keycode k) {
    switch (k) {
    case SDLK_ESCAPE: return "ESC";
    case SDLK_RETURN: case SDLK_KP_ENTER: return "RETURN";
    case SDLK_TAB: return "TAB";
    case SDLK_BACKSPACE: return "BS";
    case SDLK_INSERT: return "INS";
    case SDLK_DELETE: return "DEL";
    case SDLK_UP: return "UP";
    case SDLK_DOWN: return "DOWN";
    case SDLK_LEFT: return "LEFT";
    case SDLK_RIGHT: return "RIGHT";
    case SDLK_HOME: return "HOME";
    case SDLK_END: case SDLK_F11: case SDLK_HELP: return "HELP";
    case SDLK_PAGEUP: return "ROLLUP";
    case SDLK_PAGEDOWN: return "ROLLDOWN";
    case SDLK_PAUSE: return "STOP";
    case SDLK_PRINTSCREEN: return "COPY";
    default: return nullptr;
    }
}

class Window {
public:
    Window(const FrontOptions& opt) : scale_(opt.scale < 1 ? 1 : opt.scale > 8 ? 8 : opt.scale) {}
    ~Window() {
        if (audio_) SDL_CloseAudioDevice(audio_);
        if (src_) SDL_FreeSurface(src_);
        if (win_) SDL_DestroyWindow(win_);
        SDL_Quit();
    }

    bool open() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The picture is scaled here; the plain X11/Wayland framebuffer is
        // cheaper than a GL one (which is a software rasteriser on many hosts).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!video_init()) {
            fprintf(stderr, "pc98: no window: %s\n", SDL_GetError());
            return false;
        }
        win_ = SDL_CreateWindow("PC-9801", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_W * scale_,
                                SCREEN_H * scale_, SDL_WINDOW_RESIZABLE);
        if (!win_) {
            fprintf(stderr, "pc98: no window: %s\n", SDL_GetError());
            return false;
        }
        SDL_StartTextInput();
        const char* shot = getenv("PC98_WINDOW_SHOT");
        if (shot && *shot) shot_path_ = shot;
        rgb_.resize((size_t)SCREEN_W * SCREEN_H_MAX * 3);
        src_ = SDL_CreateRGBSurfaceWithFormatFrom(rgb_.data(), SCREEN_W, SCREEN_H_MAX, 24, SCREEN_W * 3,
                                                  SDL_PIXELFORMAT_RGB24);
        if (!src_) {
            fprintf(stderr, "pc98: no picture surface: %s\n", SDL_GetError());
            return false;
        }
        return true;
    }

    // The loop sleeps until something happens: a frame the program has
    // finished (the display word), an event of the display server, the end
    // of the session, or the next look at the machine. That look is cheap
    // (two counters and the blink phase): it finds what a program draws
    // without waiting for input. It comes 60 times a second while the user
    // works the window or a program draws on its own, 20 times while a
    // program runs without waiting for input, and once a second (and at the
    // blink phase's turns) while the program waits for input; a finished
    // frame and the buzzer's switching wake the loop whenever they come.
    int run(const FrontOptions& opt, const std::function<bool()>& should_stop) {
        Machine& m = machine();
        buzzer_seen_ = m.input.buzzer_count;
        apply_shift();
        DisplayWaker waker;
        const int xfd = display_fd(win_);
        int stop_fd = opt.stop_fd;
        int64_t next_stop_check = 0;
        int64_t next_look = 0, next_shot_check = 0;
        bool woken = true, events = true;
        while (true) {
            // With a descriptor that tells of the end, the (system call of
            // the) check waits for it, or a second.
            if (stop_fd < 0 || mono_us() >= next_stop_check) {
                if (should_stop()) return 0;
                next_stop_check = mono_us() + 1000000;
            }
            if (g_window_signal) return 1;
            // The window keeps showing the machine during a hand-over; it only
            // acknowledges, so the command interpreter can go on.
            uint32_t h = m.session.handoff.load();
            if (h != m.session.handoff_ack.load()) m.session.handoff_ack.store(h);

            int64_t now = mono_us();
            bool tick = now >= next_look;
            // A program that polls the keyboard or finishes frames shows its
            // frames itself: then a look leaves its half-drawn ones alone,
            // and the looks are only for the blink phase and a program that
            // stops waiting. (A program with nothing to do waits a second at
            // a time: the span covers one such wait seen late.)
            uint32_t pf = m.session.present_frame.load(), polls = m.input.empty_polls.load();
            if (pf != presented_ || polls != polls_) presented_ = pf, polls_ = polls, waits_at_ = now;
            bool own_frames = now - waits_at_ < 2000000;
            if (woken || events || tick) {
                buzzer(m, now);
                // A change that no finished frame told of: the program draws
                // on its own, so the looks come at the frame rate a moment.
                if (show(m, now, woken || events || !own_frames) && !woken && !own_frames) changed_at_ = now;
            }
            if (tick || woken || events) {
                bool busy = now - active_at_ < 2000000 || now - changed_at_ < 250000;
                int64_t period = busy ? 16666 : own_frames ? 1000000 : 50000;
                if (tick || next_look > now + period) next_look = now + period;
                // the next change of the blink phase while something blinks
                if (blinking_) {
                    int64_t t = clock_now_us();
                    next_look = std::min(next_look, now + blink_turn_in_us(t, m.video.blink_origin_us) + 1000);
                }
            }
            if (!shot_path_.empty() && now >= next_shot_check) {
                next_shot_check = now + 200000;
                check_shot();
            }
            // Events last, after the window was drawn: what the drawing's
            // round trips to the server read in is handled before the sleep.
            events = false;
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {
                if (!handle(ev)) return 1;
                events = true;
            }
            woken = false;
            if (events) {
                active_at_ = mono_us();
                continue;
            }
            now = mono_us();
            int64_t until = next_look;
            if (!shot_path_.empty()) until = std::min(until, next_shot_check);
            if (xfd < 0) until = std::min(until, now + 10000);
            int timeout_ms = until <= now ? 0 : (int)((until - now + 999) / 1000);  // rounded up: no spinning
            struct pollfd pfd[3] = {{waker.fd(), POLLIN, 0}, {xfd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
            int r = poll(pfd, 3, timeout_ms);
            if (r > 0 && (pfd[0].revents & POLLIN)) {
                waker.drain();
                woken = true;
            }
            // Told once; the loop's check of should_stop() takes it from there.
            if (r > 0 && pfd[2].revents) stop_fd = -1;
        }
    }

private:
    // Sound is opened when the buzzer first sounds, not before: most sessions
    // never beep, and on a host without a sound device the audio back ends
    // print pages of errors while SDL probes them. Those go to /dev/null;
    // a buzzer without a device stays silent.
    void open_audio() {
        if (audio_tried_) return;
        audio_tried_ = true;
        fflush(stderr);
        int saved = dup(2), null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
        open_audio_device();
        if (saved >= 0) {
            dup2(saved, 2);
            close(saved);
        }
    }

    void open_audio_device() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want, have;
        SDL_zero(want);
        want.freq = 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = audio_callback;
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!audio_) return;
        g_tone.rate = have.freq > 0 ? have.freq : 48000;
        SDL_PauseAudioDevice(audio_, 0);
    }

    void buzzer(const Machine& m, int64_t now) {
        if (m.input.buzzer || m.input.buzzer_count != buzzer_seen_) open_audio();
        g_tone.on = m.input.buzzer != 0;
        if (m.input.buzzer_count != buzzer_seen_) {
            buzzer_seen_ = m.input.buzzer_count;
            g_tone.until_us = now + 80000;
        }
    }

    struct Key {
        uint32_t frame;
        int16_t px, py, show;
        bool blink;
        bool operator==(const Key& o) const {
            return frame == o.frame && px == o.px && py == o.py && show == o.show && blink == o.blink;
        }
    };

    // Shows the picture when it changed; true when it did. Only the bands
    // (text rows) whose planes or text changed are drawn again, and only the
    // pixel rows that then differ go to the window.
    // Without `demand` only the blink phase and the look once a second count.
    bool show(const Machine& m, int64_t now_mono, bool demand) {
        int64_t now = clock_now_us();
        Key key{m.video.frame, m.input.pointer.x, m.input.pointer.y, m.input.pointer.show, blink_phase_on(now, m.video.blink_origin_us)};
        // A full look at least once a second catches writes the frame counter missed.
        bool due = !drawn_ || exposed_ || now_mono - last_look_ >= 1000000;
        if (!due && (key == last_ || (!demand && key.blink == last_.blink))) return false;
        last_ = key;
        last_look_ = now_mono;
        int h = screen_height(m);
        bool full = !drawn_ || exposed_ || shown_.size() != rgb_.size() || h != pic_h_;
        if (!look(m, now, h, full)) return false;
        // The host's cursor stays out of the way while the program shows its pointer.
        int want_cursor = m.input.pointer.show >= 0 ? SDL_DISABLE : SDL_ENABLE;
        if (want_cursor != host_cursor_) SDL_ShowCursor(host_cursor_ = want_cursor);
        pic_h_ = h;
        if (shown_.size() != rgb_.size()) shown_.assign(rgb_.size(), 0);
        const size_t row = (size_t)SCREEN_W * 3;
        bool any = full;
        for (int y = 0; y < pic_h_; y++) {
            changed_[y] = false;
            if (!band_dirty_[y / band_lines_]) continue;
            render_band(m, now, y / band_lines_, h);
            int y1 = std::min(h, (y / band_lines_ + 1) * band_lines_);
            for (; y < y1; y++) {
                changed_[y] = full || memcmp(&rgb_[y * row], &shown_[y * row], row) != 0;
                if (changed_[y]) memcpy(&shown_[y * row], &rgb_[y * row], row);
                any = any || changed_[y];
            }
            y--;
        }
        if (!any) return false;  // nothing new to show
        exposed_ = false;
        present(full);
        drawn_ = true;
        return true;
    }

    // Which bands of the picture changed since the last look (band_dirty_;
    // all of them when `all`, or when something that concerns the whole
    // picture changed: palette, modes, the page shown, the cursor, the
    // pointer, the blink phase while something blinks). True when any did.
    bool look(const Machine& m, int64_t now, int h, bool all) {
        const Video& v = m.video;
        int lh = v.tgdc.lines_per_row ? v.tgdc.lines_per_row : 16;
        int rows = std::min<int>(v.rows ? v.rows : 25, 30);
        std::vector<uint8_t>& g = global_next_;
        g.clear();
        auto add = [&](const void* p, size_t n) { g.insert(g.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
        add(v.palette, sizeof v.palette);
        add(v.digital, sizeof v.digital);
        uint8_t modes[9] = {v.mode16, v.graphics_on, v.text_on, v.page_show, v.rows, v.cursor_shown,
                            (uint8_t)v.cursor_offset, (uint8_t)(v.cursor_offset >> 8), (uint8_t)(h >> 4)};
        add(modes, sizeof modes);
        add(&v.tgdc, sizeof v.tgdc);
        add(&m.input.pointer, sizeof m.input.pointer);
        if (g != global_ || lh != band_lines_) all = true;
        global_.swap(g);
        band_lines_ = lh;
        const auto& page = v.planes[v.page_show & 1];
        if (planes_.size() != sizeof page) planes_.assign(sizeof page, 0), all = true;
        if (text_.size() != sizeof v.text) text_.assign(sizeof v.text, 0), all = true;
        bool any = false;
        int bands = (h + lh - 1) / lh;
        for (int b = 0; b < bands && b < (int)(sizeof band_dirty_); b++) {
            bool dirty = all;
            int y0 = b * lh, y1 = std::min(std::min(h, y0 + lh), SCREEN_H);
            for (int p = 0; p < 4 && y0 < y1; p++) {
                size_t off = (size_t)p * PLANE_SIZE + (size_t)y0 * (SCREEN_W / 8), n = (size_t)(y1 - y0) * (SCREEN_W / 8);
                if (memcmp(&planes_[off], &page[p][y0 * (SCREEN_W / 8)], n) != 0) {
                    memcpy(&planes_[off], &page[p][y0 * (SCREEN_W / 8)], n);
                    dirty = true;
                }
            }
            for (size_t at : {(size_t)b * 160, (size_t)0x2000 + b * 160}) {
                if (b >= 30) break;
                if (memcmp(&text_[at], &v.text[at], 160) != 0) {
                    memcpy(&text_[at], &v.text[at], 160);
                    dirty = dirty || b < rows;
                }
            }
            band_dirty_[b] = dirty;
        }
        // The blink phase: the rows with blinking cells, the blinking cursor's row.
        bool phase = blink_phase_on(now, m.video.blink_origin_us);
        if (phase != phase_ && v.text_on) {
            int cursor_row = v.cursor_shown && v.tgdc.cursor_blink ? v.cursor_offset / 160 : -1;
            for (int r = 0; r < rows && r < bands; r++) {
                bool blinks = r == cursor_row;
                for (int c = 0; c < 80 && !blinks; c++) blinks = (v.text[0x2000 + (r * 80 + c) * 2] & 3) == 3;
                band_dirty_[r] = band_dirty_[r] || blinks;
            }
        }
        phase_ = phase;
        blinking_ = false;
        if (v.text_on) {
            blinking_ = v.cursor_shown && v.tgdc.cursor_blink;
            for (int i = 0; i < rows * 80 && !blinking_; i++) blinking_ = (v.text[0x2000 + i * 2] & 3) == 3;
        }
        for (int b = 0; b < bands; b++) any = any || band_dirty_[b];
        if (all) {  // what the bands did not compare is taken in whole
            memcpy(planes_.data(), page, sizeof page);
            memcpy(text_.data(), v.text, sizeof v.text);
        }
        return any;
    }

    // Draws band b (lines b * band_lines_ up to the picture's height h) into rgb_.
    void render_band(const Machine& m, int64_t now, int b, int h) {
        int y0 = b * band_lines_, y1 = std::min(h, y0 + band_lines_);
        if (y0 < SCREEN_H) render_graphics(m, rgb_.data(), y0, std::min(y1, SCREEN_H));
        // below the graphics (rows 26-30 of a 30-line driver) only text
        int b0 = std::max(y0, SCREEN_H);
        if (b0 < y1) memset(&rgb_[(size_t)b0 * SCREEN_W * 3], 0, (size_t)(y1 - b0) * SCREEN_W * 3);
        render_text_layer(m, rgb_.data(), now, true, h, b, b + 1);
    }

    std::vector<uint8_t> global_, planes_, text_;  // what the last look saw
    std::vector<uint8_t> global_next_;
    int band_lines_ = 16;
    bool phase_ = false, blinking_ = false;
    bool band_dirty_[SCREEN_H_MAX] = {};

    // Where the picture goes in the window: scaled to fit, aspect kept, centred.
    void place(int w, int h) {
        double s = std::min((double)w / SCREEN_W, (double)h / pic_h_);
        if (s <= 0) s = 1;
        dst_w_ = std::max(1, (int)(SCREEN_W * s));
        dst_h_ = std::max(1, (int)(pic_h_ * s));
        dst_x_ = (w - dst_w_) / 2;
        dst_y_ = (h - dst_h_) / 2;
    }

    // Nearest-neighbour scaling straight into the window's surface (cheap
    // everywhere, also without a GPU).
    void present(bool full) {
        SDL_Surface* ws = SDL_GetWindowSurface(win_);
        if (!ws) return;
        place(ws->w, ws->h);
        if (ws->format->BytesPerPixel != 4) {
            SDL_FillRect(ws, nullptr, 0);
            SDL_Rect r{0, 0, SCREEN_W, pic_h_}, d{dst_x_, dst_y_, dst_w_, dst_h_};
            SDL_BlitScaled(src_, &r, ws, &d);
            SDL_UpdateWindowSurface(win_);
            return;
        }
        if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
        const SDL_PixelFormat* f = ws->format;
        uint32_t lut_r[256], lut_g[256], lut_b[256];
        for (int i = 0; i < 256; i++) {
            lut_r[i] = (uint32_t)(i >> f->Rloss) << f->Rshift;
            lut_g[i] = (uint32_t)(i >> f->Gloss) << f->Gshift;
            lut_b[i] = (uint32_t)(i >> f->Bloss) << f->Bshift;
        }
        std::vector<int> xmap((size_t)dst_w_);
        for (int x = 0; x < dst_w_; x++) xmap[x] = std::min(SCREEN_W - 1, x * SCREEN_W / dst_w_) * 3;
        uint8_t* base = (uint8_t*)ws->pixels;
        // black borders around the picture
        for (int y = 0; y < ws->h && full; y++) {
            uint8_t* r = base + (size_t)y * ws->pitch;
            if (y < dst_y_ || y >= dst_y_ + dst_h_) {
                memset(r, 0, (size_t)ws->w * 4);
            } else {
                memset(r, 0, (size_t)dst_x_ * 4);
                memset(r + (size_t)(dst_x_ + dst_w_) * 4, 0, (size_t)(ws->w - dst_x_ - dst_w_) * 4);
            }
        }
        int last_sy = -1;
        uint32_t* last_row = nullptr;
        std::vector<SDL_Rect> rects;
        for (int y = 0; y < dst_h_; y++) {
            int sy = std::min(pic_h_ - 1, y * pic_h_ / dst_h_);
            if (!changed_[sy]) continue;
            if (!rects.empty() && rects.back().y + rects.back().h == dst_y_ + y) rects.back().h++;
            else rects.push_back(SDL_Rect{dst_x_, dst_y_ + y, dst_w_, 1});
            uint32_t* row = (uint32_t*)(base + (size_t)(y + dst_y_) * ws->pitch) + dst_x_;
            if (sy == last_sy && last_row) {
                memcpy(row, last_row, (size_t)dst_w_ * 4);
                continue;
            }
            const uint8_t* src = rgb_.data() + (size_t)sy * SCREEN_W * 3;
            for (int x = 0; x < dst_w_; x++) {
                const uint8_t* p = src + xmap[x];
                row[x] = lut_r[p[0]] | lut_g[p[1]] | lut_b[p[2]];
            }
            last_sy = sy;
            last_row = row;
        }
        if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
        if (full) SDL_UpdateWindowSurface(win_);
        else if (!rects.empty()) SDL_UpdateWindowSurfaceRects(win_, rects.data(), (int)rects.size());
    }

    void check_shot() {
        std::string req = shot_path_ + ".req";
        struct stat st;
        if (stat(req.c_str(), &st) != 0) return;
        unlink(req.c_str());
        // What the window shows, read back from its surface.
        SDL_Surface* ws = SDL_GetWindowSurface(win_);
        if (!ws) return;
        SDL_Surface* c = SDL_ConvertSurfaceFormat(ws, SDL_PIXELFORMAT_RGB24, 0);
        if (!c) return;
        std::vector<uint8_t> px((size_t)c->w * c->h * 3);
        for (int y = 0; y < c->h; y++) memcpy(&px[(size_t)y * c->w * 3], (uint8_t*)c->pixels + (size_t)y * c->pitch, (size_t)c->w * 3);
        std::string tmp = shot_path_ + ".tmp";
        if (png_write(tmp.c_str(), px.data(), c->w, c->h)) rename(tmp.c_str(), shot_path_.c_str());
        SDL_FreeSurface(c);
    }

    // Returns false when the user closed the window.
    bool handle(const SDL_Event& ev) {
        switch (ev.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                exposed_ = true;
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) apply_shift();
            return true;
        case SDL_KEYDOWN: key_down(ev.key); return true;
        case SDL_KEYUP: key_up(ev.key); return true;
        case SDL_TEXTINPUT: text(ev.text.text); return true;
        case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: mouse(); return true;
        default: return true;
        }
    }

    void apply_shift() {
        SDL_Keymod mod = SDL_GetModState();
        uint8_t b = 0;
        if (mod & KMOD_SHIFT) b |= SHIFT_SHIFT;
        if (mod & KMOD_CAPS) b |= SHIFT_CAPS;
        if (kana_) b |= SHIFT_KANA;
        if (mod & KMOD_ALT) b |= SHIFT_GRPH;
        if (mod & KMOD_CTRL) b |= SHIFT_CTRL;
        if (b != shift_) {
            kbd_shift_set(b);
            shift_ = b;
        }
    }

    void press(uint16_t code, SDL_Scancode sc) {
        kbd_press(code);
        if (sc < SDL_NUM_SCANCODES) down_scan_[sc] = (uint8_t)(code >> 8);
    }

    void key_down(const SDL_KeyboardEvent& k) {
        apply_shift();
        SDL_Keycode sym = k.keysym.sym;
        SDL_Scancode sc = k.keysym.scancode;
        uint16_t mod = k.keysym.mod;
        if (sym == SDLK_F12 || sc == SDL_SCANCODE_INTERNATIONAL2 || sc == SDL_SCANCODE_LANG3) {
            if (!k.repeat) {
                kana_ = !kana_;
                shift_ = 0xFF;
                apply_shift();
            }
            return;
        }
        uint16_t code;
        if (sym >= SDLK_F1 && sym <= SDLK_F10) {
            char name[8];
            snprintf(name, sizeof name, "%sF%d", (mod & KMOD_CTRL) ? "C-" : (mod & KMOD_SHIFT) ? "S-" : "",
                     (int)(sym - SDLK_F1 + 1));
            if (kbd_code_by_name(name, &code)) press(code, sc);
            return;
        }
        if (sc == SDL_SCANCODE_INTERNATIONAL4 && kbd_code_by_name("XFER", &code)) return press(code, sc);
        if (sc == SDL_SCANCODE_INTERNATIONAL5 && kbd_code_by_name("NFER", &code)) return press(code, sc);
        if (const char* name = named_key(sym)) {
            if (kbd_code_by_name(name, &code)) press(code, sc);
            return;
        }
        // CTRL with a letter or one of @ [ \ ] ^ _: the control character
        if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && sym < 128) {
            int ch = (int)sym;
            if (ch >= 'a' && ch <= 'z') ch -= 32;
            if (ch >= '@' && ch <= '_' && kbd_code_for_char((uint8_t)(ch & 0x1F), &code)) press(code, sc);
            return;
        }
        // Printable keys come with their text event; remember the key for it.
        last_text_scan_ = sc;
        last_sym_ = sym;
    }

    void key_up(const SDL_KeyboardEvent& k) {
        apply_shift();
        SDL_Scancode sc = k.keysym.scancode;
        if (sc < SDL_NUM_SCANCODES && down_scan_[sc]) {
            kbd_release(down_scan_[sc]);
            down_scan_[sc] = 0;
        }
    }

    void text(const char* s) {
        const unsigned char* p = (const unsigned char*)s;
        while (*p) {
            uint32_t cp;
            int len;
            if (p[0] < 0x80) cp = p[0], len = 1;
            else if ((p[0] & 0xE0) == 0xC0 && p[1]) cp = (uint32_t)(p[0] & 0x1F) << 6 | (p[1] & 0x3F), len = 2;
            else if ((p[0] & 0xF0) == 0xE0 && p[1] && p[2])
                cp = (uint32_t)(p[0] & 0x0F) << 12 | (uint32_t)(p[1] & 0x3F) << 6 | (p[2] & 0x3F), len = 3;
            else break;
            std::string one((const char*)p, (size_t)len);
            p += len;
            uint8_t ch, s1, s2;
            if (cp >= 0x20 && cp < 0x7F) ch = (uint8_t)cp;
            else if (cp >= 0xFF61 && cp <= 0xFF9F) ch = (uint8_t)(cp - 0xFF61 + 0xA1);
            else {
                // a full-width character (an input method's): both bytes or neither
                if (len > 1 && text_utf8_sjis(one, s1, s2)) kbd_text(s1, s2);
                continue;
            }
            if (kana_ && ch < 0x7F) {
                uint8_t base = last_sym_ > 0 && last_sym_ < 128 ? (uint8_t)last_sym_ : ch;
                uint8_t k = kana_for_key(base, (SDL_GetModState() & KMOD_SHIFT) != 0);
                if (k) ch = k;
            }
            uint16_t code;
            if (ch == ' ' ? kbd_code_by_name("SPACE", &code) : kbd_code_for_char(ch, &code)) press(code, last_text_scan_);
        }
    }

    void mouse() {
        int x = 0, y = 0;
        Uint32 b = SDL_GetMouseState(&x, &y);
        // Outside the window (no button held there) the machine's mouse stays
        // where it was, instead of jumping to an edge.
        if (SDL_GetMouseFocus() != win_ && !(b & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK))) return;
        int px = dst_w_ > 0 ? (x - dst_x_) * SCREEN_W / dst_w_ : x;
        int py = dst_h_ > 0 ? (y - dst_y_) * pic_h_ / dst_h_ : y;
        uint8_t buttons = (uint8_t)(((b & SDL_BUTTON_LMASK) ? 1 : 0) | ((b & SDL_BUTTON_RMASK) ? 2 : 0));
        mouse_set(px, py, buttons);
    }

    int scale_;
    SDL_Window* win_ = nullptr;
    SDL_Surface* src_ = nullptr;
    int dst_x_ = 0, dst_y_ = 0, dst_w_ = SCREEN_W, dst_h_ = SCREEN_H;
    SDL_AudioDeviceID audio_ = 0;
    bool audio_tried_ = false;
    std::vector<uint8_t> rgb_, shown_;
    int pic_h_ = SCREEN_H;                 // lines of the picture shown
    bool changed_[SCREEN_H_MAX] = {};
    std::string shot_path_;
    Key last_{};
    bool drawn_ = false, exposed_ = true;
    int64_t last_look_ = 0, active_at_ = 0, changed_at_ = 0;  // input, a change found by a look
    uint32_t presented_ = 0, polls_ = 0;  // the last frame a program finished, empty key polls
    int64_t waits_at_ = -10000000;          // when a program last waited for input
    int host_cursor_ = SDL_ENABLE;
    uint32_t buzzer_seen_ = 0;
    bool kana_ = false;
    uint8_t shift_ = 0xFF;
    uint8_t down_scan_[SDL_NUM_SCANCODES] = {};
    SDL_Scancode last_text_scan_ = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode last_sym_ = 0;
};

}  // namespace

bool window_probe() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!video_init()) return false;
    SDL_Quit();
    return true;
}

int window_stop_signal() { return g_window_signal; }

int window_run(const FrontOptions& opt, const std::function<bool()>& should_stop) {
    WindowSignals signals;
    Window w(opt);
    if (!w.open()) return 1;
    return w.run(opt, should_stop);
}

}  // namespace pc98
