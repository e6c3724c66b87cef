// Projectile table: the gun and dispenser step with a full table, the launch's statistics and
// placement rules, the hits with their thresholds and kills, gun-site rounds, the easy-hits
// cube, the decoy draw, the cell wrap, the chaff bloom and the band the drawing pass hands over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/disptables.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/approx.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "render/glows.h"
#include "render/modelformat.h"
#include "render/modelslot.h"
#include "render/rays.h"
#include "render/worldrender.h"
#include "sim/cheats.h"
#include "sim/mobj.h"
#include "sim/projectiles.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sound/effects.h"
#include "tools/mkworld/mkw_model.h"
#include "tools/mkworld/mkw_modelshapes.h"
#include "tests/support/objtable_fixture.h"
#include "world/modellib.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

// The tests place aircraft, rounds and buildings around one fixed grid cell, run the projectile
// code a step at a time and check where a round stops and what it sets off. The services around
// that code are the owners' table with many entries replaced by fakes, which count into the global
// rec or take their answers from it. A round comes from ProjectileLaunch or is written by hand
// with RoundAt, then goes through ProjectileStepOne, and its effects appear in its record, the
// target's counters, the run results and rec. Both rec and the projectile table are cleared for
// each test, while cases looped inside one test must reset what they count.
struct Recorded {
    int kills = 0, scored = 0, hitSounds = 0, lastHitLevel = 0, bursts = 0, hits = 0, waterHits = 0, marks = 0;
    int gunStarts = 0, lightsRemoved = 0, lightsAttached = 0, wrecks = 0, blasts = 0, groundKills = 0;
    std::vector<int32_t> tracerAltitudes;
    std::vector<int> tracerPasses;
    MOBJ *killed = nullptr, *killer = nullptr, *wingman = nullptr;
    int32_t ground = INT32_MIN;  // the fake ground height; INT32_MIN: no terrain
};
Recorded rec;
// One zeroed cell answers for every column and row, so a step needs no loaded world.
uint8_t fakeCell[16];
// An upward plane; its address also serves as the sign that there is terrain.
const float fakePlane[4] = {0.0f, 1.0f, 0.0f, 0.0f};

// The table starts as a copy of the owners' one, so an entry that is not replaced below still runs
// the real function.
const ProjectileOps kRecordingOps = [] {
    ProjectileOps ops = ProjectileOpsOfOwners;
    ops.FindMarkedMissionObject = [] { return rec.wingman; };
    ops.GetTerrainCellPtr = [](int32_t, int32_t) { return (TerrainCell *)fakeCell; };
    ops.GetGroundHeightAndColour = [](int32_t, int32_t, uint8_t, uint8_t, const float **plane, uint8_t *,
                                      uint8_t *, uint8_t *) {
        *plane = rec.ground == INT32_MIN ? nullptr : fakePlane;
        // Without terrain the height is 0 as well; only the null plane tells that case from ground
        // lying at 0.
        return rec.ground == INT32_MIN ? 0 : rec.ground;
    };
    ops.ProjectileSegmentQueries = [](TerrainCell *) {
        ProjectileSegmentRec &s = ProjectileSegment;
        // A hit needs a start above the ground and an end on or below it. With ground at INT32_MIN
        // a normal end point lies above it, so nothing is hit.
        if (s.to[1] > rec.ground || s.from[1] <= rec.ground) return 0;
        // The hit takes x and z from the end of the segment instead of interpolating them, so the
        // point is exact only for a vertical fall.
        s.hit[0] = s.to[0], s.hit[1] = rec.ground, s.hit[2] = s.to[2];
        s.normal[0] = s.normal[2] = 0, s.normal[1] = 16384;
        return 1;
    };
    ops.KillAccount = [](MOBJ *victim, MOBJ *killer, int) { rec.kills++, rec.killed = victim, rec.killer = killer; };
    ops.MissionObjectScoreKill = [](MOBJ *) { rec.scored++; };
    ops.WreckMarkPlace = [](MOBJ *, int) { rec.wrecks++; };
    // Only cues of intensity 0xC0 are counted; others pass unnoticed.
    ops.BlastSoundCueSet = [](int32_t intensity, int32_t) { rec.blasts += intensity == 0xC0; };
    ops.GroundTargetDestroyed = [](MissionObjectRecord *, MOBJ *killer) { rec.groundKills++, rec.killer = killer; };
    ops.SoundHit = [](int v) { rec.hitSounds++, rec.lastHitLevel = v; };
    ops.SoundGunStart = [](int) { rec.gunStarts++; };
    ops.ParticleStartProjectileBurst = [](ProjectileRecord *) { rec.bursts++; };
    ops.ParticleStartProjectileHit = [](ProjectileRecord *) { rec.hits++; };
    ops.ParticleStartProjectileHitAlt = [](ProjectileRecord *) { rec.waterHits++; };
    ops.MarkAddAtProjectile = [](ProjectileRecord *, const float *) { rec.marks++; };
    ops.LightAttachToProjectile = [](ProjectileRecord *p, const int32_t *, const float *) {
        rec.lightsAttached++;
        // The address of rec is merely a non-null mark, so that the record counts as having a
        // light. It must never be read as a DynLight.
        p->light = reinterpret_cast<DynLight *>(&rec);
    };
    ops.LightRemove = [](DynLight *) { return rec.lightsRemoved++, 0; };
    ops.TracerDraw = [](ProjectileRecord *p, int pass, int) {
        rec.tracerAltitudes.push_back(p->altitude);
        rec.tracerPasses.push_back(pass);
    };
    return ops;
}();

constexpr uint16_t kColumn = 1000, kRow = 2000;
// A cell is 0x400000 local units wide, so this is its middle. Local units are 1/256 of a world
// unit, which makes it 8192 of the cell's 16384 world units.
constexpr int32_t kLocal = 0x200000;
// Altitude has the same 1/256 scale: 4096 world units.
constexpr int32_t kAltitude = 0x100000;

class Projectiles : public ObjectTableFixture {
protected:
    FrameScaledTables savedFrame{};
    WorldScaleTables savedWorld{};
    RunResultBlock savedResults{};
    NetFlowFlagsRec savedNet{};
    CheatFlags savedCheats{};
    int32_t savedFactor = 0;
    uint8_t savedCockpit = 0;
    static inline uint8_t model[256] = {};  // kept for the run: model handles outlive a test

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedFrame = g_frameScaledTables;
        savedWorld = g_worldScaleTables;
        savedResults = g_runResultBlock;
        savedNet = NetFlowFlags;
        savedCheats = g_cheatFlags;
        savedFactor = FrameFactor16;
        savedCockpit = g_simConfig.cockpitFlag;
        // Both factors are set ahead of the two calls that prepare the scaled constants and
        // tables; keep that order.
        FrameFactor16 = 65536;
        g_frameScaledTables.smoothedFactor = 65536;
        SimScaledConstantsInit();
        DetailTablesScale();
        g_runResultBlock = RunResultBlock{};
        NetFlowFlags = NetFlowFlagsRec{};
        g_cheatFlags = CheatFlags{};
        SimPaused = 0;
        OverlayFrameCounter = 0;
        g_viewCore.viewedObject = nullptr;
        CameraSelectors.outsideView = 0;
        MapViewFlags.mapView = 0;
        g_soundEffects.gunFlag = 0;
        rec = Recorded{};
        ASSERT_EQ(ProjectileOpsInstall(&kRecordingOps), 0);
        ProjectilesClear();
        SetModelRadius(100);
    }
    void TearDown() override
    {
        // A record may still hold the fake light pointer, so the table is emptied while the
        // recorder is installed and the real light code never receives it.
        ProjectilesClear();
        ProjectileOpsInstall(nullptr);
        g_frameScaledTables = savedFrame;
        g_worldScaleTables = savedWorld;
        g_runResultBlock = savedResults;
        NetFlowFlags = savedNet;
        g_cheatFlags = savedCheats;
        FrameFactor16 = savedFactor;
        g_simConfig.cockpitFlag = savedCockpit;
        g_viewCore.viewedObject = nullptr;
        CameraSelectors.outsideView = 0;
        ObjectTableFixture::TearDown();
    }
    // The radius sits at byte 0x38 of the model. With 100 stored, a round 100 units off the centre
    // hits and one 101 off misses.
    static void SetModelRadius(int32_t r) { std::memcpy(model + 0x38, &r, sizeof r); }

    // An aircraft of the slot flying level along +z at the test position, its group word its
    // own slot, with rounds in the gun.
    static MOBJ *Plane(int slot, uint32_t type = 0x203)
    {
        MOBJ *obj = Aircraft(slot, type);
        obj->ownerRef = (uint16_t)slot;
        obj->modelHandle = ModelHandleOf(model);
        obj->gridCellX = kColumn, obj->gridCellZ = kRow;
        // The position is written in several forms that must agree. Column 1000 is zone 2 and cell
        // 280 within it, at 360 cells a zone; positionX is then (280 << 22) + kLocal, and worldX
        // is 1000 x 16384 + 8192 = 16,392,192.
        obj->zoneX = (uint8_t)(kColumn / 360), obj->zoneZ = (uint8_t)(kRow / 360);
        obj->positionX = (uint32_t)((kColumn % 360) << 22) + kLocal;
        obj->positionZ = (uint32_t)((kRow % 360) << 22) + kLocal;
        obj->altitude = kAltitude;
        obj->worldX = (kColumn << 14) + (kLocal >> 8);
        obj->worldZ = (kRow << 14) + (kLocal >> 8);
        obj->worldAltitude = kAltitude >> 8;
        // Elements 0, 4 and 8 are the diagonal of the 3 x 3 matrix, with 16384 as 1.0, so the
        // aircraft axes match the world axes.
        for (int i = 0; i < 3; i++) obj->orientation[i * 4] = 16384;
        obj->gunRounds = 300;
        // At -1 the gun is ready, so the next launch is not held back by the timer.
        obj->shotTimer = -1;
        return obj;
    }
    // A gun round of the owner word standing still at the target's position (offset in world
    // units along x), its site flag as given.
    static ProjectileRecord *RoundAt(uint16_t ownerWord, int32_t dx = 0, bool site = false, int index = 0)
    {
        // The record is cleared when written, so velocity is zero and no light is attached unless
        // a test sets them afterwards.
        ProjectileRecord *p = &ProjectileTable[index];
        *p = ProjectileRecord{};
        p->flags[0] = PROJ_FLAGS0_ACTIVE | (site ? PROJ_FLAGS0_SITE : 0);
        p->flags[1] = PROJ_FLAGS1_TRACER;
        p->ownerWord = ownerWord;
        p->column = kColumn, p->row = kRow;
        p->tileX = kColumn % 360, p->tileZ = kRow % 360;
        // The offset is in world units, hence the factor of 256. The sum is not carried into the
        // next column, so it has to stay inside the cell.
        p->localX = kLocal + dx * 256, p->localZ = kLocal, p->altitude = kAltitude;
        p->lifetime = 960;
        return p;
    }
    // One step of a fresh round at the target; its hit kind.
    static int Shoot(uint16_t ownerWord, int32_t dx = 0, bool site = false)
    {
        ProjectileRecord *p = RoundAt(ownerWord, dx, site);
        // The step length is in lifetime units: one call takes a fresh round from 960 to 944.
        // Table entry 0 is reused for each shot.
        ProjectileStepOne(p, 16);
        return p->hitKind;
    }
    static int ActiveCount()
    {
        int n = 0;
        for (const ProjectileRecord &p : ProjectileTable) n += (p.flags[0] & PROJ_FLAGS0_ACTIVE) != 0;
        return n;
    }
};

TEST_F(Projectiles, TheFrameEntryFiresThreeRoundsAndAFullTableLaunchesNothing)
{
    MOBJ *player = Plane(0);
    player->Flags3 |= FLAGS3_GUN_TRIGGER;
    g_viewCore.viewedObject = player;
    // One call both launches and steps, which is why the timer and the record below already show a
    // step behind them.
    ProjectileHitsResolve();
    // A single record stands for the three rounds taken from the gun.
    EXPECT_EQ(ActiveCount(), 1);
    EXPECT_EQ(player->gunRounds, 297);
    EXPECT_EQ(RunResultWord(RES_GUN_FIRED), 3);
    EXPECT_EQ(rec.gunStarts, 1);
    EXPECT_EQ(player->shotTimer, 30 - 16) << "set by the shot, then run down by the step";
    const ProjectileRecord &p = ProjectileTable[0];
    EXPECT_EQ(p.lifetime, 960);
    EXPECT_EQ(p.ownerWord, 0);
    EXPECT_TRUE(p.flags[1] & PROJ_FLAGS1_TRACER);
    // 200 world units along the aircraft's +z axis, with one unit of tolerance either way for
    // rounding.
    EXPECT_TRUE(p.velocity[2] > 200 * 256 - 256 && p.velocity[2] < 200 * 256 + 256) << p.velocity[2];

    // With each record marked active the launch finds no free one, and then neither the gun nor
    // the statistics may lose or gain rounds.
    for (ProjectileRecord &r : ProjectileTable) r.flags[0] |= PROJ_FLAGS0_ACTIVE;
    player->shotTimer = -1;
    for (int frame = 0; frame < 4; frame++) {
        // The timer is made ready again before each frame, so the full table is the only thing
        // that can hold the gun.
        player->shotTimer = -1;
        ProjectileHitsResolve();
    }
    EXPECT_EQ(player->gunRounds, 297);
    EXPECT_EQ(RunResultWord(RES_GUN_FIRED), 3);
}

TEST_F(Projectiles, TheLastRoundsCountAsManyAsWereTaken)
{
    MOBJ *player = Plane(0);
    // Fewer than the usual three are left, so the launch takes two and must count two.
    player->gunRounds = 2;
    ProjectileLaunch(player, PROJ_LAUNCH_AIRCRAFT);
    EXPECT_EQ(player->gunRounds, 0);
    EXPECT_EQ(RunResultWord(RES_GUN_FIRED), 2);
    ProjectileLaunch(player, PROJ_LAUNCH_AIRCRAFT);
    // The one active record is still the round launched before the gun ran empty.
    EXPECT_EQ(ActiveCount(), 1) << "an empty gun launches nothing";

    MOBJ *ai = Plane(3);
    ProjectileLaunch(ai, PROJ_LAUNCH_AIRCRAFT);
    EXPECT_EQ(ai->gunRounds, 297);
    EXPECT_EQ(RunResultWord(RES_GUN_FIRED), 2) << "only the player's rounds are counted";
}

TEST_F(Projectiles, NearEyeRoundsAreLitOnlyByTheirMuzzleRowWithTheCockpitDisplayOff)
{
    const struct {
        uint32_t type;
        // Written to cockpitFlag unchanged: 1 stands for the display being off.
        uint8_t cockpitOff;
        int8_t outside;
        bool nearEye, lit;
    } cases[] = {
        {0x203, 1, 0, true, true},   // row flag 1, display off
        {0x203, 0, 0, true, false},  // display on
        {0x202, 1, 0, true, false},  // row flag 0
        {0x202, 1, 1, false, true},  // outside view: an ordinary lit record
    };
    for (const auto &c : cases) {
        // The launch must land in entry 0 again, because that is the record read below.
        ProjectilesClear();
        rec.lightsAttached = 0;
        MOBJ *player = Plane(0, c.type);
        g_viewCore.viewedObject = player;
        g_simConfig.cockpitFlag = c.cockpitOff;
        CameraSelectors.outsideView = c.outside;
        ProjectileLaunch(player, PROJ_LAUNCH_AIRCRAFT);
        const ProjectileRecord &p = ProjectileTable[0];
        EXPECT_EQ((p.flags[2] & PROJ_FLAGS2_NEAR_EYE) != 0, c.nearEye) << std::hex << c.type;
        EXPECT_EQ((p.flags[0] & PROJ_FLAGS0_LIT) != 0, c.lit) << std::hex << c.type;
        EXPECT_EQ(rec.lightsAttached, c.lit ? 1 : 0) << "a lit gun round carries a light";
    }
    MOBJ *ai = Plane(4);
    ProjectilesClear();
    ProjectileLaunch(ai, PROJ_LAUNCH_AIRCRAFT);
    EXPECT_TRUE(ProjectileTable[0].flags[0] & PROJ_FLAGS0_LIT) << "another object's rounds are lit";
}

TEST_F(Projectiles, TheThresholdHitKillsOnceAndLaterHitsOnlyStopTheRound)
{
    const struct {
        int ownerSlot;
        bool large;
        int threshold;
    } cases[] = {{0, false, 4}, {0, true, 35}, {3, false, 8}, {3, true, 18}};
    for (const auto &c : cases) {
        // The counters are reset per case, since SetUp clears them only once for the whole test.
        rec.kills = rec.scored = 0;
        Plane(c.ownerSlot);
        MOBJ *target = Plane(5);
        if (c.large) target->Flags0 |= FLAGS0_LARGE;
        // In the first case three rounds hit without a kill and the fourth kills. The three after
        // that still report an object hit, but the count stays at 4.
        for (int n = 1; n < c.threshold; n++) ASSERT_EQ(Shoot((uint16_t)c.ownerSlot), PROJ_HIT_OBJECT);
        EXPECT_EQ(rec.kills, 0) << c.threshold;
        EXPECT_EQ(Shoot((uint16_t)c.ownerSlot), PROJ_HIT_OBJECT);
        EXPECT_EQ(rec.kills, 1) << c.threshold;
        // Shooter and target stand on the same spot, so this also shows that a round passes over
        // its own owner.
        EXPECT_EQ(rec.killed, target);
        EXPECT_EQ(rec.killer, SimObjectSlot(c.ownerSlot));
        EXPECT_EQ(rec.scored, 1);
        EXPECT_TRUE(target->Flags1 & FLAGS1_DESTROYED);
        EXPECT_TRUE(target->Flags5 & FLAGS5_DAMAGED);
        for (int n = 0; n < 3; n++) EXPECT_EQ(Shoot((uint16_t)c.ownerSlot), PROJ_HIT_OBJECT);
        EXPECT_EQ(target->projectileHits, c.threshold) << "a damaged target is not counted again";
        EXPECT_EQ(rec.kills, 1);
        *target = MOBJ{};
        *SimObjectSlot(c.ownerSlot) = MOBJ{};
    }
}

TEST_F(Projectiles, OnlyThePlayersRoundsCountAsItsGunHits)
{
    // All three share one position, so which of the others is struck is left open; the counter
    // must depend on the owner word alone.
    Plane(0);
    Plane(3);
    Plane(5);
    EXPECT_EQ(Shoot(3), PROJ_HIT_OBJECT);
    EXPECT_EQ(RunResultWord(RES_GUN_HITS), 0);
    EXPECT_EQ(Shoot(0), PROJ_HIT_OBJECT);
    // A hit on an aircraft adds 1 here, whereas a hit on a placed object or a building adds 3.
    EXPECT_EQ(RunResultWord(RES_GUN_HITS), 1);
}

TEST_F(Projectiles, GunSiteRoundsHitAircraftWithTheHitSoundButNeverDamageThem)
{
    MOBJ *player = Plane(0);
    g_viewCore.viewedObject = player;
    // Forty hits are more than the highest kill threshold above, 35, so hits that were counted
    // would have destroyed the player.
    for (int n = 0; n < 40; n++) ASSERT_EQ(Shoot(PROJ_OWNER_SITE + 17, 0, true), PROJ_HIT_OBJECT);
    EXPECT_EQ(rec.hitSounds, 40);
    EXPECT_EQ(rec.lastHitLevel, 0x4000);
    EXPECT_EQ(player->projectileHits, 0);
    EXPECT_EQ(rec.kills, 0);
    EXPECT_FALSE(player->Flags5 & FLAGS5_DAMAGED);
    CameraSelectors.outsideView = 1;
    Shoot(PROJ_OWNER_SITE + 17, 0, true);
    EXPECT_EQ(rec.lastHitLevel, 0x2000) << "halved in the outside view";
}

TEST_F(Projectiles, EasyHitsShrinkTheHitCube)
{
    Plane(3);
    Plane(5);
    const struct {
        uint8_t easy;
        // The last offset that hits and the first that misses. With a radius of 100 the levels
        // give 100, then three quarters, 75, then half, 50.
        int32_t inside, outside;
    } cases[] = {{0, 100, 101}, {1, 75, 76}, {2, 50, 51}};
    for (const auto &c : cases) {
        g_cheatFlags.easyHits = c.easy;
        EXPECT_EQ(Shoot(3, c.inside), PROJ_HIT_OBJECT) << (int)c.easy;
        EXPECT_EQ(Shoot(3, -c.inside), PROJ_HIT_OBJECT) << (int)c.easy;
        EXPECT_EQ(Shoot(3, c.outside), 0) << (int)c.easy;
    }
}

TEST_F(Projectiles, AnOwnerWordThatNamesNoSlotDropsTheRound)
{
    Plane(5);
    const uint32_t errors = DebugErrorCount();
    ProjectileRecord *p = RoundAt(200);
    EXPECT_EQ(ProjectileStepOne(p, 16), 0);
    EXPECT_FALSE(p->flags[0] & PROJ_FLAGS0_ACTIVE);
    EXPECT_GT(DebugErrorCount(), errors);
    // The round was placed right on this target, so a zero count shows that it was dropped before
    // the object test.
    EXPECT_EQ(SimObjectSlot(5)->projectileHits, 0);
}

TEST_F(Projectiles, TheTerrainStopsARoundAtTheGroundWithAMark)
{
    Plane(3);
    rec.ground = kAltitude - 1000;
    ProjectileRecord *p = RoundAt(3);
    // The fall covers 4000 in this step and the ground lies 1000 below the start, so the segment
    // crosses it.
    p->velocity[1] = -4000;
    ProjectileStepOne(p, 16);
    EXPECT_EQ(p->hitKind, PROJ_HIT_LAND);
    EXPECT_EQ(p->altitude, rec.ground) << "moved to the hit point";
    // The hit replaces the rest of the 960 with a wait of 256, which later steps run down by 16
    // each.
    EXPECT_EQ(p->lifetime, 256);
    EXPECT_EQ(rec.hits, 1);
    EXPECT_EQ(rec.marks, 1);
    const int16_t life = p->lifetime;
    ProjectileStepOne(p, 16);
    EXPECT_EQ(p->altitude, rec.ground) << "a record that hit only waits";
    EXPECT_EQ(p->lifetime, life - 16);
}

TEST_F(Projectiles, DecoysSeduceByTheirChancesOverTheSixteenDraws)
{
    MOBJ *owner = Plane(2);
    MOBJ *missile = Aircraft(9, 0x000);
    const struct {
        int chaff;
        uint32_t type;
        bool side, wingman;
        // How many of the sixteen draws move the missile to the decoy. The numbers belong to the
        // fixed seed and change if the random generator, or the number of draws taken from it,
        // changes.
        int seduced;
    } cases[] = {
        {0, 0, true, false, 5},  {0, 0, false, false, 13}, {0, 7, true, false, 5},
        {1, 2, true, false, 4},  {1, 2, false, false, 11}, {1, 6, false, false, 13},
        {0, 0, true, true, 16},  {0, 1, false, false, 0},  {1, 3, false, false, 0},
    };
    for (const auto &c : cases) {
        rec.wingman = c.wingman ? owner : nullptr;
        // Seeding again for each case makes the counts independent of the order of the table; rows
        // with equal chances, such as the first and third, then agree exactly.
        RandomSeed = 0x12345;
        int seduced = 0, tested = 0;
        for (int draw = 0; draw < 16; draw++) {
            missile->type = c.type;
            // The previous draw may have moved the missile and marked it as tested, so its target,
            // flags and parent are all written anew.
            missile->target = TargetOfSlot(2);
            missile->Flags0 = FLAGS0_ACTIVE | (c.side ? FLAGS0_SIDE : 0);
            missile->Flags8 = 0;
            missile->parentSlot = 0;
            DecoySeduce(owner, 41, c.chaff);
            // The parent field holds the slot plus one, so decoy 41 appears as 42 and 0 can mean
            // that there is none.
            seduced += missile->parentSlot == 42;
            tested += (missile->Flags8 & FLAGS8_DECOY_TESTED) != 0;
        }
        EXPECT_EQ(seduced, c.seduced) << "chaff " << c.chaff << " type " << c.type << " side " << c.side;
        // Type 1 does not respond to flares, nor type 3 to chaff. They are not even marked as
        // tested, so this tells them from missiles that were tested and resisted.
        EXPECT_EQ(tested, (c.type == 1 && !c.chaff) || (c.type == 3 && c.chaff) ? 0 : 16);
    }
    rec.wingman = nullptr;
    missile->Flags8 = 0;
    missile->parentSlot = 0;
    // The decoy's owner is slot 2, so a missile after slot 4 must be left alone.
    missile->target = TargetOfSlot(4);
    DecoySeduce(owner, 41, 0);
    EXPECT_EQ(missile->parentSlot, 0) << "a missile aimed at another object";
}

TEST_F(Projectiles, ColumnsWrapAndRowsStayInsideTheGrid)
{
    Plane(3);
    const struct {
        // The grid has 5760 columns and 2880 rows. Column 5759 with 0x3FFFF0 + 0x100 passes the
        // cell width of 0x400000 and becomes column 0, while row 2879 pushed the same way stays
        // 2879.
        uint16_t column, row;
        int32_t localX, localZ, vx, vz;
        uint16_t wantColumn, wantRow;
    } cases[] = {
        {5759, 100, 0x3FFFF0, 0, 0x100, 0, 0, 100},
        {0, 100, 0x10, 0, -0x100, 0, 5759, 100},
        {10, 2879, 0, 0x3FFFF0, 0, 0x100, 10, 2879},
        {10, 0, 0, 0x10, 0, -0x100, 10, 0},
        {10, 20, 0x3FFFF0, 0x3FFFF0, 0x100, 0x100, 11, 21},
    };
    for (const auto &c : cases) {
        ProjectileRecord *p = RoundAt(3);
        p->column = c.column, p->row = c.row, p->localX = c.localX, p->localZ = c.localZ;
        p->velocity[0] = c.vx, p->velocity[2] = c.vz;
        ProjectileStepOne(p, 16);
        EXPECT_EQ(p->column, c.wantColumn) << c.column;
        EXPECT_EQ(p->row, c.wantRow) << c.row;
        // The position within the zone has to follow the wrap: column 5759 is tile 359, and column
        // 0 is tile 0.
        EXPECT_EQ(p->tileX, c.wantColumn % 360);
        EXPECT_EQ(p->tileZ, c.wantRow % 360);
        EXPECT_GE(p->localX, 0);
        EXPECT_LT(p->localX, 0x400000);
    }
}

TEST_F(Projectiles, ChaffBloomsOnceAfterTheMarginAndDecoysMakeNoHitTest)
{
    MOBJ *player = Plane(0);
    MOBJ *target = Plane(5);
    player->countermeasureRequest = 0x01;
    player->chaffCount = 4;
    // A dispenser fires only once the timer has run down to 0, unlike the gun, which Plane leaves
    // ready at -1.
    player->shotTimer = 0;
    ProjectileLaunch(player, PROJ_LAUNCH_AIRCRAFT);
    ProjectileRecord *p = &ProjectileTable[0];
    ASSERT_TRUE(p->flags[1] & PROJ_FLAGS1_CHAFF);
    EXPECT_EQ(player->chaffCount, 3);
    EXPECT_EQ(player->countermeasureRequest, 0);
    EXPECT_EQ(player->shotTimer, 64);
    EXPECT_EQ(RunResultWord(RES_CHAFF_EXPENDED), 1);
    EXPECT_EQ(p->lifetime, 2080);
    // Put it inside the target: no hit test for decoys.
    p->localX = kLocal, p->localZ = kLocal, p->altitude = kAltitude;
    // Without speed the decoy stays inside the target for all the steps below, so a hit test would
    // have every chance to find it.
    p->velocity[0] = p->velocity[1] = p->velocity[2] = 0;
    int steps = 0;
    while (rec.bursts == 0 && steps < 20) ProjectileStepOne(p, 16), steps++;
    // Eight steps end at exactly 1952, which is not yet below the margin; the ninth ends at 1936.
    EXPECT_EQ(steps, 9) << "2080 - 9 x 16 is the first lifetime below 2080 - 128";
    // After 59 steps in all the lifetime is 2080 - 944 = 1136. The record is still alive, so a
    // second bloom would show, and it is the one counted as active below.
    for (int n = 0; n < 50; n++) ProjectileStepOne(p, 16);
    EXPECT_EQ(rec.bursts, 1);
    EXPECT_EQ(p->hitKind, 0);
    EXPECT_EQ(target->projectileHits, 0);

    player->countermeasureRequest = 0x10;
    player->flareCount = 1;
    player->shotTimer = 5;
    ProjectileLaunch(player, PROJ_LAUNCH_AIRCRAFT);
    EXPECT_EQ(ActiveCount(), 1) << "a dispenser waits for its shot timer";
    player->shotTimer = 0;
    ProjectileLaunch(player, PROJ_LAUNCH_AIRCRAFT);
    EXPECT_EQ(ActiveCount(), 2);
    EXPECT_EQ(player->flareCount, 0);
    EXPECT_EQ(RunResultWord(RES_FLARES_EXPENDED), 1);
}

TEST_F(Projectiles, AnExpiredRecordReleasesItsLightAndIsZeroed)
{
    MOBJ *ai = Plane(3);
    ProjectileLaunch(ai, PROJ_LAUNCH_AIRCRAFT);
    ProjectileRecord *p = &ProjectileTable[0];
    ASSERT_NE(p->light, nullptr);
    // Less than one step of 16 is left, so the next call must end the record.
    p->lifetime = 10;
    EXPECT_EQ(ProjectileStepOne(p, 16), 0);
    EXPECT_EQ(rec.lightsRemoved, 1);
    const ProjectileRecord zero{};
    // Comparing the whole record catches any field left behind, the light pointer included; a
    // stale one could be released twice.
    EXPECT_EQ(std::memcmp(p, &zero, sizeof zero), 0);
}

TEST_F(Projectiles, TheBandDrawHandsOverOnlyItsOwnRecords)
{
    const int32_t altitudes[] = {100, 200, 250, 300};
    for (int i = 0; i < 4; i++) {
        ProjectileRecord *p = RoundAt(3, 0, false, i);
        p->altitude = altitudes[i];
        if (i == 2) p->flags[0] |= PROJ_FLAGS0_LIT;
    }
    // The copy has altitude 200, inside the band drawn below, so only its hit flag can keep it
    // out.
    ProjectileTable[4] = ProjectileTable[1];
    ProjectileTable[4].flags[0] |= PROJ_FLAGS0_HIT;  // a record that hit is not drawn
    // The upper bound is exclusive and the lower one inclusive: 200 and 250 are drawn, while 300
    // and 100 are not.
    ProjectilesDrawBand(300, 200, PROJ_PASS_RENDERER);
    EXPECT_EQ(rec.tracerAltitudes, (std::vector<int32_t>{200, 250}));
    rec.tracerAltitudes.clear();
    ProjectilesDrawBand(300, 200, PROJ_PASS_FRAME);
    EXPECT_EQ(rec.tracerAltitudes, (std::vector<int32_t>{250})) << "the frame pass draws only lit records";
    EXPECT_EQ(rec.tracerPasses.back(), PROJ_PASS_FRAME);
    rec.tracerAltitudes.clear();
    MapViewFlags.mapView = 1;
    // The band is as wide as it can be, so only the map view can hold the records back.
    ProjectilesDrawBand(0x7FFFFFFF, -0x7FFFFFFF, PROJ_PASS_RENDERER);
    MapViewFlags.mapView = 0;
    EXPECT_TRUE(rec.tracerAltitudes.empty()) << "nothing in the map view";
}

// A wall of 200 x 100 world units across z = 0 of the model, facing -z, destroyed by its
// second hit.
std::vector<uint8_t> WallModel()
{
    // The model is laid out by hand: header, detail level at 0x60, vertices at 0x80, the face at
    // 0xC4 and the solid list at 0x110. Bytes that are not written stay 0.
    std::vector<uint8_t> m(0x120, 0);
    auto put32 = [&](size_t at, int32_t v) { std::memcpy(&m[at], &v, 4); };
    auto put16 = [&](size_t at, int16_t v) { std::memcpy(&m[at], &v, 2); };
    put32(MODEL_HDR_RADIUS, 200);
    put32(MODEL_HDR_HIT_LIMIT, 2);
    put32(MODEL_HDR_LOD_A, 0x60);
    put32(0x60 + MODEL_LOD_DISTANCE, -1);
    put32(0x60 + MODEL_LOD_VERTICES, 0x80);
    put16(0x80, 4);
    const int16_t corners[4][3] = {{-100, 0, 0}, {100, 0, 0}, {100, 100, 0}, {-100, 100, 0}};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++) put16(0x82 + 16 * i + 2 + 2 * k, corners[i][k]);
    // Four vertices of 16 bytes from 0x82 end at 0xC2, so the face starts just past them.
    const size_t face = 0xC4;
    // Four bytes in is the third component, z; -16384 is a unit normal towards -z, the side the
    // rounds come from.
    put16(face + MODEL_FACE_NORMAL + 4, -16384);
    put16(face + MODEL_FACE_COUNT, 4);
    for (int i = 0; i < 4; i++) put32(face + MODEL_FACE_VERTICES + 4 * i, i << MODEL_VERTEX_SHIFT);
    put32(0x110, (int32_t)face);
    // The solid list needs this end mark right after its only face.
    put32(0x118, -1);
    put32(MODEL_HDR_SOLID, 0x110);
    return m;
}

TEST_F(Projectiles, APlacedObjectStopsRoundsOnItsSolidFacesAndFallsAtItsHitLimit)
{
    static std::vector<uint8_t> wall = WallModel();
    constexpr uint16_t kSlot = 100;
    const ModelSlotRec savedSlot = ModelSlotTable.slots[kSlot];
    ModelSlotTable.slots[kSlot].variants[0].model = wall.data();
    MissionObjectRecord target{};
    target.objectRef = MREC_OBJECT_PLACED;
    target.modelSlot = kSlot;
    target.flags = MREC_F_SLOT_VALID;
    target.worldX = (kColumn << 14) + (kLocal >> 8);
    target.worldZ = (kRow << 14) + (kLocal >> 8);
    // The wall is 100 high and its base lies 50 below the rounds, so they meet it at half height.
    target.altitude = kAltitude - 50 * 256;
    StaticObjectListClear();
    ASSERT_EQ(StaticObjectListAdd(&target), 0);
    Plane(0);
    const struct {
        // Sideways and forward offsets in world units. The wall reaches 100 to either side, so 150
        // passes it, and a start at 10 is already behind it and flying away.
        int32_t dx, fromZ;
        int hitKind;
    } shots[] = {
        {0, -50, PROJ_HIT_MODEL}, {150, -50, 0}, {0, 10, 0}, {90, -50, PROJ_HIT_MODEL}, {0, -50, PROJ_HIT_MODEL},
    };
    int n = 0;
    for (const auto &s : shots) {
        ProjectileRecord *p = RoundAt(0, s.dx);
        p->localZ = kLocal + s.fromZ * 256;
        // 100 units a step takes a round from 50 before the wall to 50 behind it, so the crossing
        // falls within a single step.
        p->velocity[2] = 100 * 256;
        ProjectileStepOne(p, 16);
        EXPECT_EQ(p->hitKind, s.hitKind) << "shot " << n;
        if (s.hitKind) {
            EXPECT_EQ((p->row << 14) + (p->localZ >> 8), target.worldZ) << "moved onto the wall";
        }
        n++;
    }
    // Three of the five shots hit. The second of them reaches the limit; the third is still
    // stopped and counted but must not destroy the object again.
    EXPECT_EQ(target.projectileHits, 3);
    EXPECT_EQ(RunResultWord(RES_GUN_HITS), 9) << "three rounds a shot";
    EXPECT_EQ(rec.wrecks, 1) << "destroyed once, at the hit limit";
    EXPECT_EQ(rec.blasts, 1);
    EXPECT_EQ(rec.groundKills, 1);
    EXPECT_EQ(rec.killer, SimObjectSlot(0));
    EXPECT_EQ(rec.marks, 3);
    // The list works on the local record itself, so it is emptied before that record goes out of
    // scope.
    StaticObjectListClear();
    ModelSlotTable.slots[kSlot] = savedSlot;
}

// A box building of 100 x 100 world units standing on its base, 60 high: the four walls and
// the roof are solid; it falls at its `limit`-th hit.
std::vector<uint8_t> BuildingModel(int32_t limit)
{
    const int16_t corners[8][3] = {{-50, 0, -50}, {50, 0, -50}, {50, 60, -50}, {-50, 60, -50},
                                   {-50, 0, 50},  {50, 0, 50},  {50, 60, 50},  {-50, 60, 50}};
    const struct {
        int16_t normal[3];
        int corners[4];
    } faces[] = {
        {{0, 0, -16384}, {0, 1, 2, 3}}, {{0, 0, 16384}, {4, 5, 6, 7}}, {{-16384, 0, 0}, {0, 4, 7, 3}},
        {{16384, 0, 0}, {1, 5, 6, 2}},  {{0, 16384, 0}, {3, 2, 6, 7}},
    };
    // The parts follow each other without gaps: eight vertices of 16 bytes after the count, then
    // five faces, then the list.
    const size_t vertices = 0x80, faceAt = vertices + 2 + 16 * 8, faceBytes = MODEL_FACE_VERTICES + 16;
    const size_t list = faceAt + 5 * faceBytes;
    // Six list entries: one for each of the five faces and one for the end mark.
    std::vector<uint8_t> m(list + 6 * MODEL_COLLISION_BYTES, 0);
    auto put32 = [&](size_t at, int32_t v) { std::memcpy(&m[at], &v, 4); };
    auto put16 = [&](size_t at, int16_t v) { std::memcpy(&m[at], &v, 2); };
    put32(MODEL_HDR_RADIUS, 80);
    put32(MODEL_HDR_HIT_LIMIT, limit);
    put32(MODEL_HDR_LOD_A, 0x60);
    put32(0x60 + MODEL_LOD_DISTANCE, -1);
    put32(0x60 + MODEL_LOD_VERTICES, (int32_t)vertices);
    put16(vertices, 8);
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 3; k++) put16(vertices + 2 + 16 * i + 2 + 2 * k, corners[i][k]);
    for (int f = 0; f < 5; f++) {
        const size_t face = faceAt + f * faceBytes;
        for (int k = 0; k < 3; k++) put16(face + MODEL_FACE_NORMAL + 2 * k, faces[f].normal[k]);
        put16(face + MODEL_FACE_COUNT, 4);
        for (int i = 0; i < 4; i++) put32(face + MODEL_FACE_VERTICES + 4 * i, faces[f].corners[i] << MODEL_VERTEX_SHIFT);
        put32(list + f * MODEL_COLLISION_BYTES, (int32_t)face);
    }
    put32(list + 5 * MODEL_COLLISION_BYTES, -1);
    put32(MODEL_HDR_SOLID, (int32_t)list);
    return m;
}

// The region of the test cells, loaded in the first slot of the region table, with one
// scenery building (slot kBuildingSlot) in a cell of its object lists.
class ProjectileScenery : public Projectiles {
protected:
    static constexpr uint16_t kBuildingSlot = 101;
    RegionRecord savedRegion;
    ModelSlotRec savedSlot{};
    // This model hides the static one of the base class, which Plane and SetModelRadius go on
    // using. The slot and the region hold raw pointers into both vectors, so resizing either one
    // after Build would leave those dangling.
    std::vector<uint8_t> model, lists;
    void SetUp() override
    {
        Projectiles::SetUp();
        savedRegion = regionTable[0];
        savedSlot = ModelSlotTable.slots[kBuildingSlot];
        // The rounds that Fly makes belong to slot 0, so the player must exist for them.
        Plane(0);
    }
    void TearDown() override
    {
        // Region and slot are put back first, while the vectors they point into still exist.
        regionTable[0] = savedRegion;
        ModelSlotTable.slots[kBuildingSlot] = savedSlot;
        Projectiles::TearDown();
    }
    // The building at (x, z) of the cell `cellColumn` columns east of the test cell, its base
    // at `base`; every other cell's list is empty.
    SceneryObject *Build(int32_t limit, int32_t cellColumn, int32_t x, int32_t z, int32_t base)
    {
        model = BuildingModel(limit);
        ModelSlotTable.slots[kBuildingSlot].variants[0].model = model.data();
        lists.assign(SCENERY_LIST_TABLE_BYTES + SCENERY_OBJECT_BYTES + 4, 0);
        // Regions are 8 x 8 cells. Column 1000 and row 2000 both leave 0, so the test cell is
        // entry 0 and its eastern neighbour entry 1.
        const int32_t cell = (kRow % 8) * 8 + (kColumn % 8) + cellColumn;
        const uint32_t objectAt = SCENERY_LIST_TABLE_BYTES, endAt = objectAt + SCENERY_OBJECT_BYTES;
        // Cells without the building point at the end mark behind it, which makes their lists
        // empty.
        for (int32_t c = 0; c < REGION_CELLS; c++) std::memcpy(&lists[4 * c], c == cell ? &objectAt : &endAt, 4);
        const uint16_t end = SCENERY_LIST_END;
        std::memcpy(&lists[endAt], &end, 2);
        SceneryObject *o = reinterpret_cast<SceneryObject *>(&lists[objectAt]);
        o->size = SCENERY_OBJECT_BYTES;
        o->typeCode = 0x1234;
        o->flags = SCENERY_SLOT_KNOWN | SCENERY_ON_GROUND;
        o->runtime22 = kBuildingSlot;
        o->cellColumn = (int16_t)(kColumn + cellColumn), o->cellRow = (int16_t)kRow;
        o->x = x, o->z = z, o->altitude = base;
        RegionRecord &r = regionTable[0];
        r = RegionRecord{};
        r.regionX = kColumn / 8, r.regionZ = kRow / 8;
        r.stateFlags = REGION_LOADED;
        r.objects = lists.data();
        r.objectsSize = (int32_t)lists.size();
        // The pointer leads into the lists vector and is good only until the next Build.
        return o;
    }
    // One step of a player's round from (dx, dy, dz) world units off the test position, with
    // the velocity (world units a step); its hit kind.
    static ProjectileRecord *Fly(int32_t dx, int32_t dy, int32_t dz, int32_t vx, int32_t vy, int32_t vz)
    {
        ProjectileRecord *p = RoundAt(0, dx);
        p->localZ = kLocal + dz * 256;
        p->altitude = kAltitude + dy * 256;
        p->velocity[0] = vx * 256, p->velocity[1] = vy * 256, p->velocity[2] = vz * 256;
        ProjectileStepOne(p, 16);
        return p;
    }
    static int32_t RoundWorldZ(const ProjectileRecord *p) { return (p->row << 14) + (p->localZ >> 8); }
};

TEST_F(ProjectileScenery, ABuildingStopsRoundsAtItsWallAndFallsOnceAtItsHitLimit)
{
    // Centred on the test position, its base 30 below the rounds.
    SceneryObject *o = Build(2, 0, kLocal >> 8, kLocal >> 8, kAltitude - 30 * 256);
    const struct {
        int32_t dx;
        int hitKind;
    } shots[] = {{0, PROJ_HIT_MODEL}, {80, 0}, {40, PROJ_HIT_MODEL}, {0, PROJ_HIT_MODEL}};
    int n = 0;
    for (const auto &s : shots) {
        // The round flies from 100 south of the centre up to the centre and meets the wall at -50.
        // Shifted 80 sideways it passes the building, which reaches only 50.
        ProjectileRecord *p = Fly(s.dx, 0, -100, 0, 0, 100);
        EXPECT_EQ(p->hitKind, s.hitKind) << "shot " << n;
        if (s.hitKind) {
            EXPECT_EQ(RoundWorldZ(p), (kRow << 14) + (kLocal >> 8) - 50) << "stopped at the south wall";
        }
        n++;
    }
    EXPECT_EQ(o->state[0], 3) << "the hit count";
    EXPECT_EQ(RunResultWord(RES_GUN_HITS), 9);
    EXPECT_EQ(rec.wrecks, 1) << "destroyed once, at the hit limit";
    EXPECT_EQ(rec.blasts, 1);
    EXPECT_EQ(rec.groundKills, 0) << "no placed record";
}

TEST_F(ProjectileScenery, TheSampleWorldsBuildingStopsRoundsAtItsWallUntilItFalls)
{
    std::vector<uint8_t> sample;
    for (const MkwSingleModel &m : MkwBuildingModels())
        if (m.entry.file.find("BLDNG1") != std::string::npos) sample = MkwModelBytes(m.model);
    ASSERT_FALSE(sample.empty());
    int32_t limit;
    std::memcpy(&limit, sample.data() + MODEL_HDR_HIT_LIMIT, sizeof limit);
    // With a limit of 1 the first hit would fell the building, and the loop could not show a hit
    // without a fall.
    ASSERT_GT(limit, 1);
    // The limit of 0 does not matter: the model built here is replaced by the sample in the next
    // lines, and only the region and the object are kept.
    SceneryObject *o = Build(0, 0, kLocal >> 8, kLocal >> 8, kAltitude - 10 * 256);
    model = sample;
    // The assignment may have moved the vector's storage, so the slot needs the new address.
    ModelSlotTable.slots[kBuildingSlot].variants[0].model = model.data();
    // 40 feet deep: its south wall about 14.4 units before its centre.
    for (int32_t n = 1; n <= limit; n++) {
        ProjectileRecord *p = Fly(0, 0, -100, 0, 0, 100);
        ASSERT_EQ(p->hitKind, PROJ_HIT_MODEL) << "hit " << n;
        EXPECT_NEAR(RoundWorldZ(p), (kRow << 14) + (kLocal >> 8) - 14.4, 1.0) << "hit " << n;
        EXPECT_EQ(rec.wrecks, n == limit ? 1 : 0) << "hit " << n;
    }
    EXPECT_EQ(o->state[0], limit);
    EXPECT_EQ(rec.blasts, 1);
}

TEST_F(ProjectileScenery, ARoundNearACellEdgeFindsABuildingInTheNextCell)
{
    // Standing across the edge: its centre 20 units into the next cell, its west wall 30 units
    // back in the test cell, where the round stays.
    SceneryObject *o = Build(MODEL_HIT_LIMIT_NONE, 1, 20, kLocal >> 8, kAltitude - 30 * 256);
    // This is 8192, the distance from the middle of the cell to its eastern edge. Ten units short
    // of the edge lies inside the wall line at 30 short; 200 short lies well outside.
    const int32_t toEdge = (0x400000 - kLocal) >> 8;  // world units from the test position
    const struct {
        int32_t dx;
        int hitKind;
    } shots[] = {{toEdge - 10, PROJ_HIT_MODEL}, {toEdge - 200, 0}};
    for (const auto &s : shots) {
        ProjectileRecord *p = Fly(s.dx, 0, -100, 0, 0, 100);
        // The object is listed only in the neighbouring cell, so the first shot can hit only if
        // the search looks beyond the round's own cell.
        EXPECT_EQ(p->hitKind, s.hitKind) << s.dx;
        if (s.hitKind) {
            EXPECT_EQ(p->column, kColumn) << "the round stays in its own cell";
        }
    }
    EXPECT_EQ(o->state[0], 1);
    EXPECT_EQ(rec.wrecks, 0) << "a limit of -1 never falls";
}

TEST_F(ProjectileScenery, AModelStandingOnTheCellIsHitBeforeTheGroundUnderIt)
{
    // A round falling from 100 above the ground to 20 below it, over the roof (60 high) or
    // beside the building; below the ceiling the object test finds the roof, above it the
    // terrain test does.
    const struct {
        int32_t ground, dx;
        int hitKind;
        // The count tells which test found the roof: the object test adds a hit to the building,
        // the terrain test stops the round and leaves the count at 0.
        int32_t stopsAt, hitCount;
    } cases[] = {
        {kAltitude, 0, PROJ_HIT_MODEL, 60, 1},
        {0x900000, 0, PROJ_HIT_MODEL, 60, 0},
        {0x900000, 120, PROJ_HIT_LAND, 0, 0},
    };
    for (const auto &c : cases) {
        rec.ground = c.ground;
        SceneryObject *o = Build(MODEL_HIT_LIMIT_NONE, 0, kLocal >> 8, kLocal >> 8, c.ground);
        // The start is 100 units above the ground of the case: for 0x900000 that is 32768 + 100
        // units above the usual height. A fall of 120 then ends 20 below the ground.
        ProjectileRecord *p = Fly(c.dx, (c.ground - kAltitude) / 256 + 100, 0, 0, -120, 0);
        EXPECT_EQ(p->hitKind, c.hitKind) << c.ground << " " << c.dx;
        // One world unit, 256, is allowed either way around the roof at 60 or the bare ground at
        // 0.
        EXPECT_NEAR(p->altitude, c.ground + c.stopsAt * 256, 256) << c.ground << " " << c.dx;
        EXPECT_EQ(o->state[0], c.hitCount) << c.ground << " " << c.dx;
    }
}

}  // namespace
