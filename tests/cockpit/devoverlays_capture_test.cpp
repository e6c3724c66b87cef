// The developer overlays and the editor's captions drawn in-process through the Direct3D
// stand-in into its 565 back buffer, presented and captured: the frame rate, " Slew Mode " and
// the watched object's opcode name are in the captured frame at their positions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cockpit/devoverlays.h"
#include "cockpit/editor.h"
#include "cockpit/keycommand.h"
#include "cockpit/overlays.h"
#include "cockpit/screens.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvsoft.h"
#include "gfx/palentry.h"
#include "gfx/texslot.h"
#include "gfx/tfdfont.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "mission/script.h"
#include "render/earth.h"
#include "render/worldrender.h"
#include "world/sceneryobj.h"
#include "world/worlddata.h"
#include "shim/raster/presenter.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/cockpit/tfd_capture_fixture.h"
#include "tests/gfx/d3d_fixture.h"
#include "tools/mkworld/mkw_tfdfont.h"

namespace {

class DevOverlayCaptureTest : public TfdCaptureTest {
protected:
    // One frame of the overlays (the engine statistics too when asked) presented through the
    // driver and captured; kept at the path `keepEnv` names, when set. The capture's folder.
    std::string CaptureOverlays(bool engineStats, const char *keepEnv, const char *folder = "capture")
    {
        std::string cap = dir + folder;
        EXPECT_EQ(mkdir(cap.c_str(), 0755), 0);
        setenv("ZR4_CAPTURE", cap.c_str(), 1);
        PresenterCaptureReload();
        ClearBack(0);
        g_driverVect.DepthTestOff();
        G2dTextState.textRowTop = 0, G2dTextState.textRowBottom = 599;
        if (engineStats) OverlayEngineStatsDraw();
        OverlayAiDebugDraw();
        OverlayEditorCaptionsDraw();
        PresentFrame();
        unsetenv("ZR4_CAPTURE");
        PresenterCaptureReload();
        if (const char *keep = std::getenv(keepEnv)) std::filesystem::copy_file(
            std::filesystem::directory_iterator(cap)->path(), keep, std::filesystem::copy_options::overwrite_existing);
        return cap;
    }
};

TEST_F(DevOverlayCaptureTest, FrameRateSlewCaptionAndOpcodeNameAreInTheFrame)
{
    std::vector<uint8_t> table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    std::vector<uint8_t> records((size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES);
    uint8_t *savedVars = MissionObjectVars;
    ObjectTableBase = table.data();
    MissionObjectVars = records.data();
    MOBJ *viewed = SimObjectSlot(2);
    viewed->Flags0 = FLAGS0_ACTIVE;
    viewed->target = 0xFFFF;
    uint32_t ref = MissionRefOfSlot(2);
    std::memcpy(MissionObjectRecordAt(5) + MREC_OBJECT, &ref, 4);
    MissionRecord(5)->id = 5;
    viewed->missionRecordHandle = 6;
    g_viewCore.viewedObject = viewed;
    g_simConfig.simDevMode = 1;
    KeyDispatch.debugPage = 1;
    SimClock.framesPerSecond100 = 3000;
    EditorSlewMode = 1;
    EditMode = 0;
    WatchedMissionOpcode = 3;
    MissionRecord(5)->delayDeadline = SimClock.simTimeMs + 2500;

    const std::string cap = CaptureOverlays(true, "ZR4_TEST_KEEP_FRAME");

    g_simConfig.simDevMode = 0;
    KeyDispatch.debugPage = 0;
    EditorSlewMode = 0;
    WatchedMissionOpcode = 0;
    g_viewCore = ViewCoreParams{};
    ObjectTableBase = nullptr;
    MissionObjectVars = savedVars;

    std::vector<std::string> frames;
    for (const auto &e : std::filesystem::directory_iterator(cap)) frames.push_back(e.path().string());
    ASSERT_EQ(frames.size(), 1u);
    const std::string tga = TestReadFile(frames[0]);
    ASSERT_EQ(tga.size(), 18u + 800u * 600u * 3u);
    // Lit pixels of a colour kind in a box of the frame.
    auto count = [&](int x0, int x1, int y0, int y1, bool amber) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t *p = TestTgaPixel(tga, x, y);
                const uint8_t b = p[0], g = p[1], r = p[2];
                if (amber ? (r > 180 && g > 120 && b < 110) : (r > 150 && g > 150 && b > 150)) ++n;
            }
        return n;
    };
    EXPECT_GT(count(6, 80, 28, 46, true), 20) << "the frame rate at (6, 30)";
    EXPECT_GT(count(676, 800, 15, 33, true), 20) << "the opcode name at (676, 17)";
    EXPECT_GT(count(160, 260, 512, 530, false), 20) << "\" Slew Mode \" at (160, 514)";
    EXPECT_EQ(count(300, 600, 100, 500, true) + count(300, 600, 100, 500, false), 0) << "nothing elsewhere";
}

// The editor in its first mode with a scenery object selected and the developer switch on: the
// mode caption, the class name beside it, the debug view's number and matrices on the left and
// the mission-changed dot in the corner are in the captured frame.
TEST_F(DevOverlayCaptureTest, EditorCaptionsClassNameDebugViewAndDotsAreInTheFrame)
{
    SceneryObject o{};
    o.flags = SCENERY_FULL_OFFSETS;
    o.zoneX = o.zoneZ = 5;
    o.worldX = 5 * kZoneWorldWidth + 100, o.worldZ = 5 * kZoneWorldWidth + 200;
    o.heading = 80 * 270;
    EditSelectedScenery = &o;
    g_simConfig.simDevMode = 1;
    EditorSlewMode = 1;
    EditMode = 1;
    EditModel.list = 0;
    EditModel.classIndex = 9;  // "Buildings"
    std::snprintf(EditModel.name, sizeof EditModel.name, "BUILDING 1");
    EditChanges.mission = 1;
    KeyDispatch.devSwitch = 1;
    CameraSelectors.outsideView = 0;
    const EarthEyeState savedEarth = g_earthEye;
    for (Mat4f *m : {&g_earthEye.globeFrameMatrix, &g_earthEye.globeFrameView, &g_earthEye.globeViewMatrix})
        for (int i = 0; i < 16; i++) m->e[i] = i % 5 == 0 ? 1.0f : (i == 6 ? -0.70711f : 0.0f);

    const std::string cap = CaptureOverlays(false, "ZR4_TEST_KEEP_FRAME_EDITOR");

    g_simConfig.simDevMode = 0;
    EditorSlewMode = 0;
    EditMode = 0;
    EditSelectedScenery = nullptr;
    EditModel = EditModelStateRec{};
    EditChanges = EditChangesRec{};
    KeyDispatch.devSwitch = 0;
    g_earthEye = savedEarth;

    std::vector<std::string> frames;
    for (const auto &e : std::filesystem::directory_iterator(cap)) frames.push_back(e.path().string());
    ASSERT_EQ(frames.size(), 1u);
    const std::string tga = TestReadFile(frames[0]);
    ASSERT_EQ(tga.size(), 18u + 800u * 600u * 3u);
    auto count = [&](int x0, int x1, int y0, int y1, int kind) {  // 0 grey, 1 dark red
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t *p = TestTgaPixel(tga, x, y);
                const uint8_t b = p[0], g = p[1], r = p[2];
                if (kind == 0 ? (r > 150 && g > 150 && b > 150) : (r > 150 && g < 70 && b < 70)) ++n;
            }
        return n;
    };
    EXPECT_GT(count(160, 300, 512, 530, 0), 20) << "\" Position Object \" at (160, 514)";
    EXPECT_GT(count(330, 420, 512, 530, 0), 20) << "\"Buildings\" at (330, 514)";
    EXPECT_GT(count(6, 60, 118, 134, 0), 10) << "\"View 0\" at (6, 120)";
    EXPECT_GT(count(6, 330, 134, 300, 0), 200) << "the three matrices below it";
    EXPECT_GT(count(0, 10, 0, 6, 1), 10) << "the mission-changed dot at (0, 0)";
}

// The list caption above the mode caption names the selection's list in its colour: a mission
// object of the file's script list "Mission Objects" in amber, a record no entry names "Added
// Mission Objects" in red, an object of the editor's added buffer "Added Scenery Objects" in
// green; an object of a region's lists has no caption there.
TEST_F(DevOverlayCaptureTest, TheListCaptionNamesTheSelectionsListInItsColour)
{
    std::vector<uint8_t> records((size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES);
    uint8_t *savedVars = MissionObjectVars;
    MissionObjectVars = records.data();
    // A mission image whose script list names object 5 only.
    std::vector<uint8_t> image(0x200 + 2 * SCRIPT_ENTRY_BYTES);
    const uint32_t listAt = 0x200;
    const int32_t entries[4] = {5, 0, -1, 0};
    std::memcpy(image.data() + MHDR_SCRIPT_LIST, &listAt, 4);
    std::memcpy(image.data() + listAt, entries, sizeof entries);
    const WorldDataFilesRec savedFiles = WorldDataFiles;
    WorldDataFiles.missionData = image.data();
    WorldDataFiles.missionDataSize = (int32_t)image.size();
    const int32_t savedXref = MissionXrefs.commands[5];
    MissionXrefs.commands[5] = 5;
    std::vector<uint8_t> added(2 * SCENERY_OBJECT_BYTES, 0xFF);
    const SuppObjectBufferRec savedSupp = SuppObjects;
    SuppObjects = {added.data(), (int32_t)added.size(), 0};
    SceneryObject *addedObject = reinterpret_cast<SceneryObject *>(added.data());
    *addedObject = SceneryObject{};
    addedObject->size = SCENERY_OBJECT_BYTES;
    addedObject->flags = SCENERY_FULL_OFFSETS;
    SceneryObject regionObject{};  // of no added buffer: a region's own
    g_simConfig.simDevMode = 1;
    EditorSlewMode = 1;
    EditMode = 1;

    enum Kind { AMBER, RED, GREEN };
    const struct {
        const char *folder;
        MissionObjectRecord *mission;
        SceneryObject *scenery;
        int colour;  // -1 none
    } cases[] = {
        {"own", MissionRecord(5), nullptr, AMBER},
        {"addedmission", MissionRecord(6), nullptr, RED},
        {"addedscenery", nullptr, addedObject, GREEN},
        {"region", nullptr, &regionObject, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        EditSelectedMission = c.mission;
        EditSelectedScenery = c.scenery;
        const std::string keep = std::string("ZR4_TEST_KEEP_FRAME_LIST_") + c.folder;
        const std::string cap = CaptureOverlays(false, keep.c_str(), c.folder);
        std::vector<std::string> frames;
        for (const auto &e : std::filesystem::directory_iterator(cap)) frames.push_back(e.path().string());
        ASSERT_EQ(frames.size(), 1u);
        const std::string tga = TestReadFile(frames[0]);
        ASSERT_EQ(tga.size(), 18u + 800u * 600u * 3u);
        int n[3] = {};
        for (int y = 498; y < 513; ++y)
            for (int x = 160; x < 400; ++x) {
                const uint8_t *p = TestTgaPixel(tga, x, y);
                const uint8_t b = p[0], g = p[1], r = p[2];
                if (r > 180 && g > 120 && b < 110) n[AMBER]++;
                else if (r > 150 && g < 70 && b < 70) n[RED]++;
                else if (g > 120 && r < 100 && b < 100) n[GREEN]++;
            }
        for (int k = AMBER; k <= GREEN; k++)
            if (k == c.colour) EXPECT_GT(n[k], 20) << "the caption's colour " << k;
            else EXPECT_EQ(n[k], 0) << "colour " << k;
    }

    g_simConfig.simDevMode = 0;
    EditorSlewMode = 0;
    EditMode = 0;
    EditSelectedMission = nullptr;
    EditSelectedScenery = nullptr;
    SuppObjects = savedSupp;
    MissionXrefs.commands[5] = savedXref;
    WorldDataFiles = savedFiles;
    MissionObjectVars = savedVars;
}

}  // namespace
