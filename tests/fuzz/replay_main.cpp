// Replays fuzz inputs without the fuzzer: every file named on the command
// line, or every file of every directory named, once through the target.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static int run_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) { std::fprintf(stderr, "cannot read %s\n", path.c_str()); return 1; }
    std::vector<uint8_t> buf;
    int c;
    while ((c = std::fgetc(f)) != EOF) buf.push_back((uint8_t)c);
    std::fclose(f);
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
    return 0;
}

int main(int argc, char** argv) {
    int n = 0, bad = 0;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) { std::fprintf(stderr, "no such input: %s\n", argv[i]); bad++; continue; }
        if (!S_ISDIR(st.st_mode)) { bad += run_file(argv[i]); n++; continue; }
        DIR* d = opendir(argv[i]);
        while (struct dirent* e = d ? readdir(d) : nullptr) {
            if (e->d_name[0] == '.') continue;
            bad += run_file(std::string(argv[i]) + "/" + e->d_name);
            n++;
        }
        if (d) closedir(d);
    }
    std::printf("%d inputs replayed\n", n);
    return bad ? 1 : 0;
}
