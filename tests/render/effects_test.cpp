// Effect starters: the types each starter asks for and what comes of them by object category,
// driver kind and the inhibitAirExplosion key, the parts, scales and keys they pass, the
// projectile and position forms through the pseudo object, the part pair, the enders, and the
// search for flagged model parts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "core/simconfig.h"
#include "core/vecmath.h"
#include "gfx/drvswitch.h"
#include "render/effects.h"
#include "render/modelformat.h"
#include "sim/projectiles.h"
#include "tests/render/particle_fixture.h"
#include "world/modelref.h"

namespace {

constexpr float kPiF = 3.14159265358979323846f;

// What the starters asked for, one text a request: the type, " part" with a part, " offset"
// with an offset, " key" with a key, " x<scale>" for a scale other than 1.
std::vector<std::string> s_asked;
// Read by ColouredGround alone; it outlives a test, so SetUp puts it back to land.
bool s_water = false;

// Stands in for the create call through g_effectStarterCalls. The text is stored before the
// request is passed on, so a request that yields no emitter still leaves its entry; comparing
// s_asked with the active list then tells refused from never asked. A null descriptor is noted as
// type -1, and the arguments go on unchanged.
ParticleEmitter *RecordCreate(const ParticlePos *source, Particle *followed, ProjectileRecord *key, MOBJ *parent,
                              const uint8_t *part, const int32_t *offset, const ParticleTypeDesc *desc, float scale)
{
    std::ostringstream s;
    s << (desc ? desc->type : -1);
    if (part) s << " part";
    if (offset) s << " offset";
    if (key) s << " key";
    if (scale != 1.0f) s << " x" << scale;
    s_asked.push_back(s.str());
    return ParticleEmitterCreate(source, followed, key, parent, part, offset, desc, scale);
}

// The real query for the height and the plane; then the colour of water or of land.
int32_t ColouredGround(int32_t x, int32_t z, uint8_t zoneX, uint8_t zoneZ, const float **plane, uint8_t c1[3],
                       uint8_t c2[3], uint8_t c3[3])
{
    // The real query has to run first, since it writes the colours too and would undo the ones set
    // below. Height and plane stay real, so flipping s_water changes nothing but the three
    // colours, and a starter that behaves differently over water must have gone by them.
    int32_t h = GetGroundHeightAndColour(x, z, zoneX, zoneZ, plane, c1, c2, c3);
    const uint8_t water[3] = {32, 29, 29}, land[3] = {16, 15, 0};
    for (uint8_t *c : {c1, c2, c3}) std::memcpy(c, s_water ? water : land, 3);
    return h;
}

// Routes the starters' create and ground calls through the two functions above and keeps the
// globals the tests change. Emitters are still made for real in the pools of the base fixture, so
// a test can check both the request and the resulting emitter.
class Effects : public ParticleFixture {
protected:
    uint8_t driverBefore = 0;
    int32_t inhibitBefore = 0;
    // Owns the bytes that GiveModel publishes in the model list; the list holds a bare pointer
    // into this vector.
    std::vector<uint8_t> model;
    void SetUp() override
    {
        ParticleFixture::SetUp();
        driverBefore = g_driverSwitch.currentDriver;
        inhibitBefore = g_simConfig.inhibitAirExplosion;
        g_effectStarterCalls = {RecordCreate, ColouredGround};
        s_asked.clear();
        s_water = false;
        // The ground-aligned types are refused without terrain, so the expected yields of most
        // tests rest on this.
        LoadTerrain();
    }
    void TearDown() override
    {
        // The entry points into the fixture's own vector, which dies with the fixture; the pointer
        // is withdrawn here so that no later test reads freed memory.
        GenericModelList->models[0].model.store(nullptr);
        GenericModelList->models[0].size = 0;
        g_effectStarterCalls = EffectStarterCallsDefault;
        g_driverSwitch.currentDriver = driverBefore;
        g_simConfig.inhibitAirExplosion = inhibitBefore;
        ParticleFixture::TearDown();
    }
    // A model block whose part table has an entry of each of the flags (then the end mark when
    // `ended`), given to the object as the model of its reference entry; `cut` bytes less.
    void GiveModel(MOBJ *obj, const std::vector<uint32_t> &flags, bool ended = true, int32_t cut = 0)
    {
        // One entry more than there are flags, for the end mark: four flags give five entries. The
        // zero fill leaves the rest of the header and entries empty, and assign may move the
        // buffer, which is why the pointer is stored again below.
        model.assign(MODEL_HDR_BYTES + (flags.size() + 1) * MODEL_PART_ENTRY_BYTES, 0);
        const uint32_t table = MODEL_HDR_BYTES;
        std::memcpy(&model[MODEL_HDR_CONTACTS], &table, 4);
        for (size_t i = 0; i <= flags.size(); i++) {
            // Part ids run 0, 16, 32 and so on. The last entry gets -1 as the end mark, or 0x7000,
            // an ordinary id, when the table is to run on without one.
            const int32_t id = i < flags.size() ? (int32_t)(i * 16) : (ended ? -1 : 0x7000);
            const uint32_t f = i < flags.size() ? flags[i] : 0;
            std::memcpy(&model[table + i * MODEL_PART_ENTRY_BYTES], &id, 4);
            std::memcpy(&model[table + i * MODEL_PART_ENTRY_BYTES + MODEL_PART_ENTRY_FLAGS], &f, 4);
        }
        // A cut lowers the recorded size alone; the buffer keeps its full length, so the bytes
        // beyond the cut still exist but count as outside the model.
        GenericModelList->models[0].size = (int32_t)model.size() - cut;
        GenericModelList->models[0].model.store(model.data());
        obj->modelEntryHandle = ModelRefEntryHandle(GenericModelList, 0);
    }
    // Gives the active types as text, so that a case can write them in the same form as its
    // requests.
    static std::vector<std::string> YieldedTypes()
    {
        std::vector<std::string> out;
        for (int32_t t : ActiveTypes()) out.push_back(std::to_string(t));
        return out;
    }
    // The newest emitter of the type (of the parent when one is given).
    static ParticleEmitter *Find(int32_t type, const MOBJ *parent = nullptr)
    {
        // The first match from the head is returned; that it is the newest relies on new emitters
        // being put at the head of the list.
        for (ParticleEmitter *e = ParticlePools.activeEmitters; e; e = e->next)
            if (e->type == type && (!parent || e->parent == parent)) return e;
        return nullptr;
    }
};

using Strings = std::vector<std::string>;

// Each row pairs the requests with the types that are active afterwards. A type in the first list
// but missing from the second was asked for and refused, as 6 and 7 are in the aircraft's air
// explosion: asked 9, 6, 7, 5, 4 and left with 9, 5, 4.
TEST_F(Effects, TheStartersAskForTheirTypesAndTheDisabledOnesComeBackEmpty)
{
    using Start = std::function<void(MOBJ *, const uint8_t *)>;
    const Start air = ParticleStartAirExplosion, ground = ParticleStartGroundExplosion;
    const int32_t offset[3] = {0, 64, 0};
    const struct Case {
        const char *name;
        Start start;
        int category;
        uint8_t driver;
        int32_t inhibit;
        bool water;
        Strings asked, yields;
    } cases[] = {
        {"air explosion of a ground vehicle", air, OBJCAT_GROUND, DRIVER_SOFTWARE, 0, false,
         {"9 part", "6 part", "5 part", "4 part"}, {"9", "5", "4"}},
        {"air explosion of a ship under Direct3D", air, OBJCAT_SHIP, DRIVER_D3D, 0, false,
         {"9 part", "6 part", "5 part", "4 part"}, {"9", "5", "4"}},
        {"air explosion of an aircraft", air, OBJCAT_AIRCRAFT, DRIVER_GLIDE, 0, false,
         {"9 part", "6 part", "7 part", "5 part", "4 part"}, {"9", "5", "4"}},
        {"air explosion, inhibited", air, OBJCAT_AIRCRAFT, DRIVER_SOFTWARE, 1, false, {}, {}},
        {"ground explosion over water", ground, OBJCAT_GROUND, DRIVER_SOFTWARE, 0, true, {"9 part", "36", "4"},
         {"9", "36", "4"}},
        {"ground explosion over water under Glide", ground, OBJCAT_SHIP, DRIVER_GLIDE, 1, true,
         {"9 part", "36", "4"}, {"9", "36", "4"}},
        {"ground explosion over water under Direct3D", ground, OBJCAT_GROUND, DRIVER_D3D, 0, true,
         {"9 part", "6 part", "5 part", "4"}, {"9", "5", "4"}},
        {"ground explosion on land", ground, OBJCAT_GROUND, DRIVER_SOFTWARE, 0, false,
         {"9 part", "6 part", "5 part", "4"}, {"9", "5", "4"}},
        {"destroyed", [](MOBJ *o, const uint8_t *) { ParticleStartDestroyed(o); }, OBJCAT_GROUND, DRIVER_SOFTWARE,
         0, false, {"12", "4 x0.1"}, {"12", "4"}},
        {"smoke column", [&](MOBJ *o, const uint8_t *p) { ParticleStartSmokeColumn(o, p, offset); }, OBJCAT_GROUND,
         DRIVER_SOFTWARE, 0, false, {"3 part offset", "1 part offset"}, {"3", "1"}},
        {"object effect", ParticleStartObjectEffect, OBJCAT_AIRCRAFT, DRIVER_SOFTWARE, 0, false, {"20 part"}, {"20"}},
        {"by class", ParticleStartByClass, OBJCAT_MISSILE, DRIVER_SOFTWARE, 0, false, {"24 part"}, {"24"}},
        {"by class, the other", ParticleStartByClassAlt, OBJCAT_EJECTION, DRIVER_SOFTWARE, 0, false, {"23 part"},
         {"23"}},
        {"seat rocket", [](MOBJ *o, const uint8_t *) { SeatRocketEffectStart(o); }, OBJCAT_EJECTION,
         DRIVER_SOFTWARE, 0, false, {"23"}, {"23"}},
        {"collision effect", ParticleStartCollisionEffect, OBJCAT_MISSILE, DRIVER_SOFTWARE, 0, false, {"21 part"},
         {"21"}},
        {"scrape", [](MOBJ *o, const uint8_t *) { ParticleStartScrape(o); }, OBJCAT_AIRCRAFT, DRIVER_SOFTWARE, 0,
         false, {}, {}},
    };
    for (const Case &c : cases) {
        // Emitters and requests of the previous row must go first, since both lists are compared
        // whole and in order.
        ParticlesFreeAll();
        s_asked.clear();
        MOBJ *obj = Object(4, c.category);
        g_driverSwitch.currentDriver = c.driver;
        g_simConfig.inhibitAirExplosion = c.inhibit;
        s_water = c.water;
        c.start(obj, obj->modelPoints[2]);
        EXPECT_EQ(s_asked, c.asked) << c.name;
        EXPECT_EQ(YieldedTypes(), c.yields) << c.name;
        // An emitter carries either no part or the very pointer handed in; a starter that picked
        // another part would show up here.
        for (ParticleEmitter *e = ParticlePools.activeEmitters; e; e = e->next)
            EXPECT_TRUE(e->part == nullptr || e->part == obj->modelPoints[2]) << c.name;
    }
    // Without terrain the ground-aligned ones (9, 5, 12) are refused too.
    FreeRegionMemory();
    // The region records are reset as well, so that none is left describing the memory just freed.
    for (RegionRecord &r : regionTable) r = RegionRecord{};
    ParticlesFreeAll();
    // Set again so that this check doesn't depend on which row of the table came last.
    g_simConfig.inhibitAirExplosion = 0;
    ParticleStartAirExplosion(Object(4, OBJCAT_AIRCRAFT), nullptr);
    // The same aircraft explosion gave 9, 5 and 4 with terrain; type 4 alone needs no ground.
    EXPECT_EQ(YieldedTypes(), Strings({"4"}));
}

// The flag is tested as a bit, so other bits beside it do no harm, while another bit alone is not
// enough. State 1 blocks the effect, but state 2 does not, so the state is no plain on/off value.
TEST_F(Effects, PartEffectsNeedAPartWithTheEffectFlagThatIsNotInState1)
{
    MOBJ *obj = Object(7);
    uint8_t *point = obj->modelPoints[3];
    const struct {
        uint32_t flags;
        uint8_t state;
        bool started;
    } cases[] = {
        {MODEL_POINT_EFFECT, 0, true},
        {MODEL_POINT_EFFECT | 0x80000000u, 2, true},
        {MODEL_POINT_EFFECT, 1, false},
        {0x40000000u, 0, false},
    };
    for (const auto &c : cases) {
        ParticlesFreeAll();
        std::memcpy(point + MODEL_POINT_FLAGS, &c.flags, 4);
        point[MODEL_POINT_STATE] = c.state;
        ParticleStartPartEffect(obj, point);
        ParticleEmitter *e = Find(33);
        EXPECT_EQ(e != nullptr, c.started) << std::hex << c.flags << " state " << (int)c.state;
        if (e) {
            EXPECT_EQ(e->part, point);
        }
    }
    ParticlesFreeAll();
    ParticleStartPartEffect(obj, nullptr);
    EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(Effects, ProjectileEffectsAreKeyedAndTakeTheProjectilesPositionInTheEyesZones)
{
    // The record is given no zones here, so the pseudo object must get them from the eye.
    g_viewCore.eyeEwZone = kZoneX;
    g_viewCore.eyeNsZone = kZoneZ;
    ProjectileRecord p{};
    // A coordinate is split into a tile, the bits from 22 up, and a local part, the low 22 bits; x
    // and z below join them again.
    p.tileX = (int16_t)(kX >> 22);
    p.localX = 0x3457;  // below the precision of a float at this size
    p.tileZ = (int16_t)(kZ >> 22);
    p.localZ = kZ & 0x3FFFFF;
    p.altitude = 654321;
    // The shift is done unsigned so that a negative tile wraps in 32 bits instead of shifting a
    // negative signed number.
    const int32_t x = (int32_t)(((uint32_t)p.tileX << 22) + (uint32_t)p.localX);
    const int32_t z = (int32_t)(((uint32_t)p.tileZ << 22) + (uint32_t)p.localZ);

    MOBJ *pseudo = ProjectilePseudoObject(&p);
    EXPECT_TRUE(IsOutsideObjectPool(pseudo));
    EXPECT_EQ(pseudo->positionX, (uint32_t)(int32_t)(float)x) << "through single precision";
    // Keeps the check above from passing for nothing. Beyond 2^24 a float cannot hold an odd
    // integer, and 0x3457 makes x odd, so the trip through float has to change it.
    EXPECT_NE(pseudo->positionX, (uint32_t)x);
    EXPECT_EQ(pseudo->altitude, 654321);
    EXPECT_EQ(pseudo->positionZ, (uint32_t)(int32_t)(float)z);
    EXPECT_EQ(pseudo->zoneX, kZoneX);
    EXPECT_EQ(pseudo->zoneZ, kZoneZ);

    const struct {
        void (*start)(ProjectileRecord *);
        int32_t type;
    } cases[] = {
        {ParticleStartProjectileFire, 31},
        {ParticleStartProjectileBurst, 39},
        {ParticleStartProjectileHit, 38},
        {ParticleStartProjectileHitAlt, 37},
    };
    for (const auto &c : cases) {
        ParticlesFreeAll();
        s_asked.clear();
        c.start(&p);
        // Exactly one request, with the key and neither part nor offset, at scale 1.
        EXPECT_EQ(s_asked, Strings({std::to_string(c.type) + " key"}));
        ParticleEmitter *e = Find(c.type);
        ASSERT_NE(e, nullptr) << c.type;
        EXPECT_EQ(e->key, &p);
        EXPECT_EQ(e->parent, nullptr) << "the pseudo object only gives the position";
        // The emitter starts from the rounded x, not the exact one. The position array runs x,
        // altitude, z.
        EXPECT_EQ(e->at.v[0], (double)(int32_t)(float)x);
        EXPECT_EQ(e->at.v[1], 654321.0);
    }

    // A particle as the pseudo object: its position rounded to the nearest, ties to even.
    Particle q{};
    // The two halves pin the rounding down: 1000.5 goes down to 1000 and 2001.5 up to 2002.
    // Truncation would give 2001 for the second, and rounding halves up 1001 for the first.
    q.at = ParticlePos{{1000.5, 2001.5, 7.25}, 3, 4};
    pseudo = ParticlePseudoObject(&q);
    EXPECT_EQ(pseudo->positionX, 1000u);
    EXPECT_EQ(pseudo->altitude, 2002);
    EXPECT_EQ(pseudo->positionZ, 7u);
    EXPECT_EQ(pseudo->zoneX, 3);
    EXPECT_EQ(pseudo->zoneZ, 4);
}

TEST_F(Effects, TheDestroyedBurstAtAPositionStaysWhereItWasStarted)
{
    // The zones come first, then x, z and altitude, whereas an emitter's position has the altitude
    // in the middle.
    const WorldPosition at = {kZoneX, kZoneZ, kX + 4096, kZ, 77777};
    ParticleStartDestroyedAt(&at);
    EXPECT_EQ(s_asked, Strings({"12", "4 x0.1"}));
    for (ParticleEmitter *e = ParticlePools.activeEmitters; e; e = e->next) {
        EXPECT_EQ(e->parent, nullptr);
        EXPECT_EQ(e->at.v[0], (double)(kX + 4096));
        EXPECT_EQ(e->at.v[1], 77777.0);
        EXPECT_EQ(e->at.ewZone, kZoneX);
    }
    // The next use of the pseudo object moves none of them.
    ProjectileRecord p{};
    // An empty record overwrites the shared pseudo object with another position; an emitter that
    // still read from it would now move.
    ProjectilePseudoObject(&p);
    EXPECT_EQ(ParticlePools.activeEmitters->at.v[0], (double)(kX + 4096));
    EXPECT_EQ(ActiveCount(), 2);
}

// Stopping by parent passes over an emitter that has its own end time and is neither bound to the
// parent nor keyed. The others get the ending flag and an end time of now plus their ramp time.
// The emitters below cover the combinations, with a second object as control.
TEST_F(Effects, TheEndersStopOnlyWhatDoesNotEndByItself)
{
    MOBJ *obj = Object(9), *other = Object(10);
    ProjectileRecord key{};
    ParticleStartSmokeColumn(obj, nullptr, nullptr);            // 3 and 1: own end times, unbound
    ParticleStartObjectEffect(obj, obj->modelPoints[1]);        // 20: no end, parent-bound
    ParticleStartByClass(obj, obj->modelPoints[2]);             // 24: no end, parent-bound
    ParticleStartCollisionEffect(obj, nullptr);                 // 21: an end time, but parent-bound
    ParticleStartObjectEffect(other, nullptr);
    // Made directly so that it has both a key and a parent; the stop by parent must reach it
    // although it would end by itself.
    ParticleEmitter *keyed = ParticleEmitterCreate(nullptr, nullptr, &key, obj, nullptr, nullptr,
                                                   ParticleTypeFind(31), 1.0f);  // keyed, an end time
    ASSERT_NE(keyed, nullptr);
    ParticleEmitter *column = Find(3, obj), *smoke = Find(1, obj), *trail = Find(20, obj), *launch = Find(24, obj),
                    *hit = Find(21, obj);
    ASSERT_TRUE(column && smoke && trail && launch && hit);
    const int32_t columnEnd = column->endTime, smokeEnd = smoke->endTime;

    // Of one part only that part's; the seat's rocket stops with all of the seat's.
    MOBJ *seat = Object(11, OBJCAT_EJECTION);
    SeatRocketEffectStart(seat);
    ParticleEmitter *rocket = Find(23, seat);
    ASSERT_NE(rocket, nullptr);
    ObjectEffectsStop(seat);
    EXPECT_TRUE(rocket->flags & EMITTER_ENDING);
    // Naming part 2 ends type 24 and leaves type 20, which sits on part 1 of the same object.
    ParticlesOffForParent(obj, obj->modelPoints[2]);
    EXPECT_TRUE(launch->flags & EMITTER_ENDING);
    EXPECT_FALSE(trail->flags & EMITTER_ENDING);

    // The clock moves on so that end times set by the next stop differ from that of the emitter
    // already stopped at kNow.
    SimClock.elapsedMs = kNow + 1000;
    // A null part means the whole object, not the emitters without a part.
    ParticlesOffForParent(obj, nullptr);
    EXPECT_FALSE(column->flags & EMITTER_ENDING) << "the smoke column keeps burning";
    EXPECT_EQ(column->endTime, columnEnd);
    EXPECT_FALSE(smoke->flags & EMITTER_ENDING);
    EXPECT_EQ(smoke->endTime, smokeEnd);
    for (ParticleEmitter *e : {trail, hit, keyed}) {
        EXPECT_TRUE(e->flags & EMITTER_ENDING) << e->type;
        EXPECT_EQ(e->endTime, kNow + 1000 + FloatToInt(e->rampTime)) << e->type;
    }
    EXPECT_EQ(launch->endTime, kNow) << "stopped before, it keeps its end time";
    ParticleEmitter *others = Find(20, other);
    ASSERT_NE(others, nullptr);
    EXPECT_FALSE(others->flags & EMITTER_ENDING) << "another object's effects run on";

    // Stopping an ending emitter changes nothing.
    SimClock.elapsedMs = kNow + 5000;
    const int32_t end = trail->endTime;
    // The return is 0 for an emitter already ending and 1 for null. Four seconds have passed since
    // the first stop, so an end time set anew would be visibly later.
    EXPECT_EQ(ParticleEmitterStop(trail), 0);
    EXPECT_EQ(trail->endTime, end);
    EXPECT_EQ(ParticleEmitterStop(nullptr), 1);
    // A ramp time delays the end.
    ParticleEmitter *beam = ParticleEmitterCreate(nullptr, nullptr, nullptr, obj, nullptr, nullptr,
                                                  ParticleTypeFind(25), 1.0f);
    ASSERT_NE(beam, nullptr);
    ParticleEmitterStop(beam);
    // Stopped at kNow + 5000 with a ramp of 500 ms, it ends at kNow + 5500.
    EXPECT_EQ(beam->endTime, kNow + 5500);

    // By key: every emitter of the projectile, whatever its kind.
    ProjectileRecord otherKey{};
    ParticleEmitter *mine = ParticleEmitterCreate(nullptr, nullptr, &otherKey, obj, nullptr, nullptr,
                                                  ParticleTypeFind(39), 1.0f);
    ASSERT_NE(mine, nullptr);
    ParticlesOffForKey(&otherKey);
    EXPECT_TRUE(mine->flags & EMITTER_ENDING);
    EXPECT_FALSE(others->flags & EMITTER_ENDING);
}

// The search counts matching entries from 1 and returns the object's point with the same index as
// the entry found. When the matches run out it returns the point at the index where the scan
// ended, not null; null is for a missing model or part table. A caller therefore can't take a
// non-null result as proof of a match.
TEST_F(Effects, FlaggedModelPartsByTheirRankInThePartTable)
{
    MOBJ *obj = Object(11);
    EXPECT_EQ(ModelPartFindFlagged(obj, MODEL_PART_PAIR, 1), nullptr) << "no model";
    const uint32_t pair = MODEL_PART_PAIR, wheel = 0x40000000u;
    // With entries 1 and 3 flagged as pair, asking for a third runs to the end mark and gives
    // point 4. A mask of several bits matches an entry having any of them: wheel and pair together
    // hit entries 1, 2 and 3, so the third is point 3.
    GiveModel(obj, {0, pair, wheel, pair | 0x4});
    const struct {
        uint32_t mask;
        int32_t n, index;
    } cases[] = {
        {pair, 1, 1}, {pair, 2, 3}, {pair, 3, 4}, {wheel, 1, 2}, {wheel | pair, 3, 3}, {0x4, 1, 3}, {0x8, 1, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ModelPartFindFlagged(obj, c.mask, c.n), obj->modelPoints[c.index])
            << std::hex << c.mask << " n " << c.n;

    // At most 16 entries are examined; a table cut by the model's end ends there.
    GiveModel(obj, std::vector<uint32_t>(20, 0), false);
    // The table has 21 entries and no end mark, so the limit stops the scan after entries 0 to 15
    // and point 16 comes back.
    EXPECT_EQ(ModelPartFindFlagged(obj, pair, 1), obj->modelPoints[16]);
    // Six entries less three, plus one byte, leaves three whole entries and a single byte of the
    // fourth. A partly present entry is not read, so the scan ends at index 3.
    GiveModel(obj, {pair, 0, 0, 0, 0}, true, 3 * MODEL_PART_ENTRY_BYTES - 1);
    EXPECT_EQ(ModelPartFindFlagged(obj, pair, 2), obj->modelPoints[3]);
    // A model without a part table.
    GiveModel(obj, {pair});
    // A table offset of 0 in the header stands for no table.
    std::memset(&model[MODEL_HDR_CONTACTS], 0, 4);
    EXPECT_EQ(ModelPartFindFlagged(obj, pair, 1), nullptr);
}

// The first flagged part gets heading +pi/2 and the second -pi/2, so the order of the parts in the
// table decides the side.
TEST_F(Effects, ThePartPairHeadsOutToEitherSideAndStopsAlone)
{
    MOBJ *obj = Object(12);
    GiveModel(obj, {0, MODEL_PART_PAIR, 0, MODEL_PART_PAIR});
    ParticleStartObjectEffect(obj, nullptr);
    ParticleStartPartPair(obj);
    EXPECT_EQ(s_asked, Strings({"20", "25 part", "25 part"}));
    std::vector<ParticleEmitter *> pair;
    // The list runs from newest to oldest; inserting at the front turns it round, so pair[0] is
    // the one started first.
    for (ParticleEmitter *e = ParticlePools.activeEmitters; e; e = e->next)
        if (e->type == 25) pair.insert(pair.begin(), e);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0]->part, obj->modelPoints[1]);
    EXPECT_FLOAT_EQ(pair[0]->heading, kPiF / 2);
    EXPECT_EQ(pair[1]->part, obj->modelPoints[3]);
    EXPECT_FLOAT_EQ(pair[1]->heading, -kPiF / 2);

    ParticleStopPartPair(obj);
    EXPECT_TRUE(pair[0]->flags & EMITTER_ENDING);
    EXPECT_TRUE(pair[1]->flags & EMITTER_ENDING);
    EXPECT_FALSE(Find(20)->flags & EMITTER_ENDING) << "the object's other effects run on";

    // Without a part table there is no pair, and the stop leaves everything else running.
    MOBJ *plain = Object(13);
    ParticleStartObjectEffect(plain, nullptr);
    // Drops the type 20 request just made, leaving the list to show what the pair start asks for.
    s_asked.clear();
    ParticleStartPartPair(plain);
    EXPECT_EQ(s_asked, Strings{});
    // The part search gives null here, and to ParticlesOffForParent a null part means everything
    // of the object. The stop must not pass such a result on, or type 20 would end as well.
    ParticleStopPartPair(plain);
    for (ParticleEmitter *e = ParticlePools.activeEmitters; e; e = e->next)
        if (e->parent == plain) {
            EXPECT_FALSE(e->flags & EMITTER_ENDING);
        }
}

}  // namespace
