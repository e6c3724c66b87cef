// Driver table and driver switch: the software set after start-up, the fade gate, the
// fallback between the hardware drivers and the end of the run when neither opens.
#include <gtest/gtest.h>

#include "core/apppath.h"
#include "core/framestate.h"
#include "core/simglobals.h"
#include "gfx/drvsoft.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"

namespace {

// Each open returns the result field of its driver, with 0 for success, and the counters record
// calls. A fresh object therefore means both drivers open and nothing has been called yet.
struct FakeDrivers {
    int d3dResult = 0, glideResult = 0;
    int d3dOpens = 0, glideOpens = 0, d3dCloses = 0, glideCloses = 0;
    int d3dSwitches = 0, glideSwitches = 0;
};
FakeDrivers g_fake;

static void FakeDepthTestOn(void) {}
// Apart from the version, DepthTestOn is the one member filled; the others stay null. The install
// test relies on that to show that a null entry leaves the table's own entry alone.
static const DriverVect kFakeD3dSet = [] {
    DriverVect set = {};
    set.version = DRIVER_VECT_VERSION;
    set.DepthTestOn = FakeDepthTestOn;
    return set;
}();

// Open, close and switch for Direct3D, then the same three for Glide. Just the Direct3D switch
// installs a set; the Glide one only counts, so a test cannot recognise Glide by the table's
// contents.
const DriverSwitchOps kFakeOps = {
    [](int) { ++g_fake.d3dOpens; return g_fake.d3dResult; },
    [] { ++g_fake.d3dCloses; },
    [](int) { ++g_fake.d3dSwitches; DriverVectInstall(&kFakeD3dSet); },
    [](int) { ++g_fake.glideOpens; return g_fake.glideResult; },
    [] { ++g_fake.glideCloses; },
    [](int) { ++g_fake.glideSwitches; },
};

class DriverSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table, the switch state and the fade values are globals shared by the tests, so they
        // go back to zero before the software set is filled in below.
        g_driverVect = DriverVect{};
        g_driverSwitch = DriverSwitchState{};
        g_fake = FakeDrivers{};
        FadeLevel = FadeTarget = 0;
        FlightActive = 0;
        ToolMode = 0;
        SimExitCode = 0;
        DriverSwitchOpsSet(&kFakeOps);
        // A switch loads the texture fonts: from the sample world's tree.
        AppPathSet(ZR4_GAME_DIR "/");
        VectProcdures_Vga();
        // What the start-up asks for: Direct3D, opened by the first frame's switch.
        g_driverSwitch.changePending = 1;
        g_driverSwitch.openRequest = 1;
        // Current and requested driver are already equal, so the first DriverStart acts because of
        // the flags above and not because the two differ.
        g_driverSwitch.currentDriver = g_driverSwitch.requestedDriver = DRIVER_D3D;
    }
    void TearDown() override {
        DriverSwitchOpsSet(nullptr);
        AppPathSet("");
        // The test where no driver opens leaves -3 here, which must not reach other tests in the
        // same process.
        SimExitCode = 0;
    }
};

TEST_F(DriverSwitchTest, SoftwareSetFillsEverySlotButTheUnwrittenOnes) {
    for (int slot = 0; slot < DRIVER_VECT_SLOT_COUNT; ++slot) {
        const void *entry = DriverVectSlot(&g_driverVect, slot);
        // The comparison works both ways: these four slots must be null, and a null in another
        // slot fails too.
        bool empty = slot == 5 || slot == 104 || slot == 113 || slot == 114;
        EXPECT_EQ(entry == nullptr, empty) << "slot " << slot;
    }
    // The 3D slots are the empty operations of the software set.
    for (int slot : {14, 16, 17, 18, 24, 34, 36, 37, 39, 48, 72, 73}) {
        EXPECT_EQ(DriverVectSlot(&g_driverVect, slot), DriverVectSlot(&g_driverNoopSet, slot)) << slot;
    }
    // Counter-example to the loop above: slot 53 has an entry of its own in the software set.
    EXPECT_NE(DriverVectSlot(&g_driverVect, 53), DriverVectSlot(&g_driverNoopSet, 53));
    // A 3D frame through the software set runs without effect.
    g_driverVect.SceneBegin();
    g_driverVect.DepthTestOn();
    g_driverVect.FogOn();
    EXPECT_EQ(g_driverVect.DrawPolygon(), 0);
    EXPECT_EQ(g_driverVect.LfbLock(), 0);
    g_driverVect.SceneEnd();
    g_driverVect.BufferSwap();
}

TEST_F(DriverSwitchTest, SlotsAreInTheirNumberedPlaces) {
    EXPECT_EQ(DriverVectSlot(&g_driverVect, 0), reinterpret_cast<const void *>(g_driverVect.DriverOpen));
    EXPECT_EQ(DriverVectSlot(&g_driverVect, 83), reinterpret_cast<const void *>(g_driverVect.G2dPolyDraw));
    EXPECT_EQ(DriverVectSlot(&g_driverVect, 115), reinterpret_cast<const void *>(g_driverVect.G2dLineDrawFadedB));
    // A slot number past the last entry checked here gives -1 and not null, so it can be told from
    // an empty slot such as 5.
    EXPECT_EQ(DriverVectSlot(&g_driverVect, 116), reinterpret_cast<const void *>(-1));
}

TEST_F(DriverSwitchTest, InstallRefusesAnotherVersionAndKeepsUnwrittenSlots) {
    DriverVect wrong = kFakeD3dSet;
    wrong.version = DRIVER_VECT_VERSION + 1;
    EXPECT_EQ(DriverVectInstall(&wrong), -1);
    // The refused set does carry a DepthTestOn, so this shows that the version is checked before
    // entries are copied.
    EXPECT_NE(g_driverVect.DepthTestOn, &FakeDepthTestOn);
    // PixelPut is null in the fake set, so the software entry noted here must survive the install.
    auto *before = g_driverVect.PixelPut;
    EXPECT_EQ(DriverVectInstall(&kFakeD3dSet), 0);
    EXPECT_EQ(g_driverVect.DepthTestOn, &FakeDepthTestOn);
    EXPECT_EQ(g_driverVect.PixelPut, before);
}

TEST_F(DriverSwitchTest, FirstSwitchOpensDirect3DWithoutFade) {
    DriverStart();
    EXPECT_EQ(g_fake.d3dOpens, 1);
    EXPECT_EQ(g_fake.d3dSwitches, 1);
    // FadeLevel is 0 here, yet the switch went through at once and asked for no fade.
    EXPECT_EQ(FadeTarget, 0u);
    EXPECT_EQ(g_driverSwitch.changePending, 0);
    EXPECT_EQ(g_driverSwitch.currentDriver, DRIVER_D3D);
    EXPECT_EQ(g_driverSwitch.driverOpen, 1);
    EXPECT_EQ(g_driverVect.DepthTestOn, &FakeDepthTestOn);
    // Without a pending change nothing happens.
    DriverStart();
    EXPECT_EQ(g_fake.d3dOpens, 1);
    EXPECT_EQ(g_fake.d3dSwitches, 1);
}

TEST_F(DriverSwitchTest, SettingTheSameDriverTwiceOpensItOnce) {
    DriverSetD3D();
    DriverSetD3D();
    EXPECT_EQ(g_fake.d3dOpens, 1);
    // The second call finds the driver open and neither closes nor reopens it.
    EXPECT_EQ(g_fake.d3dCloses, 0);
    EXPECT_EQ(g_fake.glideCloses, 0);
    EXPECT_EQ(g_driverSwitch.driverOpen, 1);
}

TEST_F(DriverSwitchTest, ToggleInFlightWaitsForTheFade) {
    DriverStart();
    g_driverSwitch.requestedDriver = DRIVER_GLIDE;
    g_driverSwitch.changePending = 1;
    // Nothing in the test moves the fade, so the level is set by hand. Even 0xFFFE still waits:
    // the gate needs the full level. A waiting call keeps changePending, so the next one tries
    // again.
    for (uint32_t level : {0u, 0x8000u, 0xFFFEu}) {
        FadeLevel = level;
        DriverStart();
        EXPECT_EQ(FadeTarget, FADE_FULL);
        EXPECT_EQ(g_driverSwitch.changePending, 1);
        EXPECT_EQ(g_fake.glideOpens, 0);
        EXPECT_EQ(g_driverSwitch.currentDriver, DRIVER_D3D);
    }
    FadeLevel = FADE_FULL;
    DriverStart();
    EXPECT_EQ(FadeTarget, 0u);  // fades back in after the switch
    // SetUp cleared this flag and the test never sets it, so the 1 comes from the switch code.
    EXPECT_EQ(FlightActive, 1);
    EXPECT_EQ(g_fake.d3dCloses, 1);
    EXPECT_EQ(g_fake.glideOpens, 1);
    EXPECT_EQ(g_driverSwitch.currentDriver, DRIVER_GLIDE);
    EXPECT_EQ(g_driverSwitch.changePending, 0);
}

TEST_F(DriverSwitchTest, ToolModeSwitchesWithoutFade) {
    DriverStart();
    // FadeLevel is still 0, which would hold back a toggle in the fade test; ToolMode lets it
    // pass.
    ToolMode = 1;
    g_driverSwitch.requestedDriver = DRIVER_GLIDE;
    g_driverSwitch.changePending = 1;
    DriverStart();
    EXPECT_EQ(g_driverSwitch.currentDriver, DRIVER_GLIDE);
    EXPECT_EQ(FadeTarget, 0u);
}

TEST_F(DriverSwitchTest, TwoTogglesEndOnTheFirstDriver) {
    DriverStart();
    FadeLevel = FADE_FULL;
    for (uint8_t next : {DRIVER_GLIDE, DRIVER_D3D}) {
        g_driverSwitch.requestedDriver = next;
        g_driverSwitch.changePending = 1;
        DriverStart();
        EXPECT_EQ(g_driverSwitch.currentDriver, next);
    }
    // One open from the start and one from the second toggle make two; Glide is opened and closed
    // once in between.
    EXPECT_EQ(g_fake.d3dOpens, 2);
    EXPECT_EQ(g_fake.d3dCloses, 1);
    EXPECT_EQ(g_fake.glideOpens, 1);
    EXPECT_EQ(g_fake.glideCloses, 1);
}

TEST_F(DriverSwitchTest, FailingDirect3DFallsBackToGlide) {
    g_fake.d3dResult = -1;
    DriverStart();
    EXPECT_EQ(g_fake.d3dOpens, 1);
    EXPECT_EQ(g_fake.glideOpens, 1);
    EXPECT_EQ(g_fake.glideSwitches, 1);
    EXPECT_EQ(g_fake.d3dSwitches, 0);
    // A driver whose open failed is not closed.
    EXPECT_EQ(g_fake.d3dCloses, 0);
    EXPECT_EQ(g_driverSwitch.currentDriver, DRIVER_GLIDE);
    // The request is moved to Glide as well, so it agrees with the driver that is really open.
    EXPECT_EQ(g_driverSwitch.requestedDriver, DRIVER_GLIDE);
    EXPECT_EQ(g_driverSwitch.driverOpen, 1);
    EXPECT_EQ(SimExitCode, 0);
}

TEST_F(DriverSwitchTest, NeitherDriverOpensEndsTheRun) {
    g_fake.d3dResult = -1;
    g_fake.glideResult = -2;
    DriverStart();
    EXPECT_EQ(g_fake.d3dOpens, 1);
    EXPECT_EQ(g_fake.glideOpens, 1);
    EXPECT_EQ(SimExitCode, -3);
    EXPECT_EQ(g_driverSwitch.currentDriver, DRIVER_SOFTWARE);
    EXPECT_EQ(g_driverSwitch.driverOpen, 0);
    EXPECT_EQ(g_driverSwitch.changePending, 0);
    // The software set is still what the table holds.
    EXPECT_EQ(DriverVectSlot(&g_driverVect, 17), DriverVectSlot(&g_driverNoopSet, 17));
    DriverStart();
    // One attempt for each driver makes 2. The failed switch cleared changePending, so this second
    // call does not try them again.
    EXPECT_EQ(g_fake.d3dOpens + g_fake.glideOpens, 2);
}

}  // namespace
