// The BIOS work area at reset, and the routines behind INT 1Bh (disk BIOS:
// head retraction) and INT 1Ch (calendar clock). INT 18h is in int18.cpp.
#include <cstring>

#include "bios/bios.h"
#include "bios/keyboard.h"
#include "machine/devices.h"
#include "machine/machine.h"

namespace pc98 {

// ---- calendar arithmetic --------------------------------------------------------------
// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int* y, int* m, int* d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *d = (int)(doy - (153 * mp + 2) / 5 + 1);
    *m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *y = (int)(yoe + era * 400 + (*m <= 2));
}

int weekday_from_days(int64_t z) { return (int)(((z % 7) + 11) % 7); }   // 1970-01-01 was a Thursday

int month_days(int y, int m) {
    static const int len[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return len[m];
}

namespace {

uint8_t bcd(int v) { return (uint8_t)(((v / 10) % 10) << 4 | (v % 10)); }
int unbcd(uint8_t b, bool* ok) {
    if ((b >> 4) > 9 || (b & 15) > 9) *ok = false;
    return (b >> 4) * 10 + (b & 15);
}

// INT 1Ch: AH=00h reads the calendar clock into the 6 bytes at ES:BX, AH=01h
// sets it from them: BCD year (80-99 = 1980-1999, 00-79 = 2000-2079), month
// << 4 | weekday, BCD day, hour, minute, second. The weekday is worked out
// from the date; a record with an impossible date or time is refused.
void int1c(Regs& r) {
    if (r.ah == 0x00) {
        int64_t t = clock_read_us();
        int64_t days = t >= 0 ? t / 86400000000LL : -((-t + 86399999999LL) / 86400000000LL);
        int64_t sec = (t - days * 86400000000LL) / 1000000;
        int y, m, d;
        civil_from_days(days, &y, &m, &d);
        uint8_t rec[6] = {bcd(y % 100), (uint8_t)(m << 4 | weekday_from_days(days)), bcd(d),
                          bcd((int)(sec / 3600)), bcd((int)(sec / 60 % 60)), bcd((int)(sec % 60))};
        far_write(r.es, r.bx, rec, 6);
        return;
    }
    if (r.ah == 0x01) {
        uint8_t rec[6];
        far_read(r.es, r.bx, rec, 6);
        bool ok = true;
        int yy = unbcd(rec[0], &ok), mo = rec[1] >> 4, d = unbcd(rec[2], &ok);
        int h = unbcd(rec[3], &ok), mi = unbcd(rec[4], &ok), s = unbcd(rec[5], &ok);
        int y = yy >= 80 ? 1900 + yy : 2000 + yy;
        if (!ok || mo < 1 || mo > 12 || d < 1 || d > month_days(y, mo) || h > 23 || mi > 59 || s > 59)
            return;
        int64_t t = days_from_civil(y, mo, d) * 86400000000LL + ((int64_t)h * 3600 + mi * 60 + s) * 1000000;
        int64_t frac = clock_now_us() % 1000000;   // keep the running second's fraction
        clock_set_us(t + (frac < 0 ? frac + 1000000 : frac));
    }
}

// INT 1Bh AH=0Fh: retract the heads of unit AL. An installed unit parks
// (carry clear, AH=00h) unless the machine is set to fail; an absent unit
// is not ready (carry, AH=60h). Other functions are not wired: carry, AH=40h.
bool unit_present(const Machine& m, uint8_t unit) {
    if (unit >= 0x80 && unit <= 0x83) return m.cfg.sasi_units & (1 << (unit - 0x80));
    if (unit >= 0xA0 && unit <= 0xA6) return m.cfg.scsi_units & (1 << (unit - 0xA0));
    return false;
}

void int1b(Regs& r) {
    Machine& m = machine();
    if ((r.ah & 0x0F) != 0x0F) { r.ah = 0x40; r.set_carry(true); return; }
    if (!unit_present(m, r.al)) { r.ah = 0x60; r.set_carry(true); return; }
    if (m.cfg.retract_fail) { r.ah = 0x40; r.set_carry(true); return; }
    r.ah = 0x00;
    r.set_carry(false);
}

}  // namespace

// ---- reset --------------------------------------------------------------------------------
void bios_reset(Machine& m) {
    uint8_t* w = m.low;
    const Config& c = m.cfg;
    w[0x53A] = 0;                                       // shift keys
    w[0x53B] = 15;                                      // raster lines per text row - 1
    w[0x53C] = c.gbios == 0 ? 0x80 : 0x00;              // bit 7: graphics BIOS in ROM
    w[0x54C] = (uint8_t)((c.colors16 ? 0x04 : 0) | (c.charger ? 0x02 : 0));
    w[0x54D] = c.charger ? 0x40 : 0x00;                 // bit 6: lines through the charger; bit 2 DGD clear
    w[0x55D] = c.sasi_units & 0x0F;                     // SASI/IDE units 80h-83h
    for (int id = 0; id < 7; id++) {                    // SCSI: 4 bytes per ID, non-zero when present
        uint8_t* p = &w[0x460 + 4 * id];
        bool on = c.scsi_units & (1 << id);
        p[0] = on ? 0x21 : 0; p[1] = on ? 0x08 : 0;     // sectors, heads
        p[2] = on ? 0x00 : 0; p[3] = on ? 0x02 : 0;     // cylinders
    }
    w[0x495] = 0;                                       // charger mode mirror
    memset(&w[0x496], 0, 4);                            // tile mirror
    memset(&w[0x502], 0, 0x20);                         // key buffer
    w[0x524] = 0x02; w[0x525] = 0x05;                   // head
    w[0x526] = 0x02; w[0x527] = 0x05;                   // tail
    w[0x528] = 0;                                       // keys held
    memset(&w[0x52A], 0, 16);                           // key-down table
    w[0x713] = 1;                                       // DOS 0060:0113h: 25-line mode
    video_update_rows(m);
}

void bios_routines() {
    rom_routine(0x18, int18);
    rom_routine(0x1B, int1b);
    rom_routine(0x1C, int1c);
}

}  // namespace pc98
