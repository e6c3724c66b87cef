// Targeting pod: the aim point the pod looks at with its per-frame upkeep and slew, the pod's
// mode and view request, the designated point with its slew, the object a designation
// follows, and the texts of the pod screen. Owns PodState, PodAimPoint and PodScreenText.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/simdrawbytes.h"  // TargetPodMode: the pod mode byte 0..7, which the drivers read
#include "sim/opstable.h"

struct MOBJ;
struct MissionObjectRecord;
struct WorldPosition;

// The pod mode byte is TargetPodMode (0 the aim point rests on the ground under itself, 1 set
// by PodDesignate without an aim point, 3 slewing, 5 following the navigation point; 4, 5 and
// 7 shown as point track, 2 and 3 as area track). The rest of the pod's state:
struct PodStateRec {
    uint8_t viewRequest;           // 0 none, 1 pod view, 2 wingman view
    uint8_t subMode;               // the mode of the pod's other window (weapon rules read it)
    uint8_t slewed;                // the aim point was moved in the previous step
    int32_t designatedPoint[3];    // world x (-1 none), altitude, z
    int32_t slewVelocity[2];       // of the designated point
    MOBJ *designatedObject;        // the object the designation follows, or null
    const MissionObjectRecord *designatedRecord;  // the designated mission object, or null
};
extern PodStateRec PodState;
// The pod's zoom step, 0..2 (the pod HUD's corner brackets show below 2).
extern uint8_t PodZoomStep;
// The aim point: a record with the object position layout (a world x of 0: never placed).
extern MOBJ PodAimPoint;

// What the pod asks of its neighbours: the current navigation point's position (0 with it
// filled, 1 unknown), the keyboard's view step, and the two designations of the flight model
// (at the view point, along a pitch and heading from the player). A test installs its own set.
#define POD_OPS(X)                                                   \
    X(PodNavPointPosition, int, (WorldPosition * out))               \
    X(ViewKeyStep, void, (void))                                     \
    X(PodDesignateAtViewPoint, void, (void))                         \
    X(PodDesignateFromAngles, void, (int32_t pitch, int32_t heading))
struct PodOps {
    POD_OPS(SIM_OPS_SLOT)
};
extern const PodOps PodOpsOfOwners;
extern PodOps g_podOps;
int PodOpsInstall(const PodOps *ops);

// The current navigation point's position from the avionics and the mission's point table.
int PodNavPointPosition(WorldPosition *out);

// PodAimPointUpdate (declared with the simulation block's steps, sim/simloop.h) runs once per
// pass after the world step: the first placement from the viewed object, the slew while a view
// request is up (mode 5 following the navigation point's ground first), and in mode 0 the aim
// point kept on the ground under itself.
// The aim point at slot 0's position.
void PodAimPointFromPlayer(void);
// The aim point slewed by the mouse or the stick (nothing while the view is paused).
void PodAimPointSlew(void);
// Places the aim point (zone fractions, altitude, zone bytes) and rebuilds its world
// coordinates; 0.
int PodAimPointSet(uint32_t x, int32_t altitude, uint32_t z, uint8_t zoneX, uint8_t zoneZ);
// The same from world coordinates (x and z split into zone and fraction; the world altitude
// shifted left by 8); 0.
int PodAimPointSetLatLong(int32_t worldX, int32_t worldAltitude, int32_t worldZ);
// With a placed aim point the pod view is asked for; without one the pod mode becomes 1.
void PodDesignate(void);
// True while the pod takes the stick for its slew, so the stick does not fly the aircraft.
bool PodOwnsStick(void);
// The player's slew of the designated point from its control request bits (pod view, mode 3).
enum : int32_t { DESIGNATED_SLEW_STEP = 256, DESIGNATED_SLEW_LIMIT = 3072 };
void DesignatedPointSlew(MOBJ *player);

// The pod screen's texts, filled by the routines below from the viewed object's values (an
// empty text without a viewed object).
struct PodScreenTextRec {
    char trackMode[8];    // "POINT", "AREA" or the pod's name
    char heading[12];     // 3 digits and "HDG"
    char altitude[16];    // 6 digits and "MSL" or "AGL"
    char airspeed[12];    // 5 digits and "KGS"
    char dive[12];        // signed degrees and "DIVE"
    char elevation[16];   // "ELEV" and the point's altitude in feet
    char latitude[16];    // of the designated point when set, else of the aim point
    char longitude[16];
};
extern PodScreenTextRec PodScreenText;
void PodDrawTrackMode(void);
void PodDrawHeading(void);
void PodDrawAltitude(void);
void PodDrawAirspeed(void);
void PodDrawDive(void);
void PodDrawAimInfo(void);
void PodDrawNothing(void);
