// The world queries of the simulation: one table of operations, filled with the world's own
// functions, through which every simulation routine asks about the ground. A test installs a
// fake world's set whole and restores the world's afterwards. Owns g_simWorldOps.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;
struct RunwayRecord;
struct AirportRecord;

// Every slot in order: name, result, arguments (the functions of the same name: the world's,
// the renderer's ground ray tests, render/rays.h, and the runway table, world/airports.h).
#define SIM_WORLD_OPS(X) \
    X(GetGroundHeight, int32_t, (int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ, const float **plane)) \
    X(CheckGroundColour, int, (void)) \
    X(SetObjectOnTerrain, int, (MOBJ * obj)) \
    X(CalcObjectGroundContact, int, (MOBJ * obj)) \
    X(SetupContactPoints, void, (MOBJ * obj)) \
    X(CalcContactPlane, int, (MOBJ * obj, int32_t *depth, int32_t *pitch, int32_t *roll)) \
    X(ModelSegmentHit, int, (const MOBJ *obj, int32_t *distance)) \
    X(ObjectSegmentHit, int, (const MOBJ *obj, const int32_t *direction, MOBJ *marker, int32_t *distance)) \
    X(RunwayAt, const RunwayRecord *, (int32_t index)) \
    X(RunwayAirport, AirportRecord *, (int32_t index)) \
    X(UpdateSceneryDbaseLocked, void, (void))

struct SimWorldOps {
    SIM_WORLD_OPS(SIM_OPS_SLOT)
};

// The world's own set, and the set the simulation calls (the world's from the start).
extern const SimWorldOps SimWorldOpsOfWorld;
extern SimWorldOps g_simWorldOps;

// Installs a whole set; null puts the world's own back. A set with an empty slot is refused
// (an internal error) and the table keeps what it held.
int SimWorldOpsInstall(const SimWorldOps *ops);
