// Machine test, display tables, view window and the world-scale and frame-scaled tables.
#include "app/disptables.h"

#include <array>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "gfx/drvswitch.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/tfdfont.h"
#include "gfx/viewparams.h"
#include "render/projection.h"
#include "sim/simloop.h"

// Works out what the processor and the current screen mode offer and turns that into the tables
// other modules read. SelectDisplayModeTable copies one of twelve constant layouts into
// g_displayTable and hands its values on to the mode parameters, screen scales, head-up layout and
// text anchors. ViewWindowSet takes margins and full size from that working copy, so its results
// belong to the mode chosen last. The detail functions at the end rebuild the world-scale and
// frame-scaled tables from their unscaled bases, so running them again does not compound the
// scale.
CpuInfoRec g_cpuInfo;
uint8_t CpuHasMmx;

// Both conditions must hold: a family 4 record gives 0 whatever its feature bits are, and a newer
// family without the bit gives 0 too.
uint8_t CpuMmxFromIdent(uint8_t family, uint32_t features)
{
    return (family >= 5 && (features & (1u << 23))) ? 1 : 0;
}

void CpuVendorTest(void)
{
    // Zeroing first leaves signature and features at 0 when a query fails, and gives the 13-byte
    // vendor field its terminating zero after the 12 bytes copied below.
    std::memset(&g_cpuInfo, 0, sizeof g_cpuInfo);
#if defined(__x86_64__) || defined(__i386__)
    // The flag-toggle tests of older processors do not apply: every processor that runs this
    // build has the identification instruction.
    unsigned a = 0, b = 0, c = 0, d = 0;
    g_cpuInfo.idSupported = 1;
    // Fallback value: if the feature query is not available the family stays 4, so CpuHasMmx ends
    // up 0.
    g_cpuInfo.family = 4;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        // The instruction returns the vendor text in the register order b, d, c; copying b, c, d
        // would scramble it and the comparison below would fail.
        std::memcpy(g_cpuInfo.vendor + 0, &b, 4);
        std::memcpy(g_cpuInfo.vendor + 4, &d, 4);
        std::memcpy(g_cpuInfo.vendor + 8, &c, 4);
        g_cpuInfo.intelVendor = std::memcmp(g_cpuInfo.vendor, "GenuineIntel", 12) == 0;
        // The highest query number is saved here because the second call overwrites a.
        unsigned highest = a;
        if (highest >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
            g_cpuInfo.signature = a;
            g_cpuInfo.features = d;
            // Only the four-bit family field is kept, so the value is at most 15, which is enough
            // for a test against 5.
            g_cpuInfo.family = (uint8_t)((a >> 8) & 0xF);
        }
    }
#else
    // No MMX outside the x86 family.
    g_cpuInfo.family = 0;
#endif
    CpuHasMmx = CpuMmxFromIdent(g_cpuInfo.family, g_cpuInfo.features);
}

// The layout of every resolution is the 800 x 600 layout scaled to the screen.
// The head snap steps are the mode's own: a finer screen resolves smaller head turns.
// The head-up display's fields: the 640-wide modes take the 640 x 480 block, the others the
// 800 x 600 block scaled to the screen.
enum HudAxis : int { HUD_AXIS_AX, HUD_AXIS_AY, HUD_AXIS_AS, HUD_AXIS_AN };
// The axis picks the scale applied to v800: AX and AS follow the screen width, AY the height, and
// AN is left unscaled.
struct HudFieldDef {
    HudAxis axis;
    int32_t v640, v800;
};
// Built from the same list as the slot enumeration in the header, so entry i belongs to slot
// DT_HUD_FIRST + i.
static constexpr HudFieldDef kHudFields[HUD_LAYOUT_WORDS] = {
#define HUD_FIELD_DEF(name, axis, v640, v800) {HUD_AXIS_##axis, v640, v800},
    HUD_LAYOUT_FIELDS(HUD_FIELD_DEF)
#undef HUD_FIELD_DEF
};
// Rounds v * num / den to the nearest integer, halves away from zero; den must be positive.
// Example: 125 * 920 / 800 is 143.75; p = 230000, and (230000 + 800) / 1600 gives 144.
static constexpr int32_t ScaleRounded(int32_t v, int32_t num, int32_t den)
{
    int64_t p = (int64_t)v * num * 2;
    // Integer division truncates towards zero, so a negative product is negated, rounded and
    // negated back to round the same way as a positive one.
    return (int32_t)(p >= 0 ? (p + den) / (2 * den) : -((-p + den) / (2 * den)));
}
static constexpr void HudFieldsFill(DisplayTable &t, int32_t w, int32_t h)
{
    for (int i = 0; i < HUD_LAYOUT_WORDS; i++) {
        const HudFieldDef &f = kHudFields[i];
        int32_t v = f.v800;
        // Only the width is tested, so 640 x 350 and 640 x 400 take these values as well, with no
        // vertical scaling.
        if (w == 640)
            v = f.v640;
        else if (f.axis == HUD_AXIS_AX || f.axis == HUD_AXIS_AS)
            v = ScaleRounded(f.v800, w, 800);
        else if (f.axis == HUD_AXIS_AY)
            v = ScaleRounded(f.v800, h, 600);
        t.v[DT_HUD_FIRST + i] = v;
    }
}

static constexpr DisplayTable MakeDisplayTable(int32_t w, int32_t h, int32_t headingSnap,
                                               int32_t pitchSnap)
{
    // Zero-initialised, so a slot that is not assigned below reads 0 in every resolution.
    DisplayTable t{};
    t.v[DT_WIDTH] = w;
    t.v[DT_HEIGHT] = h;
    // These bands truncate instead of rounding: at height 350, 16 * 350 / 600 is 9.33 and gives 9.
    t.v[DT_TEXT_MARGIN] = 16 * h / 600;
    t.v[DT_PANEL_BAND1] = 40 * h / 600;
    t.v[DT_PANEL_BAND2] = 80 * h / 600;
    t.v[DT_LETTERBOX_BAND] = 0;
    // The on-screen radar at the left edge above the panel: 640 x 480 has its own rectangle,
    // the other modes scale the 800 x 600 one.
    const bool own640 = w == 640 && h == 480;
    t.v[DT_RADAR_LEFT] = 0;
    t.v[DT_RADAR_TOP] = own640 ? 278 : ScaleRounded(348, h, 600);
    // Scaling alone would make the rectangle 100 wide at 640 x 480 (125 * 640 / 800), so the
    // separate value of 120 really matters there.
    t.v[DT_RADAR_WIDTH] = own640 ? 120 : ScaleRounded(125, w, 800);
    t.v[DT_RADAR_HEIGHT] = own640 ? 120 : ScaleRounded(125, h, 600);
    t.v[DT_RADAR_AUTO_X] = ScaleRounded(93, w, 800);
    t.v[DT_RADAR_AUTO_Y] = ScaleRounded(339, h, 600);
    t.v[DT_RADAR_RANGE_X] = ScaleRounded(93, w, 800);
    t.v[DT_RADAR_RANGE_Y] = ScaleRounded(354, h, 600);
    t.v[DT_PAN_DIV_X] = 16;
    t.v[DT_PAN_DIV_Y] = 16;
    t.v[DT_RESELECT] = 0;
    t.v[DT_TEXT_ORIGIN_Y] = 8 * h / 600;
    // Measured up from the bottom edge: at height 480 the offset 24 * 480 / 600 truncates to 19,
    // which gives 461.
    t.v[DT_NUMBER_FIELD_Y] = h - 24 * h / 600;
    // The same expression as DT_PANEL_BAND2, so the panel top lies exactly that band above the
    // bottom: 480 - 64 = 416.
    t.v[DT_PANEL_TOP] = h - 80 * h / 600;
    t.v[DT_TEXT_ORIGIN_X] = 8 * w / 800;
    t.v[DT_HEAD_HEADING_SNAP] = headingSnap;
    t.v[DT_HEAD_PITCH_SNAP] = pitchSnap;
    HudFieldsFill(t, w, h);
    return t;
}

// The order is fixed by the indexes in DisplayTableForMode; moving an entry means changing that
// list too.
const DisplayTable g_displayTables[DISPLAY_TABLE_COUNT] = {
    MakeDisplayTable(320, 200, 14, 24),   MakeDisplayTable(640, 350, 7, 11),
    MakeDisplayTable(640, 400, 7, 11),    MakeDisplayTable(640, 480, 7, 11),
    MakeDisplayTable(800, 600, 6, 8),     MakeDisplayTable(920, 720, 5, 7),
    MakeDisplayTable(1024, 768, 4, 7),    MakeDisplayTable(1152, 864, 4, 6),
    MakeDisplayTable(1280, 960, 4, 6),    MakeDisplayTable(1280, 1024, 4, 6),
    MakeDisplayTable(1600, 1024, 3, 6),   MakeDisplayTable(1600, 1200, 3, 4),
};
static const size_t s_tableBytes[DISPLAY_TABLE_COUNT] = {
    sizeof g_displayTables[0], sizeof g_displayTables[1], sizeof g_displayTables[2],
    sizeof g_displayTables[3], sizeof g_displayTables[4], sizeof g_displayTables[5],
    sizeof g_displayTables[6], sizeof g_displayTables[7], sizeof g_displayTables[8],
    sizeof g_displayTables[9], sizeof g_displayTables[10], sizeof g_displayTables[11],
};
// Starts as a full 640 x 480 layout, with g_screenScale below set to match, so both hold usable
// values before the first mode selection.
DisplayTable g_displayTable = MakeDisplayTable(640, 480, 7, 11);
const int DisplayTableBandShiftList[3] = {DT_TEXT_ORIGIN_Y, DT_NUMBER_FIELD_Y, DT_PANEL_TOP};
ScreenScaleRec g_screenScale = {640.0f / 800.0f, 480.0f / 600.0f, 1, DOUBLED_SIZE_BASE};
ViewWindowRec g_viewWindow;
DetailState g_detailState;

int DisplayTableForMode(uint8_t mode)
{
    // Tested first because 0x37 lies above 8 and would otherwise fall into the 640 x 480 default
    // for unknown modes. Mode 4, for example, takes index 7, which is 1152 x 864.
    if (mode == DISPLAY_MODE_LOWRES) return 0;
    // 0 .. 8: 640 x 480 .. 1600 x 1200 (the 640 x 350 and 640 x 400 tables are never chosen).
    static const int byMode[9] = {3, 4, 5, 6, 7, 8, 9, 10, 11};
    return mode <= 8 ? byMode[mode] : 3;
}

void SelectDisplayModeTable(void)
{
    for (size_t bytes : s_tableBytes)
        if (bytes != sizeof g_displayTable) DebugTrap();
    uint8_t mode = g_displayMode.current;
    // The whole working copy is replaced, so an earlier DisplayTableBandShift is lost and has to
    // be applied again after a selection.
    g_displayTable = g_displayTables[DisplayTableForMode(mode)];
    g_displayModeParams.headHeadingSnapStep = g_displayTable.v[DT_HEAD_HEADING_SNAP];
    g_displayModeParams.headPitchSnapStep = g_displayTable.v[DT_HEAD_PITCH_SNAP];
    // This factor and the vertical one below must be set before FontMetricsInit runs at the end,
    // because it multiplies the anchors by them. Width 1024 gives 1.28.
    g_screenScale.x = (float)g_displayTable.v[DT_WIDTH] / 800.0f;
    g_displayModeParams.horizontalScale = g_screenScale.x;
    DisplayModeParamsRec &p = g_displayModeParams;
    p.radarLeft = g_displayTable.v[DT_RADAR_LEFT];
    p.radarTop = g_displayTable.v[DT_RADAR_TOP];
    p.radarWidth = g_displayTable.v[DT_RADAR_WIDTH];
    p.radarHeight = g_displayTable.v[DT_RADAR_HEIGHT];
    p.radarAutoX = g_displayTable.v[DT_RADAR_AUTO_X];
    p.radarAutoY = g_displayTable.v[DT_RADAR_AUTO_Y];
    p.radarRangeX = g_displayTable.v[DT_RADAR_RANGE_X];
    p.radarRangeY = g_displayTable.v[DT_RADAR_RANGE_Y];
    p.letterboxBand = g_displayTable.v[DT_LETTERBOX_BAND];
    g_screenScale.y = (float)g_displayTable.v[DT_HEIGHT] / 600.0f;
    bool lowRes = mode == DISPLAY_MODE_LOWRES;
    g_screenScale.lowResOff = lowRes ? 0 : 1;
    g_screenScale.doubledSize = lowRes ? 2 * DOUBLED_SIZE_BASE : DOUBLED_SIZE_BASE;
    // The 2D target's view window from now on is this one.
    g_g2dViewWindowSet = ViewWindowSetArgs;
    // Checks the size only: the record's fields must also stay in the order of HUD_LAYOUT_FIELDS,
    // or the copy puts values into the wrong fields.
    static_assert(sizeof g_hudLayout == sizeof(int32_t) * HUD_LAYOUT_WORDS);
    std::memcpy(&g_hudLayout, &g_displayTable.v[DT_HUD_FIRST], sizeof g_hudLayout);
    FontScalesUpdate();
    FontScalesUpdate2();
    G2dPolyListsReset();
    FontMetricsInit();
}

static constexpr std::array<OverlayPoint, TEXT_ANCHOR_COUNT> MakeTextAnchorTable(void)
{
    // Coordinates are for an 800 x 600 screen; an anchor without a line here stays at 0, 0 and
    // would appear in the top left corner.
    std::array<OverlayPoint, TEXT_ANCHOR_COUNT> t{};
    t[TA_OV_THRUST_VALUE] = {130, 568};
    t[TA_OV_THRUST_PERCENT] = {150, 568};
    t[TA_OV_THRUST_STAGE] = {154, 568};
    t[TA_OV_SPEED_VALUE] = {210, 568};
    t[TA_OV_SPEED_LABEL] = {245, 568};
    t[TA_OV_HEADING_LABEL] = {340, 568};
    t[TA_OV_HEADING_VALUE] = {376, 568};
    t[TA_OV_ALTITUDE_VALUE] = {454, 568};
    t[TA_OV_ALTITUDE_LABEL] = {500, 568};
    t[TA_OV_ALTIMETER_LABEL] = {526, 568};
    t[TA_OV_STATUS_LINE] = {270, 587};
    t[TA_OV_VIEW_NAME] = {568, 554};
    t[TA_OV_VIEW_NAME_CLEAR] = {520, 564};
    t[TA_OV_AUTOPILOT] = {636, 587};
    t[TA_OV_REPLAY_LABEL] = {2, 36};
    t[TA_OV_REPLAY_CLOCK] = {10, 46};
    t[TA_OV_PAUSED] = {2, 17};
    t[TA_OV_TIME_COMPRESSION] = {320, 24};
    t[TA_OV_ARM_TIME] = {5, 514};
    t[TA_OV_ARM_LABEL] = {70, 514};
    t[TA_OV_RESPAWN_TIME] = {385, 400};
    t[TA_OV_LIVES_LABEL] = {5, 536};
    t[TA_OV_LIVES_VALUE] = {70, 536};
    t[TA_OV_KILLS_LABEL] = {5, 547};
    t[TA_OV_KILLS_VALUE] = {70, 547};
    t[TA_OV_SHOT_DOWN_LABEL] = {5, 558};
    t[TA_OV_SHOT_DOWN_VALUE] = {70, 558};
    t[TA_OV_CRASHES_LABEL] = {5, 569};
    t[TA_OV_CRASHES_VALUE] = {70, 569};
    t[TA_OV_TIME_LEFT] = {5, 580};
    t[TA_OV_STATS_HEADING] = {5, 20};
    t[TA_HUD_THROTTLE_VALUE] = {262, 192};
    t[TA_HUD_THROTTLE_LABEL] = {282, 192};
    t[TA_HUD_G_VALUE] = {266, 210};
    t[TA_HUD_G_LABEL] = {286, 210};
    t[TA_HUD_ECM] = {490, 162};
    t[TA_HUD_GEAR] = {490, 172};
    t[TA_HUD_HOOK] = {490, 182};
    t[TA_HUD_FLAPS] = {490, 192};
    t[TA_HUD_BRAKE] = {490, 202};
    t[TA_HUD_IFF] = {393, 434};
    t[TA_HUD_TARGET_NAME] = {448, 404};
    t[TA_HUD_RANGE_VALUE] = {440, 414};
    t[TA_HUD_RANGE_UNIT_AIR] = {486, 414};
    t[TA_HUD_RANGE_UNIT_WAYPOINT] = {480, 414};
    t[TA_HUD_CLOSURE_VALUE] = {432, 424};
    t[TA_HUD_CLOSURE_LABEL] = {482, 424};
    t[TA_HUD_IN_RANGE] = {440, 434};
    t[TA_HUD_DESTROYED] = {424, 434};
    t[TA_HUD_WEAPON] = {258, 418};
    t[TA_HUD_MODE_NAME] = {272, 432};
    t[TA_HUD_AOA_VALUE] = {292, 448};
    t[TA_HUD_AOA_LABEL] = {316, 448};
    t[TA_HUD_AIRSPEED_BOX] = {276, 297};
    t[TA_HUD_WEAPON_OUTSIDE] = {582, 568};
    return t;
}
const std::array<OverlayPoint, TEXT_ANCHOR_COUNT> TextAnchorTable = MakeTextAnchorTable();

// Scales from the constant design points each time, so repeated mode changes add up no rounding.
// Example: x = 130 at width 1024 is 166.4 and becomes 166.
void FontMetricsInit(void)
{
    for (int i = 0; i < TEXT_ANCHOR_COUNT; i++) {
        g_overlayPositions[i].x = (int32_t)std::lround((double)TextAnchorTable[i].x * g_screenScale.x);
        g_overlayPositions[i].y = (int32_t)std::lround((double)TextAnchorTable[i].y * g_screenScale.y);
    }
}

// Works on the current values, so successive calls add up. At 640 x 480 a band of 64 moves the
// panel top from 416 to 384; an odd band loses its half.
void DisplayTableBandShift(int32_t band)
{
    if (band == 0) return;
    for (int slot : DisplayTableBandShiftList) g_displayTable.v[slot] -= band / 2;
}

void ViewWindowSet(int width, int height, int left, int top)
{
    // An empty size keeps the previous window and also protects the divisions by width below.
    if (width == 0 || height == 0) return;
    if (width < height) {
        DebugErrorCount();
        height = width;
    }
    ViewWindowRec &w = g_viewWindow;
    w.left = left;
    // Under the software driver the right edge is the last column, 639 for a window of 640 at left
    // 0; under the others it is one past it, 640. The bottom edge is the last row in both cases.
    w.right = left + width - (g_driverSwitch.currentDriver == DRIVER_SOFTWARE ? 1 : 0);
    w.rightMinus1 = w.right - 1;
    w.rightMinus5 = w.right - 5;
    w.top = top;
    w.bottom = top + height - 1;
    w.textRowTop = w.top;
    w.textRowBottom = w.bottom - g_displayTable.v[DT_TEXT_MARGIN];
    G2dTextState.textRowTop = w.textRowTop;
    G2dTextState.textRowBottom = w.textRowBottom;
    // The product is widened to 64 bits before the shift. For 640 x 480 the three ratios are
    // 49152, 43008 and 55296, that is 0.75 and the same with an eighth of the height taken off or
    // added.
    w.aspect16 = (int32_t)(((int64_t)height << 16) / width);
    w.aspectLow16 = (int32_t)(((int64_t)(height - height / 8) << 16) / width);
    w.aspectHigh16 = (int32_t)(((int64_t)(height + height / 8) << 16) / width);
    w.width = width;
    w.widthMinus1 = width - 1;
    // Odd sizes round up: a width of 641 has a half of 321.
    w.halfWidth = (width + 1) / 2;
    w.height = height;
    w.heightMinus1 = height - 1;
    w.halfHeight = (height + 1) / 2;
    w.bandOffset = (g_displayTable.v[DT_HEIGHT] - height) / 2;
    w.topMinusBand = top - w.bandOffset;
    w.bandMinusTop = w.bandOffset - top;
    w.fullWidth = g_displayTable.v[DT_WIDTH];
    w.fullHeight = g_displayTable.v[DT_HEIGHT];
    G2dClipRectFromWindow(width, height, left, top);
    // The renderer takes the window from its own record: it does not read this one.
    g_viewParams.width = width;
    g_viewParams.height = height;
    g_viewParams.left = left;
    g_viewParams.top = top;
    // Called last, when g_viewParams already holds the new window.
    ViewportSetup();
}

void ViewWindowSetArgs(int width, int height, int left, int top)
{
    ViewWindowSet(width, height, left, top);
}

void DetailTablesScale(void)
{
    WorldScaleTables &t = g_worldScaleTables;
    // The shift is capped at 2, so the factor is 1, 2 or 4. Only the upper side is limited:
    // WorldScaleShift must not be negative.
    int k = WorldScaleShift < 2 ? WorldScaleShift : 2;
    // Shifting as unsigned keeps negative entries well defined; the bits come out the same.
    for (int i = 0; i < WS_DWORD_A; i++) t.dwordA[i] = (int32_t)((uint32_t)t.dwordABase[i] << k);
    for (int i = 0; i < WS_DWORD_B; i++) t.dwordB[i] = t.dwordBBase[i] >> k;
    // This table grows with the square of the scale: at k = 2 an entry of 100 becomes 1600.
    // Results are cut to 16 bits, so base values must leave room.
    for (int i = 0; i < WS_WORD3; i++) t.word3[i] = (int16_t)((uint16_t)t.word3Base[i] << (2 * k));
    for (int g = 0; g < 6; g++)
        for (int i = 0; i < WorldScaleWordTableSizes[g]; i++)
            t.words[g][i] = (int16_t)((uint16_t)t.wordsBase[g][i] << k);
}

void FrameScaledTablesUpdate(void)
{
    FrameScaledTables &t = g_frameScaledTables;
    // A sudden change of the frame factor is followed in steps of half the current value.
    int32_t n = FrameFactor16, o = t.smoothedFactor;
    // From 65536 towards 200000 the calls give 98304, 147456 and then 200000. The stored factor
    // needs a starting value of 2 or more, since half of 0 or 1 is 0 and no step would follow.
    int32_t half = o / 2;
    int32_t diff = n > o ? n - o : o - n;
    if (diff > half)
        t.smoothedFactor = n > o ? o + half : o - half;
    else
        t.smoothedFactor = n;
    int64_t f = t.smoothedFactor;
    int s = WorldScaleShift < 2 ? WorldScaleShift : 2;
    // The factor is 16.16 and the product is formed in 64 bits before the shift down. Example:
    // base 100, s = 1 and f = 98304 (1.5) give 300.
    for (int g = 0; g < 8; g++)
        for (int i = 0; i < 16; i++)
            t.words[g][i] = (int16_t)((((int64_t)t.wordsBase[g][i] * (1 << s)) * f) >> 16);
    for (int i = 0; i < 24; i++)
        t.dwords[i] = (int32_t)((((int64_t)t.dwordsBase[i] * (1 << s)) * f) >> 16);
}

void DetailTablesReset(void)
{
    DetailState &d = g_detailState;
    d.value320 = 320;
    d.detailByte = 0x80;
    d.viewBytes[0] = 0;
    d.viewBytes[1] = 1;
    for (int i = 0; i < 22; i++) d.sequence[i] = (int16_t)i;
    std::memset(d.statusBytes, 0, sizeof d.statusBytes);
    std::memset(d.statusWords, 0, sizeof d.statusWords);
    DetailTablesScale();
    // This also moves the smoothed factor one step, just like an ordinary update.
    FrameScaledTablesUpdate();
    // The order matters: the whole field is filled with zeros first, then its leading 60
    // characters are blanked. No terminating zero is stored.
    std::memset(d.numberText, '0', sizeof d.numberText);
    std::memset(d.numberText + DETAIL_NUMBER_BLANK_AT, ' ', DETAIL_NUMBER_BLANK_LEN);
}
