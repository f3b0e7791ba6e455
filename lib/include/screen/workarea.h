// The BIOS and DOS work areas that the system reads and writes, by name:
// what the firmware and DOS keep there, at the addresses the machine has
// them. Offsets in segment 0 (the BIOS's) and in segment 0060h (DOS's).
#pragma once
#include <cstdint>

// ---- BIOS work area, segment 0 --------------------------------------------------------
constexpr uint16_t BIOS_SEG = 0x0000;
constexpr uint16_t BIOS_SCSI_UNITS = 0x0460;    // 4 bytes a SCSI ID 0-6, non-zero when present
constexpr uint16_t BIOS_CHARGER_MODE = 0x0495;  // mirror of the charger's mode (port 7Ch)
constexpr uint16_t BIOS_CHARGER_TILE = 0x0496;  // mirror of its four tile bytes (port 7Eh)
constexpr uint16_t BIOS_KEY_BUFFER = 0x0502;    // the type-ahead buffer, 16 words
constexpr uint16_t BIOS_KEY_HEAD = 0x0524;      // its read pointer (offset in segment 0)
constexpr uint16_t BIOS_KEY_TAIL = 0x0526;      // its write pointer
constexpr uint16_t BIOS_KEY_COUNT = 0x0528;     // keys in it
constexpr uint16_t BIOS_SHIFT_STATE = 0x053A;   // bit 0 SHIFT, bit 1 CAPS, bit 2 カナ, bit 3 GRPH, bit 4 CTRL
constexpr uint16_t BIOS_ROW_LINES = 0x053B;     // raster lines of a text row - 1 (15, or 19 in 20-line mode)
constexpr uint16_t BIOS_GRAPH_ROM = 0x053C;     // bit 7: the graphics BIOS is in ROM
constexpr uint16_t BIOS_GRAPH_HW = 0x054C;      // bit 2: 16-colour hardware; bit 1: graphic charger
constexpr uint16_t BIOS_GRAPH_HW2 = 0x054D;     // bit 6: lines drawn through the charger; bit 2: DGD
constexpr uint16_t BIOS_SASI_UNITS = 0x055D;    // bits 0-3: SASI/IDE units 80h-83h installed

constexpr uint8_t SHIFT_STATE_SHIFT = 0x01, SHIFT_STATE_CAPS = 0x02, SHIFT_STATE_KANA = 0x04,
                  SHIFT_STATE_GRPH = 0x08, SHIFT_STATE_CTRL = 0x10;
constexpr uint8_t GRAPH_ROM_PRESENT = 0x80;
constexpr uint8_t GRAPH_HW_16COLOURS = 0x04, GRAPH_HW_CHARGER = 0x02;
constexpr uint8_t GRAPH_HW2_CHARGER_LINES = 0x40, GRAPH_HW2_DGD = 0x04;

// ---- DOS work area, segment 0060h -------------------------------------------------------
constexpr uint16_t DOS_WORK_SEG = 0x0060;
constexpr uint16_t DOS_CURSOR_ROW = 0x0110;     // the console's cursor row (0-based)
constexpr uint16_t DOS_LINES25 = 0x0113;        // 1 in 25-line mode, 0 in 20-line mode
constexpr uint16_t DOS_CURSOR_COL = 0x011C;     // the console's cursor column (0-based)
