// Targeting pod: the aim point the pod looks at, the pod's mode and view request, the
// designated point with its slew, and the object a designation follows.
#pragma once
#include <cstdint>

struct MOBJ;

struct PodStateRec {
    uint8_t mode;                  // 0..7: 0 on the ground under itself, 3 slewing, 5 follow the nav point
    uint8_t viewRequest;           // 0 none, 1 pod view, 2 wingman view
    int32_t designatedPoint[3];    // world x (-1 none), altitude, z
    int32_t slewVelocity[2];       // of the designated point
    MOBJ *designatedObject;        // the object the designation follows, or null
};
extern PodStateRec PodState;
// The aim point: a record with the object position layout (a world x of 0: never placed).
extern MOBJ PodAimPoint;

// Places the aim point (zone fractions, altitude, zone bytes) and rebuilds its world
// coordinates; 0.
int PodAimPointSet(uint32_t x, int32_t altitude, uint32_t z, uint8_t zoneX, uint8_t zoneZ);
// The same from world coordinates (x and z split into zone and fraction; the world altitude
// shifted left by 8); 0.
int PodAimPointSetLatLong(int32_t worldX, int32_t worldAltitude, int32_t worldZ);
// True while the pod (or the weapon-aim view) takes the stick for its slew, so the stick does
// not fly the aircraft.
bool PodOwnsStick(void);
// The player's slew of the designated point from its control request bits (pod view, mode 3).
void DesignatedPointSlew(MOBJ *player);
