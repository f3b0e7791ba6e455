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
//
// Exit code 0, or 2 for bad arguments or an unreadable file.
#include <png.h>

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

bool load(const char* path, Picture& pic) {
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
            "               colours FILE | diff A B X0 Y0 X1 Y1\n");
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
    } else {
        return usage();
    }
    return 0;
}
