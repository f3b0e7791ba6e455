// The text display: the text GDC's cursor form (ports 60h, 62h; CSRFORM
// 4Bh) and the rows shown, from the CRT mode and the 30-line driver's state.
#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

static void tgdc_command(uint16_t, uint8_t c) {
    TextGdc& t = machine().video.tgdc;
    t.cmd = c;
    t.nparams = 0;
}

static void tgdc_param(uint16_t, uint8_t p) {
    Video& v = machine().video;
    TextGdc& t = v.tgdc;
    if (t.cmd != 0x4B) return;
    uint8_t i = t.nparams;
    if (i < sizeof t.params) t.params[i] = p;
    if (i < 255) t.nparams++;
    // CSRFORM: P1 bit 7 cursor shown, bits 0-4 lines per row - 1;
    // P2 bits 0-4 top line, bit 5 blink off; P3 bits 3-7 bottom line.
    if (i == 0) t.lines_per_row = (uint8_t)((p & 0x1F) + 1);
    else if (i == 1) { t.cursor_top = p & 0x1F; t.cursor_blink = (p & 0x20) ? 0 : 1; }
    else if (i == 2) t.cursor_bottom = p >> 3;
    v.frame++;
}

static uint8_t tgdc_status(uint16_t) { return display_status_read() | 0x04; }

// The rows shown; the line height byte 053Bh goes with them.
void video_update_rows(Machine& m) {
    Video& v = m.video;
    bool lines20 = v.crt_mode & 1;
    uint8_t rows = lines20 ? 20 : 25;
    if (m.cfg.lines30 == 1 && (v.crt_mode & 0x10))
        rows = lines20 ? (uint8_t)(v.lines30_rows * 16 / 20) : v.lines30_rows;
    else if (m.cfg.lines30 == 2 && v.lines30_extended)
        rows = v.lines30_rows;
    v.rows = rows;
    m.low[0x53B] = lines20 ? 19 : 15;
    uint8_t lpr = lines20 ? 20 : 16;
    if (v.tgdc.lines_per_row != lpr) {        // the BIOS sets the text GDC up for the new rows
        v.tgdc.lines_per_row = lpr;
        v.tgdc.cursor_top = 0;
        v.tgdc.cursor_bottom = (uint8_t)(lpr - 1);
    }
    v.frame++;
}

// Power-on: 25 rows (or the 30 of a driver that starts in its 30-line
// mode), the cursor shown, the text layer on, 16 raster lines a row.
void text_gdc_reset(Machine& m) {
    Video& v = m.video;
    v.crt_mode = 0;
    v.lines30_rows = 25;
    if (m.cfg.lines30 == 1) { v.crt_mode = 0x10; v.lines30_rows = 30; }      // driver in 30-line mode
    if (m.cfg.lines30 == 2) { v.lines30_extended = 1; v.lines30_rows = 30; }
    v.cursor_shown = 1;
    v.text_on = 1;
    video_update_rows(m);
    v.tgdc.lines_per_row = 16;
    v.tgdc.cursor_top = 0;
    v.tgdc.cursor_bottom = 15;
}

static const PortHandler TEXT_GDC_PORTS[] = {
    {0x60, tgdc_status, tgdc_param},
    {0x62, nullptr, tgdc_command},
};

void text_gdc_bind() { ports_bind(TEXT_GDC_PORTS); }

}  // namespace pc98
