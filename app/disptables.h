// Machine and screen tables: the processor feature test (CpuHasMmx), the twelve per-resolution
// display tables with the working copy chosen for the current display mode, the view window
// that the renderer and the 2D layer clip to, and the rescaling of the simulation's
// world-scale and frame-scaled tables (core/scaledtables.h). Owns the display tables,
// g_displayTable and g_viewWindow.
#pragma once
#include <array>
#include <cstdint>

#include "core/framestate.h"
#include "core/scaledtables.h"

// The processor identification, reduced to what the system reads: CpuHasMmx.
struct CpuInfoRec {
    uint8_t family;       // 3 no alignment-check flag, 4 no identification, else the family field
    uint8_t idSupported;
    uint8_t intelVendor;  // "GenuineIntel"; nothing reads it
    char vendor[13];
    uint32_t signature;
    uint32_t features;
};
extern CpuInfoRec g_cpuInfo;
extern uint8_t CpuHasMmx;
void CpuVendorTest(void);
// 1 when the family is 5 or more and feature bit 23 (MMX) is set.
uint8_t CpuMmxFromIdent(uint8_t family, uint32_t features);

// A display table: 470 signed 32-bit values, the screen positions and sizes of the screen
// elements in one resolution. Values named here are the ones the core reads; the other
// slots belong to the drawing Parts that read them.
enum : int { DISPLAY_TABLE_WORDS = 470, DISPLAY_TABLE_COUNT = 12 };
enum DisplayTableSlot : int {
    DT_WIDTH = 0,
    DT_HEIGHT = 1,
    DT_TEXT_MARGIN = 2,        // bottom text margin of the 2D text rows
    DT_PANEL_BAND1 = 3,        // panel band heights of panel modes 1 and 2
    DT_PANEL_BAND2 = 4,
    DT_LETTERBOX_BAND = 5,
    DT_RADAR_LEFT = 6,         // radar rectangle
    DT_RADAR_TOP = 7,
    DT_RADAR_WIDTH = 8,
    DT_RADAR_HEIGHT = 9,
    DT_PAN_DIV_X = 10,         // cockpit pan divisors
    DT_PAN_DIV_Y = 11,
    DT_RESELECT = 12,          // non-zero: re-select the table after a view-window change
    DT_TEXT_ORIGIN_Y = 13,     // band-dependent values
    DT_NUMBER_FIELD_Y = 14,
    DT_PANEL_TOP = 15,
    DT_TEXT_ORIGIN_X = 16,
    DT_HEAD_HEADING_SNAP = 17, // the steps the cockpit head heading and pitch snap to
    DT_HEAD_PITCH_SNAP = 18,
    DT_HUD_FIRST = 19,         // the head-up display's layout (HUD_LAYOUT_FIELDS, in order)
};
enum DisplayTableHudSlot : int {
#define DT_HUD_SLOT(name, axis, v640, v800) DT_HUD_##name,
    DT_HUD_BEFORE = DT_HUD_FIRST - 1,
    HUD_LAYOUT_FIELDS(DT_HUD_SLOT)
#undef DT_HUD_SLOT
    DT_HUD_END,
    DT_RADAR_AUTO_X = DT_HUD_END,  // the on-screen radar's "AUTO" label and range number
    DT_RADAR_AUTO_Y,
    DT_RADAR_RANGE_X,
    DT_RADAR_RANGE_Y,
};
static_assert((int)DT_HUD_END - (int)DT_HUD_FIRST == (int)HUD_LAYOUT_WORDS);
struct DisplayTable {
    int32_t v[DISPLAY_TABLE_WORDS];
};
static_assert(sizeof(DisplayTable) == 1880);
// In order: 320 x 200, 640 x 350, 640 x 400, 640 x 480, 800 x 600, 920 x 720, 1024 x 768,
// 1152 x 864, 1280 x 960, 1280 x 1024, 1600 x 1024, 1600 x 1200.
extern const DisplayTable g_displayTables[DISPLAY_TABLE_COUNT];
// The working copy: the table of the current display mode.
extern DisplayTable g_displayTable;
// The three slots of the working copy the panel band shifts.
extern const int DisplayTableBandShiftList[3];

enum : uint8_t { DISPLAY_MODE_LOWRES = 0x37 };
// The table index a display-mode number takes.
int DisplayTableForMode(uint8_t mode);

struct ScreenScaleRec {
    float x;              // screen width / 800
    float y;              // screen height / 600
    uint8_t lowResOff;    // 0 in the low-resolution mode, else 1
    int32_t doubledSize;  // its base value, doubled in the low-resolution mode
};
extern ScreenScaleRec g_screenScale;
enum : int32_t { DOUBLED_SIZE_BASE = 1 };

// Copies the table of the current display mode into the working copy, and its head snap steps
// into g_displayModeParams (core/framestate.h).
void SelectDisplayModeTable(void);
// The design points of the text anchors (800 x 600), and their scaling into
// g_overlayPositions by the screen scale factors; SelectDisplayModeTable runs it.
extern const std::array<OverlayPoint, TEXT_ANCHOR_COUNT> TextAnchorTable;
void FontMetricsInit(void);
// Subtracts band / 2 from the three band-dependent values (band 0 does nothing).
void DisplayTableBandShift(int32_t band);

struct ViewWindowRec {
    int32_t left, right, rightMinus1, rightMinus5, top, bottom;
    int32_t textRowTop, textRowBottom;
    int32_t aspect16, aspectLow16, aspectHigh16;  // 16.16: h / w, (h - h/8) / w, (h + h/8) / w
    int32_t width, widthMinus1, halfWidth, height, heightMinus1, halfHeight;
    int32_t bandOffset;        // (total height - height) / 2
    int32_t topMinusBand;      // top - bandOffset
    int32_t bandMinusTop;      // bandOffset - top
    int32_t fullWidth, fullHeight;
};
extern ViewWindowRec g_viewWindow;
// A width or height of 0 does nothing; a width below the height counts an internal error
// and uses the width as the height.
void ViewWindowSet(int width, int height, int left, int top);
void ViewWindowSetArgs(int width, int height, int left, int top);

// The world-scale and frame-scaled tables themselves are core/scaledtables.h.

// The simulation's detail state reset at every new flight.
struct DetailState {
    int32_t value320;
    uint8_t detailByte;
    uint8_t viewBytes[2];
    int16_t sequence[22];
    uint8_t statusBytes[53];
    int16_t statusWords[31];
    char numberText[392];
};
extern DetailState g_detailState;
enum : int { DETAIL_NUMBER_BLANK_AT = 0, DETAIL_NUMBER_BLANK_LEN = 60 };

void DetailTablesReset(void);
void DetailTablesScale(void);
void FrameScaledTablesUpdate(void);
