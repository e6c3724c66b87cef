// Radar scope: the rings and the own-aircraft symbol, auto-ranging, the target requests with
// the identification modes and the scores, the once-only missile warning, and the contact list
// when more contacts qualify than it holds.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/keycommand.h"
#include "cockpit/overlays.h"
#include "cockpit/radar.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvvect.h"
#include "mission/misnobj.h"
#include "sim/simloop.h"
#include "sim/simworld.h"
#include "tests/support/objtable_fixture.h"

namespace {

// Collects the pixels drawn through PutFake. As a set it ignores drawing order and merges points
// that are put twice, so tests can compare whole shapes. SetUp empties it, and a test that draws
// more than once must clear it between shapes.
std::set<std::pair<int, int>> g_pixels;
int PutFake(int x, int y)
{
    g_pixels.insert({x, y});
    return 0;
}
// Installed as ModelSegmentHit: it reports no hit for every segment and leaves the output word
// unwritten.
int NoTerrainHit(const MOBJ *, int32_t *) { return 0; }

class RadarTest : public ObjectTableFixture {
protected:
    DriverVect savedVect;
    SimWorldOps savedOps;
    HudOptions savedOptions;
    EastWestScale savedScale;
    MOBJ *player = nullptr;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        // The globals are copied before the overrides below, because TearDown puts these copies
        // back for the tests that follow.
        savedVect = g_driverVect;
        savedOps = g_simWorldOps;
        savedOptions = g_hudOptions;
        savedScale = g_eastWestScale;
        g_driverVect.PixelPut = PutFake;
        g_driverVect.ColorRgbToPixel = nullptr;
        g_simWorldOps.ModelSegmentHit = NoTerrainHit;
        // A scale equal to its own inverse is 1.0 in 16.16 fixed point, so east-west distances
        // need no correction in the expected values.
        g_eastWestScale.scale = g_eastWestScale.inverse = 65536;
        g_hudOptions = HudOptions{};
        g_hudOptions.level = 10;
        // Indices 0, 4 and 8 are the diagonal of the 3 x 3 matrix, which makes it an identity with
        // 16384 as one: x is to the right and z is straight ahead.
        for (int i = 0; i < 9; i++) g_viewCore.viewMatrix[i] = i % 4 == 0 ? 16384 : 0;
        StaticObjectListClear();
        player = Aircraft(0, 0x0203);
        // The player sits at the common origin, so the coordinates given to Contact are also
        // offsets from the player.
        Place(player, 0, 0, 0);
        player->radarRangeExponent = 15;
        player->target = TARGET_NONE;
        g_viewCore.viewedObject = player;
        RadarTarget = RadarTargetRec{nullptr, TARGET_NONE, 0};
        RadarWarnings = RadarWarningRec{};
        KeyRequests.radarTarget = 0;
        GameMode = 0;
        // Starting well past zero puts the zeroed times in the records further back than the 4
        // seconds the warning test measures.
        SimClock.simTimeMs = 100000;
        g_pixels.clear();
    }
    void TearDown() override
    {
        StaticObjectListClear();
        g_driverVect = savedVect;
        g_simWorldOps = savedOps;
        g_hudOptions = savedOptions;
        g_eastWestScale = savedScale;
        // The viewed object points into the fixture's object table, so it is dropped before the
        // base class tears down.
        g_viewCore.viewedObject = nullptr;
        RadarTarget = RadarTargetRec{nullptr, TARGET_NONE, 0};
        ObjectTableFixture::TearDown();
    }
    // A position x east, y up, z north of a common origin, in world units.
    static void Place(MOBJ *obj, int32_t x, int32_t y, int32_t z)
    {
        obj->zoneX = obj->zoneZ = 1;
        // Positions carry 8 fraction bits. The base of 0x100000 keeps small negative offsets
        // positive, and the largest offset used, 0x400000, gives 0x50000000, which still fits in
        // 32 bits.
        obj->positionX = (uint32_t)(0x100000 + x) << 8;
        obj->positionZ = (uint32_t)(0x100000 + z) << 8;
        obj->altitude = (0x10000 + y) * 256;
    }
    MOBJ *Contact(int slot, uint32_t type, int32_t x, int32_t z, bool friendly = false)
    {
        MOBJ *obj = Aircraft(slot, type);
        obj->Flags0 |= friendly ? FLAGS0_SIDE : 0;
        Place(obj, x, 0, z);
        return obj;
    }
    // A request is only stored here; drawing the scope is what carries it out and sets it back to
    // 0. A target test therefore needs a draw for each request.
    void Request(int request)
    {
        KeyRequests.radarTarget = (int8_t)request;
        RadarDrawScope(0, 0, 140, 140);
    }
};

TEST_F(RadarTest, RingsAreDrawnFromRadius11AndRefusedFrom512)
{
    EXPECT_EQ(RadarCircle(100, 100, 10, 0, 0, 800, 600), 0);
    EXPECT_TRUE(g_pixels.empty());
    EXPECT_GT(RadarCircle(100, 100, 11, 0, 0, 800, 600), 0);
    // The eight octants meet: the four axis points and only points at the radius.
    for (auto p : {std::pair{111, 100}, {89, 100}, {100, 111}, {100, 89}}) EXPECT_TRUE(g_pixels.count(p));
    for (auto [x, y] : g_pixels) {
        const int d2 = (x - 100) * (x - 100) + (y - 100) * (y - 100);
        // The range 110 to 132 is about (11 - 0.5) squared to (11 + 0.5) squared, so each pixel
        // lies within half a pixel of the true circle.
        EXPECT_NEAR(d2, 121, 11);
    }
    // Clipped to the rectangle.
    g_pixels.clear();
    // The left edge of the rectangle runs through the centre, so only the right half may appear,
    // with column 100 itself allowed.
    RadarCircle(100, 100, 20, 100, 0, 800, 600);
    for (auto [x, y] : g_pixels) EXPECT_GE(x, 100);
    // The error count is running, so the check compares it with the value taken just before the
    // refused call.
    const uint32_t errors = DebugInternalErrors();
    g_pixels.clear();
    EXPECT_EQ(RadarCircle(100, 100, 512, 0, 0, 800, 600), 0);
    EXPECT_TRUE(g_pixels.empty());
    EXPECT_EQ(DebugInternalErrors(), errors + 1);

    const std::set<std::pair<int, int>> nine = {{50, 48}, {50, 49}, {49, 50}, {51, 50}, {48, 51},
                                                {52, 51}, {49, 52}, {50, 52}, {51, 52}};
    const std::set<std::pair<int, int>> five = {{50, 49}, {50, 50}, {49, 51}, {50, 51}, {51, 51}};
    struct Case { int radius; const std::set<std::pair<int, int>> *shape; };
    for (const Case &c : {Case{25, &nine}, Case{24, &five}}) {
        g_pixels.clear();
        RadarOwnSymbol(50, 50, c.radius);
        EXPECT_EQ(g_pixels, *c.shape) << c.radius;
    }
}

TEST_F(RadarTest, AutoRangeTakesTheFirstRangeThatHoldsTheTarget)
{
    g_hudOptions.autoRange = 1;
    MOBJ *target = Contact(3, 0x0203, 0, 0);
    RadarTarget.object = target;
    // n = ((d >> 8) x 160 + 1024) >> 11 units of the range scale.
    struct Case { int32_t z; int exponent; };
    // Worked through: 90 gives 15424 >> 11 = 7, a distance of 1 gives 1024 >> 11 = 0, 20 gives
    // 4224 >> 11 = 2, and 3000 gives 481024 >> 11 = 234.
    const Case cases[] = {{90 * 256, 11}, {1, 8}, {20 * 256, 9}, {3000 * 256, 15}};
    for (const Case &c : cases) {
        Place(target, 0, 0, c.z);
        // No case expects 14, so each one is a real change of range and must set the highlight
        // time.
        player->radarRangeExponent = 14;
        RadarWarnings.rangeHighlightUntil = 0;
        RadarDrawScope(0, 0, 140, 140);
        EXPECT_EQ(player->radarRangeExponent, c.exponent) << c.z;
        EXPECT_EQ(RadarWarnings.rangeHighlightUntil, SimClock.simTimeMs + 2000) << c.z;
    }
    // Without a change nothing is highlighted again.
    RadarWarnings.rangeHighlightUntil = 0;
    RadarDrawScope(0, 0, 140, 140);
    EXPECT_EQ(RadarWarnings.rangeHighlightUntil, 0);
}

TEST_F(RadarTest, NextAndPreviousStepThroughTheAircraftAndDropPastTheEnds)
{
    g_hudOptions.autoRange = 1;
    MOBJ *a = Contact(2, 0x0203, 0, 20000);
    Contact(3, 0x0500, 0, 20000);  // an ejection piece is no contact
    MOBJ *b = Contact(4, 0x0201, 1000, 20000);
    struct Step { int request; MOBJ *want; };
    // With nothing locked, 1 starts at the first aircraft and -1 at the last. Stepping past either
    // end leaves no target, and the next step starts over from there. The final -2 drops the lock
    // on a.
    const Step steps[] = {{1, a}, {1, b}, {1, nullptr}, {-1, b}, {-1, a}, {-1, nullptr}, {1, a}, {-2, nullptr}};
    for (const Step &s : steps) {
        Request(s.request);
        EXPECT_EQ(RadarTarget.object, s.want) << s.request;
        EXPECT_EQ(player->target, s.want ? TargetOfSlot(ObjectSlotOf(s.want)) : (uint16_t)TARGET_NONE);
        EXPECT_EQ(KeyRequests.radarTarget, 0);
    }
    // Locking sets the reveal time, leaves the navigation mode and blanks the status line for
    // three frames.
    HudState.mode = HUD_MODE_NAV;
    OverlayTexts.statusBlankCount = 0;
    Request(1);
    EXPECT_EQ(TargetRevealTime, SimClock.simTimeMs + 1000);
    EXPECT_EQ(HudState.mode, HUD_MODE_LCOS);
    EXPECT_EQ(OverlayTexts.statusBlankCount, 3);
    // A bomb selected drops the request and keeps the target.
    player->selectedWeaponClass = 0x90;
    // If this request were honoured it would step from a to b, so finding a still locked shows
    // that it was dropped.
    Request(1);
    EXPECT_EQ(RadarTarget.object, a);
    EXPECT_EQ(KeyRequests.radarTarget, 0);
}

TEST_F(RadarTest, IdentificationModesAndTheScopeLimitTheChoice)
{
    MOBJ *friendly = Contact(2, 0x0203, 0, 20000, true);
    MOBJ *hostile = Contact(3, 0x0203, 0, 30000);
    MOBJ *far = Contact(4, 0x0203, 0, 0x400000);  // off the scope: only while auto-ranging
    struct Case { int iff, autoRange, request; MOBJ *want; };
    // Mode 1 admits only the hostile ones, mode 2 only the friendly one, and mode 0 both. In mode
    // 0 request 2 takes the friendly at 20000 over the hostile at 30000. In the last case -1 would
    // reach far, but without auto-ranging it ends on hostile.
    const Case cases[] = {
        {1, 1, 1, hostile}, {1, 1, -1, far}, {1, 1, 2, hostile}, {2, 1, 1, friendly},
        {2, 1, 3, friendly}, {0, 1, 2, friendly}, {0, 0, -1, hostile},
    };
    for (const Case &c : cases) {
        g_hudOptions.iffMode = c.iff;
        g_hudOptions.autoRange = c.autoRange;
        // Steps go on from the current lock, so each case has to start without one.
        RadarTarget = RadarTargetRec{nullptr, TARGET_NONE, 0};
        Request(c.request);
        EXPECT_EQ(RadarTarget.object, c.want) << c.iff << " " << c.request;
    }
}

TEST_F(RadarTest, BestRequestsScoreRangeOrBoresight)
{
    g_hudOptions.autoRange = 1;
    MOBJ *ahead = Contact(2, 0x0203, 0, 0x200000);
    MOBJ *nearOffAxis = Contact(3, 0x0203, 0x40000, 0x50000);
    // Just inside the 45-degree cone: |x| / z in 16 fraction bits needs 64 bits (in 32 it
    // would come out 0, dead ahead).
    Contact(4, 0x0203, 0x90000, 0x90001);
    // Request 3 goes by the angle off the nose, where ahead has x = 0. For the third contact,
    // 0x90000 << 16 is 0x900000000, whose low 32 bits are 0, so a 32-bit ratio would tie with
    // ahead.
    Request(3);
    EXPECT_EQ(RadarTarget.object, ahead);
    // Request 2 goes by distance: in units of 0x10000 the three lie at about 32, 6.4 and 12.7.
    Request(2);
    EXPECT_EQ(RadarTarget.object, nearOffAxis);
    Request(5);
    EXPECT_EQ(RadarTarget.object, nearOffAxis);
}

TEST_F(RadarTest, EachMissileWarningIsRaisedOnceWhenItsKindComesUp)
{
    MOBJ *radarMissile = Contact(2, 0x0001, 0, 0x10000);
    MOBJ *heatMissile = Contact(3, 0x0000, 0x1000, 0x10000);
    radarMissile->target = heatMissile->target = TargetOfSlot(0);
    RadarDrawScope(0, 0, 140, 140);
    EXPECT_EQ(RadarWarnings.bits, 0x30);
    EXPECT_EQ(RadarWarnings.requests, RADAR_REQUEST_MISSILE);
    EXPECT_TRUE(radarMissile->Flags5 & FLAGS5_RADAR_SEEN);
    EXPECT_TRUE(radarMissile->Flags1 & FLAGS1_ON_RADAR);
    // Only the request is cleared. The remembered bits stay, so the same two missiles raise
    // nothing on the next draw.
    RadarWarnings.requests = 0;
    RadarDrawScope(0, 0, 140, 140);
    EXPECT_EQ(RadarWarnings.requests, 0);
    MOBJ *sam = Contact(4, 0x0003, 0, 0x8000);
    sam->target = TargetOfSlot(0);
    RadarDrawScope(0, 0, 140, 140);
    EXPECT_EQ(RadarWarnings.requests, RADAR_REQUEST_MISSILE);
    // The new missile adds 0x40 to the 0x30 already known, and that new bit is what raises the
    // request again.
    EXPECT_EQ(RadarWarnings.lastBits, 0x70);

    // A hostile aircraft: the warning, then not again within 4 seconds of it.
    for (MOBJ *m : {radarMissile, heatMissile, sam}) m->Flags0 = 0;
    Contact(5, 0x0203, 0, 0x8000);
    RadarWarnings = RadarWarningRec{};
    RadarDrawScope(0, 0, 140, 140);
    EXPECT_EQ(RadarWarnings.requests, RADAR_REQUEST_HOSTILE);
    EXPECT_EQ(TargetRevealTime, SimClock.simTimeMs + 1160);
    RadarWarnings.requests = 0;
    // With the remembered bits cleared the aircraft counts as newly seen, so only the 4-second
    // interval can hold the warning back.
    RadarWarnings.lastBits = 0;
    SimClock.simTimeMs += 3000;
    RadarDrawScope(0, 0, 140, 140);
    EXPECT_EQ(RadarWarnings.requests, 0);
    RadarWarnings.lastBits = 0;
    // This makes exactly 4000 ms since the warning, which is already enough. The draw at 3000 ms
    // did not restart the interval.
    SimClock.simTimeMs += 1000;
    RadarDrawScope(0, 0, 140, 140);
    EXPECT_EQ(RadarWarnings.requests, RADAR_REQUEST_HOSTILE);
}

TEST_F(RadarTest, ObjectsComeFirstThenTheSitesAndTheListNeverOverflows)
{
    for (int slot = 1; slot <= 90; slot++) Contact(slot, 0x0203, slot * 100, 10000);
    for (int i = 0; i < 30; i++) {
        MissionObjectRecord *rec = MissionRecord(i);
        rec->objectRef = MREC_OBJECT_PLACED;
        rec->varType = 0x14805A;
        rec->markFlags = 0x02;
        // Place uses zone 1 and the same 0x100000 base, so the sites stand 5000 + i east and 5000
        // north of the player.
        rec->worldX = 0x100000 + 5000 + i + 1 * 0x5A0000;
        rec->worldZ = 0x100000 + 5000 + 1 * 0x5A0000;
        ASSERT_GE(StaticObjectListAdd(rec), 0);
    }
    RadarDrawScope(0, 0, 140, 140);
    for (int i = 0; i < 90; i++) {
        // Slot 0 is the player, who is not listed, so entry i holds slot i + 1.
        EXPECT_EQ(RadarContacts[i].slot, i + 1);
        EXPECT_TRUE(RadarContacts[i].kind & RADAR_CONTACT_OBJECT);
    }
    for (int i = 90; i < RADAR_CONTACTS - 1; i++) {
        // For a site the slot is its index in the static object list, counted from 0 after the 90
        // aircraft.
        EXPECT_EQ(RadarContacts[i].slot, i - 90) << i;
        EXPECT_FALSE(RadarContacts[i].kind & RADAR_CONTACT_OBJECT);
    }
    // The last entry stays zero even when the list is full, which leaves an end mark for code that
    // walks it.
    const RadarContact &end = RadarContacts[RADAR_CONTACTS - 1];
    EXPECT_EQ(end.x | end.y | end.z, 0);
}

}  // namespace
