// Ejection and parachute: the aircraft's ejection sequence in stages (the canopy thrown off,
// the seat, on the two-seat type a second seat), the seat's rocket and its coast, the pilot
// leaving the seat under a parachute that unfolds and drifts down, and the landing that ends
// the player's flight. Every stage is a launch of the weapon code. Owns the player's seat
// handles, the landing marks the bail-out screens read and g_ejectOps.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;

// ---- The player's seats and the landing marks -------------------------------------------------
// The player's launched seats (the seat view and the weapon view follow them), held as object
// handles of the object table (sim/objtable.h: ThreatHandleOfObject) so that a seat removed
// meanwhile, or its slot taken by another object, names nothing.
extern uint32_t PlayerSeat;
extern uint32_t PlayerSecondSeat;
// The seat a handle names while it is still that active seat; null otherwise.
MOBJ *EjectSeatOf(uint32_t handle);

// Set when the player's pilot touches down and read by the bail-out screens: the landing speed
// (the flow compares it with 0x3c000) and the surface, 0 water and 1 land. They are the flow's
// bail-out marks (FlowSimMarks.bailoutValue and bailoutResult, sim/simloop.h).
extern int32_t &EjectLandingSpeed;
extern uint8_t &EjectLandingSurface;

// ---- The sequence ------------------------------------------------------------------------------
// The aircraft's states: 0 none, 1 started, 2 the canopy, 3 the seat, 4 the second seat (type
// 0x200), 5 finished. The seat's own: 1 launched, 2 coasting, 3 the pilot gone. The pilot's:
// 0 the canopy unfolding, 1 each step after the first.
enum : uint8_t {
    EJECT_NONE = 0, EJECT_STARTED = 1, EJECT_CANOPY = 2, EJECT_SEAT = 3, EJECT_SECOND_SEAT = 4,
    EJECT_DONE = 5,
    SEAT_LAUNCHED = 1, SEAT_COASTING = 2, SEAT_SEPARATED = 3,
    PILOT_UNFOLDING = 0, PILOT_HANGING = 1,
};
// Milliseconds between the canopy and a seat; the parachute's unfolding; the pilot's lifetime
// under it and the seat's coast (seconds).
enum : int32_t {
    EJECT_STAGE_MS = 500, PARACHUTE_UNFOLD_MS = 2800, PARACHUTE_LIFETIME = 180, SEAT_COAST_SECONDS = 4,
};
// The seat's rocket thrust at launch, the level the host is told at, the level its effects
// stop at, and the two separation heights above ground (about 500 and 20,000 feet).
enum : int32_t {
    SEAT_THRUST_FULL = 65536, SEAT_THRUST_HOST = 32768, SEAT_THRUST_EFFECTS = 16384,
    SEAT_SEPARATE_LOW = 91648, SEAT_SEPARATE_HIGH = 3675136,
};
// The folded angles of the parachute's two canopy parts (crew kinds 102 and 103 of the pilot's
// figure), and the network's entity command for a separation.
enum : int32_t {
    PARACHUTE_PART_A = 102, PARACHUTE_PART_B = 103, PARACHUTE_FOLDED_A = -4096, PARACHUTE_FOLDED_B = -4032,
    NET_ENTITY_SEPARATE = 6,
};
// The landing speed from which the bail-out screen tells of a hard landing.
enum : int32_t { EJECT_HARD_LANDING = 0x3c000 };

// Starts the object's ejection: 0 when it started, 1 when a sequence already runs.
int ObjectEjectStart(MOBJ *obj);
// One step of the object's ejection sequence (nothing while no ejection runs).
void ObjectEjectStep(MOBJ *obj);
// Fires the aircraft's seat (the second one with `second`) and moves a pilot onto it: the seat,
// or null when the launch failed.
MOBJ *EjectSeatFire(MOBJ *obj, int second);
// The ejection seat's own step (its rocket and its states), run before its fall.
void EjectionSeatStep(MOBJ *seat);
// The pilot leaves the seat under the parachute: 0 when done, 1 when the seat had already
// separated or the pilot's launch failed. The second entry is the network's "separate".
int SeatSeparate(MOBJ *seat);
int SeatSeparateForNet(MOBJ *seat);
// The parachute put on the pilot folded, to unfold over 2.8 seconds.
void ParachuteDeploy(MOBJ *pilot);
// The pilot's steering and figure, and the canopy parts unfolding.
void ParachuteAnimate(MOBJ *pilot);
// The pilot's step under the parachute (the canopy unfolding, the fall, the landing).
void ParachuteStep(MOBJ *pilot);
// The vertical speed of a falling piece toward the terminal speed t: within 225,508 of it by
// the frame-time approach (fraction 16); above it and falling, the gravity step g is added;
// else the drag accumulator approaches the speed >> shift by the fraction and g minus the
// accumulator is added.
void ParachuteVerticalStep(MOBJ *obj, int32_t terminal, int32_t gravity, int shift, int fraction);
// 1 when the ground under the object has the water colour.
int EjectGroundIsWater(MOBJ *obj);

// ---- The services of other modules the sequence calls ------------------------------------------
#define EJECT_OPS(X)                                                  \
    X(WeaponFire, MOBJ *, (MOBJ * obj, int key))                      \
    X(ToneCue02, void, (void))                                        \
    X(RadioEjectng, void, (void))                                     \
    X(SoundCanopy, void, (int v))                                     \
    X(SoundRocket, void, (int v))                                     \
    X(SoundParachute, void, (int v))                                  \
    X(SoundGunStop, void, (void))                                     \
    X(SoundFireLoopStop, void, (void))                                \
    X(CameraNumberedSelected, int, (void))                            \
    X(CameraChoiceSet, void, (int choice))                            \
    X(CameraOutsideSelect, void, (void))                              \
    X(ViewEjectionStart, void, (void))                                \
    X(ViewRendererFlagClear, void, (void))                            \
    X(ViewFollowWeapon, void, (MOBJ * weapon))                        \
    X(ViewFollowPilot, void, (MOBJ * pilot))                          \
    X(SeatRocketEffectStart, void, (MOBJ * seat))                     \
    X(ObjectEffectsStop, void, (MOBJ * obj))                          \
    X(CockpitEjectSelectionsClear, void, (void))                      \
    X(CockpitInstrumentsOff, void, (void))                            \
    X(WeaponSelectionRefresh, void, (int slot))                       \
    X(NetRestartTimeTake, void, (void))                               \
    X(NetHostCall, void, (MOBJ * obj))                                \
    X(NetSendEntityCommand, void, (MOBJ * obj, int command))          \
    X(EjectedPilotNetLanded, int, (MOBJ * aircraft))                  \
    X(EjectGroundIsWater, int, (MOBJ * obj))

struct EjectOps {
    EJECT_OPS(SIM_OPS_SLOT)
};
extern const EjectOps EjectOpsOfOwners;
extern EjectOps g_ejectOps;
int EjectOpsInstall(const EjectOps *ops);
