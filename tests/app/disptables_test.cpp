// Display tables, view window, processor test and the scaled tables.
#include <gtest/gtest.h>

#include "app/disptables.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "gfx/drvswitch.h"
#include "gfx/g2dtarget.h"
#include "gfx/viewparams.h"
#include "sim/simloop.h"

// The display tests set g_displayMode.current and call SelectDisplayModeTable, which fills
// g_displayTable and what depends on it: the screen scale, the mode parameters, the head-up layout
// and the overlay anchors. The view window is computed from that table and the current driver, so
// a mode must be selected before ViewWindowSet is called. The remaining tests cover the processor
// check and two sets of tables that are scaled by the frame factor and the world scale. All of
// this is global state, which is why tests save values and put a mode back at their end.
TEST(DisplayTables, ModeChoosesTheTable)
{
    // The head snap steps come with the table into the record the renderer reads.
    struct Case { uint8_t mode; int width, height; uint8_t lowResOff; int headingSnap, pitchSnap; };
    // Mode 0x37 is the one low-resolution row and the one with lowResOff 0. Modes 9, 0x36 and 0xFF
    // have no size of their own and get the 640 x 480 table of mode 0.
    const Case cases[] = {
        {0x37, 320, 200, 0, 14, 24}, {0, 640, 480, 1, 7, 11},   {1, 800, 600, 1, 6, 8},
        {2, 920, 720, 1, 5, 7},      {3, 1024, 768, 1, 4, 7},   {4, 1152, 864, 1, 4, 6},
        {5, 1280, 960, 1, 4, 6},     {6, 1280, 1024, 1, 4, 6},  {7, 1600, 1024, 1, 3, 6},
        {8, 1600, 1200, 1, 3, 4},    {9, 640, 480, 1, 7, 11},   {0x36, 640, 480, 1, 7, 11},
        {0xFF, 640, 480, 1, 7, 11},
    };
    uint8_t saved = g_displayMode.current;
    for (const Case &c : cases) {
        g_displayMode.current = c.mode;
        SelectDisplayModeTable();
        // The cast makes the failure text show the mode as a number; a uint8_t would be printed as
        // a character.
        EXPECT_EQ(g_displayTable.v[DT_WIDTH], c.width) << int(c.mode);
        EXPECT_EQ(g_displayTable.v[DT_HEIGHT], c.height) << int(c.mode);
        // The scale is relative to 800 x 600 and separate for each axis: 1280 x 1024 gives 1.6
        // across but about 1.707 down.
        EXPECT_FLOAT_EQ(g_screenScale.x, c.width / 800.0f);
        EXPECT_FLOAT_EQ(g_screenScale.y, c.height / 600.0f);
        EXPECT_EQ(g_screenScale.lowResOff, c.lowResOff);
        EXPECT_EQ(g_screenScale.doubledSize, c.lowResOff ? DOUBLED_SIZE_BASE : 2 * DOUBLED_SIZE_BASE);
        EXPECT_EQ(g_displayModeParams.headHeadingSnapStep, c.headingSnap) << int(c.mode);
        EXPECT_EQ(g_displayModeParams.headPitchSnapStep, c.pitchSnap) << int(c.mode);
    }
    // The two short 640-wide tables exist but no mode takes them.
    EXPECT_EQ(g_displayTables[1].v[DT_HEIGHT], 350);
    EXPECT_EQ(g_displayTables[2].v[DT_HEIGHT], 400);
    EXPECT_EQ(g_g2dViewWindowSet, &ViewWindowSetArgs);
    // Setting the mode alone changes nothing else. The table and its dependants follow with the
    // call after it.
    g_displayMode.current = saved;
    SelectDisplayModeTable();
}

TEST(DisplayTables, BandShiftMovesTheThreeBandValues)
{
    g_displayMode.current = 1;
    SelectDisplayModeTable();
    DisplayTable before = g_displayTable;
    DisplayTableBandShift(0);
    EXPECT_EQ(0, memcmp(&before, &g_displayTable, sizeof before));
    // The slots move by half the argument, rounded down: 41 gives 20.
    DisplayTableBandShift(41);
    // Goes through every word and not just the listed ones, so a shift that touches a wrong slot
    // is noticed.
    for (int i = 0; i < DISPLAY_TABLE_WORDS; i++) {
        bool listed = false;
        for (int slot : DisplayTableBandShiftList) listed |= slot == i;
        EXPECT_EQ(g_displayTable.v[i], before.v[i] - (listed ? 20 : 0)) << i;
    }
    g_displayMode.current = 0;
    SelectDisplayModeTable();
}

TEST(ViewWindow, SizesAndClip)
{
    // The text margin and the band offset below come from the selected table, so the mode must be
    // set before the window.
    g_displayMode.current = 1;  // 800 x 600
    SelectDisplayModeTable();
    uint8_t savedDriver = g_driverSwitch.currentDriver;
    g_driverSwitch.currentDriver = DRIVER_D3D;

    ViewWindowSet(800, 600, 0, 0);
    EXPECT_EQ(g_viewWindow.left, 0);
    // With this driver the right bound is one past the last column, whereas the bottom is the last
    // row itself: 800 against 599.
    EXPECT_EQ(g_viewWindow.right, 800);
    EXPECT_EQ(g_viewWindow.rightMinus5, 795);
    EXPECT_EQ(g_viewWindow.bottom, 599);
    EXPECT_EQ(g_viewWindow.halfWidth, 400);
    // The aspect is height over width in 16.16 fixed point: 600 / 800 is 0.75, or 49152. The low
    // and high variants take 75 lines, an eighth of this height, off and add them: 43008 and
    // 55296.
    EXPECT_EQ(g_viewWindow.aspect16, (600 << 16) / 800);
    EXPECT_EQ(g_viewWindow.aspectLow16, ((600 - 75) << 16) / 800);
    EXPECT_EQ(g_viewWindow.aspectHigh16, ((600 + 75) << 16) / 800);
    EXPECT_EQ(g_viewWindow.textRowBottom, 599 - g_displayTable.v[DT_TEXT_MARGIN]);
    EXPECT_EQ(g_viewWindow.bandOffset, 0);
    EXPECT_EQ(g_g2dClip.right, 800);

    // A letterboxed window with an odd height: halves round up.
    ViewWindowSet(800, 521, 0, 40);
    EXPECT_EQ(g_viewWindow.top, 40);
    EXPECT_EQ(g_viewWindow.bottom, 560);
    // 521 / 2 is 260.5 and becomes 261 here. The band offset, 79 / 2, is cut to 39 instead.
    EXPECT_EQ(g_viewWindow.halfHeight, 261);
    EXPECT_EQ(g_viewWindow.bandOffset, (600 - 521) / 2);
    EXPECT_EQ(g_viewWindow.topMinusBand, 40 - 39);
    EXPECT_EQ(g_g2dClip.top, 40);
    EXPECT_EQ(g_g2dClip.bottom, 560);
    // The renderer's viewport follows from its own copy of the window (its halves round down).
    EXPECT_EQ(g_viewParams.height, 521);
    EXPECT_EQ(g_viewParams.top, 40);
    EXPECT_EQ(g_viewParams.screenCentreX, 400);
    // The same height of 521 gives a half of 260 here, against 261 in g_viewWindow, so the two
    // records must not be mixed in one calculation.
    EXPECT_EQ(g_viewParams.screenCentreY, 260 + 40);
    EXPECT_EQ(g_viewParams.projBounds[PROJ_LOW], -260.0f);
    EXPECT_EQ(g_viewParams.clipBottom, 560.0f);

    // The software driver's right bound is the last column.
    g_driverSwitch.currentDriver = DRIVER_SOFTWARE;
    // The right bound becomes 719, where the D3D driver would give 720.
    ViewWindowSet(640, 480, 80, 60);
    EXPECT_EQ(g_viewWindow.right, 80 + 640 - 1);
    EXPECT_EQ(g_g2dClip.right, 80 + 640 - 1);

    // A zero size does nothing; a window taller than wide is squared and counted.
    ViewWindowRec keep = g_viewWindow;
    // Each dimension is tried as zero on its own, since either would be enough to make the window
    // empty.
    ViewWindowSet(0, 300, 0, 0);
    ViewWindowSet(300, 0, 0, 0);
    EXPECT_EQ(0, memcmp(&keep, &g_viewWindow, sizeof keep));
    // The counter runs on through the whole process, so the test compares with its earlier value
    // and not with a fixed number.
    uint32_t errors = DebugInternalErrors();
    ViewWindowSetArgs(300, 400, 0, 0);
    // The height of 400 is cut down to the width of 300, so the last row is 299.
    EXPECT_EQ(g_viewWindow.height, 300);
    EXPECT_EQ(g_viewWindow.bottom, 299);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);

    g_driverSwitch.currentDriver = savedDriver;
    g_displayMode.current = 0;
    SelectDisplayModeTable();
}

TEST(CpuTest, MmxNeedsFamilyFiveAndBit23)
{
    // Both conditions must hold: family 5 or above, and bit 23 of the feature word. The cases
    // after this one remove the bit and the family in turn.
    EXPECT_EQ(CpuMmxFromIdent(5, 1u << 23), 1);
    EXPECT_EQ(CpuMmxFromIdent(6, 0xFFFFFFFFu), 1);
    EXPECT_EQ(CpuMmxFromIdent(5, ~(1u << 23)), 0);
    EXPECT_EQ(CpuMmxFromIdent(4, 1u << 23), 0);
    CpuVendorTest();
#if defined(__x86_64__)
    // MMX belongs to the base set of every x86-64 processor, so the result does not depend on the
    // machine. The other builds expect 0.
    EXPECT_EQ(CpuHasMmx, 1);
#else
    EXPECT_EQ(CpuHasMmx, 0);
#endif
}

TEST(ScaledTables, FrameFactorJumpIsFollowedInHalfSteps)
{
    FrameScaledTables &t = g_frameScaledTables;
    int32_t savedFactor = FrameFactor16;
    uint8_t savedShift = WorldScaleShift;
    WorldScaleShift = 0;
    // Starts the smoothed value at the factor itself, so the first update has no distance to
    // cover.
    t.smoothedFactor = 65535;
    t.wordsBase[0][0] = 1000;
    t.wordsBase[7][15] = -64;
    t.dwordsBase[23] = 100000;
    FrameFactor16 = 65535;
    FrameScaledTablesUpdate();
    EXPECT_EQ(t.words[0][0], (1000 * 65535) >> 16);  // 999: the start is a full frame, not 0

    FrameFactor16 = 4 * 65535;
    // An update raises the smoothed value by at most half of itself: 65535 + 32767 = 98302, then +
    // 49151 = 147453, then + 73726 = 221179. The next step would reach 331768, so it stops at the
    // target of 262140 and stays there.
    const int32_t steps[] = {98302, 147453, 221179, 4 * 65535, 4 * 65535};
    for (int32_t expected : steps) {
        FrameScaledTablesUpdate();
        EXPECT_EQ(t.smoothedFactor, expected);
    }
    EXPECT_EQ(t.words[0][0], (int16_t)((1000LL * 4 * 65535) >> 16));
    // The shift rounds towards minus infinity: -64 gives -256 and not -255, while 1000 gives 3999.
    EXPECT_EQ(t.words[7][15], (int16_t)((-64LL * 4 * 65535) >> 16));
    // 100000 times the factor is far beyond 32 bits, so the product has to be formed in 64 bits.
    EXPECT_EQ(t.dwords[23], (int32_t)((100000LL * 4 * 65535) >> 16));

    WorldScaleShift = 2;
    FrameFactor16 = 65536;
    // Set equal to the factor, so that no smoothing takes part and the result is the world scale
    // alone: 1000 << 2 = 4000.
    t.smoothedFactor = 65536;
    FrameScaledTablesUpdate();
    EXPECT_EQ(t.words[0][0], 4000);
    FrameFactor16 = savedFactor;
    WorldScaleShift = savedShift;
}

TEST(ScaledTables, WorldScaleShiftsAndDetailReset)
{
    WorldScaleTables &w = g_worldScaleTables;
    uint8_t saved = WorldScaleShift;
    w.dwordABase[0] = 100;
    w.dwordBBase[0] = 100;
    w.word3Base[2] = 3;
    w.wordsBase[0][41] = 5;
    w.wordsBase[5][63] = 7;
    w.wordsBase[1][9] = 9;  // beyond the 9-entry table: left alone
    // Cleared so that a wrongly scaled entry would show up as a multiple of its base value 9.
    w.words[1][9] = 0;
    struct Case { uint8_t shift; int32_t a, b; int16_t w3, w41, w63; };
    // A is shifted left and B right by the shift, and word3 left by twice the shift: 3 becomes 12,
    // then 48. Shift 3 gives the same as 2, so the scaling stops there. The values are worked out
    // afresh from the base tables: 400 is 100 << 2, not the earlier 200 shifted again.
    const Case cases[] = {{0, 100, 100, 3, 5, 7}, {1, 200, 50, 12, 10, 14}, {2, 400, 25, 48, 20, 28},
                          {3, 400, 25, 48, 20, 28}};
    for (const Case &c : cases) {
        WorldScaleShift = c.shift;
        DetailTablesScale();
        EXPECT_EQ(w.dwordA[0], c.a);
        EXPECT_EQ(w.dwordB[0], c.b);
        EXPECT_EQ(w.word3[2], c.w3);
        EXPECT_EQ(w.words[0][41], c.w41);
        EXPECT_EQ(w.words[5][63], c.w63);
        EXPECT_EQ(w.words[1][9], 0);
    }
    WorldScaleShift = 0;
    DetailTablesReset();
    EXPECT_EQ(g_detailState.value320, 320);
    EXPECT_EQ(g_detailState.detailByte, 0x80);
    EXPECT_EQ(g_detailState.sequence[21], 21);
    // The number text starts as a run of blanks followed by a zero.
    EXPECT_EQ(g_detailState.numberText[DETAIL_NUMBER_BLANK_LEN], '0');
    EXPECT_EQ(g_detailState.numberText[0], ' ');
    // The loop left 400 here at shift 3. Getting 100 back shows that the reset scales the tables
    // again as well.
    EXPECT_EQ(w.dwordA[0], 100);
    WorldScaleShift = saved;
}

TEST(DisplayTables, HudLayoutSlotsAndTheScaledAnchors)
{
    // The two blocks the head-up display's layout gives exactly; the short 640-wide tables
    // share the 640 x 480 block.
    struct Slot { int slot; int32_t v640, v800; };
    // The 640 block has numbers of its own and is not the 800 block scaled by 0.8: waterLeftX1
    // would be 291 that way, but it is 284. The margins of 8 and -8 are the same in both.
    const Slot slots[] = {
        {DT_HUD_scaleX, 204, 256},      {DT_HUD_centreX, 320, 400},     {DT_HUD_centreY, 249, 312},
        {DT_HUD_waterLeftX1, 284, 364}, {DT_HUD_waterLeftX2, 290, 370}, {DT_HUD_waterRightX1, 350, 430},
        {DT_HUD_waterRightX2, 356, 436}, {DT_HUD_crossY1, 233, 296},    {DT_HUD_crossY2, 241, 304},
        {DT_HUD_crossHorizY, 237, 300}, {DT_HUD_crossX1, 316, 396},     {DT_HUD_crossX2, 324, 404},
        {DT_HUD_podCrossY, 249, 312},   {DT_HUD_hudX1, 184, 230},       {DT_HUD_hudX2, 456, 570},
        {DT_HUD_hudY1, 144, 180},       {DT_HUD_hudY2, 324, 402},       {DT_HUD_sightX1, 212, 258},
        {DT_HUD_sightY2, 356, 452},     {DT_HUD_seekSmallX1, 190, 236}, {DT_HUD_seekSmallY2, 378, 474},
        {DT_HUD_seekLargeX2, 434, 548}, {DT_HUD_seekLargeY1, 166, 202}, {DT_HUD_fpmX1, 190, 236},
        {DT_HUD_fpmX2, 450, 564},       {DT_HUD_fpmY1, 152, 188},       {DT_HUD_fpmY2, 376, 472},
        {DT_HUD_edgeX1, 8, 8},          {DT_HUD_edgeX2, -8, -8},        {DT_HUD_edgeY2, -8, -8},
    };
    for (const Slot &s : slots) {
        for (int t : {1, 2, 3}) EXPECT_EQ(g_displayTables[t].v[s.slot], s.v640) << "table " << t << " slot " << s.slot;
        EXPECT_EQ(g_displayTables[4].v[s.slot], s.v800) << "slot " << s.slot;
    }
    // Other modes scale the 800 x 600 block: 1024 x 768 is 1.28 times it, margins unscaled.
    EXPECT_EQ(g_displayTables[6].v[DT_HUD_centreX], 512);
    // Scaled values are rounded to the nearest whole number, so cutting off the fraction would
    // give 465 and fail.
    EXPECT_EQ(g_displayTables[6].v[DT_HUD_waterLeftX1], 466);  // 465.92
    EXPECT_EQ(g_displayTables[6].v[DT_HUD_scaleY], 328);       // 327.68
    EXPECT_EQ(g_displayTables[6].v[DT_HUD_edgeX2], -8);

    // The working copy of the layout and the anchors follow every table selection.
    uint8_t saved = g_displayMode.current;
    g_displayMode.current = 1;
    SelectDisplayModeTable();
    // At 800 x 600 the scale is 1, so the layout and the anchor show their design values, which
    // the next selection multiplies by 1.28.
    EXPECT_EQ(g_hudLayout.waterRightX1, 430);
    EXPECT_EQ(g_overlayPositions[TA_HUD_AIRSPEED_BOX].x, 276);
    EXPECT_EQ(g_overlayPositions[TA_HUD_AIRSPEED_BOX].y, 297);
    g_displayMode.current = 3;  // 1024 x 768
    SelectDisplayModeTable();
    EXPECT_EQ(g_hudLayout.waterRightX1, 550);  // 550.4
    struct Anchor { int id; int32_t x, y; };
    // The fractions lie on both sides of one half, so neither rounding down nor rounding up
    // throughout would pass.
    const Anchor anchors[] = {
        {TA_HUD_THROTTLE_VALUE, 335, 246},  // 335.36, 245.76
        {TA_HUD_GEAR, 627, 220},            // 627.2, 220.16
        {TA_HUD_AIRSPEED_BOX, 353, 380},    // 353.28, 380.16
        {TA_HUD_WEAPON_OUTSIDE, 745, 727},  // 744.96, 727.04
        {TA_HUD_AOA_LABEL, 404, 573},       // 404.48, 573.44
    };
    for (const Anchor &a : anchors) {
        EXPECT_EQ(g_overlayPositions[a.id].x, a.x) << a.id;
        EXPECT_EQ(g_overlayPositions[a.id].y, a.y) << a.id;
    }
    g_displayMode.current = saved;
    SelectDisplayModeTable();
}

TEST(DisplayTables, OnScreenRadarRectangleAndLabels)
{
    struct Case { int table; int32_t left, top, width, height, autoX, autoY, rangeX, rangeY; };
    // At 640 x 480 the positions equal the design times 0.8, for example 348 to 278, but the size
    // is 120 where scaling would give 100. At 1600 x 1200 everything is doubled.
    const Case cases[] = {
        {4, 0, 348, 125, 125, 93, 339, 93, 354},  // 800 x 600, the design
        {3, 0, 278, 120, 120, 74, 271, 74, 283},  // 640 x 480, its own rectangle
        {11, 0, 696, 250, 250, 186, 678, 186, 708},  // 1600 x 1200, scaled
    };
    for (const Case &c : cases) {
        // Table numbers run ahead of the mode numbers: mode 1 uses table 4 and mode 8 uses table
        // 11.
        const DisplayTable &t = g_displayTables[c.table];
        EXPECT_EQ(t.v[DT_RADAR_LEFT], c.left) << c.table;
        EXPECT_EQ(t.v[DT_RADAR_TOP], c.top) << c.table;
        EXPECT_EQ(t.v[DT_RADAR_WIDTH], c.width) << c.table;
        EXPECT_EQ(t.v[DT_RADAR_HEIGHT], c.height) << c.table;
        EXPECT_EQ(t.v[DT_RADAR_AUTO_X], c.autoX) << c.table;
        EXPECT_EQ(t.v[DT_RADAR_AUTO_Y], c.autoY) << c.table;
        EXPECT_EQ(t.v[DT_RADAR_RANGE_X], c.rangeX) << c.table;
        EXPECT_EQ(t.v[DT_RADAR_RANGE_Y], c.rangeY) << c.table;
    }
    // Selecting the 800 x 600 mode hands them to the radar.
    const uint8_t saved = g_displayMode.current;
    g_displayMode.current = 1;
    SelectDisplayModeTable();
    EXPECT_EQ(g_displayModeParams.radarTop, 348);
    EXPECT_EQ(g_displayModeParams.radarAutoX, 93);
    EXPECT_EQ(g_displayModeParams.radarRangeY, 354);
    g_displayMode.current = saved;
    SelectDisplayModeTable();
}
