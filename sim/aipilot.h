// The AI pilot: the pilot's state machine (idle, route, formation, recover, orbit and turn
// back), the terrain-avoidance pull-up and altitude hold, formation station-keeping and the
// steering law that turns destinations and targets into commanded pitch, yaw and roll rates
// and a turn-load limit (for aircraft, missiles and guided bombs alike), and the player's
// autopilot switch. Owns the pilot's per-call globals (AiPilot) and its rate tables.
#pragma once
#include <cstdint>

#include "sim/opstable.h"
#include "sim/simconst.h"

struct MOBJ;

// AI states (MOBJ aiState). States 7 and 8 act as 1, 5 as 4; the other entries of the
// 46-entry table act as 0. A value above 46 is an internal error and acts as 0.
enum : uint8_t {
    AI_STATE_IDLE = 0, AI_STATE_FLY = 1, AI_STATE_ROUTE = 2, AI_STATE_FORMATION = 3,
    AI_STATE_RECOVER = 4, AI_STATE_ORBIT = 9, AI_STATE_TURN_BACK = 13, AI_STATE_COUNT = 46,
};
// AI control bits (MOBJ aiControlBits).
enum : uint8_t {
    AICB_ERROR_SIGN = 0x01, AICB_SMALL_LATERAL = 0x02, AICB_SMALL_VERTICAL = 0x04,
    AICB_VERTICAL_MODE = 0x08, AICB_STEERED = 0x10, AICB_AHEAD = 0x20, AICB_AHEAD_VERTICAL = 0x40,
    AICB_FINE = 0x80, AICB_RESET = 0x10,
};
// The default turn-load limit, the climb ceiling (altitude units; never reached in practice),
// the danger heights (altitude units: 99 and 400 feet), the hold floor (500 feet), the
// formation range and the missile's yaw cap.
enum : int32_t {
    AI_TURN_LOAD_DEFAULT = 0x1400, AI_CLIMB_CEILING = 0x13560000, AI_DANGER_HEIGHT = 0x4700,
    AI_DANGER_HEIGHT_CIRCLING = 0x11F00, AI_HOLD_HEIGHT_FLOOR = 500 * 47043 / 256,
    AI_FORMATION_RANGE = 1076, AI_YAW_CAP = 1296, AI_NEAR_TARGET = 2701,
};

// The rate tables (sim/simconst.h), as the frame's scale has them.
inline int16_t AiRollRateA(int i) { return SimConst(SimConstWord{SC_GROUP_AI_ROLL_A, (uint8_t)i}); }
inline int16_t AiRollRateB(int i) { return SimConst(SimConstWord{SC_GROUP_AI_ROLL_B, (uint8_t)i}); }
inline int16_t AiPitchRate(int i) { return SimConst(SimConstWord{SC_GROUP_AI_PITCH, (uint8_t)i}); }

// What one call of the pilot keeps (hold-fire, pull-up-started and the formation hold are per
// call) and what it leaves for the fire decision and the speed schedule.
struct AiPilotRec {
    int32_t steer[3];          // the steering vector of the call, length 192
    uint8_t holdFire;          // a pull-up runs: the fire decision holds its fire
    uint8_t pullUpStarted;
    uint8_t formationHold;     // station kept on the leader: the steering law stops there
    uint8_t formationCorrection;  // the correction vector below is valid
    int16_t leaderAttitude[3]; // pitch, heading, roll of the leader
    int32_t largestDifference; // the largest of the three attitude differences
    int16_t leaderAirspeed, leaderCommandedSpeed;
    int32_t correction[3];     // toward the formation point, length closing speed x frame factor
    int32_t predictedDrop;     // the last predicted height change of TerrainDanger
    int32_t thresholdA, thresholdB, thresholdC, thresholdD, thresholdE;
};
extern AiPilotRec AiPilot;

// One step of the object's pilot (AI-flown objects, and the player under the autopilot):
// writes the commanded rates and the turn-load limit.
void AiPilotStateStep(MOBJ *obj);
// The steering law for a weapon (missile or guided bomb) toward its destination; the gain is
// the configured agility that its vertical steering follows.
void AiSteerToDestination(MOBJ *obj, int gain);
// Terrain danger ahead: true when the object must pull up (only with the terrain-following
// flag and off the catapult); clears the pulling-up flag otherwise.
bool TerrainDanger(MOBJ *obj);
// State 3 near the leader: the leader's attitude kept for the attitude step, the closing speed
// toward the formation point, and the formation hold set.
void FormationKeep(MOBJ *obj, const MOBJ *leader);
// Each commanded rate toward the leader's attitude while the formation hold is on.
void FormationAttitudeStep(MOBJ *obj);
// State 0, every command and both errors zeroed, then the formation attitude step.
void AiPilotReset(MOBJ *obj);
// The autopilot key's flag applied to the player (after the key toggled it), and the
// autopilot switched off.
void PlayerAutopilotApply(void);
void PlayerAutopilotOff(MOBJ *obj);

// The services of other modules the pilot calls, through one table a test can replace.
#define AIPILOT_OPS(X)              \
    X(VoiceAplton, void, (void))    \
    X(VoiceApltoff, void, (void))
struct AiPilotOps {
    AIPILOT_OPS(SIM_OPS_SLOT)
};
extern const AiPilotOps AiPilotOpsOfOwners;
extern AiPilotOps g_aiPilotOps;
int AiPilotOpsInstall(const AiPilotOps *ops);
