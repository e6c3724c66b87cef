// Weapons: loading and unloading stations with their weight, the default crew loading, the
// hardpoint lists' station order, and the launch: the checks that refuse a shot, the weapons
// bay wait, the gun, the AI fire window, the launched copy, its target and its separation kick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/viewcore.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "world/modellib.h"
#include "sim/parts.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/storemodels.h"
#include "sim/weapons.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/test_support.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

// Shared record of the replaced launch services. bayAnswer is an input, the value the bay check
// hands back; the other fields are outputs. The -1 defaults show that no screen was asked for, and
// SetUp resets the whole record before each test.
struct Recorded {
    int bayAnswer = 0, bayCalls = 0, screen = -1, screenCue = -1, clicks = 0;
};
Recorded rec;

// Starts from the owners' table so that just three services are replaced and the rest keep their
// real behaviour. The lambdas capture nothing because they must convert to plain function
// pointers, which is why they write to the global rec.
const WeaponLaunchOps kRecordingOps = [] {
    WeaponLaunchOps ops = WeaponLaunchOpsOfOwners;
    ops.PartBayReadyForLaunch = [](MOBJ *) { return rec.bayCalls++, rec.bayAnswer; };
    ops.CockpitScreenRequest = [](uint16_t s, int cue) { rec.screen = s, rec.screenCue = cue; };
    ops.MenuClickRepeat = [] { rec.clicks++; };
    return ops;
}();

// Fixture for launches on the test object table. It saves the global model table and result block
// and puts them back, so a test may change rows or fire shots without affecting the next one.
class Weapons : public ObjectTableFixture {
protected:
    StoreModelRow savedModels[STORE_MODEL_ROWS];
    RunResultBlock savedResults{};
    std::string dir;
    static inline uint8_t model[256] = {};  // kept for the run: model handles outlive a test

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        // The station table is global and separate from the object table, so it needs its own
        // clearing here and again in the tests that loop over fresh aircraft.
        std::memset(StationTable, 0, sizeof StationTable);
        std::memcpy(savedModels, StoreModelTable, sizeof savedModels);
        // Each row gets a model so that a missing model refuses no shot by accident. A test that
        // wants that refusal sets one row back to null.
        for (StoreModelRow &r : StoreModelTable) r.model = model;
        savedResults = g_runResultBlock;
        rec = Recorded{};
        ASSERT_EQ(WeaponLaunchOpsInstall(&kRecordingOps), 0);
        FireKeyLatch = FireByCommandLatch = 0;
        PlayerShotsCount = 0;
        WorldStepCounter = 0;
        g_viewCore.viewedObject = nullptr;
        PodState = PodStateRec{};
        // A first coordinate of -1 means that no point is designated. Without it the zeroed state
        // could count as a point at coordinate 0 and supply a guided weapon's destination.
        PodState.designatedPoint[0] = -1;
        dir = TestTempDir("weapons");
        SimLogSetFile((dir + "/debug.txt").c_str());
        SimLogSetOutputs(2);
        SimLogSetCategories(LOG_ALL);
    }
    void TearDown() override
    {
        // Log output goes off before the directory is removed, so nothing is written to a file
        // that is being deleted.
        SimLogSetOutputs(0);
        std::filesystem::remove_all(dir);
        std::memcpy(StoreModelTable, savedModels, sizeof savedModels);
        g_runResultBlock = savedResults;
        // A null table puts the owners' own services back in force.
        WeaponLaunchOpsInstall(nullptr);
        g_viewCore.viewedObject = nullptr;
        std::memset(StationTable, 0, sizeof StationTable);
        ObjectTableFixture::TearDown();
    }
    std::string Log() const { return TestReadFile(dir + "/debug.txt"); }

    // A level, airborne aircraft of the type in a clean slot, heading north.
    static MOBJ *Aircraft(int slot, uint32_t type)
    {
        // The slot is wiped completely before it is filled, so flags, counts and velocity are zero
        // unless a test sets them. Station rows are not touched here.
        MOBJ *o = Slot(slot);
        *o = MOBJ{};
        o->Flags0 = FLAGS0_ACTIVE;
        o->type = type;
        o->ownerRef = (uint16_t)slot;
        o->target = TARGET_NONE;
        // Position and world coordinates must agree: one world unit is 256 position units, so
        // 0x01000000 matches worldX 0x10000, and altitude 1000 << 8 matches worldAltitude 1000.
        o->positionX = 0x01000000;
        o->positionZ = 0x01000000;
        o->altitude = 1000 << 8;
        o->worldX = 0x10000;
        o->worldAltitude = 1000;
        o->worldZ = 0x10000;
        // Elements 0, 4 and 8 are the diagonal of the 3 x 3 matrix and 1 << 14 stands for 1.0,
        // which makes this the identity: body axes along world axes.
        for (int i = 0; i < 3; i++) o->orientation[i * 4] = 1 << 14;
        return o;
    }
    static int ActiveCount()
    {
        int n = 0;
        for (int s = 0; s < OBJECT_TABLE_SLOTS; s++) n += (Slot(s)->Flags0 & FLAGS0_ACTIVE) != 0;
        return n;
    }
};

// Walks the list up to the row whose station is -1. A type without a list and a list without rows
// both give an empty vector, so a check for a missing list has to call HardpointListOf itself.
std::vector<int> Stations(uint32_t type)
{
    std::vector<int> out;
    for (const HardpointEntry *e = HardpointListOf(type); e && e->station != -1; ++e) out.push_back(e->station);
    return out;
}
// Both ends of a range are included and the order given is kept: {{0, 0}, {2, 3}} becomes 0, 2, 3.
std::vector<int> Seq(std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<int> out;
    for (auto [a, b] : ranges)
        for (int i = a; i <= b; i++) out.push_back(i);
    return out;
}

}  // namespace

TEST(WeaponTables, HardpointListsGiveTheirStationsInFiringOrder)
{
    const struct {
        uint32_t type;
        std::vector<int> stations;
    } cases[] = {
        {0x202, Seq({{0, 0}, {2, 3}, {5, 5}, {7, 32}})},
        {0x203, Seq({{0, 0}, {2, 3}, {5, 5}, {7, 34}})},
        // Seat 3, pilot 5, seat 4, pilot 6; the GBU-15 stations 21-24 before the bombs.
        {0x200, Seq({{0, 3}, {5, 5}, {4, 4}, {6, 6}, {9, 34}})},
        {0x208, Seq({{2, 3}, {5, 5}, {7, 34}})},
        {0x209, Seq({{2, 3}, {5, 5}, {7, 34}})},
        {0x211, Seq({{7, 34}})},
        {0x212, Seq({{7, 34}})},
        {0x210, Seq({{2, 3}, {5, 5}, {9, 18}, {21, 28}})},
        {0x400, {}},
        {0x50B, {5, 9}},
        {0xA00, {9}},
    };
    for (const auto &c : cases) EXPECT_EQ(Stations(c.type), c.stations) << std::hex << c.type;
    // Checked on the pointer, because Stations cannot tell a null list from an empty one.
    EXPECT_EQ(HardpointListOf(0x201), nullptr);
    // The 0x200 GBU-15 rows come before its MK-82 rows.
    const HardpointEntry *l = HardpointListOf(0x200);
    // Stations 0-3, 5, 4 and 6 take indexes 0 to 6 and station 9 has index 7, so index 19 is
    // station 21 and index 23 is station 25.
    EXPECT_EQ(l[19].storeClass, 0x700u);
    EXPECT_EQ(l[23].storeClass, 0x600u);
}

TEST(WeaponTables, KeysStoresAndFirstRowWins)
{
    EXPECT_EQ(WeaponKeyToStoreCode(112), 0);
    EXPECT_EQ(WeaponKeyToStoreCodeB(112), 0);
    EXPECT_EQ(WeaponKeyToStoreCode(96), 2002);
    EXPECT_EQ(WeaponKeyToStoreCode(16), 1001);
    EXPECT_EQ(WeaponRowOf(160)->weight, 200);
    EXPECT_EQ(WeaponRowOf(240)->weight, 50);
    EXPECT_EQ(StoreRowOf(1002)->maxCount, 1999);
    // The row holds the byte offset of its counter within MOBJ, so the count is found through the
    // object's layout and follows the field if it moves.
    EXPECT_EQ(StoreRowOf(6002)->countField, (int16_t)offsetof(MOBJ, chaffCount));
    EXPECT_EQ(StoreRowOf(9999), nullptr);
}

TEST_F(Weapons, LoadingFillsStationsInOrderAndKeepsTheWeight)
{
    MOBJ *o = Aircraft(3, 0x203);
    o->storesWeight = 1000;
    // The result is the number of stations filled. Each missile of key 32 weighs 50, so four raise
    // the weight from 1000 to 1200.
    EXPECT_EQ(WeaponLoadStations(o, 32, 8), 4);
    for (int s = 7; s <= 10; s++) EXPECT_EQ(StationTable[3][s], 32) << s;
    EXPECT_EQ(o->storesWeight, 1200);
    // Again: the earlier four are taken off first.
    EXPECT_EQ(WeaponLoadStations(o, 32, 2), 2);
    EXPECT_EQ(StationTable[3][7], 32);
    EXPECT_EQ(StationTable[3][8], 32);
    EXPECT_EQ(StationTable[3][9], 0);
    // Taking off the earlier four gives 1200 - 200 = 1000, and the new two add 100. Without that
    // first step the weight would grow with each reload.
    EXPECT_EQ(o->storesWeight, 1100);
    // The gun: the count back, no station.
    uint8_t before[STATION_ROW_BYTES];
    // The whole row is kept for comparison, so a gun load that touched a station anywhere in it
    // would show.
    std::memcpy(before, StationTable[3], sizeof before);
    EXPECT_EQ(WeaponLoadStations(o, 16, 500), 500);
    EXPECT_EQ(std::memcmp(before, StationTable[3], sizeof before), 0);
    EXPECT_EQ(WeaponLoadStations(o, 112, 3), 0);
    MOBJ *ship = Aircraft(4, 0x400);
    EXPECT_EQ(WeaponLoadStations(ship, 32, 3), 0);
    // Unloading empties in list order and leaves the weight.
    EXPECT_EQ(WeaponUnloadStations(o, 32, 1), 1);
    EXPECT_EQ(StationTable[3][7], 0);
    EXPECT_EQ(StationTable[3][8], 32);
    // Unloading does not change storesWeight, so a caller that drops a store has to account for
    // the weight itself.
    EXPECT_EQ(o->storesWeight, 1100);
    EXPECT_EQ(WeaponUnloadStations(o, 16, 9), 9);
}

TEST_F(Weapons, DefaultCrewLoadingFillsEveryCrewStation)
{
    // The three types cover two seats, one seat, and a list that begins at station 7 and so has no
    // crew stations at all.
    MOBJ *two = Aircraft(5, 0x200), *one = Aircraft(6, 0x202), *none = Aircraft(7, 0x211);
    // Set beforehand to show that the default loading also puts the canopy back.
    two->canopyGone = 1;
    for (MOBJ *o : {two, one, none}) ObjectWeaponsDefault(o);
    EXPECT_EQ(two->canopyGone, 0);
    const uint8_t *a = StationTable[5], *b = StationTable[6];
    EXPECT_EQ(a[0], WEAPON_KEY_CREW);
    EXPECT_EQ(a[1], WEAPON_KEY_CREW);
    EXPECT_EQ(a[5], WEAPON_KEY_PILOT);
    EXPECT_EQ(a[6], WEAPON_KEY_PILOT);
    EXPECT_EQ(a[3], WEAPON_KEY_SEAT);
    EXPECT_EQ(a[4], WEAPON_KEY_SEAT);
    EXPECT_EQ(a[2], 0);  // the canopy is not a crew item
    EXPECT_EQ(b[0], WEAPON_KEY_CREW);
    EXPECT_EQ(b[3], WEAPON_KEY_SEAT);
    EXPECT_EQ(b[5], WEAPON_KEY_PILOT);
    // The OR is zero just when all three bytes are. Stations 1, 4 and 6 are not in the 0x202 list,
    // so nothing may be written there.
    EXPECT_EQ(b[1] | b[4] | b[6], 0);
    for (int s = 0; s < STATION_ROW_BYTES; s++) EXPECT_EQ(StationTable[7][s], 0);
}

TEST_F(Weapons, StoreCountsAndTheFirstMissile)
{
    MOBJ *o = Aircraft(2, 0x202);
    o->gunRounds = 940;
    o->mk84Count = 3;
    EXPECT_EQ(ObjectStoreCount(o, 1002), 940);
    EXPECT_EQ(ObjectStoreCount(o, 3004), 3);
    // The answer here is -1 and not 0, so a result must be checked before it is used as a
    // quantity.
    EXPECT_EQ(ObjectStoreCount(o, 2001), -1);
    // The first missile reads the 0x203 list's AIM-9 stations (7 to 10) whatever the type.
    int hardpoint = -1;
    EXPECT_FALSE(FirstMissileReady(o, &hardpoint));
    // The output is written on failure too: it went in as -1 and comes back as 0. Callers must go
    // by the return value, since 0 is also a real station number.
    EXPECT_EQ(hardpoint, 0);
    o->aim9Count = 2;
    StationTable[2][9] = 32;
    EXPECT_TRUE(FirstMissileReady(o, &hardpoint));
    EXPECT_EQ(hardpoint, 9);
    // Station 8 comes before 9 in the list, so it wins although 9 was loaded first.
    StationTable[2][8] = 32;
    EXPECT_TRUE(FirstMissileReady(o, nullptr));
    EXPECT_TRUE(FirstMissileReady(o, &hardpoint));
    EXPECT_EQ(hardpoint, 8);
    StoreModelTable[11].model = nullptr;  // the AIM-9L's model
    EXPECT_FALSE(FirstMissileReady(o, &hardpoint));
}

// The limit depends on the launcher. The player in slot 0 may fire with five weapons in flight but
// not six, a local AI is refused with one already out, and a remote object still fires with five.
TEST_F(Weapons, WeaponsInFlightLimitLocalLaunchers)
{
    const struct {
        int slot;
        bool remote;
        uint8_t inFlight;
        bool fires;
    } cases[] = {
        {0, false, 5, true}, {0, false, 6, false}, {9, false, 0, true},
        {9, false, 1, false}, {9, true, 5, true},
    };
    for (const auto &c : cases) {
        ObjectTablesClear();
        // The base is pointed at the fixture's table again after the clear, and the table is then
        // zeroed so that the missile launched by the previous case does not remain.
        ObjectTableBase = table.data();
        std::memset(table.data(), 0, table.size());
        MOBJ *o = Aircraft(c.slot, 0x202);
        if (c.remote) o->Flags8 |= FLAGS8_REMOTE;
        o->weaponsInFlight = c.inFlight;
        o->aim9Count = 2;
        WeaponLoadStations(o, 32, 2);
        MOBJ *w = WeaponFire(o, 32);
        EXPECT_EQ(w != nullptr, c.fires) << c.slot << " " << (int)c.inFlight;
        if (w) {
            EXPECT_EQ(o->weaponsInFlight, c.inFlight + 1);
        }
    }
    // Two of the five cases are refused, the player's and the local AI's, and one click is
    // recorded.
    EXPECT_EQ(rec.clicks, 1);  // only the player hears the refusal
}

TEST_F(Weapons, BombsGoOnlyWithinAQuarterTurnOfLevel)
{
    for (auto [degrees, goes] : {std::pair{100, false}, {80, true}, {-80, true}, {-100, false}}) {
        std::memset(table.data(), 0, table.size());
        std::memset(StationTable, 0, sizeof StationTable);
        MOBJ *o = Aircraft(0, 0x202);
        // Roll is counted in 80ths of a degree, so a quarter turn is 7200: 80 degrees gives 6400
        // and the bomb goes, 100 degrees gives 8000 and it is refused. Both signs are tried
        // because the limit applies to either side.
        o->roll = (int16_t)(degrees * 80);
        o->mk82Count = 4;
        WeaponLoadStations(o, 144, 4);
        EXPECT_EQ(WeaponFire(o, 144) != nullptr, goes) << degrees;
    }
}

TEST_F(Weapons, TheBayMustBeOpenForAnAim120ButNotForTheFirstMissiles)
{
    MOBJ *o = Aircraft(0, 0x203);
    o->aim120Count = 2;
    o->aim9Count = 2;
    WeaponLoadStations(o, 48, 2);
    WeaponLoadStations(o, 32, 2);
    o->Flags9 |= FLAGS9_FIRE_REQUEST;
    // Set so that the refusal can be seen to clear it, while the request flag on the object
    // survives. The flag alone carries the shot over to the next frame.
    FireByCommandLatch = 1;
    EXPECT_EQ(WeaponFire(o, 48), nullptr);
    EXPECT_EQ(rec.bayCalls, 1);
    EXPECT_TRUE(o->Flags9 & FLAGS9_FIRE_REQUEST);  // kept for the next frame
    EXPECT_EQ(FireByCommandLatch, 0);
    EXPECT_EQ(o->aim120Count, 2);
    // Waiting for the bay is not an abort, so it must leave no abort line and use up no missile.
    EXPECT_EQ(Log().find("Aborting firing"), std::string::npos);
    rec.bayAnswer = 1;
    MOBJ *w = WeaponFire(o, 48);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->type, 1u);
    EXPECT_EQ(o->aim120Count, 1);
    EXPECT_FALSE(o->Flags9 & FLAGS9_FIRE_REQUEST);
    // The bay reports shut again and the call count restarts, so the zero below proves that
    // stations 7 and 8 go without asking.
    rec.bayAnswer = 0;
    rec.bayCalls = 0;
    ASSERT_NE(WeaponFire(o, 32), nullptr);  // station 7
    ASSERT_NE(WeaponFire(o, 32), nullptr);  // station 8
    EXPECT_EQ(rec.bayCalls, 0);
}

// With the bay doors' own service: a shut bay is told to open, and the shot goes once the first
// door is open and settled.
TEST_F(Weapons, TheBayDoorsOpenForTheShotAndLetItGoOnceSettled)
{
    // Replaces the recording table from SetUp with the owners' services, so the real door logic
    // answers here and rec.bayAnswer plays no part.
    ASSERT_EQ(WeaponLaunchOpsInstall(nullptr), 0);
    MOBJ *o = Aircraft(0, 0x203);
    o->aim120Count = 1;
    WeaponLoadStations(o, 48, 1);
    PartRecord *door = ObjectPart(o, PART_BAY_DOOR_A);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(WeaponFire(o, 48), nullptr);
    EXPECT_TRUE(door->state & PART_STATE_DOWN);  // commanded open
    door->state = PART_STATE_DOWN;              // still moving
    EXPECT_EQ(WeaponFire(o, 48), nullptr);
    // Both bits are needed: the down command alone, as in the previous attempt, still holds the
    // shot back.
    door->state = PART_STATE_DOWN | PART_STATE_SETTLED;
    EXPECT_NE(WeaponFire(o, 48), nullptr);
}

TEST_F(Weapons, TheSeparationKick)
{
    // Length of a full kick, which the table scales: 2 * L is a double kick and L * 192 / 256 is
    // three quarters of one.
    const double L = (6144 << WorldScaleShift) * 16.0;
    rec.bayAnswer = 1;
    const struct {
        uint32_t launcher;
        int key;
        int preload;  // AIM-9s fired first (stations 7 and 8 get no kick)
        double length;
    } cases[] = {
        {0x203, WEAPON_KEY_SEAT, 0, L},
        {0x50B, WEAPON_KEY_PILOT, 0, 0},  // the seat's pilot
        {0x203, 32, 2, 2 * L},
        {0x203, 32, 0, 0},
        {0x202, 32, 2, L},
        {0x202, 144, 0, L * 192 / 256},
        {0x203, WEAPON_KEY_CREW, 0, L * 192 / 256},
    };
    for (const auto &c : cases) {
        std::memset(table.data(), 0, table.size());
        std::memset(StationTable, 0, sizeof StationTable);
        MOBJ *o = Aircraft(0, c.launcher);
        o->aim9Count = 4;
        o->mk82Count = 4;
        ObjectWeaponsDefault(o);
        WeaponLoadStations(o, 32, 4);
        WeaponLoadStations(o, 144, 4);
        // Uses up stations 7 and 8, so with a preload of 2 the measured missile leaves from
        // station 9, the first of the list that does get a kick.
        for (int i = 0; i < c.preload; i++) ASSERT_NE(WeaponFire(o, 32), nullptr);
        // Keeps the preloaded shots from counting towards the launcher's limit.
        o->weaponsInFlight = 0;
        MOBJ *w = WeaponFire(o, c.key);
        ASSERT_NE(w, nullptr) << c.key;
        // The launcher stands still, so the copy's velocity is the kick alone. Squaring in double
        // avoids overflowing the integer components.
        const double len = std::sqrt((double)w->velocity[0] * w->velocity[0] +
                                     (double)w->velocity[1] * w->velocity[1] +
                                     (double)w->velocity[2] * w->velocity[2]);
        // Two percent allows for rounding in the scaled directions, and the extra 1 leaves some
        // tolerance when the expected length is 0.
        EXPECT_NEAR(len, c.length, c.length * 0.02 + 1) << std::hex << c.launcher << " key " << std::dec << c.key;
        // Escape items are thrown upward, weapons drop away.
        if (c.length > 0) {
            EXPECT_EQ(w->velocity[1] > 0, ObjectCategoryOf(w) == OBJCAT_EJECTION) << c.key;
        }
    }
}

TEST_F(Weapons, TheGunOnlyRaisesItsTrigger)
{
    MOBJ *o = Aircraft(0, 0x202);
    o->selectedWeaponClass = WEAPON_KEY_GUN;
    o->gunRounds = 500;
    o->Flags9 |= FLAGS9_FIRE_REQUEST;
    FireKeyLatch = 1;
    EXPECT_EQ(PlayerFireStep(o), 1);
    EXPECT_TRUE(o->Flags3 & FLAGS3_GUN_TRIGGER);
    EXPECT_FALSE(o->Flags9 & FLAGS9_FIRE_REQUEST);
    EXPECT_EQ(FireKeyLatch, 0);
    EXPECT_EQ(FireByCommandLatch, 0);
    // The one active object is the launcher itself: firing the gun creates no object, even though
    // the step reports a shot.
    EXPECT_EQ(ActiveCount(), 1);
    EXPECT_EQ(Log().find("Aborting firing"), std::string::npos);
    // On the ground the fire key is refused, with the abort line.
    o->Flags2 |= FLAGS2_ON_GROUND;
    // Drops the trigger raised by the first shot; otherwise the check below could not tell a
    // refusal from a leftover bit.
    o->Flags3 = 0;
    EXPECT_EQ(PlayerFireStep(o), 0);
    EXPECT_FALSE(o->Flags3 & FLAGS3_GUN_TRIGGER);
    EXPECT_NE(Log().find("Aborting firing for: "), std::string::npos);
}

TEST_F(Weapons, TheAiFiresInsideItsWindowAndWiderAgainstAJammer)
{
    MOBJ *ai = Aircraft(9, 0x202), *target = Aircraft(10, 0x202);
    ai->selectedWeaponClass = WEAPON_KEY_GUN;
    ai->target = TargetOfSlot(10);
    auto steps = [&] {
        int fired = 0;
        // The loop counts with the global step counter itself, because AiFireStep takes its timing
        // from it. 64 steps make 32 frame pairs, and a window of w lets w + 1 pairs fire, two
        // steps each.
        for (WorldStepCounter = 0; WorldStepCounter < 64; WorldStepCounter++) fired += AiFireStep(ai);
        return fired;
    };
    EXPECT_EQ(steps(), 2 * 4);  // window 3: 4 of 32 frame pairs
    target->Flags6 |= FLAGS6_ECM;
    EXPECT_EQ(steps(), 2 * 7);  // doubled to 6: 7 pairs
    ai->target = TARGET_NONE;
    EXPECT_EQ(steps(), 0);
    // A null target is accepted and simply brings no jammer doubling.
    EXPECT_EQ(AiFireWindow(1, nullptr), 4);
    EXPECT_EQ(AiFireWindow(2, nullptr), 6);
    EXPECT_EQ(AiFireWindow(5, nullptr), 10);
}

TEST_F(Weapons, TheLaunchedCopy)
{
    MOBJ *o = Aircraft(0, 0x202);
    // Turned a quarter turn: body x (right) points along world -z, forward along world x.
    std::memset(o->orientation, 0, sizeof o->orientation);
    // The index is world axis * 3 + body axis, with 1 << 14 as 1.0. This turn makes a wrong axis
    // or sign in the station offset visible, which the identity matrix would hide.
    o->orientation[0 * 3 + 2] = 1 << 14;   // forward -> +x
    o->orientation[1 * 3 + 1] = 1 << 14;   // up -> up
    o->orientation[2 * 3 + 0] = -(1 << 14);  // right -> -z
    o->Flags2 |= FLAGS2_AUTOPILOT | FLAGS2_ON_GROUND;
    o->Flags8 |= FLAGS8_REPORTED_HERE;
    // One bit the copy must keep and one it must lose: the seeker lock passes to the missile, the
    // launcher's destruction does not.
    o->Flags1 |= FLAGS1_SEEKER_LOCKED | FLAGS1_DESTROYED;
    o->Flags6 |= FLAGS6_WHEEL_BRAKES;
    o->storesWeight = 500;
    o->aim9Count = 2;
    o->aimPoint[0] = 77;
    o->speed = 900;
    o->velocity[1] = 55;
    o->attachmentHandle = 3;
    o->bankSine = -12000;  // a left bank: the missile's acceleration word must not inherit it
    WeaponLoadStations(o, 32, 2);
    o->Flags2 &= (uint8_t)~FLAGS2_ON_GROUND;  // in the air, but the copy's flags must still be cleared
    // RES_SRM_FIRED is a byte offset and the words begin at byte 4, hence the conversion. The old
    // value is kept because the block is not zeroed, so the test compares the increase.
    const int32_t fired0 = g_runResultBlock.words[(RES_SRM_FIRED - 4) / 4];
    MOBJ *w = WeaponFire(o, 32);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ObjectSlotOf(w), 1);
    EXPECT_EQ(w->type, 0u);
    EXPECT_EQ(w->modelCode, 0x1E0001u);
    EXPECT_EQ(w->lifetime, 27);
    EXPECT_EQ(w->throttleCommand, 8192);
    EXPECT_EQ(w->throttlePosition, 120);
    EXPECT_EQ(w->storesWeight, 0);
    EXPECT_EQ(w->attachmentHandle, 0u);
    EXPECT_EQ(w->destination[0], 77);
    EXPECT_EQ(w->commandedSpeed, 900);
    EXPECT_EQ(w->bankSine, 0);
    EXPECT_EQ(w->ownerRef, 0);
    EXPECT_NE(w->modelHandle, 0u);
    EXPECT_EQ(w->Flags0 & (FLAGS0_ACTIVE | FLAGS0_AI_PILOTED), FLAGS0_ACTIVE | FLAGS0_AI_PILOTED);
    // An exact comparison of the whole byte, so any other bit inherited from the launcher fails
    // it.
    EXPECT_EQ(w->Flags1, FLAGS1_SEEKER_LOCKED | FLAGS1_PLACED | FLAGS1_FLYING);
    EXPECT_EQ(w->Flags2 & (FLAGS2_AUTOPILOT | FLAGS2_ON_GROUND), 0);
    EXPECT_EQ(w->Flags3 & FLAGS3_LAUNCHED, FLAGS3_LAUNCHED);
    EXPECT_EQ(w->Flags6 & FLAGS6_WHEEL_BRAKES, 0);
    EXPECT_EQ(w->Flags8 & (FLAGS8_REMOTE | FLAGS8_REPORTED_HERE), 0);
    // Station 7 at (-4448, 448, -1184) position units: right -> -z, up -> up, forward -> +x; no
    // kick there. The wingtip rail is a few world units off the launcher, not a mile.
    EXPECT_EQ(w->positionX, 0x01000000u - 1184u);
    EXPECT_EQ(w->altitude, (1000 << 8) + 448);
    EXPECT_EQ(w->positionZ, 0x01000000u + 4448u);
    // World units are position units divided by 256 and rounded down: -1184 / 256 = -4.6 gives -5,
    // 448 / 256 = 1.75 gives 1, and 4448 / 256 = 17.4 gives 17.
    EXPECT_EQ(w->worldX, 0x10000 - 5);
    EXPECT_EQ(w->worldAltitude, 1000 + 1);
    EXPECT_EQ(w->worldZ, 0x10000 + 17);
    EXPECT_EQ(w->velocity[1], 55);
    EXPECT_EQ(StationTable[0][7], 0);
    // The missile's slot has a station row of its own, which must not take over the launcher's
    // stores.
    for (int s = 0; s < STATION_ROW_BYTES; s++) EXPECT_EQ(StationTable[1][s], 0);
    EXPECT_EQ(o->aim9Count, 1);
    EXPECT_EQ(o->storesWeight, 500 + 100 - 50);
    EXPECT_EQ(o->weaponsInFlight, 1);
    EXPECT_EQ(PlayerShotsCount, 1u);
    EXPECT_EQ(PlayerLastWeapon, w);
    EXPECT_EQ(g_runResultBlock.words[(RES_SRM_FIRED - 4) / 4], fired0 + 1);
    EXPECT_NE(Log().find("   Reset 'command fire' for: "), std::string::npos);
    // An AI's launch counts no statistics.
    MOBJ *ai = Aircraft(9, 0x202);
    ai->aim9Count = 1;
    WeaponLoadStations(ai, 32, 1);
    ASSERT_NE(WeaponFire(ai, 32), nullptr);
    EXPECT_EQ(g_runResultBlock.words[(RES_SRM_FIRED - 4) / 4], fired0 + 1);
    EXPECT_EQ(PlayerShotsCount, 1u);
}

TEST_F(Weapons, RefusedLaunchesAbort)
{
    MOBJ *o = Aircraft(0, 0x203);
    // The full-table screen is asked for when the launcher is the viewed object, so it is made so
    // here.
    g_viewCore.viewedObject = o;
    o->aim9Count = 0;
    WeaponLoadStations(o, 32, 2);
    // The stations are loaded but the count is zero: a shot needs both.
    EXPECT_EQ(WeaponFire(o, 32), nullptr);  // no rounds
    o->aim9Count = 2;
    StoreModelTable[11].model = nullptr;
    EXPECT_EQ(WeaponFire(o, 32), nullptr);  // no store model
    StoreModelTable[11].model = model;
    EXPECT_EQ(WeaponFire(o, 0x77), nullptr);  // no row
    // A full table: the screen for the viewed launcher.
    for (int s = 1; s < OBJECT_TABLE_SLOTS; s++) Slot(s)->Flags0 = FLAGS0_ACTIVE;
    EXPECT_EQ(WeaponFire(o, 32), nullptr);
    EXPECT_EQ(rec.screen, SCREEN_NO_FREE_SLOT);
    EXPECT_EQ(rec.screenCue, TONE_CUE_NO_FREE_SLOT);
    // Checked after all the refusals: none of them may take a round or empty a station.
    EXPECT_EQ(o->aim9Count, 2);
    EXPECT_EQ(StationTable[0][7], 32);
    EXPECT_NE(Log().find("Aborting firing for: "), std::string::npos);
}

// A list row naming a station past the row or a store model past the table is refused, never
// read.
TEST_F(Weapons, ListRowsOutsideTheirTablesAbortTheShot)
{
    MOBJ *o = Aircraft(0, 0x202);
    o->aim9Count = 2;
    WeaponLoadStations(o, 32, 2);
    // A reference into the shared layout table, so the changes below reach each aircraft of this
    // type until the saved row is put back.
    HardpointEntry &row = StationLayout202[4];  // station 7, the first AIM-9L
    const HardpointEntry saved = row;
    // Each case spoils one field and keeps the other valid. Holders count from 1, 12 being
    // StoreModelTable[11], so STORE_MODEL_ROWS + 1 is the first value past the table.
    for (auto [station, holder] : {std::pair{36, 12u}, {-5, 12u}, {7, (uint32_t)STORE_MODEL_ROWS + 1}}) {
        row.station = station;
        row.modelHolder = holder;
        const uint32_t errors = DebugInternalErrors();
        EXPECT_EQ(WeaponFire(o, 32), nullptr) << station << " " << holder;
        EXPECT_GT(DebugInternalErrors(), errors);
        EXPECT_EQ(o->aim9Count, 2);
    }
    // The loop uses EXPECT, not ASSERT, so a failed case still gets here and the shared row is
    // restored.
    row = saved;
    EXPECT_NE(WeaponFire(o, 32), nullptr);
}

TEST_F(Weapons, TheLaunchedTarget)
{
    MOBJ *player = Aircraft(0, 0x202), *ai = Aircraft(9, 0x202);
    MOBJ *air = Aircraft(20, 0x202), *ground = Aircraft(21, 0x900);
    ground->Flags2 |= FLAGS2_ON_GROUND;
    MissionObjectRecord *placed = MissionRecord(40);
    placed->objectRef = MREC_OBJECT_PLACED;
    placed->id = 40;
    placed->worldX = 1234;
    // Altitude is kept in 256ths, so the destination height is expected as 512, while worldX is
    // passed on unchanged.
    placed->altitude = 512 * 256;
    placed->worldZ = 5678;
    // A target is either a slot, through TargetOfSlot, or a mission record number such as 40. A
    // player's type 0 missile needs a seeker lock and an airborne target; the AI's type 1 needs no
    // lock. A designated point gives the player's type 5 target 0 and the point as its
    // destination.
    const struct {
        MOBJ *launcher;
        uint32_t weapon;
        uint16_t t;
        bool locked;
        int designated;  // 1: a designated point
        uint16_t want;
        int32_t destX;
    } cases[] = {
        {player, 0, TargetOfSlot(20), false, 0, TARGET_NONE, -7},
        {player, 0, TargetOfSlot(20), true, 0, TargetOfSlot(20), -7},
        {player, 0, TargetOfSlot(21), true, 0, TARGET_NONE, -7},
        {ai, 1, TargetOfSlot(20), false, 0, TargetOfSlot(20), -7},
        {ai, 1, 40, false, 0, TARGET_NONE, -7},
        {player, 5, TargetOfSlot(20), false, 1, 0, 999},
        {ai, 5, 40, false, 0, 40, 1234},
        {ai, 0x700, TargetOfSlot(21), false, 0, TargetOfSlot(21), -7},
        {ai, 8, TARGET_NONE, false, 0, TARGET_NONE, -7},
    };
    for (const auto &c : cases) {
        c.launcher->target = c.t;
        c.launcher->Flags1 = c.locked ? FLAGS1_SEEKER_LOCKED : 0;
        PodState.designatedPoint[0] = c.designated ? 999 : -1;
        MOBJ w{};
        w.type = c.weapon;
        // A marker value: if -7 is still there afterwards, the assignment wrote no destination.
        w.destination[0] = -7;
        LaunchTargetAssign(c.launcher, &w);
        EXPECT_EQ(w.target, c.want) << std::hex << c.weapon << " " << c.t;
        EXPECT_EQ(w.destination[0], c.destX) << std::hex << c.weapon << " " << c.t;
        if (c.want == 40) {
            EXPECT_EQ(w.destination[1], 512);
        }
    }
    (void)air;
}

TEST_F(Weapons, ThePlayersGuidedWeaponFollowsTheCurrentNavigationPoint)
{
    // Static so that the lambda below can read it without a capture and still convert to a
    // function pointer.
    static int navIndex = -1;
    WeaponLaunchOps ops = kRecordingOps;
    ops.NavPointCurrentIndex = [] { return navIndex; };
    ASSERT_EQ(WeaponLaunchOpsInstall(&ops), 0);
    MOBJ *player = Aircraft(0, 0x202), *tank = Aircraft(21, 0x900), *jet = Aircraft(22, 0x202);
    tank->Flags2 |= FLAGS2_ON_GROUND;
    static uint8_t box[0x40] = {};  // kept for the run: model handles outlive a test
    box[0x20] = 1;  // a model whose header word at 0x20 is set: not a ground target when flying
    jet->modelHandle = ModelHandleOf(box);
    MissionObjectRecord *placed = MissionRecord(40);
    placed->objectRef = MREC_OBJECT_PLACED;
    placed->id = 40;
    placed->worldX = 1234;
    MissionRecord(41)->objectRef = MissionRefOfSlot(21);
    MissionRecord(42)->objectRef = MissionRefOfSlot(22);
    MissionRecord(43)->objectRef = MREC_OBJECT_GONE;
    // One reference for each navigation point: no object, a placed record, a number that resolves
    // to no target, a ground vehicle, a flying jet, a record whose object is gone, and zero. Just
    // points 1 and 3 yield a target.
    const uint16_t refs[] = {0xFFFF, 40, 0x4003, 41, 42, 43, 0};
    std::vector<uint8_t> image(MHDR_BYTES, 0);
    const uint32_t table = MHDR_BYTES;
    // The header stores the byte offset of the navigation table, which starts right behind the
    // header.
    std::memcpy(image.data() + MHDR_NAV_TABLE, &table, 4);
    // Runs one past the references to append an end record numbered -1. Seven references make
    // eight records, so index 7 in the cases lands on that end.
    for (int i = 0; i <= (int)std::size(refs); i++) {
        NavPointRecord n{};
        n.number = i < (int)std::size(refs) ? i : -1;
        n.kind = 1;
        if (i < (int)std::size(refs)) n.reference = refs[i];
        image.insert(image.end(), (const uint8_t *)&n, (const uint8_t *)&n + sizeof n);
    }
    WorldDataFilesRec savedFiles = WorldDataFiles;
    // Set after the image is complete, because the inserts above may move its storage and leave an
    // earlier pointer dangling.
    WorldDataFiles.missionData = image.data();
    WorldDataFiles.missionDataSize = (int32_t)image.size();
    const struct {
        int nav;
        uint16_t want;
        int32_t destX;
    } cases[] = {
        {-1, TARGET_NONE, -7}, {0, TARGET_NONE, -7}, {1, 40, 1234}, {2, TARGET_NONE, -7},
        {3, TargetOfSlot(21), -7}, {4, TARGET_NONE, -7}, {5, TARGET_NONE, -7}, {6, TARGET_NONE, -7},
        {7, TARGET_NONE, -7},  // the table's end
    };
    // The player's own target is a valid placed record, yet most cases expect no target: the
    // weapon must follow the navigation point and not fall back on this.
    player->target = 40;
    for (const auto &c : cases) {
        navIndex = c.nav;
        MOBJ w{};
        w.type = 5;
        w.destination[0] = -7;
        LaunchTargetAssign(player, &w);
        EXPECT_EQ(w.target, c.want) << c.nav;
        EXPECT_EQ(w.destination[0], c.destX) << c.nav;
    }
    // Restored before image goes out of scope, so the global does not keep a pointer to freed
    // memory.
    WorldDataFiles = savedFiles;
}

TEST_F(Weapons, LaunchRadioCallsAndTheFriendlyLaunch)
{
    static std::vector<int> calls;
    WeaponLaunchOps ops = kRecordingOps;
    ops.SoundRadioLaunchCall = [](int c) { calls.push_back(c); };
    ASSERT_EQ(WeaponLaunchOpsInstall(&ops), 0);
    // The vector is static and outlives one run of the test, so a repeated run would otherwise add
    // to the earlier calls.
    calls.clear();
    MOBJ w{};
    for (uint32_t type : {0u, 1u, 2u, 5u, 0x600u, 0x700u, 0x50Bu}) {
        w.type = type;
        // Set anew for each type, since the call must clear it even when nothing is said.
        FriendlyLaunch = &w;
        LaunchRadioCall(&w);
        EXPECT_EQ(FriendlyLaunch, nullptr);
    }
    // Seven types give six calls in the order of the loop: 0x600 and 0x700 share the bomb call,
    // and 0x50B stays silent.
    EXPECT_EQ(calls, (std::vector<int>{RADIO_FOX2, RADIO_FOX1, RADIO_FOX3, RADIO_MAVERICK, RADIO_BOMB, RADIO_BOMB}));
}
