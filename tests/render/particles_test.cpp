// Particle pools and emitters: the descriptor table's rows, the generator and its start from the
// wall clock, the direction of a pitch and heading, the pools' limits and lists, the refusals of
// a creation (disabled, unbound, unkeyed, no position, no terrain, too far while the game runs),
// the set-up's position, times and angles, and what a scale does to an emitter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "render/particles.h"
#include "shim/win32/win32_testctl.h"
#include "tests/render/particle_fixture.h"

namespace {

// Checks creation from the table row up to the finished emitter record, and leaves what happens to
// an emitter afterwards to other tests. The table and generator tests need no pools and use plain
// TEST; the rest run on ParticleFixture, whose SetUp has already called ParticlesInit. They share
// ParticlePools, the generator's state, FlightBits and the allocation hook, so a test that changes
// the hook or the frame settings puts them back itself. Refusals are told apart by
// DebugInternalErrors, read before and compared after the call. No test here steps SimClock, so
// the expected times are plain sums on kNow.
constexpr double kPi = 3.14159265358979323846;

// Gives these tests a suite name of their own while the fixture stays shared with other suites
// that derive from it.
class Particles : public ParticleFixture {};

// The expected values are written out a second time here on purpose of comparison, so a change to
// a row of the table has to be made in both places.
TEST(ParticleTable, EveryLiveRowAsTheTablesGiveIt)
{
    // The rows below are filled by position, so a field added or moved here shifts the values
    // after it in all twenty rows.
    const struct Row {
        int32_t type;
        uint32_t flags;
        int32_t emitterLife, maxParticles;
        float rate, ratePerSpeed;
        int32_t maxPerUpdate, life, midTime;
        float endSize, pitch;
        double speed;
        int32_t thinning, kind1, lastTexture1, repeats2;
        float colour;
    } rows[] = {
        {1, 0x0, 120000, 100, 2, 0, 5, 2000, 0, 1200000, -90, 0, 2000000, 3, 10, 0, 0.99f},
        {3, 0x0, 240000, 100, 0.25f, 0, 5, 60000, 20000, 5500000, -90, 0, 5000000, 2, 37, 0, 0.99f},
        {11, 0x100, 1000, 7, 4, 0, 30, 6000, 250, 3500000, 0, 1000, 2000000, 2, 37, 1, 0.99f},
        {13, 0x100, 20000, 7, 4, 0, 30, 6000, 250, 700000, 0, 300, 1000000, 2, 36, 1, 0.99f},
        {4, 0x1000, 1, 1, 0, 0, 1, 1000, 250, 14000000, 0, 0, 0, 3, 33, 0, 1.0f},
        {9, 0x100, 1000, 1, 0.1f, 0, 30, 3000, 0, 3000000, 0, 1000, 0, 3, 10, -1, 0.99f},
        {12, 0x100, 1000, 1, 0.1f, 0, 30, 3000, 0, 300000, 0, 1000, 0, 3, 10, -1, 0.99f},
        {20, 0x204, 0, 300, 4, 0.011f, 5, 10000, 1000, 1000000, 0, 500, 1000000, 1, 10, 1, 1.0f},
        {21, 0x204, 3000, 300, 4, 0.011f, 5, 10000, 1000, 700000, 0, 500, 1000000, 1, 10, 1, 0.99f},
        {23, 0x204, 0, 300, 1, 0.01f, 20, 3000, 1000, 400000, -90, 2000, 0, 1, 35, 1, 0.99f},
        {36, 0x900, 500, 80, 80, 0, 40, 4000, 250, 500000, 35, 2000, 0, 2, 19, 1, 0.99f},
        {37, 0x900, 250, 10, 20, 0, 20, 500, 0, 80000, 0, 500, 0, 1, 19, 1, 0.99f},
        {38, 0x900, 250, 10, 20, 0, 20, 250, 0, 80000, 0, 400, 0, 1, 19, 1, 0.99f},
        {39, 0x80, 250, 300, 300, 0, 300, 10000, 0, 10000, 0, 1000, 500000, 1, 19, 1, 0.99f},
        {24, 0x204, 0, 1500, 1, 0.009f, 40, 4000, 400, 1100000, 0, 2500, 2000000, 1, 35, 1, 0.99f},
        {25, 0x4, 0, 500, 0, 0.05f, 20, 2000, 250, 100000, 0, 1000, 0, 4, 23, 1, 0.7f},
        {31, 0x208, 9000, 700, 1, 0.0022f, 20, 6000, 750, 250000, -90, 500, 1000000, 1, 35, 1, 0.99f},
        {30, 0x210, 9000, 700, 1, 0.005f, 20, 3000, 750, 300000, -90, 500, 1500000, 1, 35, 1, 0.99f},
        {5, 0x100, 250, 100, 35, 0, 6, 4000, 3000, 80000, 45, 12000, 0, 1, 10, 1, 0.99f},
        {33, 0xc04, 0, 100, 1, 0.09f, 20, 10000, 1000, 300000, -90, 0, 100000, 2, 20, 1, 0.6f},
    };
    // The trace puts the type into a failure's message, as the line number is the same for all
    // rows. The null check has to be an ASSERT because d is dereferenced right after it.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        const ParticleTypeDesc *d = ParticleTypeFind(r.type);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->flags, r.flags);
        EXPECT_EQ(d->emitterLife, r.emitterLife);
        EXPECT_EQ(d->maxParticles, r.maxParticles);
        EXPECT_FLOAT_EQ(d->rate, r.rate);
        EXPECT_FLOAT_EQ(d->ratePerSpeed, r.ratePerSpeed);
        EXPECT_EQ(d->maxPerUpdate, r.maxPerUpdate);
        EXPECT_EQ(d->life, r.life);
        EXPECT_EQ(d->midTime, r.midTime);
        EXPECT_FLOAT_EQ(d->endSize, r.endSize);
        EXPECT_FLOAT_EQ(d->pitch, r.pitch);
        EXPECT_DOUBLE_EQ(d->speed, r.speed);
        EXPECT_EQ(d->thinningDistance, r.thinning);
        EXPECT_EQ(d->phase[0].drawKind, r.kind1);
        EXPECT_EQ(d->phase[0].lastTexture, r.lastTexture1);
        EXPECT_EQ(d->phase[1].repeats, r.repeats2);
        // Type 1 may be created at twice the distance of the other listed rows; the distance test
        // further down relies on this pair of limits.
        EXPECT_EQ(d->maxCreationFeet, r.type == 1 ? 52800 : 26400);
        for (int i = 0; i < 2; i++) EXPECT_EQ(d->phase[i].library, 2);
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(d->startColour[i], r.colour);
            EXPECT_EQ(d->endColour[i], 0.0f);
        }
        EXPECT_EQ(d->modelList, nullptr);
    }
    // A few values beyond those columns.
    EXPECT_FLOAT_EQ(ParticleTypeFind(3)->endFade, 0.4f);
    EXPECT_DOUBLE_EQ(ParticleTypeFind(3)->verticalLimit, 6500);
    EXPECT_DOUBLE_EQ(ParticleTypeFind(5)->verticalLimit, -5000);
    EXPECT_FLOAT_EQ(ParticleTypeFind(25)->rampTime, 500);
    EXPECT_FLOAT_EQ(ParticleTypeFind(31)->opacity, 0.7f);
    EXPECT_DOUBLE_EQ(ParticleTypeFind(31)->gapSpread, 800);
    EXPECT_FLOAT_EQ(ParticleTypeFind(33)->minSpeed, 33.0335f);
    EXPECT_FLOAT_EQ(ParticleTypeFind(33)->fullSpeed, 165.168f);
    EXPECT_FLOAT_EQ(ParticleTypeFind(33)->ratePerSpeedSpread, 0.1f);
    EXPECT_DOUBLE_EQ(ParticleTypeFind(1)->spawnRadiusSpread, 5000);
    EXPECT_DOUBLE_EQ(ParticleTypeFind(24)->windRamp, 10000);
    EXPECT_EQ(ParticleTypeFind(4)->phase[0].blend, 5);
    EXPECT_EQ(ParticleTypeFind(1)->phase[0].period, 1000);

    // The children: 9 and 12 start 11 and 13 after 200 ms, each particle of 5 a 30 after 250.
    EXPECT_EQ(ParticleTypeFind(9)->child, ParticleTypeFind(11));
    EXPECT_EQ(ParticleTypeFind(12)->child, ParticleTypeFind(13));
    EXPECT_EQ(ParticleTypeFind(9)->childDelay, 200);
    EXPECT_EQ(ParticleTypeFind(5)->particleChild, ParticleTypeFind(30));
    EXPECT_EQ(ParticleTypeFind(5)->particleChildDelay, 250);

    // 31 rows: the twenty, the two disabled and the nine that nothing starts.
    std::multiset<int32_t> types;
    // A multiset keeps duplicates, which a set would hide: 22 and 32 have two rows apiece. The sum
    // is 20 checked rows + 2 disabled + 5 single + 2 x 2 double = 31.
    for (const ParticleTypeDesc &d : ParticleTypeTable) types.insert(d.type);
    EXPECT_EQ(types.size(), 31u);
    for (int32_t t : {6, 7}) EXPECT_EQ(ParticleTypeFind(t)->flags, 0x140u) << t;
    for (int32_t t : {2, 0, 10, 34, 35}) EXPECT_EQ(types.count(t), 1u) << t;
    for (int32_t t : {22, 32}) EXPECT_EQ(types.count(t), 2u) << t;
    // An unknown type gives null, which the refusal test passes on to the creation as its missing
    // descriptor.
    EXPECT_EQ(ParticleTypeFind(99), nullptr);
}

TEST(ParticleRandom, RangesStartsAndDirections)
{
    // A fixed start makes the 200,000 draws the same in every run, so the exact extremes checked
    // below are either met each time or not at all.
    ParticleRandStart(12345);
    // The extremes start outside the range on the wrong side, so the first draw replaces them all.
    double lo = 2, hi = -2, ulo = 2, uhi = -2, sum = 0;
    for (int i = 0; i < 200000; i++) {
        double s = ParticleRandSigned(), u = ParticleRandUnit();
        lo = std::min(lo, s), hi = std::max(hi, s), ulo = std::min(ulo, u), uhi = std::max(uhi, u);
        sum += s;
    }
    EXPECT_DOUBLE_EQ(lo, -1.0);
    // 16384/16383 is about 1.00006, so a value spread by a signed draw can pass its nominal limit
    // by a trace. Upper bounds on randomised fields need a little room for that.
    EXPECT_DOUBLE_EQ(hi, 16384.0 / 16383.0) << "just above +1";
    EXPECT_DOUBLE_EQ(ulo, 0.0);
    EXPECT_DOUBLE_EQ(uhi, 1.0);
    // Uniform draws over -1 to 1 deviate by about 0.577, which makes the error of this mean about
    // 0.0013; the tolerance is more than seven times that.
    EXPECT_NEAR(sum / 200000, 0.0, 0.01);

    // The signed and the unit draw are taken in the same order after both starts. Exact equality
    // is right here, since a repeated start must repeat the sequence bit for bit.
    ParticleRandStart(99);
    const double a = ParticleRandSigned(), b = ParticleRandUnit();
    ParticleRandStart(99);
    EXPECT_EQ(ParticleRandSigned(), a);
    EXPECT_EQ(ParticleRandUnit(), b);

    const struct {
        double pitchDeg, headingDeg, x, y, z;
    } dirs[] = {
        {-90, 0, 0, 1, 0},      // straight up
        {90, 37, 0, -1, 0},     // straight down
        {0, 0, 0, 0, 1},        // north
        {0, 90, -1, 0, 0},      // a quarter turn of heading: west
        {45, 180, 0, -0.7071067811865476, -0.7071067811865476},
    };
    // The expected rows fit x = -sin(heading) cos(pitch), y = -sin(pitch), z = cos(heading)
    // cos(pitch). For pitch 45 and heading 180 that is x = 0, y = -0.707, z = 0.707 x -1 = -0.707.
    // A negative pitch therefore points up, and a growing heading turns from north towards west.
    // The tolerance absorbs the rounding of kPi, whose cosine at a quarter turn is not exactly 0.
    for (const auto &c : dirs) {
        double d[3];
        ParticleAnglesToDir(c.pitchDeg * kPi / 180, c.headingDeg * kPi / 180, d);
        EXPECT_NEAR(d[0], c.x, 1e-9) << c.pitchDeg << " " << c.headingDeg;
        EXPECT_NEAR(d[1], c.y, 1e-9) << c.pitchDeg << " " << c.headingDeg;
        EXPECT_NEAR(d[2], c.z, 1e-9) << c.pitchDeg << " " << c.headingDeg;
    }
}

TEST_F(Particles, TheStartComesFromTheWallClockWhichAFixedStepRunFixes)
{
    // Starts the pools again and returns the first eight draws that follow. It leaves the pools
    // allocated, as TearDown expects them. The check inside is an EXPECT because a failing ASSERT
    // returns without a value, which a lambda returning a vector can't do.
    auto draws = [] {
        ParticlesFree();
        EXPECT_EQ(ParticlesInit(), 1);
        std::vector<double> v;
        for (int i = 0; i < 8; i++) v.push_back(ParticleRandSigned());
        return v;
    };
    // The variable is set before the reload so that the reload finds it; the same pair in reverse,
    // unset and reload, ends the fixed step below.
    setenv("ZR4_FRAME_MS", "33", 1);
    Win32TestControlsReload();
    // The frame count is kept so that it can be restored at the end, by a reset and as many
    // advances as were counted.
    const int64_t frames = Win32FrameCount();
    Win32FrameReset();
    const std::vector<double> first = draws(), again = draws();
    // The first two series are drawn with no frame between them. These 30 frames of 33 ms then
    // move the clock on by 990 ms before the third.
    for (int i = 0; i < 30; i++) Win32FrameAdvance();
    const std::vector<double> later = draws();
    unsetenv("ZR4_FRAME_MS");
    Win32TestControlsReload();
    Win32FrameReset();
    for (int64_t i = 0; i < frames; i++) Win32FrameAdvance();
    EXPECT_EQ(first, again) << "the same start time gives the same effects";
    EXPECT_NE(first, later) << "a second later the start differs";
}

TEST_F(Particles, PoolsListsAndTheHundredAndFirstEmitter)
{
    ParticlePoolState &s = ParticlePools;
    ASSERT_NE(s.emitters, nullptr);
    ASSERT_NE(s.particles, nullptr);
    ASSERT_NE(s.drawList, nullptr);
    int freeEmitters = 0, freeParticles = 0;
    for (ParticleEmitter *e = s.freeEmitters; e; e = e->next) freeEmitters++;
    for (Particle *p = s.freeParticles; p; p = p->next) freeParticles++;
    EXPECT_EQ(freeEmitters, PARTICLE_EMITTERS);
    EXPECT_EQ(freeParticles, PARTICLES);
    EXPECT_EQ(s.activeEmitters, nullptr);

    const ParticlePos at = Source();
    std::vector<ParticleEmitter *> made;
    // Type 3 has no flags, so a source position is enough for it, and with the flight bits at 0
    // distance doesn't count. The size of the pool is then the one limit this loop can meet.
    for (int i = 0; i < PARTICLE_EMITTERS; i++) {
        ParticleEmitter *e = Create(3, nullptr, &at);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(s.activeEmitters, e) << "the newest first";
        made.push_back(e);
    }
    const uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(Create(3, nullptr, &at), nullptr) << "the 101st";
    EXPECT_EQ(DebugInternalErrors(), errors) << "an exhausted pool is no error";

    // One freed from the middle of the list: the list stays linked both ways.
    EXPECT_EQ(ParticleEmitterFree(made[40]), 0);
    EXPECT_EQ(ActiveCount(), PARTICLE_EMITTERS - 1);
    for (ParticleEmitter *e = s.activeEmitters; e; e = e->next)
        if (e->next) {
            EXPECT_EQ(e->next->prev, e);
        }
    // The free list hands back the record freed last, so a pointer kept to a freed emitter soon
    // points at a different live one.
    ParticleEmitter *again = Create(3, nullptr, &at);
    EXPECT_EQ(again, made[40]) << "the freed record is the next one given out";
    EXPECT_EQ(again->type, 3);
    EXPECT_EQ(ParticleEmitterFree(nullptr), 1);

    // Empties the active list but keeps the pools themselves, as the creation at the end of the
    // test shows.
    ParticlesFreeAll();
    EXPECT_EQ(s.activeEmitters, nullptr);
    freeEmitters = 0;
    for (ParticleEmitter *e = s.freeEmitters; e; e = e->next) freeEmitters++;
    EXPECT_EQ(freeEmitters, PARTICLE_EMITTERS);
    EXPECT_NE(Create(3, nullptr, &at), nullptr);
}

// Refuses the allocation of one call (counted from 1), passes the others to the heap.
int s_refuseCall = 0, s_allocCalls = 0;
// The counter is raised before the comparison, so the first call is number 1 and an s_refuseCall
// of 0 refuses nothing. Calls that pass go to MemAlloc, so their blocks are released in the usual
// way.
void *RefusingAlloc(size_t bytes)
{
    return ++s_allocCalls == s_refuseCall ? nullptr : MemAlloc(bytes);
}

TEST_F(Particles, APoolTheHeapRefusesStaysAbsentWithALineAndTheRunGoesOnWithoutIt)
{
    // The call numbers fix the order of allocation in ParticlesInit: emitters, particles, draw
    // list. A missing particle pool is the one case that returns 0, and even then the emitters
    // stay. With the emitters refused, the particle pool is still allocated, so a refusal doesn't
    // end the set-up early.
    const struct {
        const char *pool;
        int call, result;
        bool emitters;
    } cases[] = {
        {"emitter", 1, 1, false},
        {"particle", 2, 0, true},
        {"draw list", 3, 1, true},
    };
    const ParticlePos at = Source();
    for (const auto &c : cases) {
        // The pools of SetUp, or of the case before, must go first; otherwise ParticlesInit would
        // not start from absent pools.
        ParticlesFree();
        s_refuseCall = c.call, s_allocCalls = 0;
        // The hook is in place for ParticlesInit alone and goes back to the default straight after
        // it, before any check, so a failed check can't leave the refusing allocator to later
        // tests.
        g_particlePoolCalls.MemAlloc = RefusingAlloc;
        // This local hides the fixture's member of the same name, which holds the log masks. As a
        // length of the log, it makes the search below start after everything written by earlier
        // cases.
        const size_t logBefore = Log().size();
        EXPECT_EQ(ParticlesInit(), c.result) << c.pool;
        g_particlePoolCalls = ParticlePoolCallsDefault;
        const std::string line = std::string("ERROR: ParticlesInit: no memory for the ") + c.pool + " pool";
        EXPECT_NE(Log().find(line, logBefore), std::string::npos) << c.pool;
        EXPECT_EQ(ParticlePools.emitters != nullptr, c.emitters) << c.pool;
        EXPECT_EQ(ParticlePools.particles != nullptr, c.result == 1) << c.pool;
        ParticleEmitter *e = Create(3, nullptr, &at);
        EXPECT_EQ(e != nullptr, c.emitters) << c.pool << ": no emitter pool, no effects";
        ParticlesFreeAll();
        EXPECT_EQ(ParticlePools.activeEmitters, nullptr);
    }
}

TEST_F(Particles, RefusedCreations)
{
    const ParticlePos at = Source();
    MOBJ *obj = Object(3);

    // Disabled rows: nothing, no line, no error.
    const std::string logBefore = Log();
    uint32_t errors = DebugInternalErrors();
    for (int32_t t : {6, 7}) EXPECT_EQ(Create(t, obj, &at), nullptr) << t;
    EXPECT_EQ(DebugInternalErrors(), errors);
    EXPECT_EQ(Log(), logBefore);

    // Missing arguments and an unbound parent count an internal error each.
    MOBJ outside{};
    outside.positionX = (uint32_t)kX, outside.positionZ = (uint32_t)kZ;
    outside.zoneX = kZoneX, outside.zoneZ = kZoneZ;
    // No projectile is needed, just an address that isn't null. Anything read through this key
    // would be the bytes of a MOBJ.
    ProjectileRecord *const someKey = reinterpret_cast<ProjectileRecord *>(&outside);
    // Each row lacks one thing its type needs and supplies what could otherwise refuse it first:
    // type 30 gets a key, so that the missing particle is what counts.
    const struct {
        const char *what;
        int32_t type;
        MOBJ *parent;
        const ParticlePos *source;
        ProjectileRecord *key;
    } refused[] = {
        {"parent-bound, parent outside the table", 20, &outside, &at, nullptr},
        {"parent-bound, no parent", 24, nullptr, &at, nullptr},
        {"projectile-keyed, no key", 31, obj, &at, nullptr},
        {"particle-following, no particle", 30, obj, &at, someKey},
        {"no parent and no source", 3, nullptr, nullptr, nullptr},
        {"no descriptor", 99, obj, &at, nullptr},
    };
    for (const auto &c : refused) {
        // Read again for each case, so that one case that counts two errors can't make up for
        // another that counts none.
        errors = DebugInternalErrors();
        EXPECT_EQ(Create(c.type, c.parent, c.source, 1.0f, c.key), nullptr) << c.what;
        EXPECT_EQ(DebugInternalErrors(), errors + 1) << c.what;
    }
    EXPECT_EQ(ActiveCount(), 0) << "a refused set-up gives its emitter back";
    EXPECT_NE(Create(20, obj, nullptr), nullptr) << "parent-bound with a parent of the table";
    EXPECT_NE(Create(31, obj, nullptr, 1.0f, someKey), nullptr) << "keyed with its key";

    // Ground-aligned types: none where no terrain is loaded, created over it, turned up by the
    // ground's plane.
    ParticlesFreeAll();
    errors = DebugInternalErrors();
    // This has to come before LoadTerrain: the parent and its position are the same in both loops,
    // so the terrain is the one difference between refusal and creation.
    for (int32_t t : {11, 13, 9, 12, 5}) EXPECT_EQ(Create(t, obj), nullptr) << t;
    EXPECT_EQ(DebugInternalErrors(), errors) << "no terrain is no error";
    LoadTerrain();
    for (int32_t t : {11, 13, 9, 12, 5}) {
        ParticleEmitter *e = Create(t, obj);
        ASSERT_NE(e, nullptr) << t;
        double dir[3];
        // The emitter's pitch is the ground's plus the row's own, so the row's is taken off to get
        // the plane's normal alone. Of these types just 5 has one, 45 degrees. A y above 0.9 means
        // the normal is within about 26 degrees of straight up.
        ParticleAnglesToDir(e->pitch - ParticleTypeFind(t)->pitch * kPi / 180, e->heading, dir);
        EXPECT_GT(dir[1], 0.9) << t << ": the plane's normal points up from the gentle ground";
    }
    EXPECT_EQ(DebugInternalErrors(), errors);
}

TEST_F(Particles, TooFarFromTheViewpointOnlyWhileTheGameRuns)
{
    // 52,800 feet are 37,900 global units and a fraction; 26,400 feet 18,950.
    const struct {
        int32_t type, globalUnits;
        bool running, created;
    } cases[] = {
        {1, 37900, true, true},   {1, 37901, true, false}, {3, 18950, true, true},
        {3, 18951, true, false},  {36, 18951, true, false}, {1, 379010, false, true},
        {3, 189510, false, true},
    };
    for (const auto &c : cases) {
        FlightBits = c.running ? FLIGHT_BIT_RUNNING : 0;
        // A global unit is 256 zone-fraction units here. Type 1 at 37,900 is 9,702,400 units off,
        // within the limit of 9,702,412; at 37,901 it is 9,702,656 and refused.
        const ParticlePos at = Source(c.globalUnits * 256);
        ParticleEmitter *e = Create(c.type, nullptr, &at);
        EXPECT_EQ(e != nullptr, c.created) << c.type << " at " << c.globalUnits << (c.running ? " running" : "");
        if (e) {
            EXPECT_EQ(e->maxCreationDistance, c.type == 1 ? 9702412 : 4851206);
            ParticleEmitterFree(e);
        }
    }
    FlightBits = FLIGHT_BIT_RUNNING;
    // The same limits reached through a parent and without a source: 18,950 x 256 = 4,851,200 is
    // within 4,851,206, and one global unit more is past it.
    MOBJ *near = Object(5, OBJCAT_GROUND, 18950 * 256), *far = Object(6, OBJCAT_GROUND, 18951 * 256);
    EXPECT_NE(Create(3, near), nullptr) << "the parent's position counts";
    EXPECT_EQ(Create(3, far), nullptr);
}

TEST_F(Particles, SetUpTakesThePositionTimesAndAnglesOfTheRow)
{
    MOBJ *obj = Object(2);
    // The altitude differs from the 50,000 that Source gives, and the source lies 1,000 units
    // east, so the checks can tell which of the two positions was taken.
    obj->altitude = 123456;
    const ParticlePos elsewhere = Source(1000);

    ParticleEmitter *e = Create(3, obj, &elsewhere);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->parent, obj);
    EXPECT_EQ(e->at.v[0], (double)kX) << "the parent's position before the source's";
    EXPECT_EQ(e->at.v[1], 123456.0);
    EXPECT_EQ(e->at.v[2], (double)kZ);
    EXPECT_EQ(e->at.ewZone, kZoneX);
    EXPECT_EQ(e->at.nsZone, kZoneZ);
    EXPECT_EQ(e->endTime, kNow + 240000);
    EXPECT_EQ(e->creationTime, kNow);
    EXPECT_EQ(e->lastSpawnTime, kNow);
    // The row's end fade is a share of the emitter's life: 0.4 x 240,000 ms = 96,000 ms.
    EXPECT_FLOAT_EQ(e->endFadeWindow, 96000.0f);
    // Rows hold angles in degrees and emitters in radians, so -90 becomes -pi/2 and the spread of
    // 7 is converted likewise.
    EXPECT_FLOAT_EQ(e->pitch, (float)(-kPi / 2));
    EXPECT_FLOAT_EQ(e->pitchSpread, (float)(7 * kPi / 180));
    EXPECT_EQ(e->chain, nullptr);
    EXPECT_EQ(e->particleCount, 0);
    EXPECT_EQ(e->serialCounter, 0);
    EXPECT_EQ(e->phase[0].firstTexture, 37);
    EXPECT_FLOAT_EQ(e->startColour[1], 0.99f);

    e = Create(20, obj);
    ASSERT_NE(e, nullptr);
    // The 0 is stored as it is and not added to the clock; kNow + 0 would be an end time that has
    // already come.
    EXPECT_EQ(e->endTime, 0) << "a life of 0 runs until stopped";
    EXPECT_FLOAT_EQ(e->heading, (float)kPi);
    EXPECT_EQ(e->flags, 0x204u);

    e = Create(3, nullptr, &elsewhere);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->parent, nullptr);
    EXPECT_EQ(e->at.v[0], elsewhere.v[0]) << "without a parent the source's position";

    // A marked object only gives its position; so does a record outside the object table.
    obj->Flags10 |= FLAGS10_SMOKE_COLUMN;
    e = Create(3, obj);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->parent, nullptr);
    EXPECT_EQ(e->at.v[1], 123456.0);
    // Type 3 isn't parent-bound, so a record outside the table is accepted here where types 20 and
    // 24 refuse theirs. The 77 units of offset show that its position was read.
    MOBJ outside{};
    outside.positionX = (uint32_t)kX + 77, outside.altitude = 5, outside.positionZ = (uint32_t)kZ;
    outside.zoneX = kZoneX, outside.zoneZ = kZoneZ;
    e = Create(3, &outside);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->parent, nullptr);
    EXPECT_EQ(e->at.v[0], (double)kX + 77);

    // Children start their delays after the creation.
    LoadTerrain();
    e = Create(9, obj);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->childStart, kNow + 200);
    EXPECT_EQ(e->child, ParticleTypeFind(11));
    e = Create(5, obj);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->particleChildStart, kNow + 250);
    EXPECT_EQ(e->particleChild, ParticleTypeFind(30));
}

TEST_F(Particles, HalfTheScaleHalvesSpeedsSizesRadiiAndLifeAndDoublesTheSpeedLinkedRate)
{
    LoadTerrain();
    MOBJ *obj = Object(1);
    // The types cover different fields: 1 has a spawn radius, 11 is ground-aligned and needs the
    // terrain, 24 has a speed-linked rate and a wind ramp, and 33 has the minimum and full speeds.
    for (int32_t type : {1, 11, 24, 33}) {
        SCOPED_TRACE(type);
        // The generator is started alike before both creations, so both emitters get the same
        // random draws and their fields differ by the scale alone. This holds as long as the scale
        // doesn't change how many draws a creation makes.
        ParticleRandStart(4242);
        ParticleEmitter *a = Create(type, obj, nullptr, 1.0f);
        ParticleRandStart(4242);
        ParticleEmitter *b = Create(type, obj, nullptr, 0.5f);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->scale, 0.5f);
        // The fields are walked in two loops because a braced list of member pointers must be of
        // one type: doubles here, floats in the next.
        for (auto field : {&ParticleEmitter::speed, &ParticleEmitter::speedSpread, &ParticleEmitter::targetSpeed,
                           &ParticleEmitter::targetSpeedSpread, &ParticleEmitter::speedRate,
                           &ParticleEmitter::spawnRadius, &ParticleEmitter::gapFill, &ParticleEmitter::gapSpread,
                           &ParticleEmitter::windRamp})
            EXPECT_DOUBLE_EQ(b->*field, a->*field * 0.5);
        for (auto field : {&ParticleEmitter::startSize, &ParticleEmitter::midSize, &ParticleEmitter::endSize,
                           &ParticleEmitter::minSpeed, &ParticleEmitter::fullSpeed})
            EXPECT_FLOAT_EQ(b->*field, a->*field * 0.5f);
        // The smaller value is doubled instead of halving the larger, so an integer division can't
        // hide a lost remainder: type 11's middle time of 250 has to become 125 exactly.
        EXPECT_EQ(b->life * 2, a->life);
        EXPECT_EQ(b->midTime * 2, a->midTime);
        EXPECT_FLOAT_EQ(b->lifeSpread * 2, a->lifeSpread);
        EXPECT_FLOAT_EQ(b->speedLinkedRate, a->speedLinkedRate * 2);
        EXPECT_FLOAT_EQ(b->speedLinkedRateSpread, a->speedLinkedRateSpread * 2);
        EXPECT_FLOAT_EQ(b->rate, a->rate) << "the plain rate keeps";
        EXPECT_EQ(b->maxParticles, a->maxParticles);
    }
    // The values themselves at scale 1: the row's, radius and sizes randomised within their spreads.
    ParticleEmitter *e = Create(1, obj);
    ASSERT_NE(e, nullptr);
    // The generator isn't restarted for this emitter, so randomised fields are checked by range.
    // The spread of 5,000 can reach 5,000 x 16384/16383, about 5,000.3, which is why the upper
    // bound is 35,001.
    EXPECT_GE(e->spawnRadius, 25000.0);
    EXPECT_LE(e->spawnRadius, 35001.0);
    EXPECT_GE(e->startSize, 600000.0f * 0.7f);
    EXPECT_LE(e->startSize, 600000.0f * 1.31f);
    EXPECT_EQ(e->life, 2000);
    EXPECT_FLOAT_EQ(e->lifeSpread, 600.0f);
    e = Create(24, obj, nullptr, 0.5f);
    ASSERT_NE(e, nullptr);
    // The rate per speed is divided by the scale, 0.009 / 0.5 = 0.018, while the row's speed of
    // 2,500, life of 4,000 and middle time of 400 are multiplied by it.
    EXPECT_FLOAT_EQ(e->speedLinkedRate, 0.018f);
    EXPECT_DOUBLE_EQ(e->speed, 1250.0);
    EXPECT_EQ(e->life, 2000);
    EXPECT_EQ(e->midTime, 200);
}

}  // namespace
