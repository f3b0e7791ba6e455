// The message box: a window with a title, up to six lines of message and a
// prompt, answering a yes/no question or waiting for any key.
#include <cstring>

#include "screen/keys.h"
#include "screen/state.h"
#include "screen/text.h"
#include "screen/window.h"

static constexpr int MAX_WIDTH = 64, MIN_WIDTH = 14, MAX_LINES = 6;

int ask_yes_no(int x, int y, int width, const char* title, const char* message, int kind) {
    if (!title) title = "";
    if (!message) message = "";
    int mlen = (int)strlen(message), tlen = (int)strlen(title);

    int w = width;
    if (w < MIN_WIDTH) w = mlen < MIN_WIDTH ? MIN_WIDTH : mlen;
    if (tlen > w) w = tlen;
    if (w > MAX_WIDTH) w = MAX_WIDTH;

    int n = mlen == 0 ? 0 : (mlen - 1) / w + 1;
    if (n > MAX_LINES) n = MAX_LINES;

    int colour = (kind & 4) ? lib.warning_mes : (kind & 2) ? lib.error_mes : lib.guide_mes;

    if (x < 1 || y < 1 || x > 80 || y + n + 2 > lib.rows - 1) {
        x = 38 - w / 2;
        y = 10;
    }
    win_open(x, y, x + w + 3, y + n + 5, 1);
    char line[MAX_WIDTH + 1];
    mid_copy(line, title, 0, w);  // a longer title would run over the frame
    text_put(x + 2, y + 1, lib.win_title, 0, line);
    for (int i = 0; i < n; i++) {
        mid_copy(line, message, i * w, w);
        text_put(x + 2, y + 3 + i, colour, 0, line);
    }
    int question = kind & 1;
    text_put(x + 4, y + n + 4, lib.win_title, 0, question ? "Yes or No?" : "Hit any key.");
    int answer = key_wait(question ? 1 : 0);
    win_close();
    return answer;
}
