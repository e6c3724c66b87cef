// The base values of the simulation's scaled constants, written once into the base copies of
// the core's tables; the frame step and the detail-table reset rescale them from there.
#include "sim/simconst.h"

// Fills the base halves of the world-scale and frame-scaled tables, which the rescaling turns into
// the values the simulation reads. The SimConst readers return the scaled words and dwords, so a
// base written here has no effect on them until the next rescale. Single words go through the
// SetWordBase overloads, while the rate tables and the dwords are stored directly.
const int16_t ControlRateBases[CONTROL_RATE_ROWS][CONTROL_RATE_WORDS] = {
    {32, 112, 48, 192, 32, 32, 32, 8, 64, 64, 64, 16, 36, 24, 128, 64},
    {32, 112, 48, 192, 29, 29, 29, 8, 64, 64, 64, 16, 36, 24, 128, 64},
};

// Values at scale level 1 are twice these bases.
const int16_t AiRollRatesABase[AI_RATE_ENTRIES] = {20, 36, 40, 64, 88, 100, 160, 220, 280, 328, 376};
const int16_t AiRollRatesBBase[AI_RATE_ENTRIES] = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};
const int16_t AiPitchRatesBase[AI_RATE_ENTRIES] = {3, 6, 10, 13, 20, 26, 33, 36, 40, 46, 53};

// The argument's type picks the destination: a SimConstWord lands here, a SimConstFrameWord in the
// overload below. Neither checks its indices. Group 1 has nine words, for example, so
// SC_PROJ_SPREAD at index 8 fills its last place.
static void SetWordBase(SimConstWord c, int16_t base)
{
    g_worldScaleTables.wordsBase[c.group][c.index] = base;
}

static void SetWordBase(SimConstFrameWord c, int16_t base)
{
    g_frameScaledTables.wordsBase[c.table][c.index] = base;
}

void SimScaledConstantsInit(void)
{
    // Maps each source row to its frame table. These are tables 0 and 1, so the copy stays clear
    // of the speed steps in table 2.
    const uint8_t rows[CONTROL_RATE_ROWS] = {FRAME_ROW_CONTROL_RATES, FRAME_ROW_CONTROL_RATES_29};
    for (int r = 0; r < CONTROL_RATE_ROWS; r++)
        for (int w = 0; w < CONTROL_RATE_WORDS; w++)
            g_frameScaledTables.wordsBase[rows[r]][w] = ControlRateBases[r][w];
    SetWordBase(SC_PLAYER_RATE_GAIN, 1280);
    SetWordBase(SC_LEVEL_RATE_SLOW, -325);
    SetWordBase(SC_LEVEL_RATE_MID, -450);
    SetWordBase(SC_LEVEL_RATE_FAST, -525);
    SetWordBase(SC_LEVEL_SPEED_MID, 1500);
    SetWordBase(SC_LEVEL_SPEED_FAST, 3000);
    SetWordBase(SC_GIMBAL_NUDGE, 47);
    SetWordBase(SC_LEVEL_STATE_TIMER, 0);
    // The scaled word is read as int16_t, which limits the shift: 4500 gives 9000 at shift 1 and
    // 18000 at shift 2, but 36000 at shift 3 would not fit.
    SetWordBase(SC_AI_SPEED_MAX, 4500);
    SetWordBase(SC_AI_SPEED_BEHIND, 750);
    SetWordBase(SC_AI_SPEED_ON_SHIP, 1050);
    SetWordBase(SC_AI_APPROACH_1, 1500);
    SetWordBase(SC_AI_APPROACH_2, 1320);
    SetWordBase(SC_AI_APPROACH_3, 1200);
    SetWordBase(SC_AI_APPROACH_4, 1020);
    SetWordBase(SC_AI_APPROACH_5, 810);
    SetWordBase(SC_AI_APPROACH_6, 729);
    SetWordBase(SC_AI_SPEED_HOLD, 900);
    SetWordBase(SC_AI_SPEED_FLOOR, 1140);
    SetWordBase(SC_AI_SPEED_FIRST_MODE, 1350);
    SetWordBase(SC_SPEED_ACCEL, 5);
    SetWordBase(SC_SPEED_DECEL, 8);
    SetWordBase(SC_SPEED_COAST_LOW, 3);
    SetWordBase(SC_SPEED_REVERSE_BRAKE, 30);
    SetWordBase(SC_GROUND_ACCEL, 2);
    SetWordBase(SC_CATAPULT_ACCEL, 12);
    SetWordBase(SC_GROUND_ROLL_LOSS, 1);
    SetWordBase(SC_GROUND_BRAKE, 5);
    SetWordBase(SC_SPEED_AGAINST, 20);
    SetWordBase(SC_SPEED_HIGH_LOSS, 6);
    // Back to the world-scale group: this gain does not follow the frame factor, unlike the
    // acceleration steps above.
    SetWordBase(SC_GROUND_ACCEL_GAIN, 4);
    SetWordBase(SC_CATAPULT_ACCEL_GAIN, 32);
    SetWordBase(SC_ATTITUDE_LOSS_SCALE, 1024);
    // The projectile table's values at scale level 1 are twice these.
    SetWordBase(SC_PROJ_LIFE_GUN, 480);
    // Scaled to 1440 and counted at 16 units a nominal frame, this lasts 90 frames; the gun
    // round's 960 lasts 60.
    SetWordBase(SC_PROJ_LIFE_FLARE, 720);
    SetWordBase(SC_PROJ_LIFE_CHAFF, 1040);
    SetWordBase(SC_PROJ_BLOOM_MARGIN, 64);
    SetWordBase(SC_PROJ_GRAVITY, 4);
    SetWordBase(SC_PROJ_SPEED_GUN, 100);
    SetWordBase(SC_PROJ_SPEED_FLARE, 2);
    SetWordBase(SC_PROJ_SPEED_CHAFF, 3);
    SetWordBase(SC_PROJ_SPREAD, 8);
    SetWordBase(SC_MISSILE_CRUISE, 4200);
    SetWordBase(SC_MISSILE_COAST, 3000);
    SetWordBase(SC_MISSILE_DEAD_SPEED, 200);
    SetWordBase(SC_MISSILE_DEAD_STEP, 32);
    SetWordBase(SC_MISSILE_ACCEL_STEP, 16);
    SetWordBase(SC_AI_CRUISE_TYPE1, 2400);
    SetWordBase(SC_AI_CRUISE_DEFAULT, 2304);
    SetWordBase(SC_AI_CRUISE_FRIENDLY, 1500);
    SetWordBase(SC_AI_CRUISE_ORDERED, 4500);
    SetWordBase(SC_AI_CRASH_SPEED, 900);
    // One index serves all three tables, so their lengths must stay equal.
    for (int i = 0; i < AI_RATE_ENTRIES; i++) {
        g_worldScaleTables.wordsBase[SC_GROUP_AI_ROLL_A][i] = AiRollRatesABase[i];
        g_worldScaleTables.wordsBase[SC_GROUP_AI_ROLL_B][i] = AiRollRatesBBase[i];
        g_worldScaleTables.wordsBase[SC_GROUP_AI_PITCH][i] = AiPitchRatesBase[i];
    }
    // Too large for a word: 98304 here, 196608 after a left shift of 1.
    g_worldScaleTables.dwordABase[SC_CRASH_DRAG_THRESHOLD.index] = 768 * 128;
    g_worldScaleTables.dwordABase[SC_BOMB_TERMINAL_SPEED.index] = -4608 * 128;
    // This table shifts right, so the base is doubled rather than halved: 14 >> 1 gives 7.
    g_worldScaleTables.dwordBBase[SC_GUIDANCE_SECONDS.index] = 14;
    // With shift 1 and a frame factor of 0x10000 this becomes -6144; a factor of 0x8000 gives
    // -3072.
    g_frameScaledTables.dwordsBase[SC_GRAVITY_STEP.index] = -3072;
}
