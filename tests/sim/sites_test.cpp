// Ground defence sites: a record-only SAM site's launch limit, reload gate, refusals and the new
// SAM's set-up; a warship's limit of SAMs in flight through the tasking; gun bursts (no stock, a
// burst run to its end, the stock running out, a target that loses its object, burst targets
// that name no record) and the flak deadline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/clockfactor.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/projectiles.h"
#include "sim/simloop.h"
#include "sim/sites.h"
#include "sim/think.h"
#include "sim/weapons.h"
#include "sound/effects.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/unitframe.h"

namespace {

struct Calls {
    int smoke = 0, timeCancels = 0, flak = 0, fire3 = 0, fire4 = 0;
    std::vector<uint16_t> radio;          // the one-shot volume of each SAM call
    std::vector<uint32_t> modelCodes;     // the codes looked up
    std::vector<int16_t> shotRounds;      // the pseudo gun's rounds at each shot
    std::vector<uint16_t> shotOwners;
    bool noSlot = false, noModel = false;
    MOBJ *marked = nullptr;
};
Calls calls;
uint8_t s_model[64];

// SAMs go into the slots from 20 up.
MOBJ *FreeSlot()
{
    if (calls.noSlot) return nullptr;
    for (int s = 20; s < OBJECT_TABLE_SLOTS; s++)
        if (!(SimObjectSlot(s)->Flags0 & FLAGS0_ACTIVE)) return SimObjectSlot(s);
    return nullptr;
}

const SiteOps kRecordingOps = [] {
    SiteOps ops = SiteOpsOfOwners;
    ops.FindFreeDynamicSlot = FreeSlot;
    ops.FindObjectModel = [](uint32_t code, int32_t, MOBJ *) -> uint8_t * {
        calls.modelCodes.push_back(code);
        return calls.noModel ? nullptr : s_model;
    };
    ops.ParticleStartByClass = [](MOBJ *, const uint8_t *) { calls.smoke++; };
    ops.RadioSamsair = [] { calls.radio.push_back(g_soundEffects.radioVolume); };
    ops.TimeCompressionCancel = [](int32_t) { calls.timeCancels++; };
    ops.BurstEffectNearObject = [](MOBJ *) { calls.flak++; };
    ops.ProjectileLaunch = [](MOBJ *owner, int mode) {
        EXPECT_EQ(mode, PROJ_LAUNCH_SITE);
        calls.shotRounds.push_back(owner->gunRounds);
        calls.shotOwners.push_back(owner->ownerRef);
        ProjectileLaunch(owner, mode);
    };
    ops.FindMarkedMissionObject = [] { return calls.marked; };
    ops.NetSendCommandFire3 = [](const MissionObjectRecord *, const MOBJ *) { calls.fire3++; };
    ops.NetSendCommandFire4 = [](const MissionObjectRecord *, const MOBJ *) { calls.fire4++; };
    return ops;
}();

constexpr int kSite = 30, kShip = 2, kShipRecord = 31, kThreatRecord = 5;
constexpr int32_t kX = 0x1000000, kZ = 0x2000000, kAlt = 0x2000;

class Sites : public ObjectTableFixture {
protected:
    UnitFrameScale unitFrame;
    SimClockState savedClock{};
    uint8_t savedBits = 0;
    uint16_t savedKind = 0;
    SituationRecord *savedCurrent = nullptr;
    MOBJ *savedLastWeapon = nullptr;
    MOBJ *player = nullptr;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        unitFrame.Set();
        savedClock = SimClock;
        savedBits = FlightBits;
        savedKind = FlightKind;
        savedCurrent = CurrentSituation;
        savedLastWeapon = PlayerLastWeapon;
        FlightBits = FLIGHT_BIT_RUNNING;
        FlightKind = 11;
        SimClock.simTimeMs = 1000;
        SimClock.halves = 2;
        SimClock.ticks60 = 60;
        FlakDeadline = 0;
        StaticObjectListClear();
        ProjectilesClear();
        std::memset(static_cast<void *>(SituationRecords), 0, sizeof SituationRecords);
        std::memset(ObjectSlotUses, 0, sizeof ObjectSlotUses);
        calls = Calls{};
        ASSERT_EQ(SiteOpsInstall(&kRecordingOps), 0);
        // The player flies 8000 feet above the site, a mile east of it, with its own record.
        player = Aircraft(0, 0x203);
        player->Flags0 |= FLAGS0_SIDE;
        player->Flags1 = FLAGS1_FLYING;
        Link(player, kThreatRecord);
        Place(player, 3790, 8000 * 47043 / 256);
    }
    void TearDown() override
    {
        SiteOpsInstall(nullptr);
        StaticObjectListClear();
        ProjectilesClear();
        std::memset(static_cast<void *>(SituationRecords), 0, sizeof SituationRecords);
        FollowWeaponOption = 0;
        PlayerLastWeapon = savedLastWeapon;
        unitFrame.Restore();
        SimClock = savedClock;
        FlightBits = savedBits;
        FlightKind = savedKind;
        CurrentSituation = savedCurrent;
        ObjectTableFixture::TearDown();
    }

    static void Place(MOBJ *obj, int32_t dx, int32_t above)
    {
        obj->positionX = (uint32_t)(kX + dx * 256), obj->positionZ = (uint32_t)kZ, obj->altitude = kAlt + above;
        obj->worldX = (kX >> 8) + dx, obj->worldZ = kZ >> 8, obj->worldAltitude = (kAlt + above) >> 8;
    }
    // A placed site of the kind at the sample's position, reacting to aircraft within 8 miles,
    // listed first; the threat in its slot 0 when given.
    static MissionObjectRecord *Site(uint32_t kind, MOBJ *threat)
    {
        MissionObjectRecord *r = MissionRecord(kSite);
        *r = MissionObjectRecord{};
        r->objectRef = MREC_OBJECT_PLACED;
        r->id = kSite;
        r->varType = kind;
        r->varSide = 2;
        r->varReaction[THREAT_AIRCRAFT] = REACT_ATTACK;
        r->varEngageRange[THREAT_AIRCRAFT] = 8;
        r->stores[0] = {SAM_STORE_SHORT, 10};
        r->var184 = 300;
        r->launchSequence = 0x03000011;
        r->fracX = (uint32_t)kX, r->fracZ = (uint32_t)kZ, r->altitude = kAlt;
        r->worldX = kX >> 8, r->worldZ = kZ >> 8;
        EXPECT_EQ(StaticObjectListAdd(r), 0);
        if (threat) SituationRecords[kSite].threats[THREAT_AIRCRAFT] = {3790, ThreatHandleOfObject(threat)};
        return r;
    }
    static int SamsInTable()
    {
        int n = 0;
        for (int s = 20; s < OBJECT_TABLE_SLOTS; s++) n += (SimObjectSlot(s)->Flags0 & FLAGS0_ACTIVE) != 0;
        return n;
    }
    static int SiteRounds()
    {
        int n = 0;
        for (const ProjectileRecord &p : ProjectileTable)
            if ((p.flags[0] & PROJ_FLAGS0_ACTIVE) && (p.flags[0] & PROJ_FLAGS0_SITE)) n++;
        return n;
    }
};

// Sites by their id or category, with or without the selector bits (a site whose model comes
// from the mission's own list has bit 30 in its id).
TEST_F(Sites, SitesAreKnownByIdOrCategoryWhateverTheSelectorBits)
{
    const struct {
        uint32_t id;
        SiteKind kind;
    } cases[] = {
        {0x14805A, SITE_KIND_SAM}, {0x4014805A, SITE_KIND_SAM}, {0x142007, SITE_KIND_SAM},
        {0x14805B, SITE_KIND_GUN}, {0xE014805B, SITE_KIND_GUN}, {0x40144001, SITE_KIND_GUN},
        {0x220017, SITE_KIND_NONE}, {0x4014805C, SITE_KIND_NONE},
    };
    for (const auto &c : cases) {
        MissionObjectRecord r{};
        r.varType = c.id;
        EXPECT_EQ(SiteKindOf(&r), c.kind) << std::hex << c.id;
    }
}

// A record-only site launches on its reload only, and never a fourth SAM in the flight; each
// SAM at the player is called at the player's volume and stops time compression.
TEST_F(Sites, ARecordOnlySamSiteLaunchesAtMostThreeSamsOnItsReload)
{
    MissionObjectRecord *site = Site(SITE_SAM_ID, player);
    StaticSitesStep();
    EXPECT_EQ(SamsInTable(), 1);
    EXPECT_EQ(site->samNextLaunch, 1000 + 30000);
    SimClock.simTimeMs = 1000 + 29999;
    StaticSitesStep();
    EXPECT_EQ(SamsInTable(), 1) << "inside the reload interval";
    for (int n = 0; n < 10; n++) {
        SimClock.simTimeMs += 30000;
        StaticSitesStep();
    }
    EXPECT_EQ(SamsInTable(), 3);
    EXPECT_EQ(site->samsLaunched, 3);
    EXPECT_EQ(site->stores[0].count, 7);
    EXPECT_EQ(calls.radio, (std::vector<uint16_t>{0x5000, 0x5000, 0x5000}));
    EXPECT_EQ(calls.timeCancels, 3);
    EXPECT_EQ(calls.smoke, 3);

    // The network's entry skips the limit and the reload gate, but not the stock.
    SiteLaunchSamFromNet(site, player);
    EXPECT_EQ(SamsInTable(), 4);
    site->stores[0].count = 0;
    SiteLaunchSamFromNet(site, player);
    EXPECT_EQ(SamsInTable(), 4);

    // No site acts in free flight or while no flight runs.
    *site = MissionObjectRecord{};
    Site(SITE_SAM_ID, player);
    FlightKind = 2;
    StaticSitesStep();
    FlightKind = 11;
    FlightBits = 0;
    StaticSitesStep();
    EXPECT_EQ(SamsInTable(), 4);
}

TEST_F(Sites, ANewSamClimbsFromItsSiteAtTheThreat)
{
    FollowWeaponOption = 1;
    MissionObjectRecord *site = Site(SITE_SAM_ID, player);
    StaticSitesStep();
    MOBJ *sam = Slot(20);
    ASSERT_TRUE(sam->Flags0 & FLAGS0_ACTIVE);
    EXPECT_EQ(calls.modelCodes, std::vector<uint32_t>{0x401E0001u});
    EXPECT_EQ(sam->type, (uint32_t)SAM_TYPE_SHORT);
    EXPECT_EQ(sam->modelCode, (uint32_t)SAM_CODE_SHORT);
    EXPECT_NE(sam->modelHandle, 0u);
    EXPECT_EQ(sam->pitch, 22800);
    EXPECT_EQ(sam->heading, 0);
    EXPECT_EQ(sam->roll, 0);
    EXPECT_EQ(sam->previousAttitude[0], 22800);
    EXPECT_EQ(sam->lifetime, 25);
    EXPECT_EQ(sam->throttleCommand, 3328);
    EXPECT_EQ(sam->bankSine, 1600);
    // The site's group word, so the SAM never collides with its site.
    EXPECT_EQ(sam->ownerRef, 0x8000 + kSite);
    EXPECT_EQ(sam->target, TargetOfSlot(0));
    EXPECT_EQ(sam->networkReference, 0x03000011u);
    EXPECT_EQ(sam->altitude, kAlt + 0x227);
    EXPECT_EQ(sam->positionX, (uint32_t)kX);
    EXPECT_EQ(sam->worldX, kX >> 8);
    EXPECT_FALSE(sam->Flags0 & FLAGS0_SIDE) << "a side-2 site's SAM";
    EXPECT_EQ(sam->Flags0 & (FLAGS0_ACTIVE | FLAGS0_AI_PILOTED), FLAGS0_ACTIVE | FLAGS0_AI_PILOTED);
    EXPECT_TRUE(sam->Flags1 & FLAGS1_FLYING);
    EXPECT_TRUE(sam->Flags3 & FLAGS3_LAUNCHED);
    EXPECT_GT(sam->orientation[5], 15000) << "the nose 75 degrees up";
    EXPECT_EQ(PlayerLastWeapon, sam);

    // A side-1 site's SAM has the side bit, and a side-1 site makes no call. A SAM at another
    // aircraft is called only for the site's first one, quietly, louder at the marked wingman.
    MOBJ *bandit = Aircraft(3, 0x208);
    Link(bandit, 6);
    Place(bandit, 0, 8000 * 47043 / 256);
    *site = MissionObjectRecord{};
    StaticObjectListClear();
    site = Site(SITE_SAM_ID, bandit);
    site->varSide = 1;
    calls.radio.clear();
    StaticSitesStep();
    EXPECT_TRUE(Slot(21)->Flags0 & FLAGS0_SIDE);
    EXPECT_TRUE(calls.radio.empty());
    site->varSide = 2;
    site->samsLaunched = 0;
    site->samNextLaunch = 0;
    StaticSitesStep();
    site->samNextLaunch = 0;
    StaticSitesStep();
    EXPECT_EQ(calls.radio, std::vector<uint16_t>{0x1000});
    site->samsLaunched = 0;
    site->samNextLaunch = 0;
    calls.marked = bandit;
    StaticSitesStep();
    EXPECT_EQ(calls.radio, (std::vector<uint16_t>{0x1000, 0x3000}));
}

// Nothing is launched for a store code other than 2002 and 2003, without a free slot or without
// the model; the stock is kept, but the reload time is used up.
TEST_F(Sites, ALaunchThatCannotHappenStillUsesUpTheReload)
{
    struct Case {
        const char *what;
        uint16_t code;
        bool noSlot, noModel;
    } cases[] = {
        {"store 2004", 2004, false, false},
        {"store 0", 0, false, false},
        {"no free slot", SAM_STORE_SHORT, true, false},
        {"no model", SAM_STORE_MEDIUM, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StaticObjectListClear();
        MissionObjectRecord *site = Site(SITE_SAM_ID, player);
        site->stores[0].code = c.code;
        calls.noSlot = c.noSlot, calls.noModel = c.noModel;
        StaticSitesStep();
        EXPECT_EQ(SamsInTable(), 0);
        EXPECT_EQ(site->stores[0].count, 10);
        EXPECT_EQ(site->samsLaunched, 0);
        EXPECT_EQ(site->samNextLaunch, SimClock.simTimeMs + 30000);
        EXPECT_TRUE(calls.radio.empty());
    }
}

// A warship's reaction (from the tasking) launches on its reload while it has fewer than 3
// weapons in flight; the reaction never takes the ship over.
TEST_F(Sites, AWarshipNeverHasMoreThanThreeSamsInFlight)
{
    MOBJ *ship = Aircraft(kShip, 0x403);
    ship->ownerRef = 7;
    Place(ship, 0, 0);
    MissionObjectRecord *rec = reinterpret_cast<MissionObjectRecord *>(Link(ship, kShipRecord));
    rec->varSide = 2;
    rec->stores[0] = {SAM_STORE_MEDIUM, 10};
    rec->var184 = 0;
    rec->launchSequence = 0x1234;
    for (int n = 0; n < 6; n++) {
        EXPECT_FALSE(AiReactToThreat(ship, rec, {player, nullptr}, REACT_ATTACK, 3790));
        SimClock.simTimeMs += 100;
    }
    EXPECT_EQ(SamsInTable(), 3);
    EXPECT_EQ(ship->weaponsInFlight, 3);
    EXPECT_EQ(rec->stores[0].count, 7);
    EXPECT_EQ(ship->targetKind, TARGET_KIND_NONE);
    const MOBJ *sam = Slot(20);
    EXPECT_EQ(sam->type, (uint32_t)SAM_TYPE_MEDIUM);
    EXPECT_EQ(sam->modelCode, (uint32_t)SAM_CODE_MEDIUM);
    EXPECT_EQ(sam->ownerRef, 7) << "the ship's group word";
    EXPECT_EQ(sam->altitude, kAlt + 0x1CB6);
    EXPECT_EQ(sam->networkReference, 0x1234u);
    EXPECT_EQ(calls.radio, (std::vector<uint16_t>{0x5000, 0x5000, 0x5000}));
    EXPECT_EQ(calls.timeCancels, 3);
    // One comes down: the next reaction launches again.
    ship->weaponsInFlight = 2;
    SiteLaunchSam(ship, rec, player);
    EXPECT_EQ(SamsInTable(), 4);
    EXPECT_EQ(ship->weaponsInFlight, 3);
    // The reload gate holds for the ship too.
    rec->var184 = 100;
    ship->weaponsInFlight = 0;
    SiteLaunchSam(ship, rec, player);
    SiteLaunchSam(ship, rec, player);
    EXPECT_EQ(SamsInTable(), 5);
    // A gun stock and a threat within 10922 units: a burst as well.
    rec->stores[1].count = 50;
    rec->gunShotTimer = -1;
    Place(player, 10000, 0);
    SiteLaunchSam(ship, rec, player);
    EXPECT_EQ(rec->burstRounds, SITE_BURST_SHOTS - 1);
    EXPECT_EQ(calls.shotRounds, std::vector<int16_t>{50});
    EXPECT_EQ(rec->stores[1].count, 47);
}

// A gun site without rounds never starts a burst; with rounds the first reaction arms 6 shots
// and shows a flak burst, the next only once the flak deadline has come.
TEST_F(Sites, AGunSiteFiresOnlyWithRoundsAndShowsFlakOnItsDeadline)
{
    MissionObjectRecord *site = Site(SITE_GUN_ID, player);
    for (int n = 0; n < 20; n++) StaticSitesStep();
    EXPECT_EQ(site->burstRounds, 0);
    EXPECT_TRUE(calls.shotRounds.empty());
    EXPECT_EQ(calls.flak, 0);

    site->stores[1].count = 300;
    SimClock.ticks60 = 0x13;  // AND 7 = 3: the next burst 4 half-seconds on
    EXPECT_TRUE(StaticSiteFire(site, player, REACT_ATTACK));
    EXPECT_EQ(site->burstRounds, SITE_BURST_SHOTS);
    EXPECT_EQ(site->burstTarget, (uint32_t)kThreatRecord + 1);
    EXPECT_EQ(calls.flak, 1);
    EXPECT_EQ(FlakDeadline, 2 + 4);
    EXPECT_EQ(calls.timeCancels, 1) << "the threat is the player";
    SimClock.halves = 5;
    StaticSiteFire(site, player, REACT_ATTACK);
    EXPECT_EQ(calls.flak, 1);
    SimClock.halves = 6;
    SimClock.ticks60 = 0x17;  // AND 7 = 7: at most 5
    StaticSiteFire(site, player, REACT_ATTACK);
    EXPECT_EQ(calls.flak, 2);
    EXPECT_EQ(FlakDeadline, 6 + 5);
    // A deadline left by an earlier flight (its clock ran further) does not hold the flak back.
    FlakDeadline = 5000;
    SimClock.halves = 20;
    StaticSiteFire(site, player, REACT_ATTACK);
    EXPECT_EQ(calls.flak, 3);
    // Not for evasion or a destroyed site.
    EXPECT_FALSE(StaticSiteFire(site, player, REACT_EVADE));
    site->invalid = 0x20;
    EXPECT_FALSE(StaticSiteFire(site, player, REACT_ATTACK));
}

// An armed burst fires its 6 shots of 3 rounds through the pseudo gun, every other call once the
// shot timer is negative, even when the site no longer sees the threat.
TEST_F(Sites, ABurstRunsToItsEndWithoutTheThreat)
{
    MissionObjectRecord *site = Site(SITE_GUN_ID, player);
    site->stores[1].count = 100;
    site->gunShotTimer = -1;
    StaticSitesStep();
    ASSERT_EQ(site->burstRounds, SITE_BURST_SHOTS);
    SituationRecords[kSite].threats[THREAT_AIRCRAFT] = {SITUATION_EMPTY, 0};
    std::vector<int> shotAt;
    for (int n = 0; n < 40; n++) {
        const size_t before = calls.shotRounds.size();
        StaticSitesStep();
        if (calls.shotRounds.size() > before) shotAt.push_back(n);
    }
    EXPECT_EQ(calls.shotRounds, (std::vector<int16_t>{100, 97, 94, 91, 88, 85}));
    for (uint16_t owner : calls.shotOwners) EXPECT_EQ(owner, 0x8000 + kSite);
    EXPECT_EQ(site->stores[1].count, 82);
    EXPECT_EQ(site->burstRounds, 0);
    EXPECT_EQ(SiteRounds(), 6) << "the rounds go out in site mode";
    // Timer 40 after a shot, 16 off on every other call: a shot every fourth call.
    ASSERT_EQ(shotAt.size(), 6u);
    for (size_t i = 1; i < shotAt.size(); i++) EXPECT_EQ(shotAt[i] - shotAt[i - 1], 4);

}

// The network host tells the peers of each SAM it sets up (the network's entry included, as the
// set-up sends) and of each burst it starts; a burst started by the network's entry is not sent.
TEST_F(Sites, TheNetworkHostSendsItsLaunchesAndBursts)
{
    const NetFlowFlagsRec savedNet = NetFlowFlags;
    NetFlowFlags.hosting = 1;
    MissionObjectRecord *site = Site(SITE_SAM_ID, player);
    StaticSitesStep();
    EXPECT_EQ(calls.fire4, 1);
    SiteLaunchSamFromNet(site, player);
    EXPECT_EQ(SamsInTable(), 2);
    EXPECT_EQ(calls.fire4, 2);
    site->stores[1].count = 30;
    SiteGunBurstStart(site, player);
    EXPECT_EQ(calls.fire3, 1);
    site->burstRounds = 0;
    SiteGunBurstStartFromNet(site, player);
    EXPECT_EQ(site->burstRounds, SITE_BURST_SHOTS);
    EXPECT_EQ(calls.fire3, 1);
    NetFlowFlags = savedNet;
}

// Each shot leaves the site toward where the target will be.
TEST_F(Sites, TheShotsGoTowardTheTarget)
{
    MissionObjectRecord *site = Site(SITE_GUN_ID, nullptr);
    site->stores[1].count = 300;
    struct Case {
        const char *what;
        int32_t dx, above;
        int32_t vx;
        int32_t dz = 0;
    } cases[] = {
        {"overhead", 0, 8000, 0},
        {"a mile east, 8000 feet up", 3790, 8000, 0},
        {"a mile west, 2000 feet up", -3790, 2000, 0},
        {"a mile north, 5000 feet up", 0, 5000, 0, 3790},
        {"half a mile south-east, 3000 feet up", 1900, 3000, 0, -1900},
        {"above, flying east fast", 0, 6000, 400 << 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProjectilesClear();
        Place(player, c.dx, c.above * 47043 / 256);
        player->positionZ += (uint32_t)(c.dz * 256);
        player->worldZ += c.dz;
        player->velocity[0] = c.vx;
        site->burstRounds = 1;
        site->gunShotTimer = -1;
        site->markFlags = 0;
        SiteGunBurstStart(site, player);
        SiteGunBurstStep(site);
        ASSERT_EQ(SiteRounds(), 1);
        const ProjectileRecord &p = ProjectileTable[0];
        const double to[3] = {(double)player->worldX + (c.vx >> 12) - site->worldX,
                              (double)player->worldAltitude - (site->altitude >> 8), (double)player->worldZ - site->worldZ};
        const double len = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        const double cosine = (p.direction[0] * to[0] + p.direction[1] * to[1] + p.direction[2] * to[2]) / (16384.0 * len);
        EXPECT_GT(cosine, 0.95) << p.direction[0] << " " << p.direction[1] << " " << p.direction[2];
    }
}

// A burst stops when the stock runs out (the pseudo gun has no rounds) and when its target loses
// its object; a burst target of 0 or past the records is refused.
TEST_F(Sites, ABurstStopsWithoutRoundsOrTarget)
{
    MissionObjectRecord *site = Site(SITE_GUN_ID, nullptr);
    site->stores[1].count = 7;
    site->gunShotTimer = -1;
    SiteGunBurstStart(site, player);
    for (int n = 0; n < 40; n++) SiteGunBurstStep(site);
    EXPECT_EQ(site->stores[1].count, 0);
    EXPECT_EQ(SiteRounds(), 3);
    EXPECT_EQ(calls.shotRounds.front(), 7);

    struct Case {
        const char *what;
        uint32_t burstTarget;
        bool loseObject;
    } cases[] = {
        {"target record 0", 0, false},
        {"past the records", MISSION_OBJECT_RECORDS + 1, false},
        {"a huge reference", 0xFFFFFFFF, false},
        {"the target's object gone", kThreatRecord + 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        calls.shotRounds.clear();
        site->stores[1].count = 50;
        site->burstRounds = SITE_BURST_SHOTS;
        site->burstTarget = c.burstTarget;
        site->gunShotTimer = -1;
        if (c.loseObject) MissionRecord(kThreatRecord)->objectRef = MREC_OBJECT_GONE;
        SiteGunBurstStep(site);
        EXPECT_TRUE(calls.shotRounds.empty());
        EXPECT_EQ(site->burstRounds, 0);
    }
}

}  // namespace
