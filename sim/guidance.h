// Missile, bomb and shell guidance: the air-to-air missile's flight phases, its homing on a
// target or a decoy and the missile warning that makes an AI target dispense, the launch
// countdown with its hand-over, radio call and bay doors, the ballistic fall of bombs and of
// the pieces of an ejection, the timed removal of category-8 objects, the explosion cue near
// the eye and the angle of attack the flight dynamics read. The steps set destinations and
// commanded speeds; the AI pilot's steering law turns the objects.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;

// The launch countdown (the launch-countdown word, throttleCommand) rises by the frame's
// guidance rate to 8192 while the lift-off flag is set and falls to 0 otherwise; at 2048 the
// network host takes the weapon over, at 6656 the friendly launch gets its radio call, at 6144
// the launcher's bay doors close.
enum : int32_t {
    LAUNCH_COUNTDOWN_FULL = 8192, LAUNCH_COUNTDOWN_HAND_OVER = 2048, LAUNCH_COUNTDOWN_RADIO = 6656,
    LAUNCH_COUNTDOWN_BAY_CLOSE = 6144, LAUNCH_COUNTDOWN_COAST = 3584,
};
// The coasting missile's destination altitude, the acceleration word's cap, the box around a
// decoy the missile reaches it in, the view's linger at a missile's end.
enum : int32_t {
    MISSILE_COAST_ALTITUDE = -8192, MISSILE_ACCEL_CAP = 1600, MISSILE_DECOY_REACH = 256,
    MISSILE_END_LINGER = 0x3000,
};
// The pieces of an ejection that fall ballistically, and their terminal speed.
enum : uint32_t { SHELL_TYPE_CANOPY = 0x500, SHELL_TYPE_SEAT = 0x50B };
enum : int32_t { SHELL_TERMINAL_SPEED = -620149 };

void MissileLaunchCountdownStep(MOBJ *missile);
// Category 0, once a frame.
void AirMissileThink(MOBJ *missile);
// Categories 6 and 7.
void BombThink(MOBJ *bomb);
// Categories 5 and 10.
void ShellThink(MOBJ *obj);
// Category 8: removed at the expiry time in its second timer, up to 256 ms early.
void TimedObjectThink(MOBJ *obj);

// Sets the object's explosion-shown flag and schedules the blast sound by its distance from
// the eye.
void ExplosionNearEyeCue(MOBJ *obj);

// The angle of attack: the angle between the velocity and the plane of the nose and wing axes
// in degrees (positive with the velocity below the nose plane), and the velocity scaled to
// 0x4000 dotted with the nose and the up axis (2.28).
struct AngleOfAttack {
    int32_t degrees;
    int32_t noseComponent;
    int32_t upComponent;
};
AngleOfAttack ObjectAngleOfAttack(const MOBJ *obj);

// The services of other modules the guidance calls, through one table a test can replace.
#define GUIDANCE_OPS(X)                                                  \
    X(NetHostCall, void, (MOBJ * weapon))                                \
    X(NetSendEntityEvent, void, (MOBJ * obj, int event, int value))      \
    X(LaunchRadioCall, void, (MOBJ * weapon))                            \
    X(PartPairACloseIfOpen, void, (MOBJ * obj))                          \
    X(ObjectMarkDamagedAi, void, (MOBJ * obj))                           \
    X(DeathViewStart, void, (MOBJ * obj, int32_t linger))                \
    X(FindMarkedMissionObject, MOBJ *, (void))                           \
    X(AiSteerToDestination, void, (MOBJ * obj, int gain))                \
    X(EjectionSeatStep, void, (MOBJ * seat))                             \
    X(ParachuteStep, void, (MOBJ * pilot))                               \
    X(ObjectRemove, void, (MOBJ * obj))                                  \
    X(BlastSoundCueSet, void, (int32_t intensity, int32_t distance))

struct GuidanceOps {
    GUIDANCE_OPS(SIM_OPS_SLOT)
};
extern const GuidanceOps GuidanceOpsOfOwners;
extern GuidanceOps g_guidanceOps;
int GuidanceOpsInstall(const GuidanceOps *ops);
