// Collision response: the player's recovery under simNoCrashes, the countermeasure immunity,
// ground-target damage and its kill counters, the causes of loss, the deck rules, the wreck
// marks, the explosion timers and the stale partner check.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "render/trails.h"
#include "sim/cheats.h"
#include "sim/collresp.h"
#include "sim/collscan.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/test_support.h"
#include "world/region.h"
#include "world/sceneryobj.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

// Counters the replaced calls write, together with the answers the tests feed back through them.
// netCode and netHandle are what the network partner query returns, and water decides what the
// ground query reports. The default zeros mean no network collision and dry land.
struct Recorded {
    int attaches = 0, killCall = 0, killCallB = 0, killCallC = 0, explosions = 0, smoke = 0;
    int netCode = 0;
    uint32_t netHandle = 0;
    bool water = false;
};
// A global, because the replaced calls are lambdas without captures, stored as plain function
// pointers, and cannot reach the fixture. SetUp clears it, so counts do not carry over between
// tests; a test that loops over cases resets the fields it checks itself.
Recorded rec;

// Built from a copy of the owners' table, so an entry not replaced below keeps its real function.
// The replaced ones cut off network, particles, sound, views and reports, and record just what the
// tests check. An entry added to the table later runs for real here until it is replaced.
const CollRespOps kRecordingOps = [] {
    CollRespOps ops = CollRespOpsOfOwners;
    // Gives the partner as a handle and not as a pointer, so the response has to resolve it; the
    // stale partner test relies on this.
    ops.NetGetCollisionPartner = [](MOBJ *, uint32_t *h) { *h = rec.netHandle; return rec.netCode; };
    ops.NetSendCollision = [](MOBJ *, MOBJ *, int) {};
    ops.NetReportPlayerDown = [](MOBJ *, MOBJ *, int, int) {};
    ops.NetSendEntityUpdate = [](MOBJ *) {};
    ops.DeckAttach = [](MOBJ *, MOBJ *) { rec.attaches++; };
    ops.KillReport = [](MOBJ *, MOBJ *) {};
    ops.CrashReport = [](MOBJ *, int) {};
    ops.TargetKillCallArm = [](int n) { rec.killCall = n; };
    ops.TargetKillCallArmB = [](int n) { rec.killCallB = n; };
    ops.TargetKillCallArmC = [](int n) { rec.killCallC = n; };
    ops.GroupLeaderSuccession = [](MOBJ *) {};
    ops.DeathViewStart = [](MOBJ *, int32_t) {};
    ops.ParticleStartObjectEffect = [](MOBJ *, const uint8_t *) {};
    ops.ParticleStartCollisionEffect = [](MOBJ *, const uint8_t *) {};
    // Air and ground explosions share one counter, so a test cannot tell from it which of the two
    // started.
    ops.ParticleStartAirExplosion = [](MOBJ *, const uint8_t *) { rec.explosions++; };
    ops.ParticleStartGroundExplosion = [](MOBJ *, const uint8_t *) { rec.explosions++; };
    ops.ParticlesOffForParent = [](const MOBJ *, const uint8_t *) {};
    ops.ParticleStartSmokeColumn = [](MOBJ *, const uint8_t *, const int32_t *) { rec.smoke++; };
    ops.ViewShakePreset = [](int) {};
    ops.SoundHit = [](int) {};
    ops.ScreenIdSet = [](uint16_t) {};
    // Sets or clears the water flag on each query, so the object's surface follows rec.water even
    // if the flag was left over from before. The cast keeps the complement in the flag byte's
    // width, since ~ works on int.
    ops.GroundContactQuery = [](MOBJ *o) {
        if (rec.water) o->Flags4 |= FLAGS4_OVER_WATER;
        else o->Flags4 &= (uint8_t)~FLAGS4_OVER_WATER;
        return 0;
    };
    ops.ContactPlaneStep = [](MOBJ *) { return false; };
    ops.TrailRelease = [](MOBJ *) {};
    return ops;
}();

// Puts the process-wide state the response reads or writes into a known condition before each
// test: cheats, network flags, run results, wreck marks, immunity, both scratch records and the
// clock. State newly used by the response has to be reset here too, or tests begin to depend on
// their order.
class CollResponse : public ObjectTableFixture {
protected:
    std::string dir;
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        rec = Recorded{};
        // A failed assertion here ends SetUp, and the test body is then not run, so no test goes
        // on with the owners' real calls.
        ASSERT_EQ(CollRespOpsInstall(&kRecordingOps), 0);
        g_cheatFlags = CheatFlags{};
        NetFlowFlags = NetFlowFlagsRec{};
        g_runResultBlock = RunResultBlock{};
        std::memset(WreckMarks, 0, sizeof WreckMarks);
        std::memset(CountermeasureImmunity, 0, sizeof CountermeasureImmunity);
        CollisionScratch = CollisionScratchRec{};
        ObjectStep = ObjectStepScratch{};
        CrashSiteDefaultsInit();
        MissionOptionWord = 0;
        // A fixed time well above zero: timers can be checked as exact sums, such as 100000 + 4000
        // = 104000, and an expiry time differs from the zero of a cleared record.
        SimClock.simTimeMs = 100000;
        StaticObjectListClear();
        dir = TestTempDir("collresp");
        // The log goes to a file in this test's own directory, because the wreck mark test reads
        // the text back.
        SimLogSetFile((dir + "/debug.txt").c_str());
        SimLogSetOutputs(2);
        SimLogSetCategories(LOG_ALL);
    }
    void TearDown() override
    {
        // Outputs go off before the directory is deleted, as the log file lies inside it.
        SimLogSetOutputs(0);
        std::filesystem::remove_all(dir);
        StaticObjectListClear();
        CollRespOpsInstall(nullptr);
        ObjectTableFixture::TearDown();
    }
    // The player flying at the altitude with the speed.
    MOBJ *Player(int32_t altitude = 0x400000, int16_t speed = 0x300)
    {
        // Slot 0 is the player's. A second call in one test asks for the same slot, so checks on
        // an earlier player have to come before it.
        MOBJ *p = Aircraft(0, 0x200);
        p->altitude = altitude, p->speed = p->commandedSpeed = speed;
        // Height equals altitude, which puts the ground at altitude 0 below the player.
        p->heightAboveGround = altitude;
        // Assigned and not or-ed in, so an exploding mark from an earlier use of the slot is gone.
        p->Flags1 = FLAGS1_FLYING;
        return p;
    }
    // Runs one response the way an object step would: code and partner go into the shared step
    // scratch, from which ObjectCollisionResponse takes them. Partner is written even when null,
    // so the one of an earlier call cannot linger. For COLL_PLACED and COLL_SCENERY the caller
    // must also fill CollisionScratch first.
    static void Respond(MOBJ *obj, uint16_t code, MOBJ *partner = nullptr)
    {
        ObjectStep.collisionCode = code;
        ObjectStep.collisionPartner = partner;
        ObjectCollisionResponse(obj);
    }
    // Destruction shows as the exploding flag; the object stays in its slot, so its timers and
    // flags can still be read afterwards.
    static bool Destroyed(const MOBJ *o) { return (o->Flags1 & FLAGS1_EXPLODING) != 0; }
};

TEST_F(CollResponse, NoCrashesLiftsThePlayerOutOfACrashOnlyOutsideNetworkPlay)
{
    g_cheatFlags.noCrashes = 1;
    MOBJ *p = Player(0x400000, 0x100);
    // Three different angles, to show which are replaced: pitch and roll get fixed values while
    // heading is kept.
    p->pitch = 0x1000, p->roll = 0x2000, p->heading = 0x3000;
    Respond(p, COLL_GROUND);
    EXPECT_FALSE(Destroyed(p));
    // The lift is added to the current altitude: 0x400000 + 0x166E6 = 0x4166E6.
    EXPECT_EQ(p->altitude, 0x400000 + 0x166E6);
    EXPECT_EQ(p->pitch, 0x6D60);
    EXPECT_EQ(p->roll, 0);
    EXPECT_EQ(p->heading, 0x3000);
    // 0x560 is a minimum and not a set value: 0x100 is raised to it, while the 0x700 of the next
    // player stays.
    EXPECT_EQ(p->speed, 0x560);
    EXPECT_EQ(p->commandedSpeed, 0x560);
    EXPECT_EQ(RunResultWord(RES_RESULT_KIND), 0);

    MOBJ *fast = Player(0x400000, 0x700);
    Respond(fast, COLL_GROUND);
    EXPECT_EQ(fast->speed, 0x700);

    // In a network game the same cheat flag has no effect, so this contact is an ordinary crash.
    NetFlowFlags.hosting = 1;
    MOBJ *net = Player();
    Respond(net, COLL_GROUND);
    EXPECT_TRUE(Destroyed(net));
    EXPECT_EQ(RunResultWord(RES_RESULT_KIND), RESULT_CRASHED);
    // Later frames without a contact leave its explosion's end where it was.
    const int32_t end = net->timer;
    // With the clock moved on, an explosion started anew would end 1000 ms later, so an unchanged
    // timer shows that the response leaves an exploding object's end alone.
    SimClock.simTimeMs += 1000;
    Respond(net, 0);
    EXPECT_EQ(net->timer, end);
}

TEST_F(CollResponse, NoCrashesStillDestroysOnADeckWithGearAndHookDown)
{
    g_cheatFlags.noCrashes = 1;
    MOBJ *carrier = Aircraft(5, 0x400);
    MOBJ *p = Player(0x1000, 0x100);
    // Gear and hook must both be down and settled for this case; together with the deck bit in the
    // code they switch off the rescue that the ground bit alone would get. The loss still counts
    // as a ground one, although the partner is a carrier.
    p->parts[PART_GEAR].state = p->parts[PART_TAIL_HOOK].state = PART_STATE_DOWN | PART_STATE_SETTLED;
    Respond(p, COLL_DECK | COLL_GROUND, carrier);
    EXPECT_TRUE(Destroyed(p));
    EXPECT_EQ(RunResultWord(RES_RESULT_KIND), RESULT_CRASHED);
    EXPECT_EQ(RunResultWord(RES_END_CAUSE), LOSS_GROUND);
}

TEST_F(CollResponse, AMissileHitWithin30FramesOfACountermeasureHasNoEffect)
{
    MOBJ *missile = Aircraft(4, 0x001);
    MOBJ *p = Player();
    // The argument is the slot, here the player's. The starting frame counts as the first, so 29
    // ticks lead to frame 30, the last protected one, and one more tick ends the protection.
    CountermeasureImmunityStart(0);
    for (int i = 0; i < 29; i++) CountermeasureImmunityTick();
    Respond(p, COLL_OBJECT, missile);
    EXPECT_FALSE(Destroyed(p));
    // Not even damage may remain, or the second hit would meet an aircraft already changed by the
    // first.
    EXPECT_FALSE(p->Flags5 & FLAGS5_DAMAGED);
    CountermeasureImmunityTick();  // the 31st frame
    Respond(p, COLL_OBJECT, missile);
    EXPECT_TRUE(Destroyed(p));
}

TEST_F(CollResponse, TheCausesOfLossByHitAndCode)
{
    // One row for each cause. The partner number is turned into an object in the loop, because the
    // table is wiped between rows and pointers kept from before would name cleared slots.
    struct Case {
        uint16_t code;
        int partner;  // 0 none, 1 unlaunched missile, 2 launched missile, 3 aircraft
        bool hull;
        int32_t cause;
    } cases[] = {
        {COLL_OBJECT, 1, false, LOSS_MISSILE_UNLAUNCHED}, {COLL_OBJECT, 2, false, LOSS_MISSILE},
        {COLL_OBJECT, 3, false, LOSS_HIT},               {COLL_SCENERY, 0, false, LOSS_STRUCTURE},
        {COLL_GROUND, 0, false, LOSS_GROUND},             {COLL_GROUND, 0, true, LOSS_HULL},
    };
    for (const Case &c : cases) {
        std::memset(table.data(), 0, table.size());
        g_runResultBlock = RunResultBlock{};
        MOBJ *launcher = Aircraft(2, 0x200);
        MOBJ *partner = nullptr;
        if (c.partner == 1 || c.partner == 2) {
            partner = Aircraft(3, 0x001);
            // A missile whose owner is its own slot counts as not yet launched; one owned by
            // another slot, here the launcher in slot 2, counts as launched. That alone separates
            // LOSS_MISSILE_UNLAUNCHED from LOSS_MISSILE.
            partner->ownerRef = c.partner == 2 ? (uint16_t)ObjectSlotOf(launcher) : (uint16_t)ObjectSlotOf(partner);
        } else if (c.partner == 3) partner = launcher;
        MOBJ *p = Player();
        // The code is COLL_GROUND in both ground rows; a non-zero hull contact count turns the
        // cause from LOSS_GROUND into LOSS_HULL.
        p->hullContactCount = c.hull ? 1 : 0;
        Respond(p, c.code, partner);
        EXPECT_EQ(RunResultWord(RES_END_CAUSE), c.cause) << "code " << c.code << " partner " << c.partner;
        EXPECT_EQ(RunResultWord(RES_RESULT_KIND), RESULT_CRASHED);
    }
}

TEST_F(CollResponse, GroundTargetDamageByWeaponAndItsKillCounter)
{
    struct Case {
        uint32_t type;
        int hitsToDestroy;
    } cases[] = {{0x001, 2}, {0x005, 1}, {0x601, 1}, {0x600, 1}};
    // Records, table, object list and results are all cleared for each weapon, since damage, score
    // and kill count would otherwise add up over the rows.
    for (const Case &c : cases) {
        std::memset(records.data(), 0, records.size());
        std::memset(table.data(), 0, table.size());
        StaticObjectListClear();
        g_runResultBlock = RunResultBlock{};
        rec.killCall = 0;
        auto *target = reinterpret_cast<MissionObjectRecord *>(MissionObjectRecordAt(10));
        target->typeIdCopy = 0x142001;  // a SAM site
        target->varScore = 50;
        // The target has to be in the static list: a placed record outside it is treated as stale
        // and takes no damage.
        ASSERT_EQ(StaticObjectListAdd(target), 0);
        MOBJ *player = Aircraft(0, 0x200);
        player->Flags0 |= FLAGS0_SIDE;
        // Record 1 becomes the player's own, and the target's score of 50 is credited there.
        Link(player, 1);
        int hits = 0;
        // The limit of 3 ends the loop if the target never falls; the count then differs from the
        // expected 1 or 2 and the row fails.
        while (!target->destroyed && hits < 3) {
            // A new weapon for each hit, owned by slot 0 so that the kill is the player's.
            MOBJ *weapon = Aircraft(7, c.type);
            weapon->ownerRef = 0;
            weapon->heightAboveGround = 0;
            CollisionScratch.placed = target;
            Respond(weapon, COLL_PLACED);
            hits++;
        }
        EXPECT_EQ(hits, c.hitsToDestroy) << std::hex << c.type;
        // The damage ends at exactly the destroyed value, whether one hit or two led there.
        EXPECT_EQ(target->damage, TARGET_DESTROYED_DAMAGE);
        EXPECT_EQ(RunResultWord(RES_KILLS_3), 1);
        EXPECT_EQ(rec.killCall, 4);
        EXPECT_EQ(MissionObjectScore(reinterpret_cast<MissionObjectRecord *>(MissionObjectRecordAt(1))), 50);
        // A hit on the destroyed target counts nothing more.
        MOBJ *again = Aircraft(7, c.type);
        CollisionScratch.placed = target;
        Respond(again, COLL_PLACED);
        EXPECT_EQ(RunResultWord(RES_KILLS_3), 1);
    }
}

// Calls GroundTargetDestroyed directly, without weapon or damage, so only the choice of counter by
// type id is tested. 0x14805A and 0x14805B differ in the last digit alone and still go to
// different counters, so the upper digits do not suffice to choose one.
TEST_F(CollResponse, KillCountersByTargetClass)
{
    struct Case {
        uint32_t id;
        int32_t offset;
    } cases[] = {{0x14805A, RES_KILLS_3}, {0x144003, RES_KILLS_4}, {0x14805B, RES_KILLS_4},
                 {0x150001, RES_KILLS_5}, {0x14C000, RES_KILLS_5}, {0x130002, RES_KILLS_2},
                 {0x128000, RES_KILLS_2}, {0x160000, RES_KILLS_6}};
    MOBJ *player = Aircraft(0, 0x200);
    player->Flags0 |= FLAGS0_SIDE;
    for (const Case &c : cases) {
        g_runResultBlock = RunResultBlock{};
        MissionObjectRecord r{};
        r.typeIdCopy = c.id;
        GroundTargetDestroyed(&r, player);
        EXPECT_EQ(RunResultWord(c.offset), 1) << std::hex << c.id;
    }
}

TEST_F(CollResponse, AnotherFriendsKillArmsItsOwnCall)
{
    MOBJ *wingman = Aircraft(3, 0x200);
    wingman->Flags0 |= FLAGS0_SIDE;
    auto *own = reinterpret_cast<MissionObjectRecord *>(Link(wingman, 4));
    MOBJ *weapon = Aircraft(6, 0x001);
    // The weapon's owner is slot 3, so the kill is traced from weapon to wingman and on to record
    // 4, whose varAiMode chooses the call: C as the record stands at first, B once it is 1. The
    // player's own call stays unarmed in both.
    weapon->ownerRef = 3;
    MissionObjectRecord r{};
    GroundTargetDestroyed(&r, weapon);
    EXPECT_EQ(rec.killCallC, 3);
    own->varAiMode = 1;
    // A fresh record, so that the second kill does not meet what the first one wrote.
    r = MissionObjectRecord{};
    GroundTargetDestroyed(&r, weapon);
    EXPECT_EQ(rec.killCallB, 3);
    EXPECT_EQ(rec.killCall, 0);
}

// Up to 24 in either direction the object is attached, and at 25 it is let go. A hit in the same
// frame also holds a faster one if it moves the way its reversing flag says: 30 forward or -30
// reversing attach, while -30 without the flag and 30 with it do not.
TEST_F(CollResponse, DeckRulesBySpeedAndReversing)
{
    struct Case {
        int16_t speed;
        bool reversing, attached, withHit;
        bool attachedAfter;
    } cases[] = {
        {24, false, false, false, true},  {-24, false, false, false, true}, {25, false, true, false, false},
        {30, false, false, true, true},   {-30, false, false, true, false}, {-30, true, false, true, true},
        {30, true, true, true, false},    {20, true, true, true, true},
    };
    for (const Case &c : cases) {
        std::memset(table.data(), 0, table.size());
        MOBJ *carrier = Aircraft(5, 0x400);
        MOBJ *obj = Aircraft(2, 0x900);
        obj->commandedSpeed = c.speed;
        obj->contactWord = 0;
        if (c.reversing) obj->Flags7 |= FLAGS7_REVERSING;
        if (c.attached) obj->Flags7 |= FLAGS7_ATTACHED;
        obj->Flags1 |= FLAGS1_EXPLODING;  // the deck rules alone: an exploding object goes no further
        Respond(obj, (uint16_t)(COLL_DECK | (c.withHit ? COLL_OBJECT : 0)), carrier);
        EXPECT_EQ((obj->Flags7 & FLAGS7_ATTACHED) != 0, c.attachedAfter)
            << "speed " << c.speed << " reversing " << c.reversing << " hit " << c.withHit;
        // Riding the deck is marked in all rows, also where the object is not attached: the two
        // flags are separate.
        EXPECT_TRUE(obj->Flags7 & FLAGS7_DECK_RIDING);
    }
    MOBJ *obj = Aircraft(2, 0x900);
    // Both flags are set by hand; a response without the deck bit in its code has to clear them
    // together.
    obj->Flags7 = FLAGS7_ATTACHED | FLAGS7_DECK_RIDING;
    Respond(obj, 0);
    EXPECT_FALSE(obj->Flags7 & (FLAGS7_ATTACHED | FLAGS7_DECK_RIDING));
}

TEST_F(CollResponse, WreckMarksAreRenewedNearAndReusedWhenFull)
{
    MOBJ *obj = Aircraft(2, 0x200);
    obj->positionX = 0x10000000, obj->positionZ = 0x20000000;
    // Kind 0 leaves the choice to the mission option: WRECK_KIND_CRASH while it is 0 and
    // WRECK_KIND_CRASH_ALT once it is 1. A kind passed explicitly, such as WRECK_KIND_HIT, is
    // stored as given.
    WreckMarkPlace(obj, 0);
    EXPECT_EQ(WreckMarks[0].flags & CRASH_SITE_IN_USE, CRASH_SITE_IN_USE);
    EXPECT_EQ(WreckMarks[0].kind, WRECK_KIND_CRASH);
    EXPECT_GT(WreckMarks[0].expiryTime, SimClock.simTimeMs);
    const std::string log = TestReadFile(dir + "/debug.txt");
    EXPECT_NE(log.find("collision obj ="), std::string::npos);
    EXPECT_NE(log.find("collision obj OK"), std::string::npos);
    EXPECT_EQ(rec.smoke, 1);
    // A second wreck 40 feet away renews the first mark.
    obj->positionX += 0x1000 << 8;
    MissionOptionWord = 1;
    WreckMarkPlace(obj, 0);
    EXPECT_EQ(WreckMarks[0].kind, WRECK_KIND_CRASH_ALT);
    EXPECT_FALSE(WreckMarks[1].flags & CRASH_SITE_IN_USE);
    // Far marks fill the table; when all 100 are in use the first is taken again.
    for (int i = 1; i < WRECK_MARKS; i++) {
        obj->positionX += 0x10000u << 8;
        WreckMarkPlace(obj, WRECK_KIND_HIT);
    }
    EXPECT_EQ(WreckMarks[WRECK_MARKS - 1].kind, WRECK_KIND_HIT);
    obj->positionX += 0x10000u << 8;
    WreckMarkPlace(obj, WRECK_KIND_HIT);
    // The position proves that entry 0 was taken over by the newest wreck, and not merely still in
    // use.
    EXPECT_EQ(WreckMarks[0].positionX, obj->positionX);
    EXPECT_EQ(WreckMarks[0].kind, WRECK_KIND_HIT);
}

// The end of the explosion is the same for both types, 100000 + 4000 = 104000, and only the second
// timer depends on the type: 100500 for 0x001 and 160000 for 0x900.
TEST_F(CollResponse, TheExplosionTimersByRemovability)
{
    struct Case {
        uint32_t type;
        int32_t removal;
    } cases[] = {{0x001, 500}, {0x900, 60000}};
    for (const Case &c : cases) {
        std::memset(table.data(), 0, table.size());
        MOBJ *obj = Aircraft(3, c.type);
        obj->heightAboveGround = 0;
        Respond(obj, COLL_GROUND);
        ASSERT_TRUE(Destroyed(obj)) << std::hex << c.type;
        EXPECT_EQ(obj->timer, SimClock.simTimeMs + 4000);
        EXPECT_EQ(obj->secondTimer, SimClock.simTimeMs + c.removal);
        EXPECT_EQ(obj->lifetime, 8);
    }
}

TEST_F(CollResponse, AHighHitExplodesWithoutAWreckAndALowOneLeavesOne)
{
    MOBJ *a = Aircraft(2, 0x200);
    MOBJ *b = Aircraft(3, 0x200);
    // Exactly at the limit already counts as high, so the comparison includes the limit itself.
    a->heightAboveGround = COLLRESP_HIGH_HIT;
    Respond(a, COLL_OBJECT, b);
    EXPECT_TRUE(Destroyed(a));
    EXPECT_FALSE(WreckMarks[0].flags & CRASH_SITE_IN_USE);
    MOBJ *c = Aircraft(4, 0x200);
    c->heightAboveGround = 100;
    Respond(c, COLL_OBJECT, b);
    EXPECT_TRUE(Destroyed(c));
    EXPECT_TRUE(WreckMarks[0].flags & CRASH_SITE_IN_USE);
    // A crash over water leaves no mark.
    rec.water = true;
    MOBJ *d = Aircraft(5, 0x200);
    Respond(d, COLL_GROUND);
    EXPECT_TRUE(Destroyed(d));
    EXPECT_FALSE(WreckMarks[1].flags & CRASH_SITE_IN_USE);
}

TEST_F(CollResponse, AnEjectedPilotComingDownStaysWholeOnTheGroundButAHitKillsHim)
{
    // Both contacts end the flight without an explosion, but only the ground one marks the pilot
    // as standing on the ground. The casts give the list a single element type, which the loop
    // needs.
    for (uint16_t code : {(uint16_t)COLL_GROUND, (uint16_t)COLL_SCENERY}) {
        MOBJ *pilot = Aircraft(6, 0xA00);
        pilot->Flags1 = FLAGS1_FLYING;
        pilot->Flags2 = 0;
        pilot->ejectionState = 1;
        pilot->heightAboveGround = -10;
        Respond(pilot, code);
        EXPECT_FALSE(Destroyed(pilot)) << code;
        EXPECT_FALSE(pilot->Flags1 & FLAGS1_FLYING);
        EXPECT_EQ((pilot->Flags2 & FLAGS2_ON_GROUND) != 0, code == COLL_GROUND);
        EXPECT_FALSE(WreckMarks[0].flags & CRASH_SITE_IN_USE);
    }
    MOBJ *pilot = Aircraft(7, 0xA00);
    pilot->ejectionState = 1;
    // At this same height a struck aircraft leaves a wreck mark; a struck pilot explodes without
    // one.
    pilot->heightAboveGround = 100;
    Respond(pilot, COLL_OBJECT, Aircraft(3, 0x200));
    EXPECT_TRUE(Destroyed(pilot));
    EXPECT_FALSE(WreckMarks[0].flags & CRASH_SITE_IN_USE);
}

TEST_F(CollResponse, AStalePartnerMakesTheCodeZeroWithOneInternalError)
{
    MOBJ *obj = Aircraft(2, 0x200);
    MOBJ *partner = Aircraft(3, 0x200);
    // Taken while the partner still lives. The handle must identify that occupant and not merely
    // slot 3, which is filled again below by an object of the same type.
    rec.netHandle = ThreatHandleOfObject(partner);
    rec.netCode = COLL_OBJECT;
    ObjectSlotFree(partner);
    Aircraft(3, 0x200);  // the slot taken again by another object
    // This flag makes the response ask the network for code and partner; the code passed to
    // Respond is 0, so a collision could come only from there. The flag is cleared even though the
    // partner is refused, so the request is not repeated in the next frame.
    obj->Flags9 |= FLAGS9_NET_COLLISION_PENDING;
    // The error counter is compared with its earlier value, which makes the check independent of
    // errors counted before.
    const uint32_t before = DebugInternalErrors();
    Respond(obj, 0);
    EXPECT_EQ(DebugInternalErrors(), before + 1);
    EXPECT_FALSE(Destroyed(obj));
    EXPECT_FALSE(obj->Flags9 & FLAGS9_NET_COLLISION_PENDING);

    // A placed record no longer in the mission's list counts the same.
    auto *gone = reinterpret_cast<MissionObjectRecord *>(MissionObjectRecordAt(9));
    CollisionScratch.placed = gone;
    MOBJ *weapon = Aircraft(6, 0x001);
    Respond(weapon, COLL_PLACED);
    EXPECT_EQ(DebugInternalErrors(), before + 2);
    EXPECT_FALSE(Destroyed(weapon));
    EXPECT_EQ(gone->damage, 0);
}

}  // namespace

namespace {

// Each cheat covers one kind of partner: invulnerability absorbs the missile but not the aircraft,
// no-collisions the aircraft but not the missile. Hosting a network game switches invulnerability
// off, and without a cheat the player is lost.
TEST_F(CollResponse, TheCheatsAbsorbHitsInTheAirOnlyOutsideNetworkPlay)
{
    struct Case {
        bool invulnerable, noCollisions, network, missile;
        bool survives;
    } cases[] = {
        {true, false, false, true, true},   {true, false, true, true, false},
        {false, true, false, false, true},  {false, true, false, true, false},
        {true, false, false, false, false}, {false, false, false, false, false},
    };
    for (const Case &c : cases) {
        std::memset(table.data(), 0, table.size());
        g_cheatFlags = CheatFlags{};
        g_cheatFlags.invulnerable = c.invulnerable, g_cheatFlags.noCollisions = c.noCollisions;
        NetFlowFlags.hosting = c.network;
        MOBJ *partner = Aircraft(3, c.missile ? 0x001 : 0x200);
        MOBJ *p = Player();
        Respond(p, COLL_OBJECT, partner);
        EXPECT_EQ(!Destroyed(p), c.survives)
            << "invulnerable " << c.invulnerable << " no collisions " << c.noCollisions << " network " << c.network
            << " missile " << c.missile;
        // A missile absorbed by invulnerability does not even damage.
        if (c.survives) {
            // Of the survivors, the one saved by no-collisions does carry the damaged flag.
            EXPECT_EQ((p->Flags5 & FLAGS5_DAMAGED) == 0, c.invulnerable);
        }
    }
}

}  // namespace

namespace {

TEST_F(CollResponse, SceneryRecordsTakeDamageOnlyWhileALoadedRegionHoldsThem)
{
    RegionRecord &region = regionTable[0];
    // The test takes over this entry and blanks it at the end, so it must not hold another
    // region's objects.
    ASSERT_EQ(region.objects, nullptr);
    std::vector<uint8_t> buffer(4 * sizeof(SceneryObject));
    region.regionX = 3, region.regionZ = 4;
    region.objects = buffer.data();
    region.objectsSize = (int32_t)buffer.size();
    region.stateFlags = REGION_LOADED;
    // The second record of the buffer, so that the record and the start of its list are different
    // addresses.
    auto *sn = reinterpret_cast<SceneryObject *>(buffer.data() + sizeof(SceneryObject));
    // One missile hit on the record. The slot is wiped first, because the previous weapon is
    // exploding and would no longer respond. The weapon's cell lies inside region (3, 4), which
    // lets the response find the region that should hold the record.
    auto hit = [&] {
        *Slot(6) = MOBJ{};
        MOBJ *weapon = Aircraft(6, 0x001);
        weapon->gridCellX = 3 * TERRAIN_REGION_CELLS_SIDE + 2, weapon->gridCellZ = 4 * TERRAIN_REGION_CELLS_SIDE + 5;
        CollisionScratch.sceneryRecord = reinterpret_cast<const uint8_t *>(sn);
        CollisionScratch.sceneryList = buffer.data();
        Respond(weapon, COLL_SCENERY);
        return weapon;
    };
    hit();
    // The first hit only damages, and the kill is counted with the second, the same two hits a
    // missile needs against a placed target.
    EXPECT_EQ(sn->state[0], 16);
    EXPECT_EQ(RunResultWord(RES_KILLS_6), 0);
    hit();
    EXPECT_EQ(sn->state[0], TARGET_DESTROYED_DAMAGE);
    EXPECT_EQ(RunResultWord(RES_KILLS_6), 1);
    // The region let go: the record is no longer the scan's to name.
    sn->state[0] = 0;
    region.stateFlags = 0;
    const uint32_t before = DebugInternalErrors();
    MOBJ *weapon = hit();
    EXPECT_EQ(DebugInternalErrors(), before + 1);
    EXPECT_EQ(sn->state[0], 0);
    EXPECT_FALSE(Destroyed(weapon));
    // region is a reference, so this clears the table entry itself, before the buffer it points
    // into is freed.
    region = RegionRecord{};
}

}  // namespace

namespace {

// The developer's hit: an AI aircraft answers it as a weapon hit without a partner (it
// explodes), the stepped object's own collision is left as it was, and null, inactive and
// exploding objects are refused.
TEST_F(CollResponse, TheDeveloperHitIsAWeaponHitWithoutAPartner)
{
    MOBJ *a = Aircraft(3, 0x200);
    a->heightAboveGround = COLLRESP_HIGH_HIT;
    MOBJ *other = Aircraft(4, 0x200);
    // Fills the step scratch with another object's collision, as if the hit came in the middle of
    // that step. The developer hit must use neither its code nor its partner, and must leave both
    // in place.
    ObjectStep.collisionCode = COLL_GROUND;
    ObjectStep.collisionPartner = other;
    EXPECT_EQ(ObjectDeveloperHit(a), 1);
    EXPECT_TRUE(Destroyed(a));
    EXPECT_TRUE(a->Flags5 & FLAGS5_DAMAGED);
    EXPECT_EQ(ObjectStep.collisionCode, COLL_GROUND);
    EXPECT_EQ(ObjectStep.collisionPartner, other);
    EXPECT_FALSE(Destroyed(other));
    EXPECT_EQ(ObjectDeveloperHit(a), 0);  // exploding already
    EXPECT_EQ(ObjectDeveloperHit(nullptr), 0);
    // Only the active bit is taken away; the object is otherwise whole, so the refusal comes from
    // that bit.
    other->Flags0 &= (uint8_t)~FLAGS0_ACTIVE;
    EXPECT_EQ(ObjectDeveloperHit(other), 0);
    EXPECT_FALSE(Destroyed(other));
    // An object's worth of zero bytes that is not in the object table: a pointer to it is refused
    // as well.
    uint8_t outside[sizeof(MOBJ)] = {};
    EXPECT_EQ(ObjectDeveloperHit(reinterpret_cast<MOBJ *>(outside)), 0);
}

}  // namespace
