// The particle tests' fixture: the particle pools allocated afresh, an object table of the
// test's own for the effects' parents, the simulation clock and the flight bits at known values,
// the camera point at the test position, no terrain unless a test loads the region under it,
// and the simulator's log in the test's folder. Allocations are checked to balance at the end.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "render/particles.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/support/region_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/world.h"

class ParticleFixture : public ::testing::Test {
protected:
    // The test position: inside cell (3, 5) of region (476, 254), on land of the sample world.
    static constexpr int32_t kRegionX = 476, kRegionZ = 254;
    static constexpr uint8_t kZoneX = kRegionX / 45, kZoneZ = kRegionZ / 45;
    static constexpr int32_t kX = (kRegionX % 45) * TERRAIN_REGION_OFFSET_UNITS + 3 * TERRAIN_CELL_OFFSET_UNITS + 0x123456;
    static constexpr int32_t kZ = (kRegionZ % 45) * TERRAIN_REGION_OFFSET_UNITS + 5 * TERRAIN_CELL_OFFSET_UNITS + 0x2ABCDE;
    static constexpr int32_t kNow = 500000;

    std::vector<uint8_t> table = std::vector<uint8_t>((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    std::string dir;
    SimLogMasks logBefore{};
    ViewCoreParams viewBefore{};
    uint8_t flightBefore = 0;
    uint64_t clockBefore = 0;
    int32_t allocs = 0, frees = 0;

    void SetUp() override
    {
        dir = TestTempDir("particles");
        logBefore = g_simLogMasks;
        SimLogSetFile((dir + "/debug.txt").c_str());
        SimLogSetOutputs(2);
        SimLogSetCategories(LOG_ALL);
        ObjectTableBase = table.data();
        flightBefore = FlightBits;
        FlightBits = 0;
        clockBefore = SimClock.elapsedMs;
        SimClock.elapsedMs = kNow;
        viewBefore = g_viewCore;
        g_viewCore.cameraPointWorldX = ZoneToWorld(kX, kZoneX);
        g_viewCore.cameraPointWorldZ = ZoneToWorld(kZ, kZoneZ);
        g_viewCore.ewScaleF = 1.0f;
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        DefaultTerrainCellInit();
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
        ASSERT_EQ(ParticlesInit(), 1);
    }
    void TearDown() override
    {
        ParticlesFree();
        EXPECT_EQ(ParticlePools.emitters, nullptr);
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
        ObjectTableBase = nullptr;
        FlightBits = flightBefore;
        SimClock.elapsedMs = clockBefore;
        g_viewCore = viewBefore;
        g_simLogMasks = logBefore;
    }

    std::string Log() const { return TestReadFile(dir + "/debug.txt"); }

    // An active object of the table at the test position (east `dx` zone-fraction units).
    MOBJ *Object(int slot, int category = OBJCAT_AIRCRAFT, int32_t dx = 0)
    {
        MOBJ *obj = SimObjectSlot(slot);
        std::memset(static_cast<void *>(obj), 0, sizeof *obj);
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->type = (uint32_t)category << 8;
        obj->positionX = (uint32_t)(kX + dx);
        obj->positionZ = (uint32_t)kZ;
        obj->altitude = 50000;
        obj->zoneX = kZoneX;
        obj->zoneZ = kZoneZ;
        return obj;
    }
    // A source position east of the test position by `dx` zone-fraction units.
    static ParticlePos Source(int32_t dx = 0)
    {
        return ParticlePos{{(double)(kX + dx), 50000.0, (double)kZ}, kZoneX, kZoneZ};
    }
    // The sample world's terrain of the test region, loaded into region slot 0.
    static void LoadTerrain()
    {
        TestPlaceRegion(0, kRegionX, kRegionZ, MkwElpFile(kRegionX, kRegionZ), REGION_LOADED);
    }
    static ParticleEmitter *Create(int32_t type, MOBJ *parent, const ParticlePos *source = nullptr,
                                   float scale = 1.0f, ProjectileRecord *key = nullptr, Particle *followed = nullptr)
    {
        return ParticleEmitterCreate(source, followed, key, parent, nullptr, nullptr, ParticleTypeFind(type), scale);
    }
    static int ActiveCount()
    {
        int n = 0;
        for (ParticleEmitter *e = ParticlePools.activeEmitters; e; e = e->next) n++;
        return n;
    }
    static std::vector<int32_t> ActiveTypes()  // oldest first
    {
        std::vector<int32_t> types;
        for (ParticleEmitter *e = ParticlePools.activeEmitters; e; e = e->next) types.insert(types.begin(), e->type);
        return types;
    }
};
