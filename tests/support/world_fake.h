// A fake world for the simulation and mission tests: flat ground at a set height, water
// wherever the world x reaches a set value, terrain loaded everywhere or nowhere (an object
// placed on loaded terrain gets its terrain look-ahead bit, as in the world), a model
// with gear and hull contact points for the ground-contact query and the contact plane, and
// ray tests that answer from a list the test gives, and a runway table of two runways. It installs its whole set of the
// simulation's world operations and puts the world's own set back when done.
#pragma once
#include <cstdint>
#include <vector>

struct MOBJ;

struct WorldFakeSettings {
    int32_t groundHeight = 0;             // altitude units
    int32_t waterFromWorldX = INT32_MAX;  // ground at this world x or beyond is water
    bool terrainLoaded = true;            // false: no cell is found under any object
    // The distances the ray tests answer, in call order (RAY_MISS_DISTANCE, render/rays.h, a
    // miss); past the end of the list every ray misses. A hit leaves the point (distance, 0,
    // call number) and the plane of the flat ground (a 2.14 normal pointing into it).
    std::vector<int32_t> rayDistances = {};
    // Past the end of that list a ray meets the flat ground instead of missing: one pointing
    // down hits where it reaches the ground height, at its distance in world units, with the
    // hit point (world units from the south-west corner of the object's cell) and the ground's
    // plane (a 2.14 normal pointing into it). For runs that fly over the ground.
    bool raysMeetGround = false;
    // The pitch and roll corrections of a contact plane built below the ground.
    int32_t planePitch = 0;
    int32_t planeRoll = 0;
    // Runway 0 and its airport (runway 1 has none): the midpoint's half-degree region, the
    // airport's first end inside it and its heading (AngleUnits).
    int32_t runwayRegionRow = 0;
    int32_t runwayRegionColumn = 0;
    int32_t runwayEnd1X = 0;
    int32_t runwayEnd1Z = 0;
    int32_t runwayHeading = 0;
    // Hull points of the fake model beyond its two, at the gear points' height: a ship lies on
    // the water's plane only on three or more.
    int32_t extraHullPoints = 0;
};

// The contact points of the fake model, used for every object with a model handle: three
// gear points 200 units below the object and two hull points (crash points) 100 below. The
// touching hull points are the hull contact count; the contact plane lies through the gear
// points: below the ground its depth is how far they are in, with the set corrections; above
// it nothing is corrected, and from 183 above (not for ships) there is no plane.
struct WorldFakeContactPoint {
    int32_t height;   // altitude units below (negative) the object's altitude
    uint32_t flags;   // bit 31 a crash point, bit 30 a gear point
};
constexpr int kWorldFakeContactPoints = 5;
extern const WorldFakeContactPoint kWorldFakeModel[kWorldFakeContactPoints];

// What the fake was asked since it was installed.
struct WorldFakeLog {
    int setOnTerrain = 0;          // SetObjectOnTerrain calls
    int groundContact = 0;         // CalcObjectGroundContact calls
    int setupContactPoints = 0;    // SetupContactPoints calls
    int contactPlane = 0;          // CalcContactPlane calls
    std::vector<std::vector<int32_t>> rays;  // the direction of every ray test
    int markerRays = 0;            // of them through ObjectSegmentHit
    int runwayQueries = 0;         // RunwayAt calls
    int sceneryUpdates = 0;        // UpdateSceneryDbaseLocked calls
};
extern WorldFakeLog g_worldFakeLog;

void WorldFakeInstall(const WorldFakeSettings &settings);
void WorldFakeRestore(void);

// Installs the fake for the life of a test scope.
struct WorldFakeScope {
    explicit WorldFakeScope(const WorldFakeSettings &settings) { WorldFakeInstall(settings); }
    ~WorldFakeScope() { WorldFakeRestore(); }
    WorldFakeScope(const WorldFakeScope &) = delete;
    WorldFakeScope &operator=(const WorldFakeScope &) = delete;
};
