// Font ROM image loading and glyph access.
#include "machine/font.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/machine.h"

#ifndef PC98_DEFAULT_FONT
#define PC98_DEFAULT_FONT ""
#endif

namespace pc98 {

namespace {

// The image file is mapped, not read: every program of a session shares its
// pages, and only the glyphs used are ever loaded.
struct Image {
    std::string path;
    bool ok = false;
    const uint8_t* bytes = nullptr;      // FONT_IMAGE_SIZE bytes: the mapped file, or `boxes`
    std::vector<uint8_t> boxes;          // the stand-in when the image cannot be used
};

std::mutex g_lock;
std::vector<std::unique_ptr<Image>> g_images;   // kept for the process's life: glyph pointers stay valid
std::atomic<Image*> g_current{nullptr};
const uint8_t g_empty[32] = {};

// The environment and the build's default are read once per process.
const std::string& fallback_path() {
    static const std::string p = [] {
        const char* e = getenv("PC98_FONT");
        return std::string(e && *e ? e : PC98_DEFAULT_FONT);
    }();
    return p;
}

const char* wanted_path() {
    if (machine_ready()) {
        const char* p = machine().cfg.font_path;
        if (p[0] && memchr(p, 0, sizeof machine().cfg.font_path)) return p;
    }
    return fallback_path().c_str();
}

// The stand-in for a missing image: an outline box for every visible code.
void fill_boxes(std::vector<uint8_t>& d) {
    d.assign(FONT_IMAGE_SIZE, 0);
    for (int c = 0; c < 256; c++) {
        if (c == 0 || c == 0x20) continue;
        uint8_t* g = &d[FONT_HEADER + c * 16];
        g[1] = g[14] = 0x7E;
        for (int r = 2; r < 14; r++) g[r] = 0x42;
    }
    for (int j1 = 0x21; j1 < 0x7F; j1++)
        for (int j2 = 0x21; j2 < 0x7F; j2++) {
            uint8_t* g = &d[FONT_KANJI_OFFSET + font_kanji_index((uint8_t)j1, (uint8_t)j2) * 32];
            bool half = j1 >= 0x29 && j1 <= 0x2B;
            for (int r = 1; r < 15; r++) {
                bool edge = r == 1 || r == 14;
                if (half) { g[r * 2] = edge ? 0x7E : 0x42; continue; }
                g[r * 2] = edge ? 0x7F : 0x40;
                g[r * 2 + 1] = edge ? 0xFE : 0x02;
            }
        }
}

const uint8_t* map_image(const std::string& path) {
    if (path.empty()) return nullptr;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    void* m = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size >= (off_t)FONT_IMAGE_SIZE)
        m = mmap(nullptr, FONT_IMAGE_SIZE, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (m == MAP_FAILED) return nullptr;
    const uint8_t* d = (const uint8_t*)m;
    uint32_t ver = d[8] | (d[9] << 8) | (d[10] << 16) | ((uint32_t)d[11] << 24);
    if (memcmp(d, FONT_MAGIC, 8) != 0 || ver != FONT_VERSION) {
        munmap(m, FONT_IMAGE_SIZE);
        return nullptr;
    }
    return d;
}

Image* current() {
    const char* want = wanted_path();
    Image* cur = g_current.load(std::memory_order_acquire);
    if (cur && strcmp(cur->path.c_str(), want) == 0) return cur;   // the usual case: no allocation
    std::lock_guard<std::mutex> g(g_lock);
    for (auto& im : g_images)
        if (im->path == want) { g_current.store(im.get(), std::memory_order_release); return im.get(); }
    auto im = std::make_unique<Image>();
    im->path = want;
    im->bytes = map_image(want);
    im->ok = im->bytes != nullptr;
    if (!im->ok) {
        fill_boxes(im->boxes);
        im->bytes = im->boxes.data();
    }
    Image* p = im.get();
    g_images.push_back(std::move(im));
    g_current.store(p, std::memory_order_release);
    return p;
}

}  // namespace

const uint8_t* font_ank(uint8_t code) {
    return &current()->bytes[FONT_HEADER + (size_t)code * 16];
}

const uint8_t* font_kanji(uint8_t j1, uint8_t j2) {
    if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return g_empty;
    return &current()->bytes[FONT_KANJI_OFFSET + font_kanji_index(j1, j2) * 32];
}

bool font_loaded() { return current()->ok; }
const char* font_path() { return current()->path.c_str(); }

}  // namespace pc98
