// Aircraft performance tables and the player's controls: the stick, rudder, throttle and key
// requests of the player turned into commanded rates once a frame; the performance record of
// the current object, the engine's throttle step, the speed terms, the velocity and the AI's
// speed schedule.
#pragma once
#include <cstdint>

struct MOBJ;

// The player's control step (slot 0, every frame, unless the player is remote).
void PlayerControlStep(MOBJ *player);

// The performance record of the object being stepped: 43 words P0 to P42 of its type group.
enum : int {
    PERFORMANCE_WORDS = 43,
    PERF_GROUND_STEER_SPEED = 13,  // the ground steering's reference airspeed
    PERF_GROUND_STEER_FLOOR = 14,  // the ground steering's smallest yaw target
    PERF_SERVICE_CEILING = 35,
    PERF_STALL_FACTOR = 36,        // / 256 of the stall speed
};
struct PerformanceRecord {
    int32_t p[PERFORMANCE_WORDS];
};
extern PerformanceRecord CurrentPerformance;
// The load term of the current object (0..140): the flight dynamics take it off the attitude
// targets (x load / 256).
extern int32_t CurrentLoadTerm;
// The row of the frame-scaled control-rate words the current object reads
// (FRAME_ROW_CONTROL_RATES or FRAME_ROW_CONTROL_RATES_29, sim/simconst.h).
extern uint8_t CurrentControlRateRow;
// Its control-rate word W0..W15 (ControlRateWord, sim/simconst.h).
int16_t ControlRate(int word);

// Loads the object's performance record and control rates into the current-object values.
void ObjectPerformanceLoad(MOBJ *obj);
// The engine's throttle position follows the throttle command.
void ThrottleStep(MOBJ *obj);
// The speed gained or lost with pitch, and the sink rate.
void SpeedTermsStep(MOBJ *obj);
// The velocity from the speed, the nose direction and the sink.
void VelocityStep(MOBJ *obj);
// The AI's accelerate or decelerate requests (its throttle-key bits).
void AiSpeedSchedule(MOBJ *obj);
