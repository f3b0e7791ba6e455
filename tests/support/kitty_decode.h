// A reader of kitty graphics protocol output for tests: the images an
// escape stream places (direct transmissions of 24-bit RGB, plain or
// zlib-compressed, base64 in chunks), painted back into a picture of the
// machine's pixels, with what the stream did that the protocol forbids
// or this front end should never do.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kittytest {

struct Placement {
    int row = 0, col = 0;  // 1-based cursor position when it was placed
    std::map<std::string, std::string> keys;
    std::vector<uint8_t> rgb;  // the decoded pixels
};

struct Stream {
    std::vector<Placement> placed;
    std::vector<std::string> errors;
    int deletes = 0;           // a=d commands
    size_t max_chunk = 0;      // the longest base64 payload of one command
    int continued = 0;         // chunks after the first of a transmission
};

inline int b64v(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

inline bool unbase64(const std::string& s, std::vector<uint8_t>& out) {
    if (s.size() % 4) return false;
    for (size_t i = 0; i < s.size(); i += 4) {
        int v[4];
        for (int k = 0; k < 4; k++) v[k] = s[i + k] == '=' ? 0 : b64v(s[i + k]);
        if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0) return false;
        uint32_t w = (uint32_t)v[0] << 18 | (uint32_t)v[1] << 12 | (uint32_t)v[2] << 6 | (uint32_t)v[3];
        out.push_back((uint8_t)(w >> 16));
        if (s[i + 2] != '=') out.push_back((uint8_t)(w >> 8));
        if (s[i + 3] != '=') out.push_back((uint8_t)w);
    }
    return true;
}

// Reads the stream: cursor moves (ESC [ row ; col H) and graphics commands.
inline Stream read_stream(const std::string& s) {
    Stream st;
    int row = 1, col = 1;
    Placement cur;
    std::string data;
    bool open = false;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\x1b' || i + 1 >= s.size()) continue;
        if (s[i + 1] == '[') {
            size_t j = i + 2;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?')) j++;
            if (j < s.size() && s[j] == 'H' && s[i + 2] != '?') {
                std::string p = s.substr(i + 2, j - i - 2);
                size_t semi = p.find(';');
                row = atoi(p.c_str());
                col = semi == std::string::npos ? 1 : atoi(p.c_str() + semi + 1);
            }
            i = j;
            continue;
        }
        if (s[i + 1] != '_') continue;
        size_t end = s.find("\x1b\\", i);
        if (end == std::string::npos || s[i + 2] != 'G') {
            st.errors.push_back("an unterminated or foreign command");
            break;
        }
        std::string body = s.substr(i + 3, end - i - 3);
        i = end + 1;
        size_t semi = body.find(';');
        std::string ctl = body.substr(0, semi), payload = semi == std::string::npos ? "" : body.substr(semi + 1);
        std::map<std::string, std::string> keys;
        for (size_t a = 0; a < ctl.size();) {
            size_t comma = ctl.find(',', a);
            if (comma == std::string::npos) comma = ctl.size();
            std::string kv = ctl.substr(a, comma - a);
            size_t eq = kv.find('=');
            if (eq != std::string::npos) keys[kv.substr(0, eq)] = kv.substr(eq + 1);
            a = comma + 1;
        }
        if (payload.size() > st.max_chunk) st.max_chunk = payload.size();
        if (keys.count("a") && keys["a"] == "d") {
            st.deletes++;
            continue;
        }
        if (!open) {
            cur = Placement();
            cur.row = row, cur.col = col, cur.keys = keys;
            data.clear();
            open = true;
        } else {
            st.continued++;
            if (keys.size() != 1 || !keys.count("m")) st.errors.push_back("a continuation chunk with keys other than m");
        }
        data += payload;
        if (keys.count("m") && keys["m"] == "1") continue;
        open = false;
        std::vector<uint8_t> bytes;
        if (!unbase64(data, bytes)) {
            st.errors.push_back("bad base64");
            continue;
        }
        int w = atoi(cur.keys["s"].c_str()), h = atoi(cur.keys["v"].c_str());
        size_t want = (size_t)w * h * 3;
        if (cur.keys["f"] != "24" || cur.keys["t"] != "d" || cur.keys["a"] != "T") {
            st.errors.push_back("not a direct 24-bit transmission and placement");
            continue;
        }
        if (cur.keys.count("o")) {
            if (cur.keys["o"] != "z") {
                st.errors.push_back("unknown compression");
                continue;
            }
            cur.rgb.resize(want);
            uLongf n = (uLongf)want;
            if (uncompress(cur.rgb.data(), &n, bytes.data(), (uLong)bytes.size()) != Z_OK || n != want) {
                st.errors.push_back("bad zlib data");
                continue;
            }
        } else {
            cur.rgb = bytes;
        }
        if (cur.rgb.size() != want) {
            st.errors.push_back("pixel data of the wrong size");
            continue;
        }
        st.placed.push_back(cur);
    }
    if (open) st.errors.push_back("a transmission without its last chunk");
    return st;
}

// Paints the placements into pic (640 wide, `lines` lines) for a picture
// at terminal cell (left, top) (0-based) at `scale`, text cells of 8 x lh
// pixels: each image must cover exactly the cells its pixels are in.
inline void paint(const Stream& st, int left, int top, int scale, int lh, std::vector<uint8_t>& pic, int lines,
                  std::vector<std::string>& errors) {
    for (const Placement& p : st.placed) {
        auto k = p.keys;
        int w = atoi(k["s"].c_str()), h = atoi(k["v"].c_str());
        int c = atoi(k["c"].c_str()), r = atoi(k["r"].c_str());
        int cx = p.col - 1 - left, cy = p.row - 1 - top;
        if (cx % scale || cy % scale || c * 8 != w * scale || r * lh != h * scale || k["C"] != "1") {
            errors.push_back("a placement not on the cells of its pixels");
            continue;
        }
        int x0 = cx / scale * 8, y0 = cy / scale * lh;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                if (x0 + x >= 640 || y0 + y >= lines || x0 + x < 0 || y0 + y < 0) continue;
                for (int b = 0; b < 3; b++)
                    pic[((size_t)(y0 + y) * 640 + x0 + x) * 3 + b] = p.rgb[((size_t)y * w + x) * 3 + b];
            }
    }
}

}  // namespace kittytest
