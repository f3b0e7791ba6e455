// Graphics primitives: palette, charger fills and lines, GDC lines, frames,
// pages, clearing, graphics display on and off.
#pragma once

void palette_set(int n, int r, int g, int b);
void palette_default();
void palette_digital();
void palette_init();
void gbox_fill(int x1, int y1, int x2, int y2, int colour);
void gline(int x1, int y1, int x2, int y2, int colour);
void gframe(int x1, int y1, int x2, int y2, int cl, int ct, int cr, int cb);
void gclear(int half);
void gpage_show(int page);
void gpage_draw(int page);
void graph_start();
void graph_stop();
