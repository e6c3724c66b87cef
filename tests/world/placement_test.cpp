// Object placement on the terrain and ground contact: the placement clearances and the first
// link, the contact states with their hysteresis and crash points, the contact plane (records
// of this query only, and the tilt of a slope), the eye's ground clamp with its layer band and
// the map view's height, the shadow axis, hostile contact lists, and the over-water flag over
// the sample world's bay, runway and unloaded cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/glide2d.h"
#include "gfx/imagelib.h"
#include "gfx/palette.h"
#include "gfx/viewparams.h"
#include "mission/misnobj.h"
#include "render/clouds.h"
#include "render/modelformat.h"
#include "render/earth.h"
#include "render/sky.h"
#include "render/worldrender.h"
#include "sim/collscan.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "sim/simscene.h"
#include "tests/support/region_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_airfields.h"
#include "world/loader.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/placement.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/worlddata.h"
#include "world/worldtexlists.h"
#include "world/world.h"

namespace {

constexpr uint32_t kList = MODEL_HDR_BYTES;  // where the fixture's contact list starts
// The region number fixes every position in the fixture. In zones of 45 regions, 478 is zone 10,
// region 28, and 256 is zone 5, region 31. At 8 cells a region, cell (3, 3) has the grid
// coordinates 478 * 8 + 3 = 3827 and 256 * 8 + 3 = 2051.
constexpr int32_t kRegionX = 478, kRegionZ = 256;  // the fixture's region, in slot 0
// The unit matrix in 2.14 fixed point, where 16384 is 1.0. An object with it is level, so a
// contact point's model height adds straight to the object's altitude.
constexpr int32_t kIdentity[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};

// One contact point: a position in model units and the flags word that goes into its list entry
// unchanged.
struct Point {
    int16_t x, y, z;
    uint32_t flags;
};

// A model block of a header, a contact list of the points (then the end mark), one LOD-table-A
// level and its vertex block holding the points as vertices 0, 1, ...; `bytes` exactly, so a
// read past it is a fault under ASan. Each entry names its point by its vertex word.
constexpr uint32_t ContactLodAt(size_t points) { return kList + CONTACT_ENTRY_BYTES * ((uint32_t)points + 1); }
// The offsets follow from the number of points. With two points the list takes three entries, the
// third being the end mark, then comes the level and then the vertex block. Tests that overwrite a
// word rely on this layout through kList and ContactLodAt.
std::vector<uint8_t> ContactModel(const std::vector<Point> &points)
{
    const uint32_t list = kList, lod = ContactLodAt(points.size()), vertices = lod + MODEL_LOD_BYTES;
    std::vector<uint8_t> b(vertices + 2 + MODEL_VERTEX_BYTES * points.size(), 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    put32(MODEL_HDR_CONTACTS, list);
    put32(MODEL_HDR_LOD_A, lod);
    put32(lod + MODEL_LOD_VERTICES, vertices);
    const int16_t count = (int16_t)points.size();
    std::memcpy(&b[vertices], &count, 2);
    for (size_t i = 0; i < points.size(); i++) {
        // The vertex word is the point's index above MODEL_VERTEX_SHIFT. Point 0 therefore has the
        // word 0, which is a valid entry and not an end.
        put32(list + CONTACT_ENTRY_BYTES * i, (uint32_t)i << MODEL_VERTEX_SHIFT);
        put32(list + CONTACT_ENTRY_BYTES * i + CONTACT_ENTRY_FLAGS, points[i].flags);
        const int16_t xyz[3] = {points[i].x, points[i].y, points[i].z};
        // The first 2 skips the block's vertex count, the second skips the leading two bytes of
        // the vertex itself, which stay zero.
        std::memcpy(&b[vertices + 2 + MODEL_VERTEX_BYTES * i + 2], xyz, 6);
    }
    // With no points the end mark is the first word of the list, so the model has a list but no
    // entries. A model without a list needs its header word zeroed as well.
    put32(list + CONTACT_ENTRY_BYTES * points.size(), 0xFFFFFFFFu);
    return b;
}

// Puts one flat or shaped region into slot 0 and gives tests an object with a hand-built model on
// it. The usual order in a test is PlaceSurface, At, SetObjectOnTerrain, GiveModel, then the
// altitude, then CalcObjectGroundContact.
class Placement : public ::testing::Test {
protected:
    std::string dir;
    std::vector<uint8_t> model;
    // Set while entry 0 of the generic list holds a block of this fixture, null otherwise.
    // ReleaseBlock goes by it.
    uint8_t *block = nullptr;  // the model as the object has it
    uint8_t *savedModel = nullptr;
    int32_t savedSize = 0;
    EastWestScale savedScale{};
    SimSceneValuesRec savedScene{};
    uint16_t savedKind = 0;

    // Globals are copied before they are overwritten, so that TearDown can put them back. The log
    // goes to a folder of the test's own, because some tests read debug.txt to check its lines.
    void SetUp() override
    {
        dir = TestTempDir("placement") + "/";
        DebugLogStart(dir.c_str());
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        DefaultTerrainCellInit();
        ASSERT_EQ(AllocMobjTable(), 0);
        savedScale = g_eastWestScale;
        // Scale and inverse are both 1.0 in 16.16, so east-west distances count the same as
        // north-south ones and the expected slopes need no correction for latitude.
        g_eastWestScale.scale = g_eastWestScale.inverse = 65536;
        savedScene = g_simScene;
        g_simScene = SimSceneValuesRec{};
        GroundContactFrame = GroundContactFrameRec{};
        savedKind = FlightKind;
        FlightKind = 0;
        savedModel = GenericModelList->models[0].model.load();
        savedSize = GenericModelList->models[0].size;
    }
    // The block has to go first. ReleaseBlock frees whatever model entry 0 holds, so restoring the
    // saved model before it would free that one and lose the fixture's block.
    void TearDown() override
    {
        ReleaseBlock();
        GenericModelList->models[0].model.store(savedModel);
        GenericModelList->models[0].size = savedSize;
        FreeRegionMemory();
        FreeMobjTable();
        g_eastWestScale = savedScale;
        g_simScene = savedScene;
        FlightKind = savedKind;
        SimLogSetOutputs(0);
    }

    // Region kRegionX x kRegionZ in slot 0 from a surface in feet (posts from its south-west).
    static void PlaceSurface(const std::function<float(int32_t, int32_t)> &feet)
    {
        TestPlaceRegion(0, kRegionX, kRegionZ, TestElpWithHeights(feet), REGION_LOADED);
    }
    // Slot 0 is the player's object in these tests. The others stand for the remaining aircraft
    // and vehicles.
    static MOBJ *Slot(int slot) { return reinterpret_cast<MOBJ *>(ObjectTableBase) + slot; }
    // The object at a point of cell (3, 3) of the region (x and z inside the cell), upright.
    static MOBJ *At(int slot, int32_t x = 0x200000, int32_t z = 0x200000)
    {
        MOBJ *o = Slot(slot);
        *o = MOBJ{};
        // The slot has just been zeroed, so the object has no terrain links and its next
        // SetObjectOnTerrain counts as a first link.
        o->Flags0 = FLAGS0_ACTIVE;
        o->zoneX = (uint8_t)(kRegionX / 45);
        o->zoneZ = (uint8_t)(kRegionZ / 45);
        // The offset runs from the zone's edge: 28 regions, three cells and x. A cell is 0x400000
        // units wide, so the default 0x200000 is its middle. Position and grid cell must name the
        // same cell, because GroundUnder takes the cell from one and the offset inside it from the
        // other.
        o->positionX = (uint32_t)((kRegionX % 45) * TERRAIN_REGION_OFFSET_UNITS + 3 * TERRAIN_CELL_OFFSET_UNITS + x);
        o->positionZ = (uint32_t)((kRegionZ % 45) * TERRAIN_REGION_OFFSET_UNITS + 3 * TERRAIN_CELL_OFFSET_UNITS + z);
        o->gridCellX = (uint16_t)(kRegionX * 8 + 3);
        o->gridCellZ = (uint16_t)(kRegionZ * 8 + 3);
        std::memcpy(o->orientation, kIdentity, sizeof kIdentity);
        o->sizeClass = 8;  // model units are world units
        o->contactWord = 5;
        return o;
    }
    // The expected ground comes from the same query the program uses, so tests compare differences
    // from it and not absolute heights. The query also leaves the plane of the ground in
    // GroundQueryState, which the slope test reads.
    static int32_t GroundUnder(const MOBJ *o)
    {
        return GetCellGroundHeight(GetTerrainCellPtr(o->gridCellX, o->gridCellZ), (int32_t)(o->positionX & TERRAIN_CELL_MASK),
                                   (int32_t)(o->positionZ & TERRAIN_CELL_MASK));
    }
    // The points as the object's model (entry 0 of the generic list holds it for the test).
    void GiveModel(MOBJ *o, const std::vector<Point> &points)
    {
        model = ContactModel(points);
        GiveBytes(o);
    }
    // The bytes of `model` as a loaded model of exactly their size; the library's release frees
    // it again with its handle.
    void GiveBytes(MOBJ *o)
    {
        ReleaseBlock();
        block = static_cast<uint8_t *>(MemAlloc(model.size()));
        std::memcpy(block, model.data(), model.size());
        GenericModelList->models[0].model.store(block);
        GenericModelList->models[0].size = (int32_t)model.size();
        // No loader ran, so the cached model is counted by hand to match the release that comes
        // later.
        ModelLibCounters.objectsCached.fetch_add(1);
        o->modelEntryHandle = ModelRefEntryHandle(GenericModelList, 0);
        o->modelHandle = ModelHandleOf(block);
        // Last, because it works on the model the handles above name. It also writes computed
        // directions into the block, but not into the bytes of `model`.
        SetupContactPoints(o);
    }
    // Does nothing without a block, so GiveBytes and TearDown can both call it whether or not a
    // model was given.
    void ReleaseBlock()
    {
        if (!block) return;
        FreeModelRefModel(GenericModelList, 0);
        block = nullptr;
    }
};

float Flat(int32_t, int32_t) { return 100.0f; }

// ---- Placement ----------------------------------------------------------------------------------

TEST_F(Placement, ClearancesByKindAndSpeedOnTheFirstLink)
{
    PlaceSurface(Flat);
    const int32_t threeFeet = FeetToUnits(3);
    // Each row starts `above` units over the ground and should end `expected` units over it. A
    // clearance is only a lower limit: the standing aircraft at three feet is lifted, the one at
    // 2000 units is left where it is.
    const struct {
        const char *what;
        int slot;
        uint32_t type;
        int16_t speed;
        int32_t above, expected;
    } cases[] = {
        {"a standing flyable aircraft is raised to 5 feet", 3, 0x200, 0, threeFeet, PLACE_CLEARANCE_STANDING},
        {"a moving AI-flown aircraft to about 1,001 feet", 3, 0x200, 300, threeFeet, PLACE_CLEARANCE_OTHER},
        {"the player's moving aircraft to 10 feet", 0, 0x203, 300, threeFeet, PLACE_CLEARANCE_PLAYER},
        {"a vehicle keeps its height", 4, 0x900, 20, threeFeet, threeFeet},
        {"an aircraft already higher keeps it", 3, 0x200, 0, 2000, 2000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the slot matters here. The first two rows both use slot 3, and with the links
        // of the row before the second would already be linked to this region and get no
        // clearance.
        MOBJ *o = At(c.slot);
        o->type = c.type;
        o->speed = c.speed;
        const int32_t ground = GroundUnder(o);
        o->altitude = ground + c.above;
        ASSERT_EQ(SetObjectOnTerrain(o), 1);
        EXPECT_EQ(o->altitude, ground + c.expected);
        EXPECT_EQ(o->heightAboveGround, c.expected);
        EXPECT_TRUE(o->Flags0 & FLAGS0_TERRAIN_WORK) << "a first link";
        // Set down again in the same region: no clearance.
        o->altitude = ground + 10;
        // Ten units is lower than the clearances above, so a clearance applied again would show.
        // The links already name this region, so the altitude stays and only the height above
        // ground is worked out.
        ASSERT_EQ(SetObjectOnTerrain(o), 1);
        EXPECT_FALSE(o->Flags0 & FLAGS0_TERRAIN_WORK);
        EXPECT_EQ(o->altitude, ground + 10);
        EXPECT_EQ(o->heightAboveGround, 10);
    }
}

TEST_F(Placement, LinksNameTheCellAndTheNeighboursOnTheObjectsSide)
{
    PlaceSurface(Flat);
    // In a cell of 0x400000 units, x is three quarters of the way east and z one quarter of the
    // way north. The nearest neighbours are therefore the cells at x + 1 and z - 1, and the
    // diagonal one has both.
    MOBJ *o = At(3, 0x300000, 0x100000);  // east half, south half
    ASSERT_EQ(SetObjectOnTerrain(o), 1);
    EXPECT_EQ(TerrainLinkCell(o, TERRAIN_LINK_OWN), GetTerrainCellPtr(o->gridCellX, o->gridCellZ));
    EXPECT_EQ(TerrainLinkCell(o, TERRAIN_LINK_X), GetTerrainCellPtr(o->gridCellX + 1, o->gridCellZ));
    EXPECT_EQ(TerrainLinkCell(o, TERRAIN_LINK_Z), GetTerrainCellPtr(o->gridCellX, o->gridCellZ - 1));
    EXPECT_EQ(TerrainLinkCell(o, TERRAIN_LINK_DIAGONAL), GetTerrainCellPtr(o->gridCellX + 1, o->gridCellZ - 1));
    // The sign of an offset tells the side: positive for the eastern neighbour, negative for the
    // southern one.
    EXPECT_EQ((int32_t)o->terrainLinks[TERRAIN_LINK_OFFSET_X], 0x4000);
    EXPECT_EQ((int32_t)o->terrainLinks[TERRAIN_LINK_OFFSET_Z], -0x4000);
    EXPECT_EQ(TerrainLinkRegion(o, TERRAIN_LINK_OWN), &regionTable[0]);
}

TEST_F(Placement, AnObjectOverUnloadedTerrainIsNotFoundAndKeepsItsAltitude)
{
    MOBJ *o = At(3);
    o->type = 0x200;
    o->altitude = 5000;
    // A stale link is planted so that the test can see it cleared. Without ground under the
    // object, its height above ground is simply its altitude.
    o->terrainLinks[0] = 1;
    EXPECT_EQ(SetObjectOnTerrain(o), 0);
    EXPECT_EQ(o->altitude, 5000);
    EXPECT_EQ(o->heightAboveGround, 5000);
    EXPECT_EQ(o->terrainLinks[0], 0u);
    EXPECT_EQ(TerrainLinkCell(o, TERRAIN_LINK_OWN), nullptr);
}

TEST_F(Placement, FirstContactTakesTheMissionsHeightAboveGroundAndLogsInDeveloperMode)
{
    PlaceSurface(Flat);
    ASSERT_EQ(AllocMisnObjVars(), 0);
    SimLogSetCategories(0xFFFFFFFFu);
    const int32_t devBefore = g_simConfig.simDevMode;
    const uint8_t clientBefore = LookingForHost;
    g_simConfig.simDevMode = 1;
    LookingForHost = 1;
    MissionObjectRecord *rec = MissionRecord(7);
    // With the top bit set the rest of the word is a height above the ground, here 500 feet. The
    // object's altitude of 12 gives way to ground plus 500 feet, and the result is written back
    // into the record.
    rec->requestedAltitude = (int32_t)(0x80000000u | (uint32_t)FeetToUnits(500));
    MOBJ *o = At(5);
    o->type = 0x900;
    // The handle counts from one: 8 leads to record 7, which is also the number in the log line.
    o->missionRecordHandle = 8;
    const int32_t ground = GroundUnder(o);
    o->altitude = 12;
    ASSERT_EQ(SetObjectOnTerrain(o), 1);
    EXPECT_EQ(o->altitude, ground + FeetToUnits(500));
    EXPECT_EQ(rec->altitude, o->altitude);
    const std::string log = TestReadFile(dir + "debug.txt");
    EXPECT_NE(log.find("Client altitude adjusted from 12 to " + std::to_string(o->altitude) + " AGL"), std::string::npos);
    // The 500 feet go to units and back so that any rounding in the conversion is the same here as
    // in the logged text.
    const std::string first = "First terrain - set object #7, type 0x900 at " + std::to_string(UnitsToFeet(FeetToUnits(500))) +
                              "' AGL, " + std::to_string(UnitsToFeet(o->altitude)) + "' MSL";
    EXPECT_NE(log.find(first), std::string::npos) << log;

    // While the mission is set up the mission's height waits; an aircraft's clearance is logged.
    FlightKind = 2;
    // This aircraft shares the mission record with the first object. If the mission's height were
    // still applied it would stand at 500 feet and not at the standing clearance. The logged 0
    // feet is the height of ten units it had before it was raised.
    MOBJ *p = At(6);
    p->type = 0x200;
    p->missionRecordHandle = 8;
    p->altitude = ground + 10;
    ASSERT_EQ(SetObjectOnTerrain(p), 1);
    EXPECT_EQ(p->altitude, ground + PLACE_CLEARANCE_STANDING);
    EXPECT_NE(TestReadFile(dir + "debug.txt").find("Active terrain - set object #7, type 0x200 at 0' AGL"),
              std::string::npos);
    g_simConfig.simDevMode = devBefore;
    LookingForHost = clientBefore;
    DeAllocMisnObjVars();
}

// ---- Contact states -----------------------------------------------------------------------------

TEST_F(Placement, ContactStatesFollowTheClearanceWithHysteresis)
{
    PlaceSurface(Flat);
    // Rows give the state before, the clearance, whether the object stands, and the state after. A
    // moving point in state 0 stays there at 100 and leaves at 128, but in state 1 it stays until
    // the clearance falls below 8, from state 2 below 12. Standing, those limits are 64 and 96.
    // Below the ground -32 gives -1, and a point at -1 holds it at -5 and at 31. At 1024 the state
    // is 2, at -2000 it is -2.
    const struct {
        int8_t previous;
        int32_t clearance;
        bool standing;
        int8_t expected;
    } cases[] = {
        {0, 100, false, 0},   {0, 128, false, 1},  {1, 8, false, 1},    {1, 7, false, 0},
        {2, 12, false, 1},    {2, 11, false, 0},   {1, 63, true, 0},    {1, 64, true, 1},
        {2, 95, true, 0},     {2, 96, true, 1},    {-1, 31, false, -1}, {-1, 32, false, 1},
        {0, -31, false, 0},   {0, -32, false, -1}, {-1, -5, false, -1}, {0, 1024, false, 2},
        {0, 1023, false, 1},  {0, -1023, false, -1}, {0, -2000, false, -2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << (int)c.previous << " " << c.clearance << " " << c.standing);
        MOBJ *o = At(3);
        o->type = 0x200;
        o->speed = c.standing ? 0 : 200;
        ASSERT_EQ(SetObjectOnTerrain(o), 1);
        // A single point at the model's origin makes its clearance equal to the object's height
        // above ground, so the limits can be hit to the unit.
        GiveModel(o, {{0, 0, 0, CONTACT_ENTRY_PLANE}});
        ContactRecord r = ContactRecordGet(o, 0);
        r.state = c.previous;
        // The earlier state must be in the record before the contact calculation, which reads it
        // to choose the limits and then replaces it.
        ContactRecordPut(o, 0, r);
        // Set after the link, because a first link raises an aircraft to its placement clearance
        // and would hide the height under test.
        o->altitude = GroundUnder(o) + c.clearance;
        ASSERT_EQ(CalcObjectGroundContact(o), 1);
        EXPECT_EQ(ContactRecordGet(o, 0).state, c.expected);
        EXPECT_EQ(ContactRecordGet(o, 0).clearance, c.clearance);
        EXPECT_EQ(o->modelPointCount, 1);
    }
}

TEST_F(Placement, BodyPointsBelowTheGroundAreCrashesUnlessCrashesAreOff)
{
    PlaceSurface(Flat);
    // Only a crash point that is properly below the ground strikes: -40 does, -10 still counts as
    // touching. A wheel may sink to -2000 without a strike unless the strike is armed, and the
    // scene's switch silences even a body point at that depth.
    const struct {
        const char *what;
        uint32_t flags;
        bool disabled, armed;
        int32_t clearance;
        bool crash;
    } cases[] = {
        {"a body point deep below", CONTACT_ENTRY_CRASH, false, false, -2000, true},
        {"a body point just below", CONTACT_ENTRY_CRASH, false, false, -40, true},
        {"a body point touching", CONTACT_ENTRY_CRASH, false, false, -10, false},
        {"a wheel deep below", CONTACT_ENTRY_PLANE, false, false, -2000, false},
        {"a wheel deep below with the strike armed", CONTACT_ENTRY_PLANE, false, true, -2000, true},
        {"crashes off", CONTACT_ENTRY_CRASH, true, false, -2000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MOBJ *o = At(3);
        o->type = 0x200;
        o->speed = 100;
        ASSERT_EQ(SetObjectOnTerrain(o), 1);
        GiveModel(o, {{0, 0, 0, c.flags}});
        g_simScene.crashDisable = c.disabled;
        GroundContactFrame.strikeArmed = c.armed;
        // Cleared for each row, so a strike from the row before cannot pass for one of this row.
        GroundContactHullStrike = 0;
        o->altitude = GroundUnder(o) + c.clearance;
        ASSERT_EQ(CalcObjectGroundContact(o), 1);
        EXPECT_EQ(GroundContactHullStrike != 0, c.crash);
        // The count goes by the entry's flag and not by the outcome: a body point that only
        // touches, or one with crashes off, is still counted.
        EXPECT_EQ(o->hullContactCount, (c.flags & CONTACT_ENTRY_CRASH) ? 1 : 0);
    }
}

TEST_F(Placement, PointsWithoutTestBitsKeepTheirClearanceAndAModelWithoutListHasNoContacts)
{
    PlaceSurface(Flat);
    MOBJ *o = At(3);
    ASSERT_EQ(SetObjectOnTerrain(o), 1);
    // The first point has neither test bit and the second is a wheel 50 units below the origin. At
    // 300 units above the ground the wheel has a clearance of 250, while the first record keeps
    // its planted 777.
    GiveModel(o, {{0, 0, 0, 0}, {0, -50, 0, CONTACT_ENTRY_PLANE}});
    ContactRecord r = ContactRecordGet(o, 0);
    r.clearance = 777;
    ContactRecordPut(o, 0, r);
    o->altitude = GroundUnder(o) + 300;
    ASSERT_EQ(CalcObjectGroundContact(o), 1);
    EXPECT_EQ(ContactRecordGet(o, 0).clearance, 777);
    EXPECT_EQ(ContactRecordGet(o, 1).clearance, 250);
    // Only the tested point is counted, yet its record stays at index 1, the index of its entry.
    // The count cannot be used to find records when untested points come first.
    EXPECT_EQ(o->modelPointCount, 1);

    model = ContactModel({});
    // A zero list offset in the header means no contact list, unlike a list that begins with its
    // end mark.
    std::memset(&model[MODEL_HDR_CONTACTS], 0, 4);
    GiveBytes(o);
    // Planted to show that the flag is cleared even when the calculation returns 0 for want of
    // contacts.
    o->Flags4 |= FLAGS4_OVER_WATER;
    EXPECT_EQ(CalcObjectGroundContact(o), 0);
    EXPECT_FALSE(o->Flags4 & FLAGS4_OVER_WATER) << "cleared first";
}

// ---- Hostile contact lists ----------------------------------------------------------------------

TEST_F(Placement, ContactEntriesPointingOutsideTheModelEndTheList)
{
    PlaceSurface(Flat);
    // The list ends at the first entry that cannot be read, and the sound entries before it
    // remain. A bad second entry leaves 1, a bad first one leaves 0, and so does a level table or
    // vertex block out of bounds, since no vertex can then be found.
    const struct {
        const char *what;
        uint32_t at, word;  // a word written over the list
        int32_t expected;
    } cases[] = {
        {"a vertex word past the end", kList + CONTACT_ENTRY_BYTES, 0x7FFFFFF0u, 1},
        {"a vertex one past the block's count", kList + CONTACT_ENTRY_BYTES, 0, 1},
        {"a second vertex past the end", kList + CONTACT_ENTRY_FLAGS,
         CONTACT_ENTRY_PLANE | CONTACT_ENTRY_HAS_DIRECTION | 0xFFFFF, 0},
        {"a list that starts past the end", MODEL_HDR_CONTACTS, 0x7FFFFFF0u, 0},
        {"a list that runs over the end", MODEL_HDR_CONTACTS, 0, 0},
        {"a level table past the end", MODEL_HDR_LOD_A, 0x7FFFFFF0u, 0},
        {"a vertex block past the end", ContactLodAt(2) + MODEL_LOD_VERTICES, 0x7FFFFFF0u, 0},
        {"a negative offset ends it", kList + CONTACT_ENTRY_BYTES, 0x80000000u, 1},
        {"both sound", 0, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = ContactModel({{0, 0, 0, CONTACT_ENTRY_PLANE}, {0, 0, 0, CONTACT_ENTRY_PLANE}});
        uint32_t word = c.word;
        // A zero word would be a valid vertex 0, so this row's real value is filled in here: index
        // 2, where the block holds only vertices 0 and 1.
        if (c.word == 0 && c.at == kList + CONTACT_ENTRY_BYTES) word = 2u << MODEL_VERTEX_SHIFT;
        // This start depends on the size of the block. It lies inside the model, but the 8 bytes
        // left are too few for an entry.
        if (c.word == 0 && c.at == MODEL_HDR_CONTACTS) word = (uint32_t)b.size() - 8;
        if (c.at) std::memcpy(&b[c.at], &word, 4);
        EXPECT_EQ(ContactEntryCount(b.data(), (int32_t)b.size()), c.expected);
        // What the program does with such a model reads nothing outside it (ASan).
        model = b;
        MOBJ *o = At(3);
        ASSERT_EQ(SetObjectOnTerrain(o), 1);
        GiveBytes(o);
        o->altitude = GroundUnder(o);
        CalcObjectGroundContact(o);
        // The object's count must agree with ContactEntryCount, as both wheels carry a test bit.
        EXPECT_EQ(o->modelPointCount, c.expected);
    }
}

TEST_F(Placement, AnEntrysDirectionIsComputedOnceAndCachedInTheModel)
{
    PlaceSurface(Flat);
    MOBJ *o = At(3);
    model = ContactModel({{10, 0, 0, 0}, {10, 0, 30, 0}});
    // The flags word carries the index of a second vertex above the shift, here 1. The direction
    // runs from the entry's vertex (10, 0, 0) to (10, 0, 30), which is (0, 0, 1) or 0x4000 in
    // 2.14.
    uint32_t flags = CONTACT_ENTRY_PLANE | CONTACT_ENTRY_HAS_DIRECTION | (1u << MODEL_VERTEX_SHIFT);
    std::memcpy(&model[kList + CONTACT_ENTRY_FLAGS], &flags, 4);
    GiveBytes(o);
    int16_t d[3];
    std::memcpy(d, &block[kList + CONTACT_ENTRY_DIRECTION], sizeof d);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 0);
    EXPECT_NEAR(d[2], 0x4000, 2);
    // These values are no unit vector, so a second setup that computed the direction again would
    // be noticed.
    const int16_t kept[3] = {1, 2, 3};
    std::memcpy(&block[kList + CONTACT_ENTRY_DIRECTION], kept, sizeof kept);
    SetupContactPoints(o);
    std::memcpy(d, &block[kList + CONTACT_ENTRY_DIRECTION], sizeof d);
    EXPECT_EQ(d[0], 1) << "a direction once set stays";
}

// ---- The contact plane --------------------------------------------------------------------------

TEST_F(Placement, WithThreeRecordsTheFirstThreeAreUsedWithoutTheirPlaneBits)
{
    // Ground rising to the north: a plane of the three points, one of them a body point.
    PlaceSurface([](int32_t, int32_t pz) { return 100.0f + 100.0f * (float)pz; });
    // On ground rising north the point at z = 800 is deepest in the ground, and the two at z =
    // -500 lie higher over it. The points are symmetrical in x, which is why the roll must come
    // out near zero.
    MOBJ *o = At(3);
    o->type = 0x200;
    ASSERT_EQ(SetObjectOnTerrain(o), 1);
    GiveModel(o, {{-500, 0, -500, CONTACT_ENTRY_PLANE}, {500, 0, -500, CONTACT_ENTRY_PLANE}, {0, 0, 800, CONTACT_ENTRY_CRASH}});
    o->altitude = GroundUnder(o);
    ASSERT_EQ(CalcObjectGroundContact(o), 1);
    ASSERT_EQ(o->modelPointCount, 3);
    int32_t depth, pitch, roll;
    // A result of 0 means that a plane was found. The third point has no plane bit and is used all
    // the same, because there are only three records to choose from.
    EXPECT_EQ(CalcContactPlane(o, &depth, &pitch, &roll), 0);
    EXPECT_EQ(depth, -ContactRecordGet(o, 2).clearance) << "the northern point is the lowest";
    EXPECT_LT(pitch, -20);
    EXPECT_NEAR(roll, 0, 1);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(ContactRecordGet(o, i).flags & CONTACT_CHOSEN) << i;
}

TEST_F(Placement, WithTwoRecordsGarbageInTheOthersChangesNothing)
{
    PlaceSurface([](int32_t px, int32_t) { return 100.0f + 60.0f * (float)px; });
    int32_t results[2][4];
    for (int garbage = 0; garbage < 2; garbage++) {
        MOBJ *o = At(3);
        o->type = 0x200;
        ASSERT_EQ(SetObjectOnTerrain(o), 1);
        // The first pass leaves the spare records zeroed by At, the second fills them with junk.
        // Equal results show that only records of the current model are read.
        if (garbage)
            for (int i = 2; i < CONTACT_RECORDS; i++) std::memset(o->modelPoints[i], 0x8B + i, 20);
        GiveModel(o, {{-400, 0, 0, CONTACT_ENTRY_PLANE}, {400, 0, 0, CONTACT_ENTRY_PLANE}});
        o->altitude = GroundUnder(o) - 50;
        ASSERT_EQ(CalcObjectGroundContact(o), 1);
        int32_t *r = results[garbage];
        r[0] = CalcContactPlane(o, &r[1], &r[2], &r[3]);
    }
    for (int k = 0; k < 4; k++) EXPECT_EQ(results[0][k], results[1][k]) << k;
    EXPECT_EQ(results[0][0], 1) << "no plane from two points";
    EXPECT_GT(results[0][1], 0) << "but the depth of the lower";
    EXPECT_EQ(results[0][2], 0);
    EXPECT_EQ(results[0][3], 0);
}

TEST_F(Placement, NothingBelowTheGroundGivesNoCorrectionsAndTellsAirborne)
{
    PlaceSurface(Flat);
    const struct {
        uint32_t type;
        int32_t above;
        int expected;
    } cases[] = {{0x200, 500, 1}, {0x200, 100, 0}, {0x400, 500, 0}};
    for (const auto &c : cases) {
        MOBJ *o = At(3);
        o->type = c.type;
        ASSERT_EQ(SetObjectOnTerrain(o), 1);
        GiveModel(o, {{-400, 0, -400, CONTACT_ENTRY_PLANE}, {400, 0, -400, CONTACT_ENTRY_PLANE},
                      {-400, 0, 400, CONTACT_ENTRY_PLANE}, {400, 0, 400, CONTACT_ENTRY_PLANE}});
        o->altitude = GroundUnder(o) + c.above;
        ASSERT_EQ(CalcObjectGroundContact(o), 1);
        // The outputs start at 9 so that a call which left them unwritten would fail. Their
        // bitwise OR is zero only if all three are.
        int32_t depth = 9, pitch = 9, roll = 9;
        EXPECT_EQ(CalcContactPlane(o, &depth, &pitch, &roll), c.expected) << c.type << " " << c.above;
        EXPECT_EQ(depth | pitch | roll, 0);
    }
}

TEST_F(Placement, FourWheelsOnASlopeGiveTheSlopesAnglesTimesAThousand)
{
    const struct {
        const char *what;
        float dx, dz;  // feet a post east and north
    } slopes[] = {{"rising north", 0.0f, 100.0f}, {"rising east", 80.0f, 0.0f}, {"falling north", 0.0f, -60.0f}};
    for (const auto &s : slopes) {
        SCOPED_TRACE(s.what);
        PlaceSurface([&](int32_t px, int32_t pz) { return 3000.0f + s.dx * (float)px + s.dz * (float)pz; });
        MOBJ *o = At(3);
        o->type = 0x200;
        ASSERT_EQ(SetObjectOnTerrain(o), 1);
        GiveModel(o, {{-300, 0, -300, CONTACT_ENTRY_PLANE}, {300, 0, -300, CONTACT_ENTRY_PLANE},
                      {-300, 0, 300, CONTACT_ENTRY_PLANE}, {300, 0, 300, CONTACT_ENTRY_PLANE}});
        // Ten units under the ground height at the centre puts wheels in the ground, so there is a
        // depth to correct.
        o->altitude = GroundUnder(o) - 10;
        ASSERT_EQ(CalcObjectGroundContact(o), 1);
        int32_t depth, pitch, roll;
        ASSERT_EQ(CalcContactPlane(o, &depth, &pitch, &roll), 0);
        // The slopes in the ground's own units: altitude units over zone-offset units.
        const float *plane = GroundQueryState.plane;
        // The contact calculation has queried the ground at the wheels since, so the query is
        // repeated at the object's own position before the plane is read.
        GroundUnder(o);
        plane = GroundQueryState.plane;
        // The plane is held as a normal, and dividing by its vertical part gives the rise per unit
        // east and north.
        const double gx = -plane[0] / plane[1], gz = -plane[2] / plane[1];
        // Angles are in thousandths of a radian with the sign turned: a rise of 0.1 to the north
        // gives a pitch of about -100.
        EXPECT_NEAR(pitch, -std::atan(gz) * 1000.0, 2.0);
        EXPECT_NEAR(roll, -std::atan(gx) * 1000.0, 2.0);
        EXPECT_GT(depth, 0);
        int chosen = 0;
        for (int i = 0; i < 4; i++) chosen += (ContactRecordGet(o, i).flags & CONTACT_CHOSEN) ? 1 : 0;
        EXPECT_EQ(chosen, 3) << "the three lowest";
    }
}

// ---- The eye ----------------------------------------------------------------------------------

class EyeClamp : public Placement {
protected:
    ViewCoreParams savedCore{};
    ViewParams savedParams{};
    EyeGroundRec savedGround{};
    int32_t savedBase = 0, savedTop = 0, savedHeight = 0;
    int32_t ground = 0;
    void SetUp() override
    {
        // The base has to run first, as it empties the region table that PlaceSurface fills here.
        // The object in slot 3 serves only to supply a consistent position for the eye.
        Placement::SetUp();
        savedCore = g_viewCore;
        savedParams = g_viewParams;
        savedGround = EyeGround;
        savedBase = CloudBase, savedTop = CloudTop;
        savedHeight = EyeHeightAboveGround;
        EyeGround = EyeGroundRec{};
        CameraSelectors.outsideView = 0;
        PlaceSurface(Flat);
        const MOBJ *o = At(3);
        ground = GroundUnder(o);
        g_viewCore.eyeEwOffset = (int32_t)o->positionX;
        g_viewCore.eyeNsOffset = (int32_t)o->positionZ;
        g_viewCore.eyeEwZone = o->zoneX;
        g_viewCore.eyeNsZone = o->zoneZ;
        g_viewParams.eyeColumnX = (int16_t)o->gridCellX;
        g_viewParams.eyeColumnZ = (int16_t)o->gridCellZ;
        // Offsets inside the cell are kept negated in the view parameters, so the middle of the
        // cell is -0x200000.
        g_viewParams.eyeCellOffsetX = -(int32_t)(o->positionX & TERRAIN_CELL_MASK);
        g_viewParams.eyeCellOffsetZ = -(int32_t)(o->positionZ & TERRAIN_CELL_MASK);
    }
    void TearDown() override
    {
        g_viewCore = savedCore;
        g_viewParams = savedParams;
        // EyeGround holds a pointer to a terrain cell, so it is put back before the base frees the
        // regions.
        EyeGround = savedGround;
        CloudBase = savedBase, CloudTop = savedTop;
        EyeHeightAboveGround = savedHeight;
        Placement::TearDown();
    }
};

TEST_F(EyeClamp, AnEyeNearTheGroundIsRaisedToTheClearanceAndOneAboveItStays)
{
    // The limit itself counts as clamped although the altitude does not change there. One unit
    // higher the eye is free.
    const struct {
        int32_t above, eye;
        bool clamped;
    } cases[] = {{100, EYE_GROUND_CLEARANCE, true},
                 {-500, EYE_GROUND_CLEARANCE, true},
                 {EYE_GROUND_CLEARANCE, EYE_GROUND_CLEARANCE, true},
                 {EYE_GROUND_CLEARANCE + 1, EYE_GROUND_CLEARANCE + 1, false},
                 {90000, 90000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.above);
        g_viewCore.eyeAltitude = ground + c.above;
        EyeGroundClamp();
        EXPECT_EQ(g_viewCore.eyeAltitude, ground + c.eye);
        EXPECT_EQ(EyeGroundFlags.clamped != 0, c.clamped);
        // The height above ground is the one measured before the eye was raised and may be
        // negative. For the row at -500 it stays -500, while heightClamped stops at 0.
        EXPECT_EQ(EyeHeightAboveGround, c.above);
        EXPECT_EQ(EyeGround.heightClamped, c.above > 0 ? c.above : 0);
        EXPECT_EQ(EyeGround.cell, GetTerrainCellPtr(g_viewParams.eyeColumnX, g_viewParams.eyeColumnZ));
        // The negated altitude is checked only for a clamped eye, because the fixture never fills
        // it in itself.
        if (c.clamped) {
            EXPECT_EQ(g_viewParams.eyeNegAltitude, -(ground + c.eye));
        }
        EXPECT_EQ(CollisionCameraObject.gridCellX, (uint16_t)g_viewParams.eyeColumnX) << "the camera object is at the eye";
        EXPECT_NE(CollisionCameraObject.terrainLinks[TERRAIN_LINK_CELL], 0u);
    }
}

TEST_F(EyeClamp, TheLayerBandFollowsTheCloudAltitudes)
{
    // Cloud limits are altitudes, so the ground height is added. A limit belongs to the band above
    // it: 19999 is band 0, 20000 is band 1 and 40000 is band 2.
    CloudBase = ground + 20000;
    CloudTop = ground + 40000;
    const struct {
        int32_t above, band;
    } cases[] = {{5000, 0}, {19999, 0}, {20000, 1}, {39999, 1}, {40000, 2}, {900000, 2}};
    for (const auto &c : cases) {
        g_viewCore.eyeAltitude = ground + c.above;
        EyeGroundClamp();
        EXPECT_EQ(EyeLayerBand(), c.band) << c.above;
    }
}

TEST_F(EyeClamp, TheMapViewsFixedHeightAndAnUnloadedEye)
{
    g_viewCore.eyeAltitude = ground + 5000;
    // While this is set, the fixed height replaces both measured heights, whatever the eye's 5000
    // units.
    EyeGround.mapHoldsHeight = 1;
    EyeGround.mapFixedHeight = 1234567;
    EyeGroundClamp();
    EXPECT_EQ(EyeHeightAboveGround, 1234567);
    EXPECT_EQ(EyeGround.heightClamped, 1234567);
    EyeGround.mapHoldsHeight = 0;

    // Forty cells are five regions to the east, where nothing is loaded.
    g_viewParams.eyeColumnX = (int16_t)(g_viewParams.eyeColumnX + 40);  // outside the loaded region
    g_viewCore.eyeAltitude = 100;
    EyeGroundClamp();
    EXPECT_EQ(EyeGround.cell, nullptr);
    EXPECT_EQ(g_viewCore.eyeAltitude, 100) << "no ground to clamp to";
    EXPECT_EQ(EyeGroundFlags.clamped, 0);
    EXPECT_EQ(CollisionCameraObject.terrainLinks[TERRAIN_LINK_CELL], 0u);
}

TEST_F(EyeClamp, TheSegmentTestsRunFromTheCameraObjectAtTheEye)
{
    const SceneLightVectorRec savedLight = g_sceneLightVector;
    g_viewCore.eyeAltitude = ground + 50000;
    // The clamp must run before the segment tests, since it is what moves the camera object to the
    // eye.
    EyeGroundClamp();
    // The vector points the way the light travels, so a negative height means a sun above the
    // horizon. A light that travels upwards puts the sun under the ground, which then blocks it.
    const struct {
        float light[3];  // from the light towards the scene
        int occluded;
    } suns[] = {{{0.0f, -1.0f, 0.0f}, 0}, {{0.3f, -0.9f, 0.3f}, 0}, {{0.0f, 1.0f, 0.0f}, 1}, {{0.2f, 0.9f, -0.3f}, 1}};
    for (const auto &sun : suns) {
        std::memcpy(g_sceneLightVector.dir, sun.light, sizeof sun.light);
        EXPECT_EQ(IsSunOccluded(), sun.occluded) << sun.light[1];
    }
    g_sceneLightVector = savedLight;

    // Looking straight down, the marker lands on the ground under the eye; looking up, it misses.
    MOBJ marker{};
    std::memset(g_viewParams.viewMatrixFUnzoomed.e, 0, sizeof g_viewParams.viewMatrixFUnzoomed.e);
    g_viewParams.viewMatrixFUnzoomed.e[6] = -1.0f;
    // The pick returns 0 for a hit and 1 for a miss, and flag 0x40 on the marker tells the same.
    // The marker is reused for the second pick, so the flag must be cleared there.
    EXPECT_EQ(PickSceneryFromEye(&marker), 0);
    EXPECT_TRUE(marker.Flags0 & 0x40);
    EXPECT_NEAR(marker.altitude, ground, 256);
    EXPECT_NEAR((double)marker.positionX, (double)(uint32_t)g_viewCore.eyeEwOffset, 512.0);
    g_viewParams.viewMatrixFUnzoomed.e[6] = 1.0f;
    EXPECT_EQ(PickSceneryFromEye(&marker), 1);
    EXPECT_FALSE(marker.Flags0 & 0x40);
}

// The lens flare with too few sun pixels survives only a sun that nothing blocks: from 50,000
// units over the flat ground, an outside view turned 60 degrees down at a sun 60 degrees below
// the horizon (the ground hides it) loses its flare, the same view turned up at a sun as high
// keeps it.
TEST_F(EyeClamp, TheLensFlareSurvivesOnlyAnUnblockedSun)
{
    const SceneLightVectorRec savedLight = g_sceneLightVector;
    const SkyFrameStateRec savedFrame = g_skyFrame;
    const SceneSkyState savedSky = g_sceneSky;
    const uint32_t savedSamples = visibleSampleCount;
    const int8_t savedOutside = CameraSelectors.outsideView;
    g_viewCore.eyeAltitude = ground + 50000;
    EyeGroundClamp();
    // The flare depends on the camera selector and on the sky state, which EyeClamp does not
    // restore, hence the copies above. The view matrix changed below lies in g_viewParams, which
    // it does.
    CameraSelectors.outsideView = -1;
    g_viewParams.steepLookDown = 0;
    // With no visible samples the flare is left to the occlusion test alone.
    visibleSampleCount = 0;
    // 14189 / 16384 is 0.866, the sine of 60 degrees, and 8192 / 16384 is 0.5, its cosine, so the
    // direction has length 1.0 in 2.14.
    const struct {
        int32_t height;  // the sun's direction height, 2.14 (north 0.5)
        uint8_t flare;
    } suns[] = {{-14189, 0}, {14189, 1}};
    for (const auto &sun : suns) {
        SCOPED_TRACE(sun.height);
        const int32_t d[3] = {0, sun.height, 8192};
        g_skyFrame = SkyFrameStateRec{};
        for (int i = 0; i < 3; i++) {
            g_skyFrame.sunDirection[i] = d[i];
            // The light falls from the sun; the view axis points at it.
            g_sceneLightVector.fix[i] = -d[i];
            g_sceneLightVector.dir[i] = (float)-d[i] / 16384.0f;
            // Elements 2, 5 and 8 form the view axis. Setting them to the sun's direction puts the
            // sun in the middle of the view.
            g_viewParams.viewMatrixFix32.e[3 * i + 2] = d[i];
        }
        SunVisibilityUpdate();
        EXPECT_EQ(IsSunOccluded(), 1 - sun.flare);
        EXPECT_EQ(g_skyFrame.flareWanted, sun.flare);
    }
    g_sceneLightVector = savedLight;
    g_skyFrame = savedFrame;
    g_sceneSky = savedSky;
    visibleSampleCount = savedSamples;
    CameraSelectors.outsideView = savedOutside;
}

// ---- Shadow axis ------------------------------------------------------------------------------

TEST(ShadowAxisSelect, TheLargestComponentWinsAndTheDirectionIsReordered)
{
    const Vec3i saved = g_sunMoon.sunDirectionCapped;
    // Axis 2 stands for x, 1 for y and 0 for z, chosen by size without the sign. The winner is
    // swapped into first place: (-1, -9, 4) gives axis 1 and (-9, -1, 4). In a tie x goes before y
    // and y before z. With the fixed light the sun's direction is ignored.
    const struct {
        int32_t light[3];
        uint8_t fixed;
        int32_t axis, direction[3];
    } cases[] = {
        {{5, -3, 2}, 0, 2, {5, -3, 2}},      {{5, -5, 5}, 0, 2, {5, -5, 5}},
        {{-1, -9, 4}, 0, 1, {-9, -1, 4}},    {{1, 6, -6}, 0, 1, {6, 1, -6}},
        {{1, 2, -7}, 0, 0, {-7, 2, 1}},      {{9, 9, 9}, 1, 1, {-16384, 256, 0}},
    };
    for (const auto &c : cases) {
        g_sunMoon.sunDirectionCapped = Vec3i{c.light[0], c.light[1], c.light[2]};
        ShadowAxis.fixedLight = c.fixed;
        SelectShadowAxis();
        EXPECT_EQ(ShadowAxis.axis, c.axis) << c.light[0] << " " << c.light[1] << " " << c.light[2];
        for (int i = 0; i < 3; i++) EXPECT_EQ(ShadowAxis.direction[i], c.direction[i]) << i;
    }
    ShadowAxis = ShadowAxisRec{};
    g_sunMoon.sunDirectionCapped = saved;
}

// ---- Over water in the sample world --------------------------------------------------------------

class PlacementSample : public Placement {
protected:
    const uint8_t *savedPalette = nullptr;
    void SetUp() override
    {
        Placement::SetUp();
        AppPathSet(ZR4_GAME_DIR "/");
        SimTcpControlSaved = SimTcpControl;
        // Without a loader control the regions and textures are loaded in the test's own thread
        // and are ready when SetUp returns.
        SimTcpControl = nullptr;
        ToolMode = 0;
        ImageBuffersAlloc();
        ASSERT_EQ(AllocMeshMemory(), 0);
        PalettesLoad();
        ASSERT_EQ(LoadTerrainTexRemap(), 0);
        ASSERT_EQ(BuildWorldTextureLibs(), 0);
        savedPalette = CurrentPalette4;
        CurrentPalette4 = TerrainPalette.bgrx;
        g_driverSwitch.currentDriver = DRIVER_SOFTWARE;
        for (int32_t slot = 0; slot < 4; slot++) {
            // The four slots form a square: slot 0 is region (474, 255), 1 is (475, 255), 2 is
            // (474, 256) and 3 is (475, 256).
            const int32_t rx = 474 + (slot & 1), rz = 255 + (slot >> 1);
            regionTable[slot].regionX = (int16_t)rx, regionTable[slot].regionZ = (int16_t)rz;
            ASSERT_EQ(LoadRegionFiles(slot, rx, rz, 0), 0);
        }
    }
    void TearDown() override
    {
        // The palette pointer goes back before the data behind the sample world is released, and
        // the base class follows last.
        CurrentPalette4 = savedPalette;
        FreeRegionMemory();
        FreeAllTexturesObjLists();
        DeAllocGenTextureLibs();
        ImageBuffersFree();
        FreeMeshMemory();
        SimTcpControl = SimTcpControlSaved;
        AppPathSet("");
        Placement::TearDown();
    }
    TcpControl *SimTcpControlSaved = nullptr;

    // At supplies the orientation, size and flags. Its position is then replaced by the one from
    // the coordinates.
    MOBJ *Resting(double lat, double lon)
    {
        MOBJ *o = At(4);
        int32_t x, z;
        LatitudeDegToZone(lat, &o->zoneZ, &z);
        LongitudeDegToZone(lon, &o->zoneX, &x);
        o->positionX = (uint32_t)x, o->positionZ = (uint32_t)z;
        // A cell is 1 << 22 units, so the shift gives the cell within the zone, and a zone has 45
        // * 8 = 360 cells.
        o->gridCellX = (uint16_t)((x >> 22) + o->zoneX * 360);
        o->gridCellZ = (uint16_t)((z >> 22) + o->zoneZ * 360);
        o->type = 0x200;
        // The result is not checked, because one of the rows stands over unloaded terrain, where 0
        // is the right answer.
        SetObjectOnTerrain(o);
        GiveModel(o, {{-300, 0, -300, CONTACT_ENTRY_PLANE}, {300, 0, -300, CONTACT_ENTRY_PLANE},
                      {-300, 0, 300, CONTACT_ENTRY_PLANE}, {300, 0, 300, CONTACT_ENTRY_PLANE}});
        o->altitude = GetGroundHeight(x, z, o->zoneX, o->zoneZ, nullptr);
        return o;
    }
};

TEST_F(PlacementSample, TheOverWaterFlagOverTheBayTheRunwayAndAnUnloadedCell)
{
    const MkwAirfield *sfo = nullptr;
    for (const MkwAirfield &a : MkwAirfields)
        if (std::string(a.runway) == "KSFO_01R") sfo = &a;
    ASSERT_NE(sfo, nullptr);
    // The runway is tested at the midpoint of its two ends. The last row lies south of the four
    // loaded regions: contacts are still computed there and the object counts as over water.
    const struct {
        const char *what;
        double lat, lon;
        bool water;
    } cases[] = {
        {"the south bay", 37.58, -122.17, true},
        {"the runway of KSFO_01R", (sfo->end1.lat + sfo->end2.lat) / 2, (sfo->end1.lon + sfo->end2.lon) / 2, false},
        {"an unloaded cell", 36.2, -122.17, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MOBJ *o = Resting(c.lat, c.lon);
        ASSERT_EQ(CalcObjectGroundContact(o), 1);
        EXPECT_EQ((o->Flags4 & FLAGS4_OVER_WATER) != 0, c.water);
    }
}

}  // namespace
