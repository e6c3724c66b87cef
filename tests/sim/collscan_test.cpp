// The collision and proximity scan: groups and the side-bit rule, the missile's own scan, the
// ships' overlap, simNoCollision, the focus object's awareness, the sites' reverse awareness,
// the carrier's deck, wires and hull, a placed object's hit, and hostile model data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "render/modelformat.h"
#include "render/modelslot.h"
#include "sim/cheats.h"
#include "sim/collscan.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/sites.h"
#include "sim/think.h"
#include "tests/support/objtable_fixture.h"
#include "tools/mkworld/mkw_model.h"
#include "tools/mkworld/mkw_modelshapes.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/placement.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

struct Calls {
    std::vector<std::string> log;
    MOBJ *killed = nullptr, *killer = nullptr;
    int responses = 0, damagedMarks = 0;
};
Calls calls;

const CollScanOps kRecordingOps = [] {
    CollScanOps ops = CollScanOpsOfOwners;
    ops.KillReport = [](MOBJ *victim, MOBJ *killer) { calls.killed = victim, calls.killer = killer; };
    ops.ObjectCollisionResponse = [](MOBJ *) { calls.responses++; };
    ops.MissileHitPlayerRecord = [](uint32_t) { calls.log.push_back("player hit"); };
    ops.ObjectMarkDamagedAi = [](MOBJ *) { calls.damagedMarks++; };
    ops.ShakeJolt17 = [](MOBJ *) {};
    ops.ShakeJolt19 = [](MOBJ *) {};
    ops.SoundHit = [](int) {};
    return ops;
}();

// World-unit offsets from the scene's centre, in position fractions.
constexpr uint32_t kX = 0x10000000, kZ = 0x10000000;
constexpr int32_t kAlt = 0x100000;

// Model builders (scale 0: a model unit is one world unit, 256 position units).
MkwVertex V(int x, int y, int z) { return MkwVertex{(int16_t)x, (int16_t)y, (int16_t)z, {0, 0x4000, 0}, 0}; }

// A sun-lit face of four corners with the given axis-aligned normal.
void Face4(MkwLevel &l, MkwVertex a, MkwVertex b, MkwVertex c, MkwVertex d, int axis, int16_t normal)
{
    const uint16_t first = (uint16_t)l.vertices.size();
    for (const MkwVertex &v : {a, b, c, d}) l.vertices.push_back(v);
    MkwFace f{};
    f.vertices = {first, (uint16_t)(first + 1), (uint16_t)(first + 2), (uint16_t)(first + 3)};
    f.kind = MODEL_FACE_SUN_LIT;
    f.normal[axis] = normal;
    l.faces.push_back(f);
}
// A flat face of four corners (x0..x1, z0..z1) at height y, normal up.
void Quad(MkwLevel &l, int x0, int x1, int y, int z0, int z1)
{
    Face4(l, V(x0, y, z0), V(x1, y, z0), V(x1, y, z1), V(x0, y, z1), 1, 0x4000);
}
// A wall across x (x0..x1, y0..y1) at z, facing -z.
void Wall(MkwLevel &l, int x0, int x1, int y0, int y1, int z)
{
    Face4(l, V(x0, y0, z), V(x1, y0, z), V(x1, y1, z), V(x0, y1, z), 2, -0x4000);
}

// The carrier: a deck at height 100 (x +-600, z +-1200), four wire strips across it, a contact
// face, and a solid bow wall at z = -1250 from 500 below to 50 above the waterline.
MkwModel Carrier(int deckFaces = 1, uint8_t scale = 0)
{
    MkwModel m{};
    m.scale = scale;
    m.hitLimit = MODEL_HIT_LIMIT_NONE;
    MkwLevel l{};
    l.distance = MODEL_LOD_EVERY_DISTANCE;
    l.vertices.push_back(V(0, 0, 0));
    for (int i = 0; i < deckFaces; i++) {
        // Extra deck faces lie far off the deck, so only the last (the real deck) holds a point.
        if (i + 1 < deckFaces) Quad(l, 5000 + 10 * i, 5005 + 10 * i, 100, 5000, 5005);
        else Quad(l, -600, 600, 100, -1200, 1200);
        m.collision.push_back({(uint32_t)l.faces.size() - 1, MODEL_COLLISION_DECK});
    }
    for (int w = 1; w <= 4; w++) {
        Quad(l, -300, 300, 100, -900 + 100 * w, -860 + 100 * w);
        m.collision.push_back({(uint32_t)l.faces.size() - 1, MODEL_COLLISION_WIRE_1 << (w - 1)});
    }
    Quad(l, -50, 50, 100, 800, 900);
    m.collision.push_back({(uint32_t)l.faces.size() - 1, MODEL_COLLISION_CONTACT});
    Wall(l, -600, 600, -500, 50, -1250);
    m.solid.push_back({(uint32_t)l.faces.size() - 1, 1});
    m.levels.push_back(l);
    return m;
}

// An aircraft: a wheel at 10 below, a hook 10 below and 20 behind, a body point at the origin.
MkwModel PlaneShape()
{
    MkwModel m{};
    m.scale = 0;
    m.hitLimit = 100;
    MkwLevel l{};
    l.distance = MODEL_LOD_EVERY_DISTANCE;
    l.vertices = {V(0, 0, 0), V(0, -10, 0), V(0, -10, -20), V(0, 0, 0)};
    Quad(l, -5, 5, 0, -5, 5);
    m.levels.push_back(l);
    m.contacts = {{1, MODEL_CONTACT_WHEEL, 0}, {2, MODEL_CONTACT_HOOK, 0}, {3, MODEL_CONTACT_BODY, 0}};
    return m;
}

class CollScan : public ObjectTableFixture {
protected:
    EastWestScale savedEw{};
    uint8_t savedBits = 0;
    NetFlowFlagsRec savedNet{};
    CheatFlags savedCheats{};
    std::vector<uint8_t *> blocks;
    int32_t savedLanding = 0;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedEw = g_eastWestScale;
        savedBits = FlightBits;
        savedNet = NetFlowFlags;
        savedCheats = g_cheatFlags;
        savedLanding = RunResultWord(RES_LANDING_104);
        g_eastWestScale.scale = g_eastWestScale.inverse = 65536;
        FlightBits = FLIGHT_BIT_RUNNING;
        NetFlowFlags = NetFlowFlagsRec{};
        g_cheatFlags = CheatFlags{};
        CollisionFocusObject = nullptr;
        CollisionProtectedContacts = 0;
        std::memset(static_cast<void *>(SituationRecords), 0, sizeof SituationRecords);
        std::memset(ObjectSlotUses, 0, sizeof ObjectSlotUses);
        StaticObjectListClear();
        calls = Calls{};
        ASSERT_EQ(CollScanOpsInstall(&kRecordingOps), 0);
    }
    void TearDown() override
    {
        CollScanOpsInstall(nullptr);
        for (int i = 0; i < (int)blocks.size(); i++) FreeModelRefModel(GenericModelList, i);
        StaticObjectListClear();
        std::memset(static_cast<void *>(SituationRecords), 0, sizeof SituationRecords);
        CollisionFocusObject = nullptr;
        g_eastWestScale = savedEw;
        FlightBits = savedBits;
        NetFlowFlags = savedNet;
        g_cheatFlags = savedCheats;
        RunResultWord(RES_LANDING_104) = savedLanding;
        ObjectTableFixture::TearDown();
    }

    // The bytes as a loaded model of exactly their size (an entry of the generic list).
    uint8_t *Load(const std::vector<uint8_t> &bytes)
    {
        const int index = (int)blocks.size();
        uint8_t *block = static_cast<uint8_t *>(MemAlloc(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        GenericModelList->models[index].model.store(block);
        GenericModelList->models[index].size = (int32_t)bytes.size();
        ModelLibCounters.objectsCached.fetch_add(1);
        blocks.push_back(block);
        return block;
    }
    void Give(MOBJ *o, uint8_t *block)
    {
        int index = 0;
        while (blocks[index] != block) index++;
        o->modelEntryHandle = ModelRefEntryHandle(GenericModelList, index);
        o->modelHandle = ModelHandleOf(block);
        ObjectCollisionInit(o);
    }
    // An active object at (dx, dy, dz) world units, nose +z, with its own group.
    MOBJ *Object(int slot, uint32_t type, int32_t dx, int32_t dy, int32_t dz, uint8_t *model)
    {
        MOBJ *o = Slot(slot);
        *o = MOBJ{};
        o->Flags0 = FLAGS0_ACTIVE;
        o->Flags1 = FLAGS1_FLYING;
        o->type = type;
        o->ownerRef = (uint16_t)slot;
        o->target = TARGET_NONE;
        Move(o, dx, dy, dz);
        o->orientation[0] = o->orientation[4] = o->orientation[8] = 0x4000;
        if (model) Give(o, model);
        return o;
    }
    static void Move(MOBJ *o, int32_t dx, int32_t dy, int32_t dz)
    {
        o->positionX = kX + (uint32_t)(dx * 256);
        o->altitude = kAlt + dy * 256;
        o->positionZ = kZ + (uint32_t)(dz * 256);
        o->worldX = (int32_t)(o->positionX >> 8), o->worldAltitude = o->altitude >> 8;
        o->worldZ = (int32_t)(o->positionZ >> 8);
    }
    uint8_t *PlaneModel() { return Load(MkwModelBytes(PlaneShape())); }
    static MissionObjectRecord *Side(MOBJ *o, int record, int32_t side)
    {
        Link(o, record);
        MissionObjectRecord *r = MissionRecord(record);
        r->varSide = side;
        return r;
    }
    static uint16_t Scan(MOBJ *o, MOBJ **partner = nullptr)
    {
        MOBJ *p = nullptr;
        const uint16_t code = CollisionScanObject(o, &p);
        if (partner) *partner = p;
        return code;
    }
};

// Pairs that are tested or not: one group, the side-bit rule with and without a network game.
TEST_F(CollScan, GroupsAndTheSideBitDecideWhichPairsMeet)
{
    uint8_t *plane = PlaneModel();
    struct Case {
        const char *what;
        bool sameGroup, sideA, sideB, network;
        uint16_t code;
    } cases[] = {
        {"one group never collides", true, true, true, false, 0},
        {"neither with the side bit outside network games", false, false, false, false, 0},
        {"neither with the side bit in a network game", false, false, false, true, COLL_OBJECT},
        {"one with the side bit", false, true, false, false, COLL_OBJECT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MOBJ *a = Object(1, 0x203, 0, 0, 0, plane);
        MOBJ *b = Object(2, 0x204, 2, 0, 0, plane);
        if (c.sameGroup) b->ownerRef = a->ownerRef;
        if (c.sideA) a->Flags0 |= FLAGS0_SIDE;
        if (c.sideB) b->Flags0 |= FLAGS0_SIDE;
        NetFlowFlags.hosting = c.network;
        // Enemies in awareness range: one group neither collides nor is seen.
        Side(a, 10, 1), Side(b, 11, 2);
        CollisionFocusObject = a;
        MOBJ *partner = nullptr;
        EXPECT_EQ(Scan(a, &partner), c.code);
        EXPECT_EQ(partner, c.code ? b : nullptr);
        if (c.sameGroup) {
            EXPECT_EQ(SituationRecords[10].threats[THREAT_AIRCRAFT].handle, 0u);
        }
    }
}

// A missile's own scan passes over the aircraft it touches; the aircraft's scan destroys the
// missile; another flying aircraft it touches is destroyed, damaged, reported and responds.
TEST_F(CollScan, MissilesAreCaughtByTheOtherObjectsScan)
{
    uint8_t *plane = PlaneModel();
    MOBJ *aircraft = Object(1, 0x203, 0, 0, 0, plane);
    aircraft->Flags0 |= FLAGS0_SIDE;
    MOBJ *missile = Object(2, 0x001, 1, 0, 0, plane);
    EXPECT_EQ(Scan(missile), 0);
    EXPECT_FALSE(aircraft->Flags1 & FLAGS1_DESTROYED);

    MOBJ *partner = nullptr;
    EXPECT_EQ(Scan(aircraft, &partner), COLL_OBJECT);
    EXPECT_EQ(partner, missile);
    EXPECT_TRUE(missile->Flags1 & FLAGS1_DESTROYED);
    EXPECT_FALSE(missile->Flags5 & FLAGS5_DAMAGED);
    EXPECT_EQ(calls.killed, nullptr) << "a missile is no kill report";

    MOBJ *other = Object(2, 0x204, 1, 0, 0, plane);
    EXPECT_EQ(Scan(aircraft), COLL_OBJECT);
    EXPECT_TRUE(other->Flags1 & FLAGS1_DESTROYED);
    EXPECT_TRUE(other->Flags5 & FLAGS5_DAMAGED);
    EXPECT_EQ(calls.killed, other);
    EXPECT_EQ(calls.killer, aircraft);
    EXPECT_EQ(calls.responses, 1);

    // On a network client the host decides: nothing is destroyed.
    other = Object(2, 0x204, 1, 0, 0, plane);
    NetFlowFlags.client = 1;
    Scan(aircraft);
    EXPECT_FALSE(other->Flags1 & FLAGS1_DESTROYED);
}

// Near misses alert the other object and mark a missile homing on the scanner, except for a
// wingman flying formation on the player (AI mode 2): the mark that makes it the wingman is 1 in
// its record, and the mode it flies in is its own.
TEST_F(CollScan, AWingmanInFormationAlertsNothingItPasses)
{
    uint8_t *plane = PlaneModel();
    for (uint8_t order : {0, 2}) {
        SCOPED_TRACE(order);
        MOBJ *wingman = Object(1, 0x202, 0, 0, 0, plane);
        wingman->Flags0 |= FLAGS0_SIDE;
        wingman->order = order;
        Side(wingman, 10, 1)->varAiMode = order ? 1 : 0;
        MOBJ *bandit = Object(2, 0x208, 60, 0, 0, plane);
        MOBJ *missile = Object(3, 0x001, 0, 0, 200, plane);
        bandit->speed = missile->speed = 2000;
        missile->target = TargetOfSlot(1);
        calls.damagedMarks = 0;
        EXPECT_EQ(Scan(wingman), 0);
        EXPECT_EQ((bandit->Flags2 & FLAGS2_HIT_ALERT) != 0, order == 0);
        EXPECT_EQ(calls.damagedMarks, order == 0 ? 1 : 0);
    }
}

TEST_F(CollScan, OverlappingShipsStop)
{
    MkwModel hull = Carrier(1, 8);
    uint8_t *ship = Load(MkwModelBytes(hull));
    int32_t radius = 0;
    std::memcpy(&radius, ship + MODEL_HDR_RADIUS, 4);
    MOBJ *a = Object(1, 0x403, 0, 0, 0, ship);
    MOBJ *b = Object(2, 0x403, radius - 64, 0, 0, ship);
    MOBJ *far = Object(3, 0x403, 0, 0, 8 * radius, ship);
    EXPECT_EQ(Scan(a), 0);
    EXPECT_FALSE(a->Flags1 & FLAGS1_FLYING);
    EXPECT_FALSE(b->Flags1 & FLAGS1_FLYING);
    EXPECT_TRUE(far->Flags1 & FLAGS1_FLYING);
    a->Flags1 = b->Flags1 = FLAGS1_FLYING;
    Move(b, 2 * radius, 0, 0);
    Scan(a);
    EXPECT_TRUE(a->Flags1 & FLAGS1_FLYING) << "apart";
}

TEST_F(CollScan, SimNoCollisionProtectsThePlayerOutsideNetworkGames)
{
    uint8_t *plane = PlaneModel();
    MOBJ *player = Object(0, 0x203, 0, 0, 0, plane);
    player->Flags0 |= FLAGS0_SIDE;
    MOBJ *ai = Object(1, 0x204, 1, 0, 0, plane);
    g_cheatFlags.noCollisions = 1;
    EXPECT_EQ(Scan(ai), 0);
    EXPECT_FALSE(player->Flags1 & FLAGS1_DESTROYED);
    EXPECT_FALSE(player->Flags5 & FLAGS5_DAMAGED);
    EXPECT_EQ(CollisionProtectedContacts, 1);
    NetFlowFlags.hosting = 1;
    EXPECT_EQ(Scan(ai), COLL_OBJECT);
    EXPECT_TRUE(player->Flags1 & FLAGS1_DESTROYED);
}

// The focus object's nearest threats by kind.
TEST_F(CollScan, TheFocusObjectSeesItsNearestThreatsBySlot)
{
    uint8_t *plane = PlaneModel();
    MOBJ *focus = Object(1, 0x203, 0, 0, 0, plane);
    focus->Flags0 |= FLAGS0_SIDE;
    Side(focus, 10, 1);
    MOBJ *near = Object(2, 0x204, 5000, 0, 0, plane);
    Side(near, 11, 2);
    MOBJ *farther = Object(3, 0x204, 9000, 0, 0, plane);
    Side(farther, 12, 2);
    MOBJ *large = Object(4, 0x205, 0, 0, 7000, plane);
    large->Flags0 |= FLAGS0_LARGE;
    Side(large, 13, 2);
    MOBJ *missile = Object(5, 0x001, 0, 3000, 0, plane);
    missile->target = TargetOfSlot(1);
    MOBJ *stray = Object(6, 0x001, 0, 2000, 0, plane);
    MOBJ *friendly = Object(7, 0x203, -4000, 0, 0, plane);
    friendly->Flags0 |= FLAGS0_SIDE;
    Side(friendly, 14, 1);
    MOBJ *neutral = Object(8, 0x204, 1000, 0, 0, plane);
    Side(neutral, 15, 3);
    MOBJ *beyond = Object(9, 0x204, COLL_AWARE_RANGE, 0, 0, plane);
    Side(beyond, 16, 2);
    (void)stray;
    CollisionFocusObject = focus;
    Scan(focus);
    const SituationRecord &s = SituationRecords[10];
    EXPECT_EQ(s.threats[THREAT_AIRCRAFT].handle, ThreatHandleOfObject(near));
    EXPECT_NEAR(s.threats[THREAT_AIRCRAFT].distance, 5000, 500);
    EXPECT_EQ(s.threats[THREAT_LARGE_AIRCRAFT].handle, ThreatHandleOfObject(large));
    EXPECT_EQ(s.threats[THREAT_MISSILE].handle, ThreatHandleOfObject(missile));
    EXPECT_EQ(s.threats[THREAT_FRIEND].handle, ThreatHandleOfObject(friendly));
    EXPECT_EQ(s.threats[THREAT_SHIP].distance, (uint32_t)SITUATION_EMPTY);

    // Reaction code 2 passes over an aircraft two others already attack, unless it is the target.
    MissionRecord(10)->varReaction[THREAT_AIRCRAFT] = REACT_ATTACK_UNCLAIMED;
    MissionRecord(11)->targetedBy = 2;
    Scan(focus);
    EXPECT_EQ(s.threats[THREAT_AIRCRAFT].handle, ThreatHandleOfObject(farther));
    focus->target = TargetOfSlot(2);
    Scan(focus);
    EXPECT_EQ(s.threats[THREAT_AIRCRAFT].handle, ThreatHandleOfObject(near));

    // Another object than the focus leaves the record alone.
    CollisionFocusObject = near;
    SituationRecords[10].threats[THREAT_FRIEND] = {1, 0};
    Scan(focus);
    EXPECT_EQ(s.threats[THREAT_FRIEND].distance, 1u);
}

// Placed record-only objects: a SAM site is seen in slot 3 and sees the aircraft only in its
// band; a record whose box the object enters answers 0x21.
TEST_F(CollScan, PlacedSitesAreSeenAndSeeAircraftInTheirBand)
{
    uint8_t *plane = PlaneModel();
    // The site: a solid wall 20 south of its centre, facing south.
    MkwModel shape = PlaneShape();
    Wall(shape.levels[0], -30, 30, -10, 40, -20);
    shape.solid.push_back({(uint32_t)shape.levels[0].faces.size() - 1, 1});
    uint8_t *siteModel = Load(MkwModelBytes(shape));
    ModelSlotTable.slots[5].variants[0].model = siteModel;
    MissionObjectRecord *site = MissionRecord(30);
    *site = MissionObjectRecord{};
    site->objectRef = MREC_OBJECT_PLACED;
    site->id = 30;
    site->varType = 0x14805A;
    site->varSide = 2;
    site->flags = MREC_F_SLOT_VALID;
    site->modelSlot = 5;
    site->worldX = (int32_t)(kX >> 8) + 3000, site->worldZ = (int32_t)(kZ >> 8);
    site->fracX = kX + 3000 * 256, site->fracZ = kZ;
    site->altitude = kAlt;
    ASSERT_EQ(StaticObjectListAdd(site), 0);

    MOBJ *aircraft = Object(1, 0x203, 0, 0, 0, plane);
    aircraft->Flags0 |= FLAGS0_SIDE;
    Side(aircraft, 10, 1);
    CollisionFocusObject = aircraft;
    const uint32_t handle = ThreatHandleOfObject(aircraft);
    struct Case {
        const char *what;
        int32_t feet;
        bool seen;
    } cases[] = {
        {"1000 feet above: not yet", 1000, false},
        {"just above 1000 feet", 1001, true},
        {"8000 feet: the site reacts", 8000, true},
        {"20,000 feet", 20000, true},
        {"above 20,000 feet: dropped", 20010, false},
        {"25,000 feet: no reaction", 25000, false},
    };
    // The site reacts to aircraft within 8 miles: its reload time starts (it has no SAMs to
    // launch).
    site->varReaction[THREAT_AIRCRAFT] = 1;
    site->varEngageRange[THREAT_AIRCRAFT] = 8;
    site->var184 = 300;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        aircraft->altitude = kAlt + (int32_t)((int64_t)c.feet * 47043 / 256);
        Scan(aircraft);
        EXPECT_EQ(SituationRecords[30].threats[THREAT_AIRCRAFT].handle == handle, c.seen);
        site->samNextLaunch = INT32_MIN;
        StaticSiteThink(site);
        EXPECT_EQ(site->samNextLaunch != INT32_MIN, c.seen);
    }
    EXPECT_EQ(SituationRecords[10].threats[THREAT_SAM_SITE].handle, ThreatHandleOfRecord(site));

    // Side 1 sites are seen only by objects without the side bit.
    site->varSide = 1;
    Scan(aircraft);
    EXPECT_EQ(SituationRecords[10].threats[THREAT_SAM_SITE].distance, (uint32_t)SITUATION_EMPTY);

    // Inside its box but clear of its faces: nothing; through its wall: 0x21 with the record
    // as the partner.
    aircraft->altitude = kAlt;
    aircraft->speed = 300;
    aircraft->velocity[2] = 20 * 256 * 256;
    Move(aircraft, 3000, 0, -40);
    EXPECT_EQ(Scan(aircraft), 0);
    Move(aircraft, 3000, 0, -15);
    EXPECT_EQ(Scan(aircraft), COLL_PLACED);
    EXPECT_EQ(CollisionScratch.placed, site);
    // The site's own SAMs never hit it.
    aircraft->ownerRef = OWNER_RECORD_BIT | 30;
    EXPECT_EQ(Scan(aircraft), 0);

    // The same model held by the mission's own list ("GEN.MRF", as for a record whose id has bit
    // 30) rather than the generic list: its faces are read all the same.
    aircraft->ownerRef = 0;
    int index = 0;
    while (blocks[index] != siteModel) index++;
    const std::vector<uint8_t> listBytes = MkwModelRefList(0, {{0x220017, 0, 0, "simdata\\models\\BUNKER.BIN", "BUNKER"}});
    uint8_t *image = static_cast<uint8_t *>(MemAlloc(listBytes.size() + 16));
    std::memcpy(image, listBytes.data(), listBytes.size());
    ModelRefList *gen = ModelRefListAttach(image, (int32_t)listBytes.size(), "GEN.MRF");
    ASSERT_NE(gen, nullptr);
    ModelRefList *savedGen = WorldDataFiles.genModelList;
    WorldDataFiles.genModelList = gen;
    gen->models[0].model.store(siteModel);
    gen->models[0].size = GenericModelList->models[index].size;
    GenericModelList->models[index].model.store(nullptr);
    EXPECT_EQ(Scan(aircraft), COLL_PLACED);
    GenericModelList->models[index].model.store(siteModel);
    gen->models[0].model.store(nullptr);
    WorldDataFiles.genModelList = savedGen;
    ModelRefListClose(&gen);
    ModelSlotTable.slots[5].variants[0].model = nullptr;
}

// The carrier's deck, wires and hull against the player's aircraft.
TEST_F(CollScan, TheCarrierHoldsOnItsDeckCatchesTheHookAndStrikesTheHull)
{
    uint8_t *carrierModel = Load(MkwModelBytes(Carrier()));
    uint8_t *plane = PlaneModel();
    MOBJ *carrier = Object(5, 0x400, 0, 0, 0, carrierModel);
    carrier->Flags0 |= FLAGS0_SIDE;
    // Standing on the deck: the wheel 0x300 above it (the wheel is 10 below the origin).
    MOBJ *player = Object(0, 0x203, 0, 110, 0, plane);
    player->altitude += 0x300;
    player->Flags1 = 0;
    MOBJ *partner = nullptr;
    EXPECT_EQ(Scan(player, &partner), COLL_DECK);
    EXPECT_EQ(partner, carrier);
    EXPECT_TRUE(player->Flags4 & FLAGS4_DECK_CONTACT);
    const ContactRecord wheel = ContactRecordGet(player, 0);
    EXPECT_TRUE(wheel.flags & CONTACT_KEEP_CLEARANCE);
    EXPECT_EQ(wheel.clearance, 0x300);
    EXPECT_GE(player->contactBytes, (uint32_t)COLL_CONTACT_BYTES) << "the deck face is a contact";
    // Higher than the contact limit: held, but not on the deck.
    player->altitude += 0x300;
    EXPECT_EQ(Scan(player), 0);

    // The hook over wire 2, on the ground with the hook down.
    RunResultWord(RES_LANDING_104) = 77;
    Move(player, 0, 110, -660);
    player->Flags2 |= FLAGS2_ON_GROUND;
    player->Flags3 |= FLAGS3_HOOK_DOWN;
    EXPECT_EQ(Scan(player), COLL_DECK);
    EXPECT_TRUE(player->Flags3 & FLAGS3_HOOK_ENGAGED);
    EXPECT_EQ(player->wireCaught, 2);
    EXPECT_EQ(RunResultWord(RES_LANDING_104), 0) << "the next ground step records the landing";

    // Flying into the bow: the body point crosses the solid wall.
    player->Flags2 = player->Flags3 = 0;
    player->speed = 300;
    player->velocity[2] = 20 * 256 * 256;
    Move(player, 0, 0, -1245);
    EXPECT_EQ(Scan(player), COLL_HULL);
    // Flying away from it: the wall faces the other way and does not count.
    player->orientation[8] = -0x4000, player->orientation[0] = -0x4000;
    EXPECT_EQ(Scan(player), 0);
}

// Hostile model data: 60 deck faces (only 40 are collected), a face naming a vertex past its
// block, a hull list without an end marker and a face list cut off by the model's end.
TEST_F(CollScan, HostileModelDataStaysInsideTheModelAndTheCapsHold)
{
    uint8_t *plane = PlaneModel();
    // The real deck is the 60th deck face: past the cap, so no deck is found.
    uint8_t *many = Load(MkwModelBytes(Carrier(60)));
    Object(5, 0x400, 0, 0, 0, many)->Flags0 |= FLAGS0_SIDE;
    MOBJ *player = Object(0, 0x203, 0, 110, 0, plane);
    player->altitude += 0x300;
    EXPECT_EQ(Scan(player), 0);

    // A deck face whose vertex is past the block is skipped.
    std::vector<uint8_t> bytes = MkwModelBytes(Carrier());
    uint32_t list, face;
    std::memcpy(&list, bytes.data() + MODEL_HDR_COLLISION, 4);
    std::memcpy(&face, bytes.data() + list, 4);
    const uint32_t bad = 0x7FFF0;
    std::memcpy(bytes.data() + face + MODEL_FACE_VERTICES, &bad, 4);
    Object(5, 0x400, 0, 0, 0, Load(bytes))->Flags0 |= FLAGS0_SIDE;
    EXPECT_EQ(Scan(player), 0);

    // The collision list runs to the model's end without its marker.
    bytes = MkwModelBytes(Carrier());
    std::memcpy(&list, bytes.data() + MODEL_HDR_COLLISION, 4);
    uint32_t end = list;
    while (true) {
        uint32_t w;
        std::memcpy(&w, bytes.data() + end, 4);
        if (w == 0xFFFFFFFFu) break;
        end += MODEL_COLLISION_BYTES;
    }
    std::memcpy(bytes.data() + end, bytes.data() + list, 4);  // the marker overwritten by a face
    bytes.resize(end + 6);                                     // and cut inside that entry
    Object(5, 0x400, 0, 0, 0, Load(bytes))->Flags0 |= FLAGS0_SIDE;
    Scan(player);

    // An aircraft whose hull list has 20 entries and no end marker: 16 are used.
    MkwModel a = PlaneShape();
    while (a.contacts.size() < 20) a.contacts.push_back({1, MODEL_CONTACT_WHEEL, 0});
    bytes = MkwModelBytes(a);
    uint32_t contacts;
    std::memcpy(&contacts, bytes.data() + MODEL_HDR_CONTACTS, 4);
    bytes.resize(contacts + 20 * MODEL_CONTACT_BYTES);
    MOBJ *hostile = Object(1, 0x204, 0, 110, 0, Load(bytes));
    hostile->altitude += 0x300;
    Object(5, 0x400, 0, 0, 0, Load(MkwModelBytes(Carrier())))->Flags0 |= FLAGS0_SIDE;
    EXPECT_EQ(Scan(hostile), COLL_DECK);
}

// A scenery building of the object's cell: flying through its wall answers 0x20 with the
// object moved back to the wall and the record as the partner.
TEST_F(CollScan, AScenerySolidStopsTheObjectAtItsWall)
{
    MkwModel shape = PlaneShape();
    Wall(shape.levels[0], -30, 30, -10, 40, -20);
    shape.solid.push_back({(uint32_t)shape.levels[0].faces.size() - 1, 1});
    uint8_t *building = Load(MkwModelBytes(shape));
    const RegionRecord savedRegion = regionTable[0];
    const ModelSlotRec savedSlot = ModelSlotTable.slots[7];
    ModelSlotTable.slots[7].variants[0].model = building;
    // Cell (64, 64) is the first of region (8, 8); every other cell's list is empty.
    std::vector<uint8_t> lists(SCENERY_LIST_TABLE_BYTES + SCENERY_OBJECT_BYTES + 4, 0);
    const uint32_t objectAt = SCENERY_LIST_TABLE_BYTES, endAt = objectAt + SCENERY_OBJECT_BYTES;
    for (int32_t c = 0; c < REGION_CELLS; c++) std::memcpy(&lists[4 * c], c == 0 ? &objectAt : &endAt, 4);
    const uint16_t endMark = SCENERY_LIST_END;
    std::memcpy(&lists[endAt], &endMark, 2);
    SceneryObject *o = reinterpret_cast<SceneryObject *>(&lists[objectAt]);
    o->size = SCENERY_OBJECT_BYTES;
    o->typeCode = 0x1234;
    o->flags = SCENERY_SLOT_KNOWN | SCENERY_ON_GROUND;
    o->runtime22 = 7;
    o->cellColumn = 64, o->cellRow = 64;
    o->x = 100, o->z = 100, o->altitude = kAlt;
    RegionRecord &r = regionTable[0];
    r = RegionRecord{};
    r.regionX = 8, r.regionZ = 8;
    r.stateFlags = REGION_LOADED;
    r.objects = lists.data();
    r.objectsSize = (int32_t)lists.size();

    MOBJ *aircraft = Object(1, 0x203, 100, 0, 60, PlaneModel());
    aircraft->gridCellX = aircraft->gridCellZ = 64;
    aircraft->speed = 300;
    aircraft->velocity[2] = 20 * 256 * 256;
    EXPECT_EQ(Scan(aircraft), 0) << "short of the wall";
    Move(aircraft, 100, 0, 85);
    EXPECT_EQ(Scan(aircraft), COLL_SCENERY);
    EXPECT_EQ(CollisionScratch.sceneryRecord, reinterpret_cast<const uint8_t *>(o));
    EXPECT_NEAR((double)aircraft->positionZ, (double)(kZ + 80 * 256), 2) << "moved back to the wall";
    EXPECT_EQ(aircraft->positionX, kX + 100 * 256);

    r = RegionRecord{};
    regionTable[0] = savedRegion;
    ModelSlotTable.slots[7] = savedSlot;
}

}  // namespace

// Every aircraft and helicopter of the sample world's generic list carries a contact list the
// ground contact measures: wheels to stand on and body points whose strike is a crash. An
// aircraft model without one never meets the ground or the sea and flies on through it.
TEST(SampleAircraftModels, EveryAircraftHasWheelsAndBodyPointsToMeetTheGround)
{
    int aircraft = 0;
    for (int32_t i = 0; i < MODEL_GENERIC_ENTRIES; i++) {
        const MkwModel m = MkwGenericModel(i);
        if (m.control.empty() || m.control[0] != MKW_CONTROL_AIRCRAFT) continue;
        aircraft++;
        const std::vector<uint8_t> bytes = MkwModelBytes(m);
        const int32_t n = ContactEntryCount(bytes.data(), (int32_t)bytes.size());
        EXPECT_GE(n, 7) << "generic entry " << i;
        uint32_t table = 0;
        std::memcpy(&table, bytes.data() + MODEL_HDR_CONTACTS, 4);
        int wheels = 0, body = 0;
        for (int32_t k = 0; k < n; k++) {
            uint32_t flags = 0;
            std::memcpy(&flags, bytes.data() + table + k * CONTACT_ENTRY_BYTES + CONTACT_ENTRY_FLAGS, 4);
            wheels += (flags & CONTACT_ENTRY_PLANE) != 0;
            body += (flags & CONTACT_ENTRY_CRASH) != 0;
        }
        EXPECT_GE(wheels, 3) << "generic entry " << i;
        EXPECT_GE(body, 4) << "generic entry " << i;
    }
    EXPECT_GT(aircraft, 10);
}
