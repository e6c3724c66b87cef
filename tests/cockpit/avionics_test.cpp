// The avionics bridge: the exchange record's fields from the viewed aircraft, the steerpoint
// block, the contact list and the station list, and the calls into a display library that logs
// them (present, with a texture lock of the test's own, and absent).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cockpit/avionics.h"
#include "cockpit/hudopts.h"
#include "cockpit/panel.h"
#include "core/apppath.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvvect.h"
#include "gfx/imgformat.h"
#include "render/stationlayouts.h"
#include "shim/win32/win32_module.h"
#include "sim/pod.h"
#include "sim/weapons.h"
#include "tests/cockpit/nav_image.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Checks the record that the avionics bridge fills for the display library, and the calls it makes
// into that library. The Avionics fixture points the bridge at a block of its own; a test sets up
// aircraft, mission records or clocks, runs an update and reads the block by field offset.
// AvionicsLibrary builds on it but drops the block, so that AvionicsStart has to supply the
// record, and it swaps in fake texture locks. It then compares the log of a counting library after
// each step. Most inputs are process-wide globals, which is why the fixtures reset them around
// each test.
constexpr double kAngle = 0.000218166;

class Avionics : public ObjectTableFixture {
protected:
    // Zeroed once per test and not between updates, so a field that an update skips keeps its old
    // value. Several tests plant a marker byte to detect that.
    std::vector<uint8_t> block = std::vector<uint8_t>(MFD_RECORD_BYTES, 0);
    MOBJ *viewed = nullptr;
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        AvionicsBridge = AvionicsBridgeRec{block.data(), -1, 0, 0};
        viewed = Aircraft(0, 0x203);
        viewed->heading = 0;
        g_viewCore.viewedObject = viewed;
        PanelPageStepOn = 1;
        TargetObject = nullptr;
        CarrierObject = nullptr;
        PodState.designatedPoint[0] = -1;
        SimClock.elapsedMs = 0;
        StaticObjectListClear();
    }
    // The bridge and the viewed object are cleared because the block and the object table they
    // point into do not outlast the test.
    void TearDown() override
    {
        StaticObjectListClear();
        AvionicsBridge = AvionicsBridgeRec{nullptr, -1, 0, 0};
        g_viewCore.viewedObject = nullptr;
        CarrierObject = nullptr;
        ObjectTableFixture::TearDown();
    }
    // Copies the bytes out, so the offset needs no particular alignment for T.
    template <typename T>
    T At(size_t offset) const
    {
        T v;
        std::memcpy(&v, block.data() + offset, sizeof v);
        return v;
    }
    int32_t I32(size_t offset) const { return At<int32_t>(offset); }
    float F32(size_t offset) const { return At<float>(offset); }
    // Rows lie one after another from the contacts field. The index is not checked against the
    // contact count, so callers compare that first.
    const MfdContactRecord &Contact(int i) const
    {
        return *reinterpret_cast<const MfdContactRecord *>(block.data() + offsetof(MfdExchangeRecord, contacts) +
                                                            i * sizeof(MfdContactRecord));
    }
};
#define REC(field) offsetof(MfdExchangeRecord, field)

// Angle words count 28,800 to the turn. Pitch words from 14400 up wrap to negative: 28000 gives
// 28000 - 28800 = -800. Bank is wrapped and negated, so 28700 gives 100, and heading is 28800
// minus the word, so 7200 gives 21600.
TEST_F(Avionics, AttitudeIsScaledIntoTheHalfTurn)
{
    struct Case {
        int16_t pitch, roll, heading;
        double pitchUnits, bankUnits, headingUnits;
    } cases[] = {
        {14400, 0, 0, -14400, 0, 28800},  // a heading word of 0 gives 2 pi
        {14399, 100, 7200, 14399, -100, 21600},
        {28000, 28700, 28799, -800, 100, 1},
    };
    for (const Case &c : cases) {
        viewed->pitch = c.pitch;
        viewed->roll = c.roll;
        viewed->heading = c.heading;
        ASSERT_EQ(AvionicsUpdate(), 0);
        EXPECT_FLOAT_EQ(F32(REC(pitch)), (float)(c.pitchUnits * kAngle)) << c.pitch;
        EXPECT_FLOAT_EQ(F32(REC(bank)), (float)(c.bankUnits * kAngle)) << c.roll;
        EXPECT_FLOAT_EQ(F32(REC(heading)), (float)(c.headingUnits * kAngle)) << c.heading;
    }
    // Ties the scale to radians: 28800 x 0.000218166 = 6.28318, so one unit is 1/80 of a degree.
    EXPECT_NEAR(28800 * kAngle, 2 * M_PI, 1e-4);
}

TEST_F(Avionics, SystemsFieldsFromTheirSources)
{
    struct Case {
        int percent;
        // The throttle field stops at 100 and the excess shows as a stage. The cases fit 1 +
        // (percent - 100) / 5 above 100, capped at 5: 104 gives 1, 105 gives 2, 116 gives 4, and
        // 127 would give 6 but stays at 5.
        int throttle, stage;
    } throttles[] = {{127, 100, 5}, {120, 100, 5}, {116, 100, 4}, {101, 100, 1}, {104, 100, 1},
                     {105, 100, 2}, {100, 100, 0}, {50, 50, 0}, {-16, -16, 0}};
    for (const Case &c : throttles) {
        // The command holds the percentage in its high byte. 127 is the largest value that fits
        // the signed word, as 127 << 8 = 32512.
        viewed->throttleCommand = (int16_t)(c.percent << 8);
        AvionicsUpdate();
        EXPECT_EQ(I32(REC(throttle)), c.throttle) << c.percent;
        EXPECT_EQ(I32(REC(afterburner)), c.stage) << c.percent;
    }
    // Mode 0 becomes 2 and mode 1 becomes 0; 2 and 7 both give 1.
    const int iff[][2] = {{0, 2}, {1, 0}, {2, 1}, {7, 1}};
    for (const auto &c : iff) {
        g_hudOptions.iffMode = (uint8_t)c[0];
        AvionicsUpdate();
        EXPECT_EQ(I32(REC(iffMode)), c[1]) << c[0];
    }
    g_hudOptions.iffMode = 0;
    // The range doubles with each step of the exponent: 10 at 11, 40 at 13 and 160 at 15. An
    // exponent of 0 gives 0.
    const int ranges[][2] = {{15, 160}, {13, 40}, {11, 10}, {0, 0}};
    for (const auto &c : ranges) {
        viewed->radarRangeExponent = (uint8_t)c[0];
        AvionicsUpdate();
        EXPECT_EQ(I32(REC(radarRange)), c[1]) << c[0];
    }
    // The time of day: the mission's start minutes and the flight's milliseconds.
    NavImage image;
    // A mission starting 600 minutes into the day. With 5,000 ms flown, the expected time is
    // 36,005,000 ms.
    image.Build({}, {}, 600);
    SimClock.simTimeMs = 5000;
    // Fuel carries eight fraction bits, which the record drops.
    viewed->fuel = 1000 << 8;
    viewed->Flags6 = FLAGS6_WHEEL_BRAKES | FLAGS6_ECM;
    viewed->Flags3 = FLAGS3_HOOK_DOWN;
    viewed->parts[0].state = 0x80;   // gear retracted and settled
    viewed->parts[28].state = 0x01;  // flaps moving out
    AvionicsUpdate();
    EXPECT_EQ(I32(REC(timeOfDayMs)), 600 * 60000 + 5000);
    EXPECT_EQ(I32(REC(fuel)), 1000);
    EXPECT_EQ(I32(REC(wheelBrake)), 1);
    EXPECT_EQ(I32(REC(ecm)), 1);
    EXPECT_EQ(I32(REC(hook)), 1);
    EXPECT_EQ(I32(REC(gear)), 0);
    EXPECT_EQ(I32(REC(flaps)), 1);
    EXPECT_EQ(I32(REC(fuelLow1)), 0);
    // The fixture resets elapsedMs but not this clock, so it is put back here.
    SimClock.simTimeMs = 0;

    // The carrier's position as floats; none gives 0.
    EXPECT_EQ(F32(REC(carrierLatitude)), 0.0f);
    MOBJ *carrier = Aircraft(3, 0x400);
    carrier->zoneX = 9;
    carrier->zoneZ = 5;
    carrier->positionX = 0x2D000000;
    carrier->positionZ = 0x10000000;
    CarrierObject = carrier;
    AvionicsUpdate();
    double lat, lon;
    ZoneToLatitudeD(5, 0x10000000, &lat);
    ZoneToLongitudeD(9, 0x2D000000, &lon);
    // The conversion gives thousandths of an arc second, 3,600,000 to the degree, and the record
    // holds degrees.
    EXPECT_FLOAT_EQ(F32(REC(carrierLatitude)), (float)(lat / 3600000.0));
    EXPECT_FLOAT_EQ(F32(REC(carrierLongitude)), (float)(lon / 3600000.0));
}

// Of the 30 points, the ten with i % 3 == 1 are left out and the other 20 are cut to 16. The kept
// ones run 0, 2, 3, 5, 6 and so on, which puts point 23 in the last row.
TEST_F(Avionics, SteerpointsSkipPointsWithoutPositionAndRefreshOnceASecond)
{
    std::vector<NavPointRecord> points;
    std::vector<std::string> names;
    for (int i = 0; i < 30; i++) {
        // Every third point is on scenery: no position.
        points.push_back(NavImage::Point(i, 2, i % 3 == 1 ? NAV_REF_SCENERY + 1 : NAV_REF_FIXED));
        names.push_back(i == 0 ? "HOMEBASE-LONG" : i == 3 ? "" : "WP" + std::to_string(i));
    }
    points[3].nameOffset = 0x7FFFFFF0;  // a name outside the image gives an empty field
    NavImage image;
    image.Build(points, names);
    NavSelected = 2;
    ASSERT_EQ(AvionicsFillWaypoints(), 0);
    EXPECT_EQ(I32(REC(steerpointCount)), 16);
    EXPECT_EQ(I32(REC(currentSteerpoint)), 2);
    const MfdSteerpointRecord *s = reinterpret_cast<const MfdSteerpointRecord *>(block.data() + REC(steerpoints));
    // Gives the length explicitly, so the check does not depend on a terminator after a name cut
    // to eight characters.
    EXPECT_EQ(std::string(s[0].name, 8), "HOMEBASE");
    EXPECT_EQ(std::string(s[1].name), "WP2");  // point 1 skipped, no gap
    EXPECT_EQ(s[2].name[0], 0);
    EXPECT_EQ(std::string(s[3].name), "WP5");
    EXPECT_EQ(std::string(s[15].name), "WP23");
    EXPECT_EQ(s[0].kind, 2);
    EXPECT_GT(s[0].altitude, 0.0f);

    // Not again before a second has passed.
    block[REC(steerpointCount)] = 0x55;
    SimClock.elapsedMs = 999;
    EXPECT_EQ(AvionicsFillWaypoints(), 1);
    EXPECT_EQ(block[REC(steerpointCount)], 0x55);
    SimClock.elapsedMs = 1000;
    EXPECT_EQ(AvionicsFillWaypoints(), 0);
    EXPECT_EQ(I32(REC(steerpointCount)), 16);
}

// Damaged, destroyed, exploding or grounded aircraft are left out, while the type 0x001 object
// stays in despite its damage flags and the 0x400 one despite being on the ground. Type 0x900 is
// not listed, and neither is the viewed aircraft in slot 0.
TEST_F(Avionics, ContactsListTheRightObjectsAndGroundRadars)
{
    struct Obj {
        int slot;
        uint32_t type;
        uint8_t flags1, flags2, flags5;
        bool listed;
    } objs[] = {
        {1, 0x200, 0, 0, FLAGS5_DAMAGED, false},  {2, 0x300, FLAGS1_DESTROYED, 0, 0, false},
        {3, 0x201, FLAGS1_EXPLODING, 0, 0, false}, {4, 0x202, 0, FLAGS2_ON_GROUND, 0, false},
        {5, 0x001, FLAGS1_DESTROYED, 0, FLAGS5_DAMAGED, true}, {6, 0x400, 0, FLAGS2_ON_GROUND, 0, true},
        {7, 0x200, 0, 0, 0, true},                 {8, 0x301, 0, 0, 0, true},
        {9, 0x900, 0, 0, 0, false},
    };
    for (const Obj &o : objs) {
        MOBJ *m = Aircraft(o.slot, o.type);
        m->Flags1 = o.flags1;
        m->Flags2 = o.flags2;
        m->Flags5 = o.flags5;
        // The high bit must not reach the contact's identifier, which is expected to be the slot
        // number alone. The 0x20000000 added to the ground records' types below is dropped in the
        // same way.
        m->modelCode = 0x40000000u + (uint32_t)o.slot;
    }
    Slot(6)->Flags0 |= FLAGS0_SIDE;
    // Ties slot 7 to mission record 12, whose side 3 then appears in its contact row.
    Link(Slot(7), 12);
    MissionRecord(12)->varAiMode = 1;
    MissionRecord(12)->varSide = 3;
    TargetObject = Slot(8);
    // Ground entries: a radar-active SAM site, one with its radar off, another kind of object.
    const uint32_t kinds[][2] = {{0x142000 | 5, 0x02}, {0x142000, 0}, {0x150000, 0x02}};
    for (int i = 0; i < 3; i++) {
        MissionObjectRecord *r = MissionRecord(100 + i);
        r->objectRef = MREC_OBJECT_PLACED;
        r->varType = kinds[i][0] | 0x20000000u;
        r->markFlags = (uint8_t)kinds[i][1];
        r->varSide = 2;
        r->varDestruction = 4;
        r->altitude = 18376;
        StaticObjectListAdd(r);
    }
    AvionicsUpdate();
    // Four objects from the table and one ground radar. The record without mark 0x02 and the one
    // of type 0x150000 are left out.
    ASSERT_EQ(I32(REC(contactCount)), 5);
    const int slots[] = {5, 6, 7, 8};
    for (int i = 0; i < 4; i++) EXPECT_EQ(Contact(i).identifier, slots[i]) << i;
    EXPECT_EQ(Contact(0).status, 0x10);  // a missile's flags give the status, it is listed
    EXPECT_EQ(Contact(1).side, 1);
    EXPECT_EQ(Contact(0).side, 2);
    EXPECT_EQ(Contact(2).side, 3);
    // These are rows of the contact list and not slot numbers: slot 7 is in row 2, and the target
    // in slot 8 is in row 3.
    EXPECT_EQ(I32(REC(markedIndex)), 2);
    EXPECT_EQ(I32(REC(targetIndex)), 3);
    EXPECT_EQ(Contact(4).identifier, 0x142005);
    EXPECT_EQ(Contact(4).status, 4);
    // The record's altitude of 18376 units comes out as 100 feet, at 183.76 units to the foot.
    EXPECT_NEAR(Contact(4).altitude, 100.0f, 0.1f);

    // More than 400: the objects first, in slot order.
    StaticObjectListClear();
    // Overfills the list: 127 objects and 300 ground records make 427, so the last 27 ground
    // records are dropped at the limit of 400.
    for (int slot = 1; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *m = Aircraft(slot, 0x400);
        m->modelCode = 1000u + (uint32_t)slot;
    }
    for (int i = 0; i < 300; i++) {
        MissionObjectRecord *r = MissionRecord(200 + i);
        r->objectRef = MREC_OBJECT_PLACED;
        r->varType = 0x142000;
        r->markFlags = 0x02;
        StaticObjectListAdd(r);
    }
    AvionicsUpdate();
    EXPECT_EQ(I32(REC(contactCount)), 400);
    for (int i = 0; i < 127; i++) ASSERT_EQ(Contact(i).identifier, 1001 + i) << i;
    for (int i = 127; i < 400; i++) ASSERT_EQ(Contact(i).identifier, 0x142000) << i;
}

TEST_F(Avionics, StationListOfTheViewedType)
{
    viewed->type = 0x202;
    StationTable[0][7] = 1;   // a wingtip AIM-9 loaded
    StationTable[0][13] = 0;
    viewed->selectedWeaponClass = WEAPON_KEY_GUN;
    // Filled with a non-zero pattern so that the zeros checked below must have been written by the
    // call.
    std::memset(block.data() + REC(stationSpare), 0x77, 24);
    ASSERT_EQ(AvionicsFillStationList(), 0);
    int rows = 0;
    // Counts the rows that carry a store code up to the -1 end mark, so the expected number
    // follows the layout table.
    for (const StationLayoutRow *r = StationLayout202; r->station != -1; ++r) rows += r->storeCode != 0;
    EXPECT_EQ(I32(REC(stationCount)), rows);
    EXPECT_EQ(I32(REC(stationCode)), 2002);
    EXPECT_EQ(I32(REC(stationListed)), 1);
    EXPECT_EQ(I32(REC(stationLoaded)), 1);
    EXPECT_EQ(I32(REC(stationLoaded) + 4 * 6), 0);
    EXPECT_EQ(At<double>(REC(stationX)), -4448.0);
    for (int i = 0; i < 24; i++) EXPECT_EQ(block[REC(stationSpare) + i], 0) << i;
    const WeaponRow *gun = WeaponRowOf(WEAPON_KEY_GUN);
    EXPECT_EQ(I32(REC(selectedStore)), gun ? gun->storeCode : 0);
    StationTable[0][7] = 0;
    // A type without a station layout: the call returns 1, and the marker shows that it left the
    // record alone.
    viewed->type = 0x999;
    block[REC(stationCount)] = 0x33;
    EXPECT_EQ(AvionicsFillStationList(), 1);
    EXPECT_EQ(block[REC(stationCount)], 0x33);
}

// Formats and pages without a counterpart give -1. A page's mode is its number plus one, except
// for pages 4 and 13, and numbers outside 0 to 13 are refused.
TEST(AvionicsTables, PixelAndPageModes)
{
    const int formats[][2] = {{IMG_ALPHA_8, 6}, {IMG_INTENS_8, 7}, {IMG_PAL_4, 0}, {IMG_PAL_8, 1},
                              {IMG_RGB_555, 2}, {IMG_RGB_565, 3},  {IMG_ARGB_1555, 8}, {IMG_ARGB_4444, 9},
                              {IMG_RGB_888, 5}, {IMG_ARGB_8888, 4}, {0, -1}, {20, -1}, {21, -1}, {-1, -1}};
    for (const auto &f : formats) EXPECT_EQ(MfdPixelModeOfFormat(f[0]), f[1]) << f[0];
    const int pages[] = {1, 2, 3, 4, -1, 6, 7, 8, 9, 10, 11, 12, 13, -1};
    for (int p = 0; p < 14; p++) EXPECT_EQ(MfdModeOfPage(p), pages[p]) << p;
    EXPECT_EQ(MfdModeOfPage(14), -1);
    EXPECT_EQ(MfdModeOfPage(-1), -1);
}

// ---- Calls into the library -------------------------------------------------------------------

uint16_t s_texture[64 * 64];
// Tests change this to make the next lock report another pixel format; TearDown sets it back to
// 565.
int s_textureFormat = IMG_RGB_565;
int s_locks, s_unlocks;
// Hands out the same 64 x 64 buffer for any library and texture number. The pitch is 64 pixels of
// two bytes.
int FakeTextureLock(int, int, void **pixels, int *width, int *height, int *pitch, int *format)
{
    s_locks++;
    *pixels = s_texture;
    *width = *height = 64;
    *pitch = 128;
    *format = s_textureFormat;
    return 0;
}
int FakeTextureUnlock(int, int)
{
    s_unlocks++;
    return 0;
}

// Adds a counting library and fake texture locks to the record fixture. The test keeps its own
// handle on the library, so the log can still be read after the bridge has shut down.
class AvionicsLibrary : public Avionics {
protected:
    void *self = nullptr;
    const char *(*log)(void) = nullptr;
    void (*clear)(void) = nullptr;
    DriverVect savedDriver{};
    void SetUp() override
    {
        Avionics::SetUp();
        // Drops the block set by the base fixture, so a record found later was supplied by
        // AvionicsStart.
        AvionicsBridge.context = nullptr;
        savedDriver = g_driverVect;
        g_driverVect.TextureLock = FakeTextureLock;
        g_driverVect.TextureUnlock = FakeTextureUnlock;
        // Opening the same file twice yields one loaded image, so the calls made by the bridge
        // appear in the log read through this handle.
        self = dlopen(ZR4_MFD_COUNTING_DIR "/simdata/libzr4mfd.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(self, nullptr) << dlerror();
        log = (const char *(*)(void))dlsym(self, "MfdCountingLog");
        clear = (void (*)(void))dlsym(self, "MfdCountingClear");
        // Discards entries left from an earlier test.
        clear();
        AppPathSet("/games/zr4/");
    }
    void TearDown() override
    {
        g_driverVect = savedDriver;
        Win32ModuleFolderSet(nullptr);
        g_simConfig.simAvionics = 1;
        s_textureFormat = IMG_RGB_565;
        if (self) dlclose(self);
        Avionics::TearDown();
    }
    // Returns the calls logged since the last time and empties the log. The text is copied first
    // because it belongs to the library.
    std::string Calls()
    {
        std::string s = log();
        clear();
        return s;
    }
};

TEST_F(AvionicsLibrary, StartDrawAndShutDownCallTheLibraryInOrder)
{
    Win32ModuleFolderSet(ZR4_MFD_COUNTING_DIR);
    ASSERT_EQ(AvionicsStart(), 0);
    // The folder passed on is the application path followed by simdata and a single backslash.
    EXPECT_EQ(Calls(), "Create(/games/zr4/simdata\\);");
    ASSERT_NE(AvionicsBridge.context, nullptr);
    for (size_t i = 0; i < MFD_RECORD_BYTES; i++) ASSERT_EQ(AvionicsBridge.context[i], 0) << i;

    // The mission start and a weapon release write the record and call nothing.
    AvionicsSetHomePoint(3600000 * 5, 3600000 * 50);
    AvionicsCountermeasuresSet(30, 20);
    // Set before the lists are rebuilt, because the station count checked below comes from this
    // type's layout.
    viewed->type = 0x202;
    AvionicsPointListsRebuild();
    EXPECT_EQ(AvionicsUpdate(), 0);
    EXPECT_EQ(Calls(), "");
    double home;
    std::memcpy(&home, AvionicsBridge.context + REC(homeLatitude), 8);
    EXPECT_DOUBLE_EQ(home, 50.0);
    int32_t count;
    std::memcpy(&count, AvionicsBridge.context + REC(flaresLoaded), 4);
    EXPECT_EQ(count, 30);
    std::memcpy(&count, AvionicsBridge.context + REC(stationCount), 4);
    EXPECT_GT(count, 0);

    // One display's frame: a 565 texture is handed over and rendered.
    const std::string colours = "Back(0,20,0);Norm(40,255,40);Red(255,40,40);";
    ASSERT_EQ(AvionicsLockMfdTexture(1, 0, 3), 0);
    EXPECT_EQ(Calls(), "Framebuffer(1,64x64,3);");
    struct Case {
        int kind, page;
        int simAvionics;
        std::string want;
    } cases[] = {
        {2, 0, 1, colours + "Aircraft(0);Mode(1,1);Render(1);"},
        {3, 8, 1, colours + "Aircraft(1);Mode(1,9);Render(1);"},
        {4, 12, 1, colours + "Aircraft(2);Mode(1,13);Render(1);"},
        {2, 4, 1, ""},
        {2, 13, 1, ""},
        {2, 5, 0, colours + "Aircraft(0);Mode(1,6);"},  // simAvionics 0: set up, not rendered
    };
    for (const Case &c : cases) {
        g_simConfig.simAvionics = c.simAvionics;
        EXPECT_EQ(AvionicsDrawMfd(c.kind, 1, c.page), 0);
        EXPECT_EQ(Calls(), c.want) << c.page;
    }
    g_simConfig.simAvionics = 1;
    EXPECT_EQ(AvionicsUnlockMfdTexture(0, 3), 0);
    EXPECT_EQ(s_unlocks, 1);

    // A texture of another format: no surface and no render, the colours still go.
    s_textureFormat = IMG_RGB_555;
    // The lock still succeeds for a 555 texture and its pixel mode is recorded, but no Framebuffer
    // call appears in the log read after the draw.
    ASSERT_EQ(AvionicsLockMfdTexture(0, 0, 3), 0);
    EXPECT_EQ(AvionicsBridge.pixelMode, 2);
    AvionicsDrawMfd(2, 0, 0);
    EXPECT_EQ(Calls(), colours + "Aircraft(0);Mode(0,1);");

    AvionicsShutdown();
    EXPECT_EQ(Calls(), "Destroy;");
}

// Starting in an empty folder returns 1 and leaves no record. The later calls must cope with the
// null context; the lock, draw and station list still return 0, while the update returns 1.
TEST_F(AvionicsLibrary, WithoutTheLibraryNothingIsCalledOrWritten)
{
    const std::string dir = TestTempDir("mfd-absent");
    Win32ModuleFolderSet(dir.c_str());
    ASSERT_EQ(AvionicsStart(), 1);
    EXPECT_EQ(AvionicsBridge.context, nullptr);
    AvionicsSetHomePoint(1, 2);
    AvionicsCountermeasuresSet(30, 20);
    EXPECT_EQ(AvionicsFillStationList(), 0);
    AvionicsPointListsRebuild();
    EXPECT_EQ(AvionicsUpdate(), 1);
    EXPECT_EQ(AvionicsLockMfdTexture(0, 0, 3), 0);
    EXPECT_EQ(AvionicsDrawMfd(2, 0, 0), 0);
    AvionicsUnlockMfdTexture(0, 3);
    AvionicsShutdown();
    // The counting library is loaded here through the test's own handle, so an empty log shows
    // that the bridge did not reach it.
    EXPECT_EQ(Calls(), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
