// Aircraft performance tables and the player's controls: the performance record of every type
// group and the current object's copy with its load, damage and altitude adjustments; the
// player's stick, rudder, throttle and key requests turned into commanded rates and a
// throttle command once a frame; the engine's throttle step, the speed from pitch and the
// sink rate, the velocity, and the AI's speed schedule. Owns the tables, the current-object
// values and the player's derived values.
#pragma once
#include <cstdint>

struct MOBJ;

// ---- Performance records ---------------------------------------------------------------------
// 43 words P0 to P42 a type group. The words the steps read by name; P0, P9, P10, P11, P15 and
// P42 are carried without a reader.
enum : int {
    PERFORMANCE_WORDS = 43,
    PERF_COAST_BACK_BAND = 1,      // 72: backward coasting band of the speed step
    PERF_HIGH_SPEED_BAND = 2,      // 2700
    PERF_OVERSPEED = 5,            // 4320: the player's overspeed warning
    PERF_LOW_SPEED_BAND = 6,       // 1140
    PERF_SCRAPE_SPEED = 7,         // 1200: scrape speed; hook release speed of aircraft
    PERF_HOOK_RELEASE_SHIP = 8,    // 60: hook release speed of category 4
    PERF_GROUND_ROLL_SPEED = 12,   // 600
    PERF_GROUND_STEER_SPEED = 13,  // 150: the ground steering's reference airspeed
    PERF_GROUND_STEER_FLOOR = 14,  // 40: the ground steering's smallest yaw target
    PERF_ATTITUDE_SPEED = 16,      // 256: the speed from which attitude costs speed
    PERF_THRUST = 17,              // thrust per percent up to 100 (at the reference altitude)
    PERF_THRUST_AB = 18,           // thrust per percent above 100 (afterburner)
    PERF_THRUST_HIGH = 19,         // the same pair at twice the reference altitude
    PERF_THRUST_AB_HIGH = 20,
    PERF_THRUST_SEA = 21,          // the same pair at altitude 0
    PERF_THRUST_AB_SEA = 22,
    PERF_REFERENCE_ALTITUDE = 23,
    PERF_PITCH_UP_LIMIT = 24,      // commanded pitch-rate limits
    PERF_PITCH_DOWN_LIMIT = 25,
    PERF_CATAPULT_PITCH_UPPER = 26,  // the pitch-rate hold on the catapult stroke
    PERF_CATAPULT_PITCH_LOWER = 27,
    PERF_YAW_LIMIT = 28,           // commanded yaw-rate limits
    PERF_YAW_LIMIT_NEG = 29,
    PERF_ROLL_LIMIT = 30,          // commanded roll-rate limits
    PERF_ROLL_LIMIT_NEG = 31,
    PERF_LOAD_CAP = 32,            // stores weight + fuel / 4096 at full load
    PERF_LOAD_SPEED = 33,          // the low-speed reference of the load term
    PERF_RUDDER_FADE_SPEED = 34,
    PERF_SERVICE_CEILING = 35,     // altitude units
    PERF_STALL_FACTOR = 36,        // / 256 of the stall speed
    PERF_SINK_THRESHOLD = 37,
    PERF_AI_SINK_GAIN = 38,
    PERF_AI_LOW_SPEED_SINK_GAIN = 39,
    PERF_PLAYER_SINK_GAIN = 40,
    PERF_PLAYER_LOW_SPEED_SINK_GAIN = 41,
};
struct PerformanceRecord {
    int32_t p[PERFORMANCE_WORDS];
};

// The type groups, in the order of the selection (the first match wins): 0x200; category 3;
// the default group (category 1, 0x202 and every other type); 0x203; 0x210; 0x208; 0x209.
enum PerformanceGroup : int {
    PERF_GROUP_200, PERF_GROUP_CAT3, PERF_GROUP_DEFAULT, PERF_GROUP_203, PERF_GROUP_210,
    PERF_GROUP_208, PERF_GROUP_209, PERF_GROUPS
};
extern const PerformanceRecord PerformanceTables[PERF_GROUPS];
PerformanceGroup PerformanceGroupOf(uint32_t type);

// The record of the object being stepped, adjusted for its load, damage and (the player)
// altitude.
extern PerformanceRecord CurrentPerformance;
// The load term of the current object (0..140): the flight dynamics take it off the attitude
// targets (x load / 256).
extern int32_t CurrentLoadTerm;
// The row of the frame-scaled control-rate words the current object reads
// (FRAME_ROW_CONTROL_RATES or FRAME_ROW_CONTROL_RATES_29, sim/simconst.h).
extern uint8_t CurrentControlRateRow;
// Its control-rate word W0..W15 (ControlRateWord, sim/simconst.h).
int16_t ControlRate(int word);

// The player's derived values, kept by the performance load of slot 0: the load term for the
// displays, the sink gains of the speed terms, and the throttle response by altitude (also
// written into the current record's P17 and P18).
struct PlayerPerformanceRec {
    int32_t loadTerm;
    int32_t sinkGain;
    int32_t lowSpeedSinkGain;
    int32_t throttleResponse;    // per percent up to 100
    int32_t throttleResponseAb;  // per percent above 100
};
extern PlayerPerformanceRec PlayerPerformance;

// Loads the object's performance record and control rates into the current-object values.
void ObjectPerformanceLoad(MOBJ *obj);

// ---- The player's controls -------------------------------------------------------------------
// The player's control step (slot 0, every frame, unless the player is remote).
void PlayerControlStep(MOBJ *player);
// The throttle command of a raw throttle input: 0..120, a negative input passes unchanged.
int32_t ThrottleCommandFromInput(int32_t raw);

// ---- Engine, speed terms, velocity and the AI's speed ----------------------------------------
// The engine's throttle position follows the throttle command.
void ThrottleStep(MOBJ *obj);
// The speed gained or lost with pitch, and the sink rate.
void SpeedTermsStep(MOBJ *obj);
// The velocity from the speed, the nose direction and the sink.
void VelocityStep(MOBJ *obj);
// The AI's accelerate or decelerate requests (its throttle-key bits).
void AiSpeedSchedule(MOBJ *obj);
