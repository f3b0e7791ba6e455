// pngtool: reads the PNG pictures the session tests take (snapshots and
// window screenshots) so that shell scripts can check pixels.
//
//   pngtool size FILE                      "W H"
//   pngtool pixel FILE X Y                 the pixel's colour as rrggbb
//   pngtool count FILE X0 Y0 X1 Y1 RRGGBB  pixels of that colour in the rectangle
//   pngtool colours FILE                   number of distinct colours
//   pngtool diff A B X0 Y0 X1 Y1           pixels of the rectangle (inclusive, in
//                                          A's coordinates) that differ in B; B
//                                          may be A scaled by a whole factor
//                                          (a window screenshot), then its top
//                                          left pixel of each block is compared;
//                                          or B may be as wide as A and higher
//   pngtool blocks A B W H X0 Y0 X1 Y1 N TOL
//                                          B's top left W x H pixels show A
//                                          scaled (by any factor, as a terminal
//                                          scales an image to its cells): the
//                                          rectangle of A in blocks of N x N
//                                          pixels, each block's mean colour
//                                          against the mean of the pixels of B
//                                          over the block's inside (a pixel in
//                                          from each edge, clear of the
//                                          scaling's blending); prints the
//                                          blocks that differ by more than TOL
//                                          in a channel, and the largest
//                                          difference
//   pngtool sampled A B W H X0 Y0 X1 Y1 TOL
//                                          the same scaling: A's pixels of the
//                                          rectangle against the pixel of B at
//                                          their centres; prints those that
//                                          differ by more than TOL in a channel
//
// FILE may also be an X window dump (xwd, 24 or 32 bits a pixel).
// Exit code 0, or 2 for bad arguments or an unreadable file.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;  // w * h * 3
    unsigned px(int x, int y) const {
        const unsigned char* p = &rgb[((size_t)y * w + x) * 3];
        return (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
    }
};

uint32_t be32(const unsigned char* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// An X window dump: a header of big-endian 32-bit words, the colour map,
// then the pixels (ZPixmap, TrueColor, 32 bits a pixel).
bool load_xwd(const char* path, Picture& pic) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    std::vector<unsigned char> d;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    fclose(f);
    if (d.size() < 100) return false;
    uint32_t hsize = be32(&d[0]), format = be32(&d[8]), w = be32(&d[16]), h = be32(&d[20]);
    uint32_t order = be32(&d[28]), bpp = be32(&d[44]), bpl = be32(&d[48]);
    uint32_t rmask = be32(&d[56]), gmask = be32(&d[60]), bmask = be32(&d[64]), ncolors = be32(&d[76]);
    size_t data = (size_t)hsize + (size_t)ncolors * 12;
    if (format != 2 || bpp != 32 || w > 20000 || h > 20000 || data + (size_t)bpl * h > d.size()) {
        fprintf(stderr, "pngtool: %s: not a 32-bit ZPixmap dump\n", path);
        return false;
    }
    auto shift = [](uint32_t m) { int s = 0; while (m && !(m & 1)) m >>= 1, s++; return s; };
    pic.w = (int)w, pic.h = (int)h;
    pic.rgb.resize((size_t)w * h * 3);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            const unsigned char* p = &d[data + (size_t)y * bpl + x * 4];
            uint32_t v = order ? be32(p) : (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
            unsigned char* o = &pic.rgb[((size_t)y * w + x) * 3];
            o[0] = (unsigned char)((v & rmask) >> shift(rmask));
            o[1] = (unsigned char)((v & gmask) >> shift(gmask));
            o[2] = (unsigned char)((v & bmask) >> shift(bmask));
        }
    return true;
}

bool load(const char* path, Picture& pic) {
    unsigned char head[8] = {};
    if (FILE* f = fopen(path, "rb")) {
        size_t got = fread(head, 1, sizeof head, f);
        fclose(f);
        if (got == 8 && be32(head + 4) == 7) return load_xwd(path, pic);  // the dump's file version
    }
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path)) {
        fprintf(stderr, "pngtool: %s: %s\n", path, img.message);
        return false;
    }
    img.format = PNG_FORMAT_RGB;
    pic.w = (int)img.width;
    pic.h = (int)img.height;
    pic.rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, pic.rgb.data(), 0, nullptr)) {
        fprintf(stderr, "pngtool: %s: %s\n", path, img.message);
        return false;
    }
    return true;
}

bool num(const char* s, int* v) {
    char* end;
    long n = strtol(s, &end, 10);
    if (*s == 0 || *end != 0 || n < 0 || n > 100000) return false;
    *v = (int)n;
    return true;
}

bool rect(char** a, const Picture& p, int r[4]) {
    for (int i = 0; i < 4; i++)
        if (!num(a[i], &r[i])) return false;
    return r[0] <= r[2] && r[1] <= r[3] && r[2] < p.w && r[3] < p.h;
}

int usage() {
    fprintf(stderr,
            "usage: pngtool size FILE | pixel FILE X Y | count FILE X0 Y0 X1 Y1 RRGGBB |\n"
            "               colours FILE | diff A B X0 Y0 X1 Y1 |\n"
            "               blocks A B W H X0 Y0 X1 Y1 N TOL | sampled A B W H X0 Y0 X1 Y1 TOL\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string cmd = argv[1];
    Picture a;
    if (!load(argv[2], a)) return 2;
    if (cmd == "size" && argc == 3) {
        printf("%d %d\n", a.w, a.h);
    } else if (cmd == "pixel" && argc == 5) {
        int x, y;
        if (!num(argv[3], &x) || !num(argv[4], &y) || x >= a.w || y >= a.h) return usage();
        printf("%06x\n", a.px(x, y));
    } else if (cmd == "count" && argc == 8) {
        int r[4];
        if (!rect(argv + 3, a, r)) return usage();
        unsigned want = (unsigned)strtoul(argv[7], nullptr, 16);
        long n = 0;
        for (int y = r[1]; y <= r[3]; y++)
            for (int x = r[0]; x <= r[2]; x++) n += a.px(x, y) == want;
        printf("%ld\n", n);
    } else if (cmd == "colours" && argc == 3) {
        std::set<unsigned> seen;
        for (int y = 0; y < a.h; y++)
            for (int x = 0; x < a.w; x++) seen.insert(a.px(x, y));
        printf("%zu\n", seen.size());
    } else if (cmd == "diff" && argc == 8) {
        Picture b;
        if (!load(argv[3], b)) return 2;
        int r[4];
        if (!rect(argv + 4, a, r)) return usage();
        int s = b.w / a.w;
        bool taller = s == 1 && b.h >= a.h;   // the same width, more lines (30 text rows)
        if (s < 1 || b.w != a.w * s || (b.h != a.h * s && !taller)) {
            fprintf(stderr, "pngtool: %s is %dx%d, no whole multiple of %dx%d\n", argv[3], b.w, b.h, a.w, a.h);
            return 2;
        }
        long n = 0;
        for (int y = r[1]; y <= r[3]; y++)
            for (int x = r[0]; x <= r[2]; x++) n += a.px(x, y) != b.px(x * s, y * s);
        printf("%ld\n", n);
    } else if (cmd == "blocks" && argc == 12) {
        Picture b;
        if (!load(argv[3], b)) return 2;
        int w, h, r[4], bs, tol;
        if (!num(argv[4], &w) || !num(argv[5], &h) || !rect(argv + 6, a, r) || !num(argv[10], &bs) ||
            !num(argv[11], &tol) || bs < 3 || w > b.w || h > b.h || w < 1 || h < 1)
            return usage();
        long bad = 0;
        int worst = 0;
        for (int by = r[1]; by + bs - 1 <= r[3]; by += bs)
            for (int bx = r[0]; bx + bs - 1 <= r[2]; bx += bs) {
                // the inside of the block, in A and in B
                double x0 = bx + 1, y0 = by + 1, x1 = bx + bs - 1, y1 = by + bs - 1;
                long sa[3] = {}, sb[3] = {}, na = 0, nb = 0;
                for (int y = (int)y0; y < (int)y1; y++)
                    for (int x = (int)x0; x < (int)x1; x++, na++)
                        for (int c = 0; c < 3; c++) sa[c] += a.rgb[((size_t)y * a.w + x) * 3 + c];
                for (int y = (int)(y0 * h / a.h + 0.5); (y + 0.5) * a.h / h < y1; y++)
                    for (int x = (int)(x0 * w / a.w + 0.5); (x + 0.5) * a.w / w < x1; x++, nb++)
                        for (int c = 0; c < 3; c++) sb[c] += b.rgb[((size_t)y * b.w + x) * 3 + c];
                if (!na || !nb) continue;
                int d = 0;
                for (int c = 0; c < 3; c++) d = std::max(d, (int)std::labs(sa[c] / na - sb[c] / nb));
                worst = std::max(worst, d);
                bad += d > tol;
            }
        printf("%ld %d\n", bad, worst);
    } else if (cmd == "sampled" && argc == 11) {
        Picture b;
        if (!load(argv[3], b)) return 2;
        int w, h, r[4], tol;
        if (!num(argv[4], &w) || !num(argv[5], &h) || !rect(argv + 6, a, r) || !num(argv[10], &tol) || w > b.w ||
            h > b.h || w < 1 || h < 1)
            return usage();
        long bad = 0;
        for (int y = r[1]; y <= r[3]; y++)
            for (int x = r[0]; x <= r[2]; x++) {
                int sx = (int)((x + 0.5) * w / a.w), sy = (int)((y + 0.5) * h / a.h);
                unsigned p = a.px(x, y), q = b.px(sx, sy);
                int d = 0;
                for (int c = 0; c < 3; c++) d = std::max(d, std::abs((int)(p >> (8 * c) & 255) - (int)(q >> (8 * c) & 255)));
                bad += d > tol;
            }
        printf("%ld\n", bad);
    } else {
        return usage();
    }
    return 0;
}
