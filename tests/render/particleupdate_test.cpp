// Particle update, trails and the near draw list: the spawn count (nothing until a whole
// particle is due, then one; the first update always one), a parent that stops moving and one
// that is lost, an in-between particle whose head dies, the end of type 9 with its texture run,
// the pause, the chain's unlinking, and the draw list's far-to-near order with its overflow.
#include "render/particleupdate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/framestate.h"
#include "gfx/rstate.h"
#include "render/effects.h"
#include "render/modelface.h"
#include "tests/render/particle_fixture.h"
#include "tests/render/poly_recorder.h"

namespace {

// What the pass asked the billboard and beam drawers for, in order.
struct DrawCall {
    char kind;  // 'b' billboard, 'p' puff, 'm' beam
    double position[3];
    int32_t texture;
    float bulge;
};
std::vector<DrawCall> s_draws;

void RecBillboard(uint8_t, uint8_t, const double position[3], int32_t, int32_t texture, int32_t, float,
                  const float *, float)
{
    s_draws.push_back({'b', {position[0], position[1], position[2]}, texture, 0.0f});
}
void RecPuff(uint8_t, uint8_t, const double position[3], int32_t, int32_t texture, int32_t, float, const float *,
             float, float bulge)
{
    s_draws.push_back({'p', {position[0], position[1], position[2]}, texture, bulge});
}
void RecBeam(const float *, const float *, float, float) { s_draws.push_back({'m', {}, 0, 0.0f}); }

class ParticleUpdates : public ParticleFixture {
protected:
    polyrec::Recorder rec;  // the driver's depth-write slots
    double frameFactorBefore = SimClock.frameFactor;
    int8_t pausedBefore = SimPaused;
    ParticleTypeDesc desc{};

    void SetUp() override
    {
        ParticleFixture::SetUp();
        s_draws.clear();
        g_particleDrawCalls = {RecBillboard, RecPuff, RecBeam};
        SimClock.frameFactor = 0.24;  // 16 ms
        SimPaused = 0;
        // The eye at the test position, a little below the effects.
        g_viewCore.eyeEwOffset = kX, g_viewCore.eyeNsOffset = kZ, g_viewCore.eyeAltitude = 40000;
        g_viewCore.eyeEwZone = kZoneX, g_viewCore.eyeNsZone = kZoneZ;
        g_viewCore.ewScaleInverseF = 1.0f;
        // A plain emitter: one particle a second, long-lived, no ground, flat billboards.
        desc.type = 99;
        desc.flags = PDESC_NO_GROUND;
        desc.maxParticles = 1200;
        desc.rate = 1.0f;
        desc.maxPerUpdate = 30;
        desc.life = 100000;
        desc.startSize = desc.midSize = desc.endSize = 10000.0f;
        desc.opacity = 1.0f;
        desc.startColour[0] = desc.startColour[1] = desc.startColour[2] = 0.5f;
        desc.phase[0] = {2, 19, 19, 11, 1, 0, 0};
        desc.phase[1] = {2, 19, 19, 11, 1, 0, 0};
        desc.pitch = -90.0f;  // up
    }
    void TearDown() override
    {
        g_particleDrawCalls = ParticleDrawCallsDefault;
        SimClock.frameFactor = frameFactorBefore;
        SimPaused = pausedBefore;
        ParticleFixture::TearDown();
    }
    ParticleEmitter *Make(MOBJ *parent = nullptr)
    {
        const ParticlePos at = Source();
        return ParticleEmitterCreate(&at, nullptr, nullptr, parent, nullptr, nullptr, &desc, 1.0f);
    }
    static void Step(int32_t ms) { SimClock.elapsedMs += (uint64_t)ms; }
    static std::vector<Particle *> Chain(ParticleEmitter *e)
    {
        std::vector<Particle *> v;
        for (Particle *p = e->chain; p; p = p->next) v.push_back(p);
        return v;
    }
    static int Occurrences(const std::string &text, const std::string &what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
        return n;
    }
    // A moving aircraft of the table that parent-bound effects may use.
    MOBJ *Mover(int slot)
    {
        MOBJ *m = Object(slot);
        m->Flags1 |= FLAGS1_FLYING;
        m->speed = 300;
        m->inverseF[0] = m->inverseF[4] = m->inverseF[8] = 1.0f;
        return m;
    }
};

TEST_F(ParticleUpdates, ASpawnIsDueOnlyWhenAWholeParticleIsAndTheFirstUpdateAlwaysSpawnsOne)
{
    ParticleEmitter *e = Make();
    ASSERT_NE(e, nullptr);
    std::vector<int> spawnedAt;
    for (int update = 1; update <= 130; update++) {
        Step(16);
        const int before = e->particleCount;
        ASSERT_EQ(ParticleEmitterUpdate(e), 1);
        ASSERT_LE(e->particleCount - before, 1) << update;
        if (e->particleCount > before) spawnedAt.push_back(update);
    }
    // 16 ms is nothing due, yet the first update spawns; then one each time 1,000 ms have
    // gathered since the last spawn (63 x 16 = 1,008; 62 x 16 = 992 is not enough).
    EXPECT_EQ(spawnedAt, (std::vector<int>{1, 64, 127}));

    // Many due at once: 10,048 ms since the last spawn is 10; the per-update limit clamps it.
    Step(10000);
    int before = e->particleCount;
    ParticleEmitterUpdate(e);
    EXPECT_EQ(e->particleCount - before, 10);
    desc.maxPerUpdate = 4;
    e->maxPerUpdate = 4;
    Step(10000);
    before = e->particleCount;
    ParticleEmitterUpdate(e);
    EXPECT_EQ(e->particleCount - before, 4);
}

TEST_F(ParticleUpdates, AParentThatStopsMovingStopsItsEmitterAndALostOneEndsItWithOneLine)
{
    MOBJ *parent = Mover(1);
    ParticleEmitter *e = Create(24, parent);  // a launch's smoke trail, parent-bound
    ASSERT_NE(e, nullptr);
    Step(16);
    ASSERT_EQ(ParticleEmitterUpdate(e), 1);
    const int spawned = e->particleCount;
    EXPECT_GE(spawned, 1);
    parent->Flags1 &= (uint8_t)~FLAGS1_FLYING;
    Step(16);
    EXPECT_EQ(ParticleEmitterUpdate(e), 0);
    EXPECT_TRUE(e->flags & EMITTER_ENDING);
    EXPECT_EQ(e->particleCount, spawned);

    // A lost parent (it carries the smoke-column mark now): one line, the emitter ends, and it
    // is freed once its last particle is gone.
    MOBJ *other = Mover(2);
    ParticleEmitter *lost = Create(24, other);
    ASSERT_NE(lost, nullptr);
    other->Flags10 |= FLAGS10_SMOKE_COLUMN;
    const uint32_t errors = DebugInternalErrors();
    Step(200);  // several particles due at once
    ParticleEmitterUpdate(lost);
    EXPECT_GT(lost->particleCount, 1);
    EXPECT_TRUE(lost->flags & EMITTER_ENDING);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    for (int i = 0; i < 400; i++) {
        Step(16);
        for (ParticleEmitter *x = ParticlePools.activeEmitters; x;) {
            ParticleEmitter *next = x->next;
            ParticleEmitterUpdate(x);
            x = next;
        }
    }
    EXPECT_EQ(Occurrences(Log(), "ERROR: turning off particle object type: 24 due to no parent\n"), 1);
    EXPECT_EQ(ActiveCount(), 0) << "both ended emitters are freed with their last particles";
}

TEST_F(ParticleUpdates, AnInBetweenParticleWhoseHeadDiesFliesOnWithItsOwnVelocity)
{
    desc.gapFill = 1.0;
    desc.minPerUpdate = desc.maxPerUpdate = 3;  // a head and two in-between particles a batch
    desc.speed = 400.0;
    desc.targetSpeed = 400.0;
    desc.heading = 90.0f;
    desc.pitch = 0.0f;
    ParticleEmitter *e = Make();
    ASSERT_NE(e, nullptr);
    Step(16);
    ParticleEmitterUpdate(e);
    std::vector<Particle *> first = Chain(e);  // newest first: two in-between, then the head
    ASSERT_EQ(first.size(), 3u);
    Particle *headA = first[2], *between = first[0];
    EXPECT_EQ(between->flags & (PARTICLE_IN_BETWEEN | PARTICLE_UNPLACED), PARTICLE_IN_BETWEEN | PARTICLE_UNPLACED);
    Step(16);
    ParticleEmitterUpdate(e);
    ASSERT_EQ(e->particleCount, 6);
    Particle *headB = e->chain->next->next;
    EXPECT_EQ(between->nextHead, headB);
    EXPECT_FALSE(between->flags & PARTICLE_UNPLACED) << "placed between its two heads";
    // Placed index / count of the way from head A to head B (index 2 of a batch of 3).
    EXPECT_NEAR(between->at.v[0], headA->at.v[0] + (headB->at.v[0] - headA->at.v[0]) * 2.0 / 3.0, 1e-6);

    headA->death = ParticleTimeNow();  // dies at the next update
    const double velocity = between->velocity[0];
    ASSERT_NE(velocity, 0.0);
    Step(16);
    ParticleEmitterUpdate(e);
    EXPECT_NE(headA->serial, between->headSerial) << "freed (its record may be taken again)";
    EXPECT_FALSE(between->flags & PARTICLE_IN_BETWEEN) << "an ordinary particle now";
    const double before = between->at.v[0], v = between->velocity[0];
    Step(16);
    ParticleEmitterUpdate(e);
    EXPECT_NEAR(between->at.v[0], before + v * SimClock.frameFactor, 1e-6) << "it moves by its own velocity";
    EXPECT_NE(between->at.v[0], before);
}

TEST_F(ParticleUpdates, Type9EndsWithItsTextureRunAlthoughItLivesLonger)
{
    LoadTerrain();  // a ground-aligned effect needs the plane under it
    ParticlePos at = Source();
    ParticleEmitter *e = Create(9, nullptr, &at);
    ASSERT_NE(e, nullptr);
    Step(16);
    ParticleEmitterUpdate(e);
    ASSERT_EQ(e->particleCount, 1);
    Particle *p = e->chain;
    EXPECT_GE(p->death - ParticleTimeNow(), 2000) << "3,000 ms within its 30 %";
    std::vector<int32_t> textures;
    int32_t endedAfter = -1;
    for (int32_t t = 16; t <= 1600; t += 16) {
        ParticleTrailsDraw(e);
        if (!s_draws.empty()) textures.push_back(s_draws.back().texture);
        s_draws.clear();
        Step(16);
        ParticleEmitterUpdate(e);
        if (e->particleCount == 0) {
            endedAfter = t;
            break;
        }
    }
    EXPECT_GE(endedAfter, 1000);
    EXPECT_LE(endedAfter, 1100);
    ASSERT_FALSE(textures.empty());
    EXPECT_EQ(textures.front(), 1);
    EXPECT_EQ(textures.back(), 10) << "the fireball's run from texture 1 to 10";
    EXPECT_TRUE(std::is_sorted(textures.begin(), textures.end()));
}

TEST_F(ParticleUpdates, APauseFreezesSpawningAndMotionButTheParticlesAreStillDrawn)
{
    desc.speed = desc.targetSpeed = 500.0;
    ParticleEmitter *e = Make();
    ASSERT_NE(e, nullptr);
    Step(16);
    ParticlesUpdate();
    Step(2000);
    ParticlesUpdate();
    ASSERT_EQ(e->particleCount, 2);
    Particle *p = e->chain;
    const double height = p->at.v[1];
    s_draws.clear();
    SimPaused = 1;
    Step(5000);
    RenderStateCache.depthWrites = 1;
    GlowSpriteFlags |= GLOW_SPRITE_MODE;
    ParticlesUpdate();
    EXPECT_EQ(e->particleCount, 2);
    EXPECT_EQ(p->at.v[1], height);
    EXPECT_EQ(s_draws.size(), 2u) << "still drawn";
    EXPECT_FALSE(GlowSpriteFlags & GLOW_SPRITE_MODE) << "particle sprites are billboards";
    EXPECT_EQ(RenderStateCache.depthWrites, 1) << "depth writes restored as they were";
    SimPaused = 0;
    Step(16);
    ParticlesUpdate();
    EXPECT_GT(p->at.v[1], height) << "moving again";
}

TEST_F(ParticleUpdates, FreeingUnlinksThePartAndStopsItsChild)
{
    ParticleEmitter *e = Make();
    desc.minPerUpdate = 3;
    e->minPerUpdate = 3;
    Step(16);
    ParticleEmitterUpdate(e);
    std::vector<Particle *> c = Chain(e);
    ASSERT_EQ(c.size(), 3u);
    ParticleEmitter *child = Make();
    child->followed = c[1];
    c[1]->childEmitter = child;
    EXPECT_EQ(ParticleFree(e, c[1]), 0);
    EXPECT_EQ(c[1]->serial, -1);
    EXPECT_EQ(Chain(e), (std::vector<Particle *>{c[0], c[2]}));
    EXPECT_EQ(c[2]->prev, c[0]);
    EXPECT_EQ(e->particleCount, 2);
    EXPECT_EQ(ParticlePools.freeParticles, c[1]);
    EXPECT_TRUE(child->flags & EMITTER_ENDING);
    EXPECT_EQ(ParticleFree(e, c[0]), 0);
    EXPECT_EQ(e->chain, c[2]) << "the head freed, the next is the head";
    const uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(ParticleFree(e, nullptr), 1);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
}

TEST_F(ParticleUpdates, BeamParticlesDrawAStripToTheirOlderNeighboursFromSegmentZero)
{
    desc.phase[0] = {2, 23, 23, 5, 4, 0, 1};
    desc.minPerUpdate = 1;
    desc.speed = desc.targetSpeed = 3000.0;
    desc.heading = 90.0f;
    desc.pitch = 0.0f;
    ParticleEmitter *e = Make();
    ASSERT_NE(e, nullptr);
    for (int i = 0; i < 3; i++) {
        Step(16);
        ParticleEmitterUpdate(e);
    }
    ASSERT_EQ(e->particleCount, 3);
    // Far from the eye, so nothing goes to the list: beams always draw at once.
    g_viewCore.eyeAltitude = 40000 - 2000000;
    g_beamState.segmentIndex = 7;
    g_particleDrawList.count = 0;
    g_particleDrawList.write = ParticlePools.drawList;
    g_particleDrawCalls.BeamDraw = [](const float *, const float *, float, float) {
        s_draws.push_back({'m', {}, g_beamState.segmentIndex, 0.0f});
    };
    ParticleChainDraw(e);
    ASSERT_EQ(s_draws.size(), 2u) << "the oldest has no older neighbour";
    EXPECT_EQ(s_draws[0].texture, 0) << "the strip starts at segment 0";
    EXPECT_EQ(s_draws[1].texture, 1);
    EXPECT_EQ(g_particleDrawList.count, 0);
}

TEST_F(ParticleUpdates, TheDrawListIsDrawnFarToNearTiesLowerIndexFirst)
{
    ParticleDrawListRec &l = g_particleDrawList;
    ParticleDrawItem *items = ParticlePools.drawList;
    struct Item {
        uint8_t kind;
        double east;  // from the eye, at the eye's height
    } list[] = {
        {1, 100000}, {2, 300000}, {2, -150000}, {3, 150000}, {2, 220000}, {1, 400000},
    };
    l.count = 0;
    for (const Item &it : list) {
        ParticleDrawItem &d = items[l.count];
        d = ParticleDrawItem{};
        d.drawKind = it.kind;
        d.ewZone = (int8_t)kZoneX, d.nsZone = (int8_t)kZoneZ;
        d.position[0] = kX + it.east, d.position[1] = 40000.0, d.position[2] = kZ;
        d.texture = l.count + 1;
        l.count++;
    }
    ParticleDrawListDraw();
    std::vector<int32_t> order;
    for (const DrawCall &c : s_draws) order.push_back(c.texture);
    // 400,000 and 300,000 far; then 220,000; the two at 150,000 lower index first; 100,000.
    EXPECT_EQ(order, (std::vector<int32_t>{6, 2, 5, 3, 4, 1}));
    ASSERT_EQ(s_draws.size(), 6u);
    EXPECT_EQ(s_draws[1].kind, 'b') << "kind 2 beyond 262,144 is flat";
    EXPECT_EQ(s_draws[2].kind, 'p');
    EXPECT_FLOAT_EQ(s_draws[2].bulge, (262144.0f - items[4].depthKey) / 65536.0f) << "cross-fading";
    EXPECT_FLOAT_EQ(s_draws[3].bulge, 1.0f) << "kind 2 well inside: a full puff";
    EXPECT_EQ(s_draws[4].kind, 'p');
    EXPECT_FLOAT_EQ(s_draws[4].bulge, 1.0f);
    EXPECT_EQ(s_draws[5].kind, 'b');
}

TEST_F(ParticleUpdates, NearParticlesBeyondTheListsLastItemAreDrawnAtOnce)
{
    desc.minPerUpdate = desc.maxPerUpdate = 1000;
    desc.spawnRadius = 20000.0;
    ParticleEmitter *e = Make();
    ASSERT_NE(e, nullptr);
    Step(16);
    ParticlesUpdate();
    ASSERT_EQ(e->particleCount, 1000);
    EXPECT_EQ(g_particleDrawList.count, 999);
    EXPECT_EQ(s_draws.size(), 1000u) << "999 sorted and 1 at once";
    // The oldest, the chain's last, found the list full: drawn at once, before the sorted list.
    const Particle *oldest = Chain(e).back();
    EXPECT_EQ(s_draws[0].position[0], oldest->at.v[0]);
    EXPECT_EQ(s_draws[0].position[2], oldest->at.v[2]);
    EXPECT_LT(ParticleEyeDistance(oldest->at.ewZone, oldest->at.nsZone, oldest->at.v), PARTICLE_NEAR_DISTANCE);
}

}  // namespace
