// Per-object simulation step: terrain, warnings, the pilot, the moving parts, speed, motion
// and attitude, position integration with the zone wraps, collisions and the renderer and
// network hooks of one object a frame; the world-coordinate rebuild of any record with the
// object position layout; the dying and removal timer. Owns the step's per-call scratch, the
// player's flight statistics and the compressor-stall latch.
#pragma once
#include <cstdint>

#include "core/vecmath.h"

struct MOBJ;

// Advances one active object by one frame (the object loop calls it for every active slot,
// with the current-object convention set).
void ObjectSimulate(MOBJ *obj);
// The altitude and horizontal motion of the object being stepped (from this call's motion
// delta and correction vector), the ceilings, the zone wraps and the world coordinates.
void ObjectPositionStep(MOBJ *obj);
// The end of an exploding or retired object: true when its step stops here (removed, or on
// the ground), false when it goes on.
bool ObjectDyingStep(MOBJ *obj);
// Whether an exploded object goes soon (weapons, small objects, large ones down or falling):
// ground vehicles and sites never.
bool ObjectRemovable(const MOBJ *obj);

// A zone fraction (0..0x5A000000) with its zone byte.
struct ZoneFraction {
    uint32_t fraction;
    uint8_t zone;
};
// Keeps a position sum inside its zone: below 0 the zone steps down (0 to 15 east-west, to 7
// north-south), above 0x5A000000 up (15 or 7 to 0); exactly 0x5A000000 stays, which names
// the same point as 0 in the next zone. The sum is signed, so a step west of 0 is seen as one.
ZoneFraction WrapZoneEastWest(int64_t fraction, int zone);
ZoneFraction WrapZoneNorthSouth(int64_t fraction, int zone);

// Grid cells (fraction >> 22 + zone x 360), world x and z (fraction / 256 + zone x 0x5A0000)
// and world altitude (altitude >> 8) of any record with the object position layout; when a
// cell changed while the flight runs the record is set on the terrain again. The second entry
// is the same routine; the grid-only entry rebuilds the two cells and nothing else.
void ObjectUpdateWorldCoords(MOBJ *obj);
void ObjectUpdateWorldCoords_C(MOBJ *obj);
void ObjectUpdateGridCells(MOBJ *obj);

// The ground-contact query of the object being stepped (the flight dynamics run it): the
// world's query, whose hull-strike report is kept in this call's scratch.
int ObjectStepGroundContact(MOBJ *obj);

// What one call of ObjectSimulate keeps between its steps; cleared at its start, it says
// nothing about the next object.
struct ObjectStepScratch {
    MOBJ *object;                 // the object of the call
    uint32_t startX;              // the position at the frame's start
    int32_t startAltitude;
    uint32_t startZ;
    int32_t delta[3];             // motion delta x, altitude, z (zone-fraction units)
    int32_t correction[3];        // correction of remote and network-owned objects
    uint16_t collisionCode;       // of the scan, or 0x10 after a hull strike
    MOBJ *collisionPartner;       // an active object of the table, or null
    Vec3i velocityDirection;      // the velocity scaled to 0x4000 (2.14)
    uint8_t hullStrike;           // a crash point lay below the surface
    uint8_t terrainFound;         // a loaded terrain cell lies under the object
    uint8_t obstacleClosing;      // the obstacle probe found the ground closing in
    uint8_t obstacleHit;          // the probe met the ground: its point and plane below
    int32_t obstaclePoint[3];     // as the ray tests give them (render/rays.h)
    int32_t obstaclePlane[4];     // likewise: a 2.14 normal pointing into the ground, and d
    // What the AI pilot step asks of the flight dynamics this call: its first mode (wings
    // levelled when banked beyond 1600, speeds held to 2700), and a direct attitude to fly
    // with the speed the velocity takes in that mode.
    uint8_t aiFirstMode;
    uint8_t directAttitude;
    int16_t scriptedAttitude[3];  // pitch, heading, roll of the direct attitude
    int16_t scriptedSpeed;
};
extern ObjectStepScratch ObjectStep;

// The player's statistics of the flight that the step keeps (the flight start zeroes them):
// fuel used (the mission's initial fuel minus fuel / 256), the largest altitude and airspeed.
struct PlayerFlightStatsRec {
    int32_t fuelUsed;
    int32_t maxAltitude;
    int32_t maxAirspeed;
};
extern PlayerFlightStatsRec PlayerFlightStats;
// Set when the compressor-stall cues were given above the service ceiling; cleared once the
// player is below it again.
extern uint8_t CompressorStallLatch;
// Where the viewed object's obstacle probe met the ground (a debug record with the object
// position layout; bit 0x40 of its first byte says whether the last probe hit).
extern MOBJ ObstacleProbeMarker;

// Two per-frame countdown bytes the step reads; the object loop counts them down to 0 once a
// frame while the simulation is not paused.
extern uint8_t ObjectStepCountdowns[2];
