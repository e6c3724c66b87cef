// Where the simulation's constants live in the scaled constant tables (core/scaledtables.h):
// each is named here once by its table and index, with its base value at scale level 1 (the
// world scale shift, WorldScaleShift, is 1 in this program). A routine reads its constant
// through these names, never as a literal and never from a copy; each part of the simulation
// that reads one adds its line here.
#pragma once
#include <cstdint>

#include "core/scaledtables.h"

// A word of the world-scale tables: base x 2^shift. Group 0..5 (42, 9, 11, 11, 11, 64 words).
struct SimConstWord {
    uint8_t group;
    uint8_t index;
};
// A dword of the frame-scaled table: base x 2^shift x smoothed frame factor >> 16 (0..23).
struct SimConstFrameDword {
    uint8_t index;
};
// A word of the frame-scaled tables: table 0..7, index 0..15.
struct SimConstFrameWord {
    uint8_t table;
    uint8_t index;
};

inline int16_t SimConst(SimConstWord c) { return g_worldScaleTables.words[c.group][c.index]; }
inline int32_t SimConst(SimConstFrameDword c) { return g_frameScaledTables.dwords[c.index]; }
inline int16_t SimConst(SimConstFrameWord c) { return g_frameScaledTables.words[c.table][c.index]; }

// The constants. The object table's own routines read none; the object loop, flight,
// weapons and guidance parts add theirs below, grouped by table.

// ---- Frame-scaled words: the control rates -----------------------------------------------
// The control-rate words W0 to W15 of the flight dynamics and the player's controls, in two
// rows: the row all types share, and the row of types 0x208, 0x209 and 0x210, whose AI lags
// (W4 to W6) are 29 instead of 32. The performance load picks the row the current object
// reads (CurrentControlRateRow, sim/controls.h).
enum : uint8_t { FRAME_ROW_CONTROL_RATES = 0, FRAME_ROW_CONTROL_RATES_29 = 1 };
enum : int { CONTROL_RATE_ROWS = 2, CONTROL_RATE_WORDS = 16 };
enum ControlRateWord : uint8_t {
    CRW_RATE_DECAY = 0,       // 32
    CRW_SERVO_PITCH = 1,      // 112: the servo rates' approach
    CRW_SERVO_YAW = 2,        // 48
    CRW_SERVO_ROLL = 3,       // 192
    CRW_AI_LAG_PITCH = 4,     // 32 (29): the increments' lag behind their targets
    CRW_AI_LAG_YAW = 5,       // 32 (29)
    CRW_AI_LAG_ROLL = 6,      // 32 (29)
    CRW_AI_LAG_ROLL_LARGE = 7,     // 8
    CRW_PLAYER_LAG_PITCH = 8,      // 64
    CRW_PLAYER_LAG_YAW = 9,        // 64
    CRW_PLAYER_LAG_ROLL = 10,      // 64
    CRW_PLAYER_LAG_ROLL_LARGE = 11,  // 16
    CRW_KEY_PITCH = 12,       // 36: the key-control steps
    CRW_KEY_YAW = 13,         // 24
    CRW_KEY_ROLL = 14,        // 128
    CRW_GUIDANCE = 15,        // 64
};
extern const int16_t ControlRateBases[CONTROL_RATE_ROWS][CONTROL_RATE_WORDS];

// ---- Frame-scaled words: the speed and fuel step ---------------------------------------------
// The commanded speed's steps a frame, in row 2 (base values at one nominal frame).
constexpr SimConstFrameWord SC_SPEED_ACCEL{2, 0};         // 5: acceleration; low-speed deceleration
constexpr SimConstFrameWord SC_SPEED_DECEL{2, 1};         // 8: deceleration; the still band above
constexpr SimConstFrameWord SC_SPEED_COAST_LOW{2, 2};     // 3: coasting loss at low speed
constexpr SimConstFrameWord SC_SPEED_REVERSE_BRAKE{2, 3}; // 30: reverse thrust braking in the air
constexpr SimConstFrameWord SC_GROUND_ACCEL{2, 4};        // 2: ground acceleration base
constexpr SimConstFrameWord SC_CATAPULT_ACCEL{2, 5};      // 12: catapult acceleration base
constexpr SimConstFrameWord SC_GROUND_ROLL_LOSS{2, 6};    // 1: rolling loss on the ground
constexpr SimConstFrameWord SC_GROUND_BRAKE{2, 7};        // 5: ground braking rate
constexpr SimConstFrameWord SC_SPEED_AGAINST{2, 8};       // 20: moving against the thrust
constexpr SimConstFrameWord SC_SPEED_HIGH_LOSS{2, 9};     // 6: loss at high speed

// ---- World-scale words, group 0: the flight dynamics' derived values -----------------------
constexpr SimConstWord SC_PLAYER_RATE_GAIN{0, 0};   // 1280: the player's increments x gain / 256
// The levelling rates by airspeed (commanded rates toward level) and their two speeds.
constexpr SimConstWord SC_LEVEL_RATE_SLOW{0, 1};    // -325, below the middle speed
constexpr SimConstWord SC_LEVEL_RATE_MID{0, 2};     // -450, below the fast speed
constexpr SimConstWord SC_LEVEL_RATE_FAST{0, 3};    // -525
constexpr SimConstWord SC_LEVEL_SPEED_MID{0, 4};    // 1500
constexpr SimConstWord SC_LEVEL_SPEED_FAST{0, 5};   // 3000
constexpr SimConstWord SC_GIMBAL_NUDGE{0, 6};       // 47: the push through the vertical
constexpr SimConstWord SC_LEVEL_STATE_TIMER{0, 7};  // 0: the recover state's timer at levelling

// ---- World-scale words, group 0: the AI's speed schedule ------------------------------------
// Wanted speeds (effective values, twice the bases).
constexpr SimConstWord SC_AI_SPEED_MAX{0, 8};       // 9000: closing on a target, at most
constexpr SimConstWord SC_AI_SPEED_BEHIND{0, 9};    // 1500: an aligned target close by, at least
constexpr SimConstWord SC_AI_SPEED_ON_SHIP{0, 10};  // 2100: in formation on a ship
// The landing approach by world altitude, highest band first.
constexpr SimConstWord SC_AI_APPROACH_1{0, 11};     // 3000
constexpr SimConstWord SC_AI_APPROACH_2{0, 12};     // 2640
constexpr SimConstWord SC_AI_APPROACH_3{0, 13};     // 2400
constexpr SimConstWord SC_AI_APPROACH_4{0, 14};     // 2040
constexpr SimConstWord SC_AI_APPROACH_5{0, 15};     // 1620
constexpr SimConstWord SC_AI_APPROACH_6{0, 16};     // 1458: the lowest band, gear down
constexpr SimConstWord SC_AI_SPEED_HOLD{0, 17};     // 1800: AI mode 4
constexpr SimConstWord SC_AI_SPEED_FLOOR{0, 18};    // 2280
constexpr SimConstWord SC_AI_SPEED_FIRST_MODE{0, 19};  // 2700: the AI's first mode, at most

// ---- World-scale words, group 0: the speed and fuel step's gains -----------------------------
constexpr SimConstWord SC_GROUND_ACCEL_GAIN{0, 20};    // 4: ground acceleration x speed gap >> 12
constexpr SimConstWord SC_CATAPULT_ACCEL_GAIN{0, 21};  // 32: the same on the catapult
constexpr SimConstWord SC_ATTITUDE_LOSS_SCALE{0, 22};  // 1024: attitude score x scale >> 12

// ---- World-scale words, group 1: the projectile table ----------------------------------------
// Lifetimes in step units (16 a nominal frame), the chaff's bloom margin, the gravity a step,
// the muzzle speeds and the spread term.
constexpr SimConstWord SC_PROJ_LIFE_GUN{1, 0};      // 960
constexpr SimConstWord SC_PROJ_LIFE_FLARE{1, 1};    // 1440
constexpr SimConstWord SC_PROJ_LIFE_CHAFF{1, 2};    // 2080
constexpr SimConstWord SC_PROJ_BLOOM_MARGIN{1, 3};  // 128
constexpr SimConstWord SC_PROJ_GRAVITY{1, 4};       // 8
constexpr SimConstWord SC_PROJ_SPEED_GUN{1, 5};     // 200
constexpr SimConstWord SC_PROJ_SPEED_FLARE{1, 6};   // 4
constexpr SimConstWord SC_PROJ_SPEED_CHAFF{1, 7};   // 6
constexpr SimConstWord SC_PROJ_SPREAD{1, 8};        // 16

// ---- World-scale words, group 0: the missile guidance -----------------------------------------
// The cruise and coast speeds (the speed ratchet raises the scaled words during a flight; the
// next flight start rescales them from the bases), the dead missile's speed and the speed
// ramp's steps.
constexpr SimConstWord SC_MISSILE_CRUISE{0, 23};     // 8400
constexpr SimConstWord SC_MISSILE_COAST{0, 24};      // 6000
constexpr SimConstWord SC_MISSILE_DEAD_SPEED{0, 25}; // 400
constexpr SimConstWord SC_MISSILE_DEAD_STEP{0, 26};  // 64: the exploding missile's slowing a step
constexpr SimConstWord SC_MISSILE_ACCEL_STEP{0, 27}; // 32: the acceleration word's rise a step

// ---- World-scale words, group 0: the AI's cruise speeds and the crash dive ---------------------
constexpr SimConstWord SC_AI_CRUISE_TYPE1{0, 28};    // 4800: types 0x100 and 0x102 (0x101 twice it)
constexpr SimConstWord SC_AI_CRUISE_DEFAULT{0, 29};  // 4608: objects without the side bit
constexpr SimConstWord SC_AI_CRUISE_FRIENDLY{0, 30}; // 3000: objects with the side bit
constexpr SimConstWord SC_AI_CRUISE_ORDERED{0, 31};  // 9000: a side-bit object in an ordered attack
constexpr SimConstWord SC_AI_CRASH_SPEED{0, 32};     // 1800: a damaged aircraft's dive

// ---- World-scale words, groups 2, 3 and 4: the AI pilot's rate tables -----------------------
// Roll rates A (40 .. 752 at scale level 1), roll rates B of large aircraft and the hold mode
// (4 .. 44), pitch rates (6 .. 106), by the size of the steering error.
enum : int { AI_RATE_ENTRIES = 11 };
constexpr uint8_t SC_GROUP_AI_ROLL_A = 2, SC_GROUP_AI_ROLL_B = 3, SC_GROUP_AI_PITCH = 4;
extern const int16_t AiRollRatesABase[AI_RATE_ENTRIES], AiRollRatesBBase[AI_RATE_ENTRIES],
    AiPitchRatesBase[AI_RATE_ENTRIES];

// ---- World-scale dwords: the guidance and the ballistic fall ----------------------------------
// The first table (shifted left by the scale) holds the horizontal drag threshold and the
// bomb's terminal speed; the second (shifted right) the guided phase's lifetime threshold.
struct SimConstDwordA {
    uint8_t index;
};
struct SimConstDwordB {
    uint8_t index;
};
inline int32_t SimConst(SimConstDwordA c) { return g_worldScaleTables.dwordA[c.index]; }
inline int32_t SimConst(SimConstDwordB c) { return g_worldScaleTables.dwordB[c.index]; }
constexpr SimConstDwordA SC_CRASH_DRAG_THRESHOLD{0};  // 768 x 256
constexpr SimConstDwordA SC_BOMB_TERMINAL_SPEED{1};   // -4608 x 256
constexpr SimConstDwordB SC_GUIDANCE_SECONDS{0};      // 7: guided while the lifetime is this or more

// ---- Frame-scaled dwords ----------------------------------------------------------------------
constexpr SimConstFrameDword SC_GRAVITY_STEP{0};      // -6144: the vertical speed's gain a frame

// Writes the base values of the constants named here into the tables' base copies; the
// start-up runs it once, before the tables are first rescaled.
void SimScaledConstantsInit(void);
